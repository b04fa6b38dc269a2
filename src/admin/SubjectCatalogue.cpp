#include "SubjectCatalogue.h"

// Placeholder: the catalogue and its rules are filled in next.
namespace subjects {

QStringList grades() { return {}; }
QStringList languages() { return {}; }
bool usesCatalogueList(const QString &) { return false; }
bool isChosenByLearnerGrade(const QString &) { return false; }
QStringList compulsorySubjects(const QString &) { return {}; }
QStringList mathematicsOptions(const QString &) { return {}; }
QString fullMathematics(const QString &) { return {}; }
QStringList availableSubjects(const Choices &) { return {}; }
QStringList electiveOptions(const Choices &, int) { return {}; }
QStringList finalSubjects(const Choices &) { return {}; }
bool isComplete(const Choices &) { return true; }
void fillSubjectSlots(QVariantMap &, const QStringList &) {}
QString gradeForServer(const QString &grade) { return grade; }
QString gradeForForm(const QString &storedGrade) { return storedGrade; }
Choices parseExistingSubjects(const QVariantMap &, Choices choices) { return choices; }
Choices withLanguage(Choices choices, const QString &, FormKind) { return choices; }
Choices withGrade(Choices choices, const QString &) { return choices; }
Choices withMathematics(Choices choices, const QString &) { return choices; }
Choices withElective(Choices choices, int, const QString &) { return choices; }
Choices withK53(Choices choices, const QVariant &) { return choices; }

} // namespace subjects
