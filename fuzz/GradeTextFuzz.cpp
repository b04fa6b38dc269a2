// The grade texts a server record carries ("studentgrade", with the language and the subject slots
// it comes with): the dashboard's style by grade, the subject catalogue's rules for the profile
// forms, the MCQ review's required totals and the profile's subject normalisation.
//
// Input: grade, language, then up to 14 subjects, each ended by a line feed.

#include "FuzzSupport.h"

#include "admin/SubjectCatalogue.h"
#include "dashboard/GradeAdaptiveStyle.h"
#include "login/ProfileRecord.h"
#include "mcq/McqReviewPage.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzing::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::Input in(data, size);
    const QString grade = in.text('\n');
    const QString language = in.text('\n');
    QVariantMap record{{QStringLiteral("studentgrade"), grade}, {QStringLiteral("preferredlanguage"), language}};
    QStringList stored;
    for (int slot = 1; slot <= 14 && !in.atEnd(); ++slot) {
        stored << in.text('\n');
        record.insert(QStringLiteral("subject%1").arg(slot), stored.last());
    }

    const GradeAdaptiveStyle style = GradeAdaptiveStyle::fromGrade(grade);
    (void)GradeAdaptiveStyle::gradeNumber(grade);
    (void)style.adaptShadow(Shadow{});

    (void)subjects::usesCatalogueList(grade);
    (void)subjects::isChosenByLearnerGrade(grade);
    const QString formGrade = subjects::gradeForForm(grade);
    (void)subjects::gradeForServer(formGrade);
    subjects::Choices choices;
    choices.language = language;
    choices.grade = formGrade;
    choices = subjects::parseExistingSubjects(record, choices);
    (void)subjects::availableSubjects(choices);
    for (int index = 0; index < 3; ++index)
        (void)subjects::electiveOptions(choices, index);
    (void)subjects::isComplete(choices);
    QVariantMap written;
    subjects::fillSubjectSlots(written, subjects::finalSubjects(choices));
    choices = subjects::withGrade(choices, grade);
    (void)subjects::finalSubjects(choices);

    (void)McqReviewPage::_getRequiredTotalForSubject(stored.value(0), grade, language);

    QVariantMap user = profile::userMapFrom(record);
    profile::normaliseSubjects(user);
    return 0;
}
