// Placeholder: the upload run is written next.
#include "ExamUploadPage.h"

#include "net/ApiService.h"

ExamUploadPage::ExamUploadPage(AppContext &context, QString token)
    : Page(context), _isUploading([this] { emit changed(); }), m_token(std::move(token)) {}

ExamUploadPage::~ExamUploadPage() = default;

QString ExamUploadPage::progressText() const { return QString::number(qRound(_progress)) + QStringLiteral("%"); }
bool ExamUploadPage::goBack() { return false; }
QCoro::Task<> ExamUploadPage::_startUpload() { co_return; }
std::vector<std::pair<QString, QJsonValue>> ExamUploadPage::examUploadBody(const QVariantMap &) { return {}; }
QString ExamUploadPage::completionText(int, int, bool) { return {}; }
void ExamUploadPage::didMount() {}
