#pragma once

#include "foundation/BusyFlag.h"
#include "foundation/DialogService.h"
#include "foundation/Page.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ApiService;
class Clock;

// The MCQ review, pushed on top of the learner's home under "/mcq-review" with the subject to open
// on. The learner goes through the downloaded multiple-choice questions of one subject and grade and
// keeps them for the exam until 25 are kept; the advanced mode shows the question as one editable
// text, and with an administrator's token sends a corrected question to the server (the local row
// stays as it is).
//
// Texts are Afrikaans when the user's language is "Afrikaans" or missing, English otherwise; the
// save texts are English only. The view only binds to these properties and forwards to the
// Q_INVOKABLEs.
class McqReviewPage : public Page {
    Q_OBJECT
    // --- State ---
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // Empty when there is none; shown instead of a question.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool hasCurrentMcq READ hasCurrentMcq NOTIFY changed)
    Q_PROPERTY(bool isSimpleMode READ isSimpleMode NOTIFY changed)
    Q_PROPERTY(QString selectedSubject READ selectedSubject NOTIFY changed)
    Q_PROPERTY(int keptCount READ keptCount NOTIFY changed)
    Q_PROPERTY(int requiredTotal READ requiredTotal NOTIFY changed)
    // keptCount has reached requiredTotal: the Keep buttons are not shown.
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY changed)
    Q_PROPERTY(bool isKeeping READ isKeeping NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY changed)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY changed)
    // The top bar's badge is shown (a current position in a non-empty list) and its text.
    Q_PROPERTY(bool showKeptBadge READ showKeptBadge NOTIFY changed)
    Q_PROPERTY(QString keptBadgeText READ keptBadgeText NOTIFY changed)
    // The subject picker's choices (the user's active subjects, in order); no picker when empty.
    Q_PROPERTY(QStringList subjects READ subjects NOTIFY changed)
    Q_PROPERTY(bool afrikaans READ afrikaans NOTIFY changed)
    Q_PROPERTY(bool darkMode READ darkMode NOTIFY changed)

    // --- The question on screen ---
    Q_PROPERTY(QString question READ question NOTIFY changed)
    // The option boxes shown, in letter order: each {"letter": "A", "text": "A. ...", "correct": bool,
    // "shade": 0 or 1} (the shade alternates over the boxes shown).
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    // "Correct: " and the correct answer in capitals, or "Correct: ?".
    Q_PROPERTY(QString correctBadgeText READ correctBadgeText NOTIFY changed)

    // --- The advanced mode's two fields (the view writes what is typed) ---
    Q_PROPERTY(QString combinedText READ combinedText WRITE setCombinedText NOTIFY combinedTextChanged)
    Q_PROPERTY(QString tokenFieldText READ tokenFieldText WRITE setTokenFieldText NOTIFY tokenFieldTextChanged)

    // --- Labels in the user's language, keyed by name: "back", "previous", "next", "keep",
    // "keeping", "modeAdvanced", "modeSimple", "keptLabel", "noContent", "subjectPicker",
    // "adminToken", "saveToken", "mcqContent", "format", "updateMcq", "saving", "closeNotification",
    // "keepRound" (the round Keep button's accessible name) ---
    Q_PROPERTY(QVariantMap labels READ labels NOTIFY changed)

    // --- The notification laid over the screen: one at a time ---
    // notificationSerial grows with every new notification (the view restarts its slide-in then);
    // notificationHiding turns true when it is to hide (3 seconds after it was shown, or its close
    // button); the view runs the hiding animation and then calls notificationHidden(serial).
    Q_PROPERTY(bool notificationVisible READ notificationVisible NOTIFY notificationChanged)
    Q_PROPERTY(QString notificationMessage READ notificationMessage NOTIFY notificationChanged)
    Q_PROPERTY(int notificationSerial READ notificationSerial NOTIFY notificationChanged)
    Q_PROPERTY(bool notificationHiding READ notificationHiding NOTIFY notificationChanged)

public:
    McqReviewPage(AppContext &context, QString subject);
    ~McqReviewPage() override;
    QString viewName() const override { return QStringLiteral("mcq/McqReviewPage.qml"); }

    bool isLoading() const { return _isLoading; }
    QString errorMessage() const { return _errorMessage.value_or(QString()); }
    bool hasCurrentMcq() const { return _currentMcq.has_value(); }
    bool isSimpleMode() const { return _isSimpleMode; }
    QString selectedSubject() const { return _selectedSubject; }
    int keptCount() const { return _keptCount; }
    int requiredTotal() const;
    bool isComplete() const;
    bool isKeeping() const { return _isKeeping.isSet(); }
    bool isSaving() const { return _isSaving.isSet(); }
    int currentIndex() const { return _currentIndex; }
    bool canGoPrevious() const;
    bool canGoNext() const;
    bool showKeptBadge() const;
    QString keptBadgeText() const;
    QStringList subjects() const;
    bool afrikaans() const;
    bool darkMode() const;
    QString question() const;
    QVariantList options() const;
    QString correctBadgeText() const;
    QString combinedText() const { return m_combinedText; }
    void setCombinedText(const QString &text);
    QString tokenFieldText() const { return m_tokenFieldText; }
    void setTokenFieldText(const QString &text);
    QVariantMap labels() const;
    bool notificationVisible() const { return m_notificationVisible; }
    QString notificationMessage() const { return m_notificationMessage; }
    int notificationSerial() const { return m_notificationSerial; }
    bool notificationHiding() const { return m_notificationHiding; }

    // The row on screen and the id list, for tests.
    const std::optional<QVariantMap> &currentMcq() const { return _currentMcq; }
    const QList<qint64> &mcqIds() const { return _mcqIds; }
    QString adminToken() const { return _adminToken; }

    // From the view.
    Q_INVOKABLE void goToNext();
    Q_INVOKABLE void goToPrevious();
    Q_INVOKABLE void keepCurrentMcq();
    Q_INVOKABLE void saveCurrentMcq();
    Q_INVOKABLE void changeSubject(const QString &subject);
    Q_INVOKABLE void toggleMode();
    // The token field's tick: the typed text becomes the admin token.
    Q_INVOKABLE void saveToken();
    // The notification's close button (and Esc): it starts hiding at once.
    Q_INVOKABLE void closeNotification();
    // The view finished hiding the notification of that serial; an older serial changes nothing.
    Q_INVOKABLE void notificationHidden(int serial);
    // The back button and the back key: a return to the dashboard.
    Q_INVOKABLE bool goBack();

    // The Keep and "Update MCQ" actions as the view starts them (refused while one runs), as tasks a
    // test can await.
    QCoro::Task<> startKeep();
    QCoro::Task<> startSave();

    // The flows; tests await them.
    QCoro::Task<> _initializeMcqReviewPage();
    QCoro::Task<> _loadMcqDetails(QString grade, std::optional<qint64> recordId = std::nullopt);
    QCoro::Task<> _loadCounts();
    QCoro::Task<> _onSubjectChanged(QString newSubject);
    QCoro::Task<> _keepCurrentMcq();
    QCoro::Task<> _saveCurrentMcq();
    // Shows text as the notification (replacing the one on screen) and hides it 3 seconds later
    // (through the context's clock) unless a newer one replaced it.
    void _showCustomNotification(const QString &message);
    QCoro::Task<> _showExamCompleteDialog(bool isAfrikaans, QString subject);

    struct ParsedMcq {
        QString question, a, b, c, d;
        bool operator==(const ParsedMcq &) const = default;
    };
    // The combined text of a row: "QUESTION: ", "A: " … "D: ", one line each, each ending in "\n".
    static QString combinedMcqText(const QVariantMap &row);
    // The five parts of a combined text, or nothing when one of the five labels is missing.
    static std::optional<ParsedMcq> _parseCombinedMcq(const QString &text);
    // 25 for every key of the table and for any other key.
    static int _getRequiredTotalForSubject(const QString &subject, const QString &grade, const QString &language);
    // The number of keys of the required-total table (220).
    static int requiredTotalTableSize();
    // The 43-key correction body of a row with the parsed texts, in order; time stamps from now.
    static std::vector<std::pair<QString, QJsonValue>> correctionBody(const QVariantMap &row, const ParsedMcq &parsed,
                                                                      const QDateTime &now);
    static DialogSpec examCompleteDialog(bool isAfrikaans, const QString &subject);

    // For tests: the page's server client (its time-outs, before a request runs).
    ApiService &apiService() { return *_api; }

signals:
    void changed();
    void combinedTextChanged();
    void tokenFieldTextChanged();
    void notificationChanged();

protected:
    // The review opens once the screen has been drawn.
    void didMount() override;

private:
    // The text of a row value: empty for a missing or null value.
    static QString _rowText(const QVariantMap &row, const QString &key);
    QString _subject() const;
    std::optional<QString> _grade() const;
    // preferredlanguage, "Afrikaans" when absent.
    QString _language() const;
    bool _isAfrikaans() const;
    void _populateFields();
    void _setErrorState(const QString &message);
    // Notifies text once the screen is still shown.
    void _notify(const QString &text);
    // The hiding of notification serial, 3 seconds after it was shown; does not keep the page alive.
    static QCoro::Task<> _hideNotificationLater(QPointer<McqReviewPage> page, Clock &clock, int serial);
    void _removeNotification();

    QString m_subject;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    std::optional<QVariantMap> _currentMcq;
    QString _selectedSubject;
    bool _isSimpleMode = true;
    int _keptCount = 0;
    BusyFlag _isKeeping;
    QString _adminToken;
    QString m_tokenFieldText;
    QString m_combinedText;
    BusyFlag _isSaving;
    QList<qint64> _mcqIds;
    int _currentIndex = -1;
    std::optional<QString> _loadedGrade;
    std::optional<QString> _loadedSubject;

    bool m_notificationVisible = false;
    bool m_notificationHiding = false;
    QString m_notificationMessage;
    int m_notificationSerial = 0;

    std::unique_ptr<ApiService> _api;
};
