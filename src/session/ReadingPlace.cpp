#include "ReadingPlace.h"

#include "session/UserProvider.h"

namespace reading {

DatabaseHelper::ReaderScope scopeFor(const UserProvider &users) {
    return {users.studentGrade().value_or(QString()), users.preferredlanguage().value_or(QStringLiteral("Afrikaans"))};
}

QStringList orderedSubjects(const QStringList &storedSubjects, const UserProvider &users) {
    QStringList ordered;
    for (const QString &subject : users.getActiveSubjects())
        if (storedSubjects.contains(subject) && !ordered.contains(subject)) ordered << subject;
    QStringList others;
    for (const QString &subject : storedSubjects)
        if (!ordered.contains(subject)) others << subject;
    others.sort();
    return ordered + others;
}

std::optional<DatabaseHelper::LessonPartEntry> continueEntry(DatabaseHelper &database, const UserProvider &users) {
    const DatabaseHelper::ReaderScope scope = scopeFor(users);
    if (const std::optional<qint64> userId = users.userId())
        if (auto last = database.getReadingPosition(*userId, scope)) return last;
    const QStringList subjects = orderedSubjects(database.getReaderSubjects(scope), users);
    if (subjects.isEmpty()) return std::nullopt;
    return database.getFirstLessonPart(scope, subjects.first());
}

} // namespace reading
