#pragma once

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class AppContext;

// Who is signed in: the user map (keyed by the zuvuser columns, user_id a qint64, a missing key and a
// null value alike), the session token and the day tracker. Every change emits changed() at once.
//
// The typed getters read the user map strictly: a value of another type than the column promises
// throws rowmaps::TypeError (sign-in and start-up never write one). The properties for views, and
// textOrNull and displayName, never throw; a null text reads as an empty one in the properties.
class UserProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap userData READ userDataForView NOTIFY changed)
    Q_PROPERTY(QString token READ tokenForView NOTIFY changed)
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY changed)
    Q_PROPERTY(QVariant activeDay READ activeDayForView NOTIFY changed)
    Q_PROPERTY(QString endDate READ endDateForView NOTIFY changed)
    Q_PROPERTY(QVariant totalLessonDays READ totalLessonDaysForView NOTIFY changed)
    Q_PROPERTY(QVariant userId READ userIdForView NOTIFY changed)
    Q_PROPERTY(QString firstName READ firstNameForView NOTIFY changed)
    Q_PROPERTY(QString username READ usernameForView NOTIFY changed)
    Q_PROPERTY(QString role READ roleForView NOTIFY changed)
    Q_PROPERTY(QString studentGrade READ studentGradeForView NOTIFY changed)
    Q_PROPERTY(QString preferredlanguage READ preferredlanguageForView NOTIFY changed)

public:
    explicit UserProvider(QObject *parent = nullptr);
    // The shape the application context builds; the holder itself needs nothing from it.
    explicit UserProvider(AppContext &context);

    const std::optional<QVariantMap> &userData() const { return m_userData; }
    const std::optional<QString> &token() const { return m_token; }
    std::optional<qint64> activeDay() const { return m_activeDay; }
    const std::optional<QString> &endDate() const { return m_endDate; }
    std::optional<qint64> totalLessonDays() const { return m_totalLessonDays; }

    // Stores both (the day tracker stays as it was) and notifies.
    void setUser(std::optional<QVariantMap> userData, std::optional<QString> token);
    // All five fields null; notifies.
    void clearUser();
    // Stores the values that differ from the held ones; notifies once when any did, never otherwise.
    void initializeDayTracker(std::optional<qint64> activeDay, std::optional<QString> endDate,
                              std::optional<qint64> totalLessonDays);
    // A DayTracker row: "ActiveDay" and "TotalLessonDays" integers or null, "EndDate" text or null;
    // another type throws rowmaps::TypeError.
    void setDayTrackerFromDb(const QVariantMap &row);
    // Keeps nothing; notifies so listeners reload the day's tasks.
    void setUserActivitiesForCurrentDayFromDb(const QList<QVariantMap> &tasks);

    std::optional<qint64> userId() const;
    std::optional<QString> username() const;
    std::optional<QString> firstName() const;
    std::optional<QString> role() const;
    std::optional<QString> studentGrade() const;
    std::optional<QString> preferredlanguage() const;
    // Slot 1 to 14.
    std::optional<QString> subject(int slot) const;
    bool isLoggedIn() const;
    // The end date as a date-time ("yyyy-MM-dd" gives local midnight); null when absent or unparseable.
    std::optional<QDateTime> endDateAsDateTime() const;
    // The non-empty subject slots in slot order; duplicates and blanks-only texts kept as they are.
    QStringList getActiveSubjects() const;

    // Readers for property READ accessors, which must never throw: a value that is not text reads
    // as null here instead of raising rowmaps::TypeError.
    // The text under key, or null when it is missing, null or not text.
    std::optional<QString> textOrNull(const QString &key) const;
    // first_name when it is a non-empty text, else username when it is, else fallback.
    QString displayName(const QString &fallback) const;

signals:
    void changed();

private:
    std::optional<QString> textField(const QString &key) const;
    QString viewText(const QString &key) const;

    QVariantMap userDataForView() const { return m_userData.value_or(QVariantMap()); }
    QString tokenForView() const { return m_token.value_or(QString()); }
    QVariant activeDayForView() const;
    QString endDateForView() const { return m_endDate.value_or(QString()); }
    QVariant totalLessonDaysForView() const;
    QVariant userIdForView() const;
    QString firstNameForView() const { return viewText(QStringLiteral("first_name")); }
    QString usernameForView() const { return viewText(QStringLiteral("username")); }
    QString roleForView() const { return viewText(QStringLiteral("role")); }
    QString studentGradeForView() const { return viewText(QStringLiteral("studentgrade")); }
    QString preferredlanguageForView() const { return viewText(QStringLiteral("preferredlanguage")); }

    std::optional<QVariantMap> m_userData;
    std::optional<QString> m_token;
    std::optional<qint64> m_activeDay;
    std::optional<QString> m_endDate;
    std::optional<qint64> m_totalLessonDays;
};
