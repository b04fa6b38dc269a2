#pragma once

#include "foundation/BusyFlag.h"
#include "foundation/DialogService.h"
#include "foundation/Page.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <utility>
#include <vector>

class ApiService;

// The exam upload, pushed on top of the learner's home under "/exam-upload" by the upload sign-in,
// with the token that sign-in returned; the token lives only here. After its first frame it sends
// every kept question (the rows of page type "exam", oldest first) to the server, one after the other,
// marking the lesson of the row's server id as an exam question, and ends in a dialog whose OK
// returns to a fresh dashboard. Nothing changes in the local database.
//
// The back action is refused while a run is in progress; a page closed mid-run stops after the row
// being sent and shows no dialog.
class ExamUploadPage : public Page {
    Q_OBJECT
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY changed)
    // 0 to 100.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // The progress rounded to a whole number, followed by "%".
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(int totalRecords READ totalRecords NOTIFY changed)
    Q_PROPERTY(int uploadedCount READ uploadedCount NOTIFY changed)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY changed)

public:
    ExamUploadPage(AppContext &context, QString token);
    ~ExamUploadPage() override;
    QString viewName() const override { return QStringLiteral("sync/ExamUploadPage.qml"); }
    bool canGoBack() const override { return !_isUploading.isSet(); }

    bool isUploading() const { return _isUploading.isSet(); }
    double progress() const { return _progress; }
    QString progressText() const;
    QString statusMessage() const { return _statusMessage; }
    int totalRecords() const { return _totalRecords; }
    int uploadedCount() const { return _uploadedCount; }
    int failedCount() const { return _failedCount; }

    // From the view: the back key (refused while a run is in progress).
    Q_INVOKABLE bool goBack();

    // The run; a test awaits it.
    QCoro::Task<> startUpload() { return launch(_isUploading, &ExamUploadPage::_startUpload); }
    QCoro::Task<> _startUpload();

    // The ten-key body of a kept row, in order.
    static std::vector<std::pair<QString, QJsonValue>> examUploadBody(const QVariantMap &row);
    // The closing text: "<n> questions uploaded successfully[, <f> failed]." or the Afrikaans form.
    static QString completionText(int uploaded, int failed, bool isAfrikaans);
    // The closing dialog of every end: modal, not dismissible, one "OK".
    static DialogSpec closingDialog(const QString &title, const QString &body);

    // For tests: the page's server client (its time-outs, before a request runs).
    ApiService &apiService() { return *_api; }

    BusyFlag _isUploading;

signals:
    void changed();

protected:
    void didMount() override;

private:
    bool _isAfrikaans() const;
    void _setStatus(const QString &message);
    // Shows the closing dialog while the page is shown; its OK replaces the stack with the dashboard.
    QCoro::Task<> _showClosingDialog(QString title, QString body);

    QString m_token;
    double _progress = 0;
    QString _statusMessage;
    int _totalRecords = 0;
    int _uploadedCount = 0;
    int _failedCount = 0;
    std::unique_ptr<ApiService> _api;
};
