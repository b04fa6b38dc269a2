// Placeholder: the review's state and flows are written next; this keeps the view buildable.
#include "McqReviewPage.h"

#include "foundation/AppContext.h"
#include "net/ApiService.h"

McqReviewPage::McqReviewPage(AppContext &context, QString subject)
    : Page(context), m_subject(subject), _selectedSubject(subject), _isKeeping([this] { emit changed(); }),
      _isSaving([this] { emit changed(); }) {}

McqReviewPage::~McqReviewPage() = default;

int McqReviewPage::requiredTotal() const { return 25; }
bool McqReviewPage::isComplete() const { return _keptCount >= requiredTotal(); }
bool McqReviewPage::canGoPrevious() const { return _currentIndex >= 1; }
bool McqReviewPage::canGoNext() const { return _currentIndex != -1 && _currentIndex < _mcqIds.size() - 1; }
bool McqReviewPage::showKeptBadge() const { return _currentIndex >= 0 && !_mcqIds.isEmpty(); }
QString McqReviewPage::keptBadgeText() const { return {}; }
QStringList McqReviewPage::subjects() const { return {}; }
bool McqReviewPage::afrikaans() const { return true; }
bool McqReviewPage::darkMode() const { return false; }
QString McqReviewPage::question() const { return {}; }
QVariantList McqReviewPage::options() const { return {}; }
QString McqReviewPage::correctBadgeText() const { return {}; }
void McqReviewPage::setCombinedText(const QString &text) {
    if (m_combinedText == text) return;
    m_combinedText = text;
    emit combinedTextChanged();
}
void McqReviewPage::setTokenFieldText(const QString &text) {
    if (m_tokenFieldText == text) return;
    m_tokenFieldText = text;
    emit tokenFieldTextChanged();
}
QVariantMap McqReviewPage::labels() const { return {}; }
void McqReviewPage::goToNext() {}
void McqReviewPage::goToPrevious() {}
void McqReviewPage::keepCurrentMcq() {}
void McqReviewPage::saveCurrentMcq() {}
void McqReviewPage::changeSubject(const QString &) {}
void McqReviewPage::toggleMode() {}
void McqReviewPage::saveToken() {}
void McqReviewPage::closeNotification() {}
void McqReviewPage::notificationHidden(int) {}
bool McqReviewPage::goBack() { return false; }
QCoro::Task<> McqReviewPage::_initializeMcqReviewPage() { co_return; }
QCoro::Task<> McqReviewPage::_loadMcqDetails(QString, std::optional<qint64>) { co_return; }
QCoro::Task<> McqReviewPage::_loadCounts() { co_return; }
QCoro::Task<> McqReviewPage::_onSubjectChanged(QString) { co_return; }
QCoro::Task<> McqReviewPage::_keepCurrentMcq() { co_return; }
QCoro::Task<> McqReviewPage::_saveCurrentMcq() { co_return; }
void McqReviewPage::_showCustomNotification(const QString &) {}
QCoro::Task<> McqReviewPage::_showExamCompleteDialog(bool, QString) { co_return; }
QString McqReviewPage::combinedMcqText(const QVariantMap &) { return {}; }
std::optional<McqReviewPage::ParsedMcq> McqReviewPage::_parseCombinedMcq(const QString &) { return std::nullopt; }
int McqReviewPage::_getRequiredTotalForSubject(const QString &, const QString &, const QString &) { return 25; }
int McqReviewPage::requiredTotalTableSize() { return 0; }
std::vector<std::pair<QString, QJsonValue>> McqReviewPage::correctionBody(const QVariantMap &, const ParsedMcq &,
                                                                          const QDateTime &) {
    return {};
}
DialogSpec McqReviewPage::examCompleteDialog(bool, const QString &) { return {}; }
QString McqReviewPage::_subject() const { return _selectedSubject; }
std::optional<QString> McqReviewPage::_grade() const { return std::nullopt; }
