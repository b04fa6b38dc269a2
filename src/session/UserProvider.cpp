/*
 * Holds the signed-in user's profile map, session token and day-tracker values, and answers typed
 * and view-safe reads of them. setUser and clearUser replace the session. initializeDayTracker,
 * which setDayTrackerFromDb feeds, stores only values that differ. Each change emits changed(), so
 * every bound property refreshes together. Typed getters go through the rowmaps helpers, while
 * textOrNull, displayName and the ForView readers check the variant themselves and fall back to
 * null or empty.
 */
#include "UserProvider.h"

#include "data/RowMaps.h"
#include "foundation/Logging.h"

UserProvider::UserProvider(QObject *parent) : QObject(parent) {}

UserProvider::UserProvider(AppContext &) : UserProvider() {}

void UserProvider::setUser(std::optional<QVariantMap> userData, std::optional<QString> token) {
    // Read before the move, so the log describes the argument rather than the moved-from optional.
    const bool present = userData.has_value();
    m_userData = std::move(userData);
    m_token = std::move(token);
    emit changed();
    zlog::line(QStringLiteral("UserProvider: User set. UserData: ") + (present ? "Present" : "Absent"));
}

void UserProvider::clearUser() {
    m_userData.reset();
    m_token.reset();
    m_activeDay.reset();
    m_endDate.reset();
    m_totalLessonDays.reset();
    emit changed();
    zlog::line(QStringLiteral("UserProvider: User cleared."));
}

void UserProvider::initializeDayTracker(std::optional<qint64> activeDay, std::optional<QString> endDate,
                                        std::optional<qint64> totalLessonDays) {
    // Comparing field by field means a repeated call with the same values, as start-up makes,
    // emits nothing; the log line is written either way.
    bool differed = false;
    if (m_activeDay != activeDay) {
        m_activeDay = activeDay;
        differed = true;
    }
    if (m_endDate != endDate) {
        m_endDate = endDate;
        differed = true;
    }
    if (m_totalLessonDays != totalLessonDays) {
        m_totalLessonDays = totalLessonDays;
        differed = true;
    }
    if (differed) emit changed();
    zlog::line("UserProvider DayTracker initialized/updated: ActiveDay: " + rowmaps::text(activeDay) +
               ", EndDate: " + rowmaps::text(endDate) + ", TotalLessonDays: " + rowmaps::text(totalLessonDays));
}

// All three columns are read before initializeDayTracker runs, so a column of the wrong type
// throws before any held field changes.
void UserProvider::setDayTrackerFromDb(const QVariantMap &row) {
    initializeDayTracker(rowmaps::optionalInt(row, QStringLiteral("ActiveDay")),
                         rowmaps::optionalText(row, QStringLiteral("EndDate")),
                         rowmaps::optionalInt(row, QStringLiteral("TotalLessonDays")));
    zlog::line("UserProvider: DayTracker data from DB set: " + rowmaps::text(row) +
               ". Primary DayTracker possibly updated.");
}

// The list is only counted for the log; listeners fetch the tasks themselves.
void UserProvider::setUserActivitiesForCurrentDayFromDb(const QList<QVariantMap> &tasks) {
    emit changed();
    zlog::line("UserProvider: UserActivities for current day from DB set: " + QString::number(tasks.size()) + " items");
}

// Null when no user is set; otherwise rowmaps::optionalText decides between missing, null and a
// text.
std::optional<QString> UserProvider::textField(const QString &key) const {
    if (!m_userData) return std::nullopt;
    return rowmaps::optionalText(*m_userData, key);
}

std::optional<qint64> UserProvider::userId() const {
    if (!m_userData) return std::nullopt;
    return rowmaps::optionalInt(*m_userData, QStringLiteral("user_id"));
}

std::optional<QString> UserProvider::username() const { return textField(QStringLiteral("username")); }

std::optional<QString> UserProvider::firstName() const { return textField(QStringLiteral("first_name")); }

std::optional<QString> UserProvider::role() const { return textField(QStringLiteral("role")); }

std::optional<QString> UserProvider::studentGrade() const { return textField(QStringLiteral("studentgrade")); }

std::optional<QString> UserProvider::preferredlanguage() const {
    return textField(QStringLiteral("preferredlanguage"));
}

std::optional<QString> UserProvider::subject(int slot) const {
    // Slot 3, for example, reads the key "subject3".
    return textField(QStringLiteral("subject%1").arg(slot));
}

// A present but empty map counts as signed out, the same as no map.
bool UserProvider::isLoggedIn() const { return m_userData && !m_userData->isEmpty(); }

std::optional<QDateTime> UserProvider::endDateAsDateTime() const {
    // An empty text is treated the same as an absent one.
    if (!m_endDate || m_endDate->isEmpty()) return std::nullopt;
    const QString &text = *m_endDate;
    // Exactly ten characters that parse as an ISO date give local midnight; a longer text, for
    // example one with a time part, is parsed as an ISO date-time with optional milliseconds.
    QDateTime parsed;
    // A plain date means local midnight of that day.
    if (const QDate date = QDate::fromString(text, Qt::ISODate); date.isValid() && text.size() == 10)
        parsed = QDateTime(date, QTime(0, 0));
    else
        parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Neither form parsed: the text is logged and null returned, never an invalid date-time.
    if (!parsed.isValid()) {
        zlog::line("UserProvider: Error parsing endDateString '" + text + "': Invalid date format");
        return std::nullopt;
    }
    return parsed;
}

QStringList UserProvider::getActiveSubjects() const {
    QStringList subjects;
    // Slots 1 to 14 in order; missing and empty slots are skipped, other texts kept as they are.
    for (int slot = 1; slot <= 14; ++slot) {
        const auto name = subject(slot);
        if (name && !name->isEmpty()) subjects << *name;
    }
    return subjects;
}

std::optional<QString> UserProvider::textOrNull(const QString &key) const {
    if (!m_userData) return std::nullopt;
    const QVariant value = m_userData->value(key);
    // Only a QString variant counts; a number or any other type reads as null here instead of
    // throwing.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

QString UserProvider::displayName(const QString &fallback) const {
    // first_name wins over username; an empty or non-text value falls through to the next key.
    for (const QString &key : {QStringLiteral("first_name"), QStringLiteral("username")})
        if (const std::optional<QString> name = textOrNull(key); name && !name->isEmpty()) return *name;
    return fallback;
}

QString UserProvider::viewText(const QString &key) const { return textOrNull(key).value_or(QString()); }

QVariant UserProvider::activeDayForView() const { return rowmaps::fromOptional(m_activeDay); }

QVariant UserProvider::totalLessonDaysForView() const { return rowmaps::fromOptional(m_totalLessonDays); }

// The stored id is passed on only when rowmaps::isInteger accepts it; otherwise an invalid
// QVariant is returned.
QVariant UserProvider::userIdForView() const {
    if (!m_userData) return {};
    const QVariant value = m_userData->value(QStringLiteral("user_id"));
    return rowmaps::isInteger(value) ? value : QVariant();
}
