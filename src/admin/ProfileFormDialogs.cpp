/*
 * Builds the dialog specifications that the profile forms show. detailRows turns a Details into
 * ordered label/value rows. confirmation adds those rows, the subject list and two restyled
 * buttons. error gives a one-button message dialog. Both dialog kinds use the "admin" variant and
 * can be dismissed.
 */
#include "ProfileFormDialogs.h"

namespace profile_dialogs {

QVariantList detailRows(const Details &details) {
    QVariantList rows{dialogRow(details.usernameLabel, details.username),
                      dialogRow(QStringLiteral("Name:"), details.firstName)};
    // Optional rows are left out when empty, so a form without a middle name goes straight from
    // the Name row to the Surname row.
    if (!details.middleName.isEmpty()) rows << dialogRow(QStringLiteral("Middle Name:"), details.middleName);
    rows << dialogRow(QStringLiteral("Surname:"), details.surname);
    if (!details.nickname.isEmpty()) rows << dialogRow(QStringLiteral("Nickname:"), details.nickname);
    rows << dialogRow(QStringLiteral("Language:"), details.language)
         << dialogRow(QStringLiteral("Grade:"), details.grade);
    return rows;
}

DialogSpec confirmation(const QString &title, const Details &details, DialogButton back, DialogButton send) {
    // These styles replace whatever style the caller passed in back and send.
    back.style = QStringLiteral("accent");
    send.style = QStringLiteral("filled");
    DialogSpec spec;
    spec.title = title;
    // The send button's id becomes the default, so it holds the focus when the dialog opens.
    spec.defaultButton = send.id;
    spec.buttons = {back, send};
    spec.dismissible = true;
    spec.variant = QStringLiteral("admin");
    spec.extra = {{QStringLiteral("rows"), detailRows(details)},
                  {QStringLiteral("rowSpacing"), 8},
                  {QStringLiteral("listTitle"), QStringLiteral("Subjects:")},
                  {QStringLiteral("list"), details.subjects}};
    return spec;
}

DialogSpec error(const QString &message) {
    return DialogSpec{.title = QStringLiteral("Error"),
                      .body = message,
                      .buttons = {{QStringLiteral("ok"), QStringLiteral("OK"), QStringLiteral("accent")}},
                      .defaultButton = QStringLiteral("ok"),
                      .dismissible = true,
                      .variant = QStringLiteral("admin")};
}

} // namespace profile_dialogs
