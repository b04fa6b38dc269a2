#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// Which subjects a learner takes, by teaching language and grade: the one catalogue and the one
// implementation of its rules, shared by the create and update profile forms.
//
// Grade "R" and the grades "1" to "9" take the catalogue's fixed list; any other grade (a number
// above 9, or a text that is no number) is built from choices: the two compulsory subjects, the
// mathematics choice, three electives and, optionally, "K53".
namespace subjects {

// The grades offered, in order: "R", "1" … "12". The server stores grade R as "13".
QStringList grades();
// "Afrikaans", "English".
QStringList languages();

// The choices on a form. An empty text is "not chosen".
struct Choices {
    QString language;
    QString grade;
    QString mathematics;
    QString electives[3];
    bool k53 = false;

    bool operator==(const Choices &) const = default;
};

// True for "R" and for a grade that reads as a whole number of at most 9.
bool usesCatalogueList(const QString &grade);
// True when the grade reads as a whole number above 9 (the completeness check applies).
bool isChosenByLearnerGrade(const QString &grade);

// The two compulsory subjects of grades 10 to 12 in the language; empty for no language.
QStringList compulsorySubjects(const QString &language);
// The two mathematics names of the language (full mathematics first); empty for no language.
QStringList mathematicsOptions(const QString &language);
// The language's full mathematics: "Wiskunde" or "Mathematics".
QString fullMathematics(const QString &language);

// The electives on offer: empty without a language or a mathematics choice; else the language's
// "all" list, followed by its "mathOnly" list with full mathematics.
QStringList availableSubjects(const Choices &choices);
// The options of elective dropdown `index` (0 to 2): availableSubjects without the subjects chosen
// in the other two, in catalogue order. Its own current choice stays.
QStringList electiveOptions(const Choices &choices, int index);
// The final ordered subject list: empty without language or grade; the catalogue list for grades
// R to 9; else compulsory, mathematics, electives 1 to 3 (each only when chosen), "K53" when ticked.
QStringList finalSubjects(const Choices &choices);
// False when the grade is a whole number above 9 and the mathematics choice or an elective is
// missing ("Please select all required subjects").
bool isComplete(const Choices &choices);

// The record keys "subject1" … "subject14": the N-th final subject, or "" past the list's end.
void fillSubjectSlots(QVariantMap &record, const QStringList &finalList);

// The grade as the server stores it ("R" -> "13") and as the forms hold it ("13" -> "R").
QString gradeForServer(const QString &grade);
QString gradeForForm(const QString &storedGrade);

// Stored slots back into choices, for the update form. Takes choices whose language and grade
// are already read from the record; returns them with mathematics, electives and K53 restored
// (unchanged for grades R to 9, or when language or grade is missing).
Choices parseExistingSubjects(const QVariantMap &record, Choices choices);

// What each change of a form's choices clears.
enum class FormKind { Create, Update };
Choices withLanguage(Choices choices, const QString &language, FormKind form); // create also clears the grade
Choices withGrade(Choices choices, const QString &grade);
Choices withMathematics(Choices choices, const QString &mathematics);
Choices withElective(Choices choices, int index, const QString &subject);
Choices withK53(Choices choices, const QVariant &ticked); // a change carrying no value is not ticked

} // namespace subjects
