/*
 * Holds the subject catalogue for each language in a static map that is built on first use, and
 * answers every subject question the forms ask from it. Grades R to 9 look up a fixed list in
 * byGrade. Higher grades are assembled from the compulsory subjects, a mathematics choice, three
 * electives and an optional "K53". The with* functions return a changed copy of Choices and clear
 * whatever depends on the changed field. parseExistingSubjects and fillSubjectSlots convert
 * between Choices and the fourteen "subjectN" record keys.
 */
#include "SubjectCatalogue.h"

#include <QMap>

#include <optional>

namespace subjects {

namespace {

// One teaching language's part of the catalogue. The names are the texts the user record holds in
// its subject slots and the learner's screens show as they are, so they must stay byte for byte:
// the dash in "– RTT", "– CAT" and "– IT" is U+2013, "ë" is U+00EB.
struct LanguageCatalogue {
    QMap<QString, QStringList> byGrade; // "R" and "1" to "9"
    QStringList compulsory;             // grades 10 to 12, in order
    QStringList mathematics;            // full mathematics first
    QStringList all;                    // electives always offered
    QStringList mathOnly;               // electives offered only with full mathematics
};

// Spreads three phase lists over the ten grade keys: "R" to "3" share foundation, "4" to "6" share
// intermediate and "7" to "9" share senior.
QMap<QString, QStringList> byGrade(const QStringList &foundation, const QStringList &intermediate,
                                   const QStringList &senior) {
    QMap<QString, QStringList> lists;
    for (const char *grade : {"R", "1", "2", "3"})
        lists.insert(grade, foundation);
    for (const char *grade : {"4", "5", "6"})
        lists.insert(grade, intermediate);
    for (const char *grade : {"7", "8", "9"})
        lists.insert(grade, senior);
    return lists;
}

// The catalogue: built once, never changed.
const QMap<QString, LanguageCatalogue> &catalogue() {
    // The function-local static is built on the first call and returned on every later one. The
    // positional initialisers follow the field order: byGrade, compulsory, mathematics, all,
    // mathOnly.
    static const QMap<QString, LanguageCatalogue> kCatalogue{
        {QStringLiteral("Afrikaans"),
         LanguageCatalogue{
             byGrade({"Afrikaans HT", "English FAL", "Wiskunde", "Lewensvaardighede", "Coding & Robotics"},
                     {"Afrikaans HT", "English FAL", "Wiskunde", "Lewensori\u00EBntering", "Natuurwetenskappe",
                      "Tegnologie", "Sosiale Wetenskappe"},
                     {"Afrikaans HT", "English FAL", "Wiskunde", "Lewensori\u00EBntering", "Natuurwetenskappe",
                      "Tegnologie", "Sosiale Wetenskappe", "Ekonomiese en Bestuurswetenskappe"}),
             {"Afrikaans HT", "Engels FAL"},
             {"Wiskunde", "Wiskunde Geletterdheid"},
             {"Rekenaartoepassingstegnologie \u2013 RTT", "Ekonomie", "Besigheidstudies", "Landbouwetenskappe",
              "Lewenswetenskappe", "Geskiedenis", "Geografie", "Lewensori\u00EBntering"},
             {"Rekeningkunde", "Fisiese Wetenskap", "Inligtingstegnologie \u2013 IT"},
         }},
        {QStringLiteral("English"),
         LanguageCatalogue{
             byGrade({"Afrikaans EAT", "English HL", "Mathematics", "Life Skills", "Coding & Robotics"},
                     {"Afrikaans EAT", "English HL", "Mathematics", "Life Orientation", "Natural Sciences",
                      "Technology", "Social Sciences"},
                     {"Afrikaans EAT", "English HL", "Mathematics", "Life Orientation", "Natural Sciences",
                      "Technology", "Social Sciences", "Economic & Management Sciences (EMS)"}),
             {"Afrikaans EAT", "English HL"},
             {"Mathematics", "Mathematical Literacy"},
             {"Computer Applications Technology \u2013 CAT", "Economics", "Business Studies", "Agricultural Sciences",
              "Life Sciences", "History", "Geography", "Life Orientation"},
             {"Accounting", "Physical Sciences", "Information Technology \u2013 IT"},
         }},
    };
    return kCatalogue;
}

const LanguageCatalogue *forLanguage(const QString &language) {
    const auto &all = catalogue();
    const auto it = all.constFind(language);
    // An unknown language, including the empty text, gives nullptr, and each caller in this file
    // turns that into an empty result.
    return it == all.cend() ? nullptr : &*it;
}

// A grade that reads as a whole number: the number; otherwise nothing.
std::optional<int> gradeNumber(const QString &grade) {
    bool ok = false;
    // "R" and any other non-numeric text fail the conversion and give nullopt; "10" gives 10.
    const int number = grade.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

const QString kK53 = QStringLiteral("K53");

} // namespace

QStringList grades() { return {"R", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}; }

QStringList languages() { return {"Afrikaans", "English"}; }

bool usesCatalogueList(const QString &grade) {
    // "R" is checked first because it does not parse as a number. For example, "7" gives true,
    // while "11" and "abc" give false.
    if (grade == QLatin1String("R")) return true;
    const auto number = gradeNumber(grade);
    return number && *number <= 9;
}

bool isChosenByLearnerGrade(const QString &grade) {
    // This is not the negation of usesCatalogueList: a non-numeric grade other than "R" is false
    // for both, so isComplete accepts it while finalSubjects still builds it from choices.
    const auto number = gradeNumber(grade);
    return number && *number > 9;
}

QStringList compulsorySubjects(const QString &language) {
    const LanguageCatalogue *entry = forLanguage(language);
    return entry ? entry->compulsory : QStringList{};
}

QStringList mathematicsOptions(const QString &language) {
    const LanguageCatalogue *entry = forLanguage(language);
    return entry ? entry->mathematics : QStringList{};
}

QString fullMathematics(const QString &language) {
    const LanguageCatalogue *entry = forLanguage(language);
    // first() is only reached for a known language, and each catalogue entry lists two mathematics
    // names.
    return entry ? entry->mathematics.first() : QString();
}

QStringList availableSubjects(const Choices &choices) {
    const LanguageCatalogue *entry = forLanguage(choices.language);
    if (!entry || choices.mathematics.isEmpty()) return {};
    QStringList offered = entry->all;
    // Only full mathematics unlocks mathOnly. With English and "Mathematics" the result is the 8
    // "all" subjects plus Accounting, Physical Sciences and Information Technology, 11 in all;
    // with "Mathematical Literacy" it is just the 8.
    if (choices.mathematics == entry->mathematics.first()) offered += entry->mathOnly;
    return offered;
}

QStringList electiveOptions(const Choices &choices, int index) {
    // An index outside 0 to 2 returns empty before electives, which holds exactly three entries,
    // is indexed.
    if (index < 0 || index > 2) return {};
    const QString &own = choices.electives[index];
    QStringList options;
    for (const QString &subject : availableSubjects(choices)) {
        bool takenElsewhere = false;
        for (int other = 0; other < 3; ++other)
            takenElsewhere = takenElsewhere || (other != index && choices.electives[other] == subject);
        // Example: with electives {"History", "", "Economics"} and index 0, History stays,
        // Economics is dropped, and every other offered subject is kept in catalogue order.
        if (subject == own || !takenElsewhere) options.append(subject);
    }
    return options;
}

QStringList finalSubjects(const Choices &choices) {
    if (choices.language.isEmpty() || choices.grade.isEmpty()) return {};
    if (usesCatalogueList(choices.grade)) {
        const LanguageCatalogue *entry = forLanguage(choices.language);
        const QString key =
            choices.grade == QLatin1String("R") ? choices.grade : QString::number(*gradeNumber(choices.grade));
        return entry ? entry->byGrade.value(key) : QStringList{};
    }
    // Example: English, grade "11", "Mathematics", electives Accounting, History and "", with K53
    // ticked, gives Afrikaans EAT, English HL, Mathematics, Accounting, History, K53.
    QStringList list = compulsorySubjects(choices.language);
    if (!choices.mathematics.isEmpty()) list.append(choices.mathematics);
    for (const QString &elective : choices.electives)
        if (!elective.isEmpty()) list.append(elective);
    if (choices.k53) list.append(kK53);
    return list;
}

bool isComplete(const Choices &choices) {
    if (!isChosenByLearnerGrade(choices.grade)) return true;
    if (choices.mathematics.isEmpty()) return false;
    for (const QString &elective : choices.electives)
        if (elective.isEmpty()) return false;
    return true;
}

void fillSubjectSlots(QVariantMap &record, const QStringList &finalList) {
    // All fourteen keys are written, so slots left over from a longer earlier list become "".
    // Subjects beyond the fourteenth are not stored.
    for (int slot = 1; slot <= 14; ++slot)
        record.insert(QStringLiteral("subject%1").arg(slot),
                      slot <= finalList.size() ? finalList[slot - 1] : QString(""));
}

// Only "R" and "13" are mapped to each other; every other grade passes through unchanged in both
// directions.
QString gradeForServer(const QString &grade) { return grade == QLatin1String("R") ? QStringLiteral("13") : grade; }

QString gradeForForm(const QString &storedGrade) {
    return storedGrade == QLatin1String("13") ? QStringLiteral("R") : storedGrade;
}

Choices parseExistingSubjects(const QVariantMap &record, Choices choices) {
    if (choices.language.isEmpty() || choices.grade.isEmpty()) return choices;
    QStringList stored;
    for (int slot = 1; slot <= 14; ++slot) {
        const QVariant value = record.value(QStringLiteral("subject%1").arg(slot));
        // Absent, null and blank slots are skipped. Kept texts stay untrimmed, so they compare
        // with catalogue names byte for byte.
        if (!value.isValid() || value.isNull()) continue;
        const QString text = value.toString();
        if (!text.trimmed().isEmpty()) stored.append(text);
    }
    if (usesCatalogueList(choices.grade)) return choices;

    choices.mathematics.clear();
    // Both languages' names are tried in a fixed order, full mathematics before literacy, so a
    // record holding both takes the full one.
    for (const char *name : {"Wiskunde", "Mathematics", "Wiskunde Geletterdheid", "Mathematical Literacy"}) {
        if (stored.contains(QString::fromUtf8(name))) {
            choices.mathematics = QString::fromUtf8(name);
            break;
        }
    }
    choices.k53 = stored.contains(kK53);

    const QStringList compulsory = compulsorySubjects(choices.language);
    int next = 0;
    for (QString &elective : choices.electives)
        elective.clear();
    // The electives are the first three remaining stored subjects in slot order, after compulsory
    // subjects, K53 and the matched mathematics are taken out. Extras are dropped, and fewer than
    // three leave the later slots empty.
    for (const QString &subject : stored) {
        if (next == 3) break;
        if (compulsory.contains(subject) || subject == kK53 ||
            (!choices.mathematics.isEmpty() && subject == choices.mathematics))
            continue;
        choices.electives[next++] = subject;
    }
    return choices;
}

Choices withLanguage(Choices choices, const QString &language, FormKind form) {
    // Choosing the language already chosen changes nothing, so it clears nothing.
    if (choices.language == language) return choices;
    choices.language = language;
    // On the update form the grade survives a language change; on the create form it is cleared
    // too.
    if (form == FormKind::Create) choices.grade.clear();
    choices.mathematics.clear();
    for (QString &elective : choices.electives)
        elective.clear();
    return choices;
}

Choices withGrade(Choices choices, const QString &grade) {
    if (choices.grade == grade) return choices;
    choices.grade = grade;
    // K53 survives a grade change, as it does every with* change except withK53.
    choices.mathematics.clear();
    for (QString &elective : choices.electives)
        elective.clear();
    return choices;
}

Choices withMathematics(Choices choices, const QString &mathematics) {
    if (choices.mathematics == mathematics) return choices;
    choices.mathematics = mathematics;
    // The electives are cleared because the mathematics choice decides whether the mathOnly
    // subjects are offered.
    for (QString &elective : choices.electives)
        elective.clear();
    return choices;
}

Choices withElective(Choices choices, int index, const QString &subject) {
    // Any other index leaves the copy unchanged.
    if (index >= 0 && index <= 2) choices.electives[index] = subject;
    return choices;
}

Choices withK53(Choices choices, const QVariant &ticked) {
    // An invalid or null variant counts as unticked; any other value goes through
    // QVariant::toBool.
    choices.k53 = ticked.isValid() && !ticked.isNull() && ticked.toBool();
    return choices;
}

} // namespace subjects
