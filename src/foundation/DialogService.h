#pragma once

#include "foundation/StillShown.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class DialogRequest;

struct DialogButton {
    QString id;
    QString text;
    // How the view paints it: "accent" (the violet action text), "destructive" (red) or "plain".
    // "filled" (white text on the accent colour), "filled-danger" and "filled-success" (white text on
    // the red or green status colour).
    QString style = QStringLiteral("accent");
};

// A dialog as a flow describes it; the QML dialog host renders it.
struct DialogSpec {
    QString title;
    QString body;
    QList<DialogButton> buttons;
    QString defaultButton;    // the button that has the keyboard focus when the dialog opens
    bool dismissible = false; // whether a tap outside (or Esc) closes it
    // Which look the host uses ("standard", or a screen's own such as "startup"), and its extra
    // values: "footnote", a second, smaller paragraph under a divider; "detailsLabel" and
    // "detailsText", collapsible technical details (of a failed sign-in, for example); "rows", a list
    // of label/value rows (dialogRow()), each its label in semi-bold, a blank and its value, with
    // "rowSpacing" units between them (8 unless given) and, with "rowsBox" "success", inside a green
    // framed box; "listTitle" and "list", a semi-bold heading and under it one "• " line per text.
    // The rows and the list scroll when the window is too short for them.
    QString variant = QStringLiteral("standard");
    QVariantMap extra;
};

// One row of a dialog's "rows" (see DialogSpec::extra).
inline QVariantMap dialogRow(const QString &label, const QString &value) {
    return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// Shows one dialog at a time and hands the answer back to the awaiting flow.
//
// A dialog belongs to the page that opened it (its owner, a StillShown handle; Page::showDialog
// passes the page itself). While the owner is not shown, show() shows nothing and answers empty at
// once; when the owner leaves the navigation stack, its open and queued dialogs close with the empty
// answer, so no dialog outlives its screen and no answer reaches a flow whose screen is gone.
//
// The answer is the id of the pressed button, or empty when no button was pressed: a tap outside
// (or Esc) closed the dialog, or it was not shown or closed with its screen. A flow that must tell
// "not shown" apart checks its screen after the await, as it does after every await anyway
// (mounted() on a page, the StillShown handle in a runner). The awaiting flow is resumed from the
// event loop, not from inside the navigation that closed the screen.
//
// Tests install a scripted answerer, which answers every dialog whose owner is shown.
class DialogService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY currentChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(QString body READ body NOTIFY currentChanged)
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY currentChanged)
    Q_PROPERTY(QString defaultButton READ defaultButton NOTIFY currentChanged)
    Q_PROPERTY(bool dismissible READ dismissible NOTIFY currentChanged)
    Q_PROPERTY(QString variant READ variant NOTIFY currentChanged)
    Q_PROPERTY(QVariantMap extra READ extra NOTIFY currentChanged)
    // Changes with every dialog shown, so the view can tell one dialog from the next.
    Q_PROPERTY(int serial READ serial NOTIFY currentChanged)

public:
    using Answerer = std::function<QString(const DialogSpec &)>;
    ~DialogService() override;

    QCoro::Task<QString> show(StillShown owner, DialogSpec spec);

    // From the view: a button was pressed, or the user tapped outside / pressed Esc.
    Q_INVOKABLE void answer(const QString &buttonId);
    Q_INVOKABLE void dismiss();

    void setScriptedAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }
    // Every dialog shown (or answered by the script), in order.
    const QList<DialogSpec> &history() const { return m_history; }

    bool isOpen() const { return bool(m_current); }
    QString title() const;
    QString body() const;
    QVariantList buttons() const;
    QString defaultButton() const;
    bool dismissible() const;
    QString variant() const;
    QVariantMap extra() const;
    int serial() const { return m_serial; }

signals:
    void currentChanged();

private:
    void showNext();
    void finish(const QString &answer);
    // The owner of these requests left the stack: they close with the empty answer.
    void closeFor(const Page *owner);
    void resumeClosed();

    std::shared_ptr<DialogRequest> m_current;
    std::deque<std::shared_ptr<DialogRequest>> m_queue;
    // Closed with their screen; their flows resume on the next event loop turn.
    std::vector<std::shared_ptr<DialogRequest>> m_closed;
    Answerer m_answerer;
    QList<DialogSpec> m_history;
    int m_serial = 0;
};
