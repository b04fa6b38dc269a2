#include "SubjectChoices.h"

// Placeholder: the form state over the catalogue is filled in next.
SubjectChoices::SubjectChoices(subjects::FormKind form, QObject *parent) : QObject(parent), m_form(form) {}
void SubjectChoices::setChoices(const subjects::Choices &choices) {
    m_choices = choices;
    emit changed();
}
QStringList SubjectChoices::languageOptions() const { return subjects::languages(); }
QStringList SubjectChoices::gradeOptions() const { return subjects::grades(); }
QStringList SubjectChoices::mathematicsOptions() const { return {}; }
QStringList SubjectChoices::compulsorySubjects() const { return {}; }
QStringList SubjectChoices::finalSubjects() const { return {}; }
QString SubjectChoices::section() const { return QStringLiteral("none"); }
void SubjectChoices::setLanguage(const QString &) {}
void SubjectChoices::setGrade(const QString &) {}
void SubjectChoices::setMathematics(const QString &) {}
void SubjectChoices::setElective(int, const QString &) {}
void SubjectChoices::setK53(const QVariant &) {}
QStringList SubjectChoices::electiveOptions(int) const { return {}; }
void SubjectChoices::clear() {}
bool SubjectChoices::isComplete() const { return true; }
