/*
 * Works out which lesson pages the signed-in user reads, where reading continues, and how a page
 * is named on screen. scopeFor turns the user's grade and language into the reader scope.
 * orderedSubjects ranks the stored subjects by the user's subject slots. continueEntry uses both
 * to pick the saved reading position, or else the first part of the first subject. The label
 * functions join subject, day, part, chapter and section with a spaced middle-dot separator.
 */
#include "ReadingPlace.h"

#include "session/UserProvider.h"

namespace reading {

DatabaseHelper::ReaderScope scopeFor(const UserProvider &users) {
    return {users.studentGrade().value_or(QString()), users.preferredlanguage().value_or(QStringLiteral("Afrikaans"))};
}

QStringList orderedSubjects(const QStringList &storedSubjects, const UserProvider &users) {
    QStringList ordered;
    // The slots decide the front of the list: a slot subject that is not stored is skipped, and
    // one named in two slots is added once. For example, slots [Maths, English] and stored [Art,
    // English, Maths] give [Maths, English] then [Art].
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
    // Without a user id the saved position is never looked up, and the first stored page is used
    // instead.
    if (const std::optional<qint64> userId = users.userId())
        if (auto last = database.getReadingPosition(*userId, scope)) return last;
    const QStringList subjects = orderedSubjects(database.getReaderSubjects(scope), users);
    if (subjects.isEmpty()) return std::nullopt;
    return database.getFirstLessonPart(scope, subjects.first());
}

namespace {
const QString kSeparator = QStringLiteral(" \u00B7 ");
}

QString dayLabel(qint64 day, bool afrikaans) {
    if (day <= 0) return afrikaans ? QStringLiteral("Ander") : QStringLiteral("Other");
    return (afrikaans ? QStringLiteral("Dag ") : QStringLiteral("Day ")) + QString::number(day);
}

QString partLabel(qint64 part, bool afrikaans) {
    return (afrikaans ? QStringLiteral("Deel ") : QStringLiteral("Part ")) + QString::number(part);
}

QString placeLabel(const DatabaseHelper::LessonPartEntry &entry, bool afrikaans) {
    QString label = entry.subject + kSeparator + dayLabel(entry.day, afrikaans);
    // A part of 0 or less is left out, so day 3 without a part reads "Maths · Day 3".
    if (entry.part > 0) label += kSeparator + partLabel(entry.part, afrikaans);
    return label;
}

QString placeDetail(const DatabaseHelper::LessonPartEntry &entry) {
    QStringList names;
    for (const QString &name : {entry.chapterName.trimmed(), entry.sectionName.trimmed()})
        if (!name.isEmpty()) names << name;
    return names.join(kSeparator);
}

} // namespace reading
