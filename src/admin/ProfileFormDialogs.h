#pragma once

#include "foundation/DialogService.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// The dialogs that the administrator's two profile forms (create and update) share, in the
// administration look.
namespace profile_dialogs {

// What the confirmation shows of a form. The texts are shown as given (the forms trim them).
struct Details {
    QString usernameLabel; // "ZUV ID:" on the create form, "Username:" on the update form
    QString username;
    QString firstName;
    QString middleName; // its row only when not empty
    QString surname;
    QString nickname; // its row only when not empty
    QString language;
    QString grade; // as the form holds it ("R" for grade R)
    QStringList subjects;
};

// The label/value rows of the confirmation, in order.
QVariantList detailRows(const Details &details);

// The confirmation before a profile is sent: title, the detail rows, "Subjects:" and the subjects as
// bullets. back closes it and leaves the form as it is, as does a tap beside it (the empty answer);
// send is the filled button that has the focus first.
DialogSpec confirmation(const QString &title, const Details &details, DialogButton back, DialogButton send);

// Title "Error", the message, one button "OK" (id "ok").
DialogSpec error(const QString &message);

} // namespace profile_dialogs
