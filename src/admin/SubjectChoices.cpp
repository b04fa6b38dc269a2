/*
 * Wraps one subjects::Choices in a QObject for a view. Each setter runs the matching
 * subjects::with* function and passes the result to setChoices. setChoices stores it and emits the
 * single changed signal only when something differs. Every derived list is recomputed from
 * m_choices on each read, so all properties share that one notification.
 */
#include "SubjectChoices.h"

SubjectChoices::SubjectChoices(subjects::FormKind form, QObject *parent) : QObject(parent), m_form(form) {}

void SubjectChoices::setChoices(const subjects::Choices &choices) {
    // Comparing first keeps bindings quiet when a change alters nothing, such as picking the
    // language already chosen or an out-of-range elective index.
    if (m_choices == choices) return;
    m_choices = choices;
    emit changed();
}

QStringList SubjectChoices::languageOptions() const { return subjects::languages(); }
QStringList SubjectChoices::gradeOptions() const { return subjects::grades(); }
QStringList SubjectChoices::mathematicsOptions() const { return subjects::mathematicsOptions(m_choices.language); }
QStringList SubjectChoices::compulsorySubjects() const { return subjects::compulsorySubjects(m_choices.language); }
QStringList SubjectChoices::finalSubjects() const { return subjects::finalSubjects(m_choices); }

QString SubjectChoices::section() const {
    if (m_choices.language.isEmpty() || m_choices.grade.isEmpty()) return QStringLiteral("none");
    // The grade is classified the same way as in finalSubjects, so a non-numeric grade other than
    // "R" shows "choices".
    return subjects::usesCatalogueList(m_choices.grade) ? QStringLiteral("catalogue") : QStringLiteral("choices");
}

void SubjectChoices::setLanguage(const QString &language) {
    setChoices(subjects::withLanguage(m_choices, language, m_form));
}
void SubjectChoices::setGrade(const QString &grade) { setChoices(subjects::withGrade(m_choices, grade)); }
void SubjectChoices::setMathematics(const QString &mathematics) {
    setChoices(subjects::withMathematics(m_choices, mathematics));
}
void SubjectChoices::setElective(int index, const QString &subject) {
    setChoices(subjects::withElective(m_choices, index, subject));
}
void SubjectChoices::setK53(const QVariant &ticked) { setChoices(subjects::withK53(m_choices, ticked)); }
QStringList SubjectChoices::electiveOptions(int index) const { return subjects::electiveOptions(m_choices, index); }
void SubjectChoices::clear() { setChoices(subjects::Choices{}); }
bool SubjectChoices::isComplete() const { return subjects::isComplete(m_choices); }
