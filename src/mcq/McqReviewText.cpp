// The review's texts and tables, apart from the screen: the combined text an administrator edits, the
// kept questions each subject asks for and the correction's body. Pure functions of their arguments, in a
// file of their own so that they link without the screen.
#include "McqReviewPage.h"

#include "data/RowMaps.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"

#include <QHash>
#include <QJsonValue>

namespace {

// Every key of the required-total table maps to this value, and so does any key that is not in it;
// it also sizes the whole exam, so changing it changes the Keep limit for every subject.
constexpr int kDefaultRequiredTotal = 25;

// A subject list with "EMS" before the subject named before.
QStringList withEmsBefore(QStringList subjects, const QString &before) {
    // The senior band is the intermediate list with "EMS" inserted at the position of the subject
    // given, so with "Wiskunde" at index 4 the Afrikaans senior list reads "Lewensvaardighede",
    // "Tegnologie", "Sosiale Wetenskappe", "Natuurwetenskappe", "EMS", "Wiskunde" and so on.
    subjects.insert(subjects.indexOf(before), QStringLiteral("EMS"));
    return subjects;
}

// The kept questions every subject asks for, by grade, language and subject joined with "_".
const QHash<QString, int> &requiredTotals() {
    // Built once on first use by the immediately called lambda; a function-local static is
    // initialised only once even when several threads reach it.
    static const QHash<QString, int> table = [] {
        const QStringList afFoundation{"Lewensvaardighede", "Coding & Robotics", "Wiskunde", "Afrikaans HT",
                                       "Afrikaans FAL"};
        const QStringList enFoundation{"Life Skills", "Coding & Robotics", "Mathematics", "English HL", "English FAL"};
        const QStringList afIntermediate{"Lewensvaardighede", "Tegnologie", "Sosiale Wetenskappe",
                                         "Natuurwetenskappe", "Wiskunde",   "Afrikaans HT",
                                         "Afrikaans FAL"};
        const QStringList enIntermediate{"Life Skills", "Technology", "Social Sciences", "Natural Sciences",
                                         "Mathematics", "English HL", "English FAL"};
        const QStringList afSenior = withEmsBefore(afIntermediate, "Wiskunde");
        const QStringList enSenior = withEmsBefore(enIntermediate, "Mathematics");
        const QStringList afFet{"Lewensvaardighede",
                                "Geskiedenis",
                                "Geografie",
                                "Ekonomie",
                                "Besigheidstudies",
                                "Fisiese Wetenskap",
                                "Lewenswetenskappe",
                                "Landbouwetenskappe",
                                "RTT",
                                "IT",
                                "Rekeningkunde",
                                "Wiskunde",
                                "Wiskunde Geletterdheid",
                                "Afrikaans HT",
                                "Afrikaans FAL"};
        const QStringList enFet{"Life Skills",
                                "History",
                                "Geography",
                                "Economics",
                                "Business Studies",
                                "Physical Sciences",
                                "Life Sciences",
                                "Agricultural Sciences",
                                "CAT",
                                "IT",
                                "Accounting",
                                "Mathematics",
                                "Mathematical Literacy",
                                "English HL",
                                "English FAL"};
        // A band ties its grades to one Afrikaans and one English subject list; the lists are held
        // by reference, which holds only because the local lists outlive the loop below that reads
        // them.
        struct Band {
            QStringList grades;
            const QStringList &afrikaans;
            const QStringList &english;
        };
        // Four bands of 4, 3, 3 and 3 grades with 5, 7, 8 and 15 subjects per language give 4×10 +
        // 3×14 + 3×16 + 3×30 = 220 keys, the count requiredTotalTableSize reports.
        const Band bands[] = {{{"R", "1", "2", "3"}, afFoundation, enFoundation},
                              {{"4", "5", "6"}, afIntermediate, enIntermediate},
                              {{"7", "8", "9"}, afSenior, enSenior},
                              {{"10", "11", "12"}, afFet, enFet}};
        QHash<QString, int> totals;
        // Keys are grade, language and subject joined with "_", such as "R_Afrikaans_Wiskunde" or
        // "10_English_CAT"; a subject in both languages, such as "IT", gets one key per language.
        for (const Band &band : bands) {
            for (const QString &grade : band.grades) {
                for (const QString &subject : band.afrikaans)
                    totals.insert(grade + "_Afrikaans_" + subject, kDefaultRequiredTotal);
                for (const QString &subject : band.english)
                    totals.insert(grade + "_English_" + subject, kDefaultRequiredTotal);
            }
        }
        return totals;
    }();
    return table;
}

// The first 40 of the 43 keys of a correction, in the order they are sent, each the row's value; the
// last three (the question's problem flag, which has no column, and the two time stamps) follow.
const char *const kCorrectionRowKeys[] = {"daynr",
                                          "imagefilelocal",
                                          "startdate",
                                          "lessonpartnr",
                                          "enddate",
                                          "lessonsubject",
                                          "chapter_number",
                                          "chapter_name",
                                          "sub_chapter_number",
                                          "sub_chapter_name",
                                          "user_can_print",
                                          "soundurl",
                                          "imageurl",
                                          "soundfile",
                                          "html",
                                          "lessonpartid",
                                          "lessonstatus",
                                          "lessonquestion",
                                          "optiontexta",
                                          "optiontextb",
                                          "optiontextc",
                                          "optiontextd",
                                          "optiontexte",
                                          "optiontextf",
                                          "correctanswer",
                                          "selectedoption",
                                          "amountoflessonparts",
                                          "studentgrade",
                                          "timerequired",
                                          "imagename",
                                          "soundname",
                                          "idonserver",
                                          "userid",
                                          "pagetype",
                                          "pagenr",
                                          "section_number",
                                          "section_name",
                                          "subsection_number",
                                          "subsection_name",
                                          "preferredlanguage"};

} // namespace

QString McqReviewPage::_rowText(const QVariantMap &row, const QString &key) {
    // A missing key yields an invalid QVariant, which goes through the same null test as a stored
    // null.
    const QVariant value = row.value(key);
    return rowmaps::isNull(value) ? QString() : value.toString();
}

QString McqReviewPage::combinedMcqText(const QVariantMap &row) {
    // Each of the five parts sits on its own line behind the label _parseCombinedMcq looks for, so
    // the text parses back to the same five values unless a value has line breaks or leading or
    // trailing spaces.
    return "QUESTION: " + _rowText(row, QStringLiteral("lessonquestion")) + "\n" + //
           "A: " + _rowText(row, QStringLiteral("optiontexta")) + "\n" +           //
           "B: " + _rowText(row, QStringLiteral("optiontextb")) + "\n" +           //
           "C: " + _rowText(row, QStringLiteral("optiontextc")) + "\n" +           //
           "D: " + _rowText(row, QStringLiteral("optiontextd")) + "\n";
}

std::optional<McqReviewPage::ParsedMcq> McqReviewPage::_parseCombinedMcq(const QString &text) {
    try {
        std::optional<QString> question, a, b, c, d;
        // Lines are trimmed before the label test, so indented labels still count; lines without
        // any of the five labels are skipped, so a value's second line is lost.
        for (const QString &rawLine : text.split(u'\n')) {
            const QString line = rawLine.trimmed();
            if (line.isEmpty()) continue;
            // Case-sensitive labels, tested in this order; a later line with a label wins.
            if (line.startsWith(QLatin1String("QUESTION:")))
                question = line.mid(9).trimmed();
            else if (line.startsWith(QLatin1String("A:")))
                a = line.mid(2).trimmed();
            else if (line.startsWith(QLatin1String("B:")))
                b = line.mid(2).trimmed();
            else if (line.startsWith(QLatin1String("C:")))
                c = line.mid(2).trimmed();
            else if (line.startsWith(QLatin1String("D:")))
                d = line.mid(2).trimmed();
        }
        // A label with nothing after it, such as a bare "C:", still counts as present and gives an
        // empty text; only an absent label fails the parse.
        if (!question || !a || !b || !c || !d) return std::nullopt;
        return ParsedMcq{*question, *a, *b, *c, *d};
    } catch (const std::exception &e) {
        zlog::line("Error parsing MCQ: " + errorText(e));
        return std::nullopt;
    }
}

int McqReviewPage::_getRequiredTotalForSubject(const QString &subject, const QString &grade, const QString &language) {
    // The lookup falls back to the same default, so an unknown subject or grade, or an empty
    // language, also yields 25; for example "7" , "English", "EMS" looks up "7_English_EMS".
    return requiredTotals().value(grade + u'_' + language + u'_' + subject, kDefaultRequiredTotal);
}

int McqReviewPage::requiredTotalTableSize() { return int(requiredTotals().size()); }

std::vector<std::pair<QString, QJsonValue>>
McqReviewPage::correctionBody(const QVariantMap &row, const ParsedMcq &parsed, const QDateTime &now) {
    // The five edited texts replace the row's values under the same keys; every other field is
    // sent back as the row holds it.
    const QHash<QString, QString> edited{{"lessonquestion", parsed.question},
                                         {"optiontexta", parsed.a},
                                         {"optiontextb", parsed.b},
                                         {"optiontextc", parsed.c},
                                         {"optiontextd", parsed.d}};
    std::vector<std::pair<QString, QJsonValue>> body;
    // 40 row keys plus the three trailing fields make the 43 entries.
    body.reserve(43);
    for (const char *key : kCorrectionRowKeys) {
        const QString name = QString::fromLatin1(key);
        // An edited text is always sent as a string, even when the row held null for that key.
        if (auto it = edited.constFind(name); it != edited.constEnd()) {
            body.emplace_back(name, *it);
            continue;
        }
        const QVariant value = row.value(name);
        // Null row values become JSON null rather than being dropped, so every key is always
        // present in the body.
        body.emplace_back(name, rowmaps::isNull(value) ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(value));
    }
    body.emplace_back(QStringLiteral("qc_problem_detected"), QJsonValue(QJsonValue::Null));
    // A text time stamp in local time from the format string as written, next to the same moment
    // as a number of seconds in "updated".
    body.emplace_back(QStringLiteral("syncfilterdate"), now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    body.emplace_back(QStringLiteral("updated"), QJsonValue(now.toSecsSinceEpoch()));
    return body;
}
