/*
 * Turns a caught exception into the text that flows log and classify: text() for ClientError and
 * TransportError, what() otherwise, and a fixed phrase for anything that is not a std::exception.
 */
#include "Errors.h"

QString errorText(const std::exception &error) {
    if (auto client = dynamic_cast<const ClientError *>(&error)) return client->text();
    if (auto transport = dynamic_cast<const TransportError *>(&error)) return transport->text();
    return QString::fromUtf8(error.what());
}

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
