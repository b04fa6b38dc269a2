#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

// Turning the server's user record into the cached user map.
namespace profile {

// A record the sign-in cannot use; the text is what the log shows.
class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Who a server record is about.
struct Identity {
    qint64 userId;
    QString username;
};

// The record's id and user name together. The id is "user_id", else "id", as an integer: an integer
// as it is, a decimal text parsed, a floating-point number truncated. The name is "username", else
// "user_login", as text. A key holding null counts as missing. Throws ProfileError when the id or
// the name is missing, or the id is no integer.
Identity identityOf(const QVariantMap &record);

// The 43 zuvuser columns taken from the record under the same keys, without null values.
QVariantMap userMapFrom(const QVariantMap &record);

// For grades 4 to 9 (the digits of the grade text): "Lewensoriëntering" becomes
// "Lewensvaardighede", and "Natuurwetenskappe" with "Tegnologie" become one "Natuurwetenskap &
// Tegnologie" (the Tegnologie slot then holds null). Other grades are left as they are.
void normaliseSubjects(QVariantMap &user);

// The record as the log may show it: identity number, birth date, address, phone numbers, e-mail
// addresses and the parents' details are masked.
QString forLog(const QVariantMap &record);

} // namespace profile
