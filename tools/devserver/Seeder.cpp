/*
 * Builds the demo data: one user record per demo account, with every profile field derived from
 * the account alone, and the lesson table, passed row by row to a sink. Lessons cover grades 1 to
 * kGradeR, Afrikaans before English, each subject over kDays school days. Each day holds
 * kPartsPerDay lesson parts, then as many multiple-choice questions, one per part. Text comes from
 * a per-language Words table, and the keyword picked for a part also fixes the options of that
 * part's question. One row object is rewritten for every lesson, so a sink that keeps a row must
 * copy it.
 */
#include "Seeder.h"

#include "Catalogue.h"
#include "DemoAccounts.h"
#include "Schema.h"

#include <QDate>
#include <QJsonValue>

#include <array>
#include <string_view>

namespace zuv::devserver {

namespace {

constexpr int kDays = 10;           // lesson days per subject
constexpr int kPartsPerDay = 3;     // lesson parts per day, each followed by one question
const QDate kFirstDay{2027, 1, 13}; // first school day of the 2027 year

// Pads with zeros to width digits; a longer number is kept whole. For example, padded(7, 4) gives
// "0007".
QString padded(int n, int width) { return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')); }

QJsonObject profile(const demo::Account &a) {
    const bool af = std::string_view(a.language) == "Afrikaans";
    const bool admin = std::string_view(a.role) == "um_admin";
    const QString username = QString::fromUtf8(a.username);
    const int gradeNumber = QString::fromUtf8(a.grade).toInt();
    // Admins share one fixed birth year. Pupils get a year one earlier for each higher grade, and
    // grade R has its own year.
    const int birthYear = admin ? 1980 : (gradeNumber == kGradeR ? 2020 : 2019 - gradeNumber);

    QJsonObject f;
    f.insert("first_name", QString::fromUtf8(a.firstName));
    f.insert("last_name", QString::fromUtf8(a.lastName));
    // For example, id 42 gives "000 000 0042"; the parents' numbers below differ only in their
    // middle group.
    f.insert("cell_no", "000 000 " + padded(a.id, 4));
    f.insert("idpassnumber1", padded(a.id, 13));
    // Odd ids have a middle name, even ids none, so clients meet both text and null.
    f.insert("middle_name", a.id % 2 ? QJsonValue(af ? "Toets" : "Test") : QJsonValue::Null);
    f.insert("kindgeslag", a.id % 2 ? "Female" : "Male");
    // Month is id % 12 + 1 (1 to 12) and day is id * 7 % 28 + 1 (1 to 28), so the date exists in
    // every month. For example, id 5 gives month 06 and day 08.
    f.insert("birthdate",
             QStringLiteral("%1-%2-%3").arg(birthYear).arg(padded(a.id % 12 + 1, 2)).arg(padded(a.id * 7 % 28 + 1, 2)));
    f.insert("province", af ? "Wes-Kaap" : "Gauteng");
    f.insert("addrcity", af ? "Demostad" : "Sample City");
    f.insert("addrtown", af ? "Toetsdorp" : "Testville");
    f.insert("addrStreet", QString::number(a.id) + (af ? " Voorbeeldstraat" : " Example Street"));
    f.insert("addrCode", "0000");
    // Admins have both no-details flags set to "1" and empty parent fields, while pupils get "0"
    // and filled parent data.
    f.insert("fathernodetailscheck", admin ? "1" : "0");
    f.insert("fathername", admin ? "" : (af ? "Pa" : "Dad"));
    f.insert("fathersurname", admin ? "" : QString::fromUtf8(a.lastName));
    f.insert("fathercellno", admin ? "" : "000 100 " + padded(a.id, 4));
    f.insert("fatheremail", admin ? "" : "father." + username + "@example.invalid");
    f.insert("mothernodetails", admin ? "1" : "0");
    f.insert("motherfirstname", admin ? "" : (af ? "Ma" : "Mom"));
    f.insert("mothersurname", admin ? "" : QString::fromUtf8(a.lastName));
    f.insert("mothercell", admin ? "" : "000 200 " + padded(a.id, 4));
    f.insert("motheremail", admin ? "" : "mother." + username + "@example.invalid");
    f.insert("studentgrade", QString::fromUtf8(a.grade));
    // Subject slots are numbered from 1, and an empty slot in the account is stored as null rather
    // than as empty text.
    for (std::size_t i = 0; i < a.subjects.size(); ++i)
        f.insert(QStringLiteral("subject%1").arg(i + 1),
                 a.subjects[i] ? QJsonValue(QString::fromUtf8(a.subjects[i])) : QJsonValue::Null);
    f.insert("nickname", QString::fromUtf8(a.firstName));
    f.insert("email", username + "@example.invalid");
    f.insert("role", QString::fromUtf8(a.role));
    f.insert("preferredlanguage", QString::fromUtf8(a.language));
    return f;
}

// The text of one language: 16 keywords, labels, one chapter title per chapter, three study points
// and builders for the intro and question sentences.
struct Words {
    std::array<const char *, 16> keywords;
    const char *keywordLabel, *chapter, *chapterTitles[2], *topic, *part, *keyIdea, *picture;
    const char *points[3], *closing;
    std::string (*intro)(int day, int part, int parts);
    std::string (*question)(int day, int part, const std::string &subject);
};

using std::to_string;

const Words kAfrikaans{
    {"breuk", "sirkel", "werkwoord", "klimaat", "energie", "begroting", "kaart", "rympie", "patroon", "sel",
     "stroombaan", "vergelyking", "paragraaf", "grafiek", "eenheid", "omgewing"},
    "Kernwoord",
    "Hoofstuk",
    {"Grondbeginsels", "Toepassing"},
    "Onderwerp",
    "Deel",
    "Kernbegrip",
    "Prent wat die kernwoord wys:",
    {"Lees die voorbeeld hardop.", "Beantwoord die vrae in jou eie woorde.",
     "Bespreek jou antwoorde met 'n maat of ouer."},
    "Onthou: oefening baar kuns.",
    [](int day, int part, int parts) {
        return "In hierdie les van dag " + to_string(day) + " werk ons aan deel " + to_string(part) + " van " +
               to_string(parts) + ". Lees die teks aandagtig en maak notas in jou werkboek.";
    },
    [](int day, int part, const std::string &subject) {
        return "Wat is die kernwoord van dag " + to_string(day) + ", deel " + to_string(part) + " in " + subject + "?";
    }};

const Words kEnglish{
    {"fraction", "circle", "verb", "climate", "energy", "budget", "map", "rhyme", "pattern", "cell", "circuit",
     "equation", "paragraph", "graph", "unit", "environment"},
    "Key word",
    "Chapter",
    {"Foundations", "Applications"},
    "Topic",
    "Part",
    "Key idea",
    "Picture showing the key word:",
    {"Read the example aloud.", "Answer the questions in your own words.",
     "Discuss your answers with a friend or parent."},
    "Remember: practice makes perfect.",
    [](int day, int part, int parts) {
        return "In this lesson of day " + to_string(day) + " we work on part " + to_string(part) + " of " +
               to_string(parts) + ". Read the text carefully and make notes in your workbook.";
    },
    [](int day, int part, const std::string &subject) {
        return "What is the key word of day " + to_string(day) + ", part " + to_string(part) + " in " + subject + "?";
    }};

// Spreads keywords over subject slot, day and part, modulo the 16 keywords. For example, slot 1,
// day 2, part 3 gives (5 + 6 + 3) % 16 = 14.
int keywordIndex(int slot, int day, int part) { return (slot * 5 + day * 3 + part) % 16; }

// Replaces the four characters that would end text or an attribute in HTML, leaving every other
// byte, single quotes included, as it is.
std::string escapeHtml(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Start dates of the lesson days: consecutive school days (Monday to Friday) from kFirstDay.
std::array<std::string, kDays> dayStarts(std::array<std::string, kDays> &ends) {
    std::array<std::string, kDays> starts;
    QDate d = kFirstDay;
    for (int i = 0; i < kDays; ++i) {
        // Skips Saturday and Sunday (dayOfWeek 6 and 7), so the lesson days are consecutive
        // weekdays.
        while (d.dayOfWeek() > 5)
            d = d.addDays(1);
        starts[i] = d.toString(Qt::ISODate).toStdString();
        // Each day ends seven calendar days after it starts; ends is filled here for the caller.
        ends[i] = d.addDays(7).toString(Qt::ISODate).toStdString();
        d = d.addDays(1);
    }
    return starts;
}

} // namespace

// One user per entry of kAccounts, in that order.
std::vector<SeedUser> demoUsers() {
    std::vector<SeedUser> users;
    for (const demo::Account &a : demo::kAccounts)
        users.push_back({a.id, QString::fromUtf8(a.username), profile(a)});
    return users;
}

void forEachDemoLesson(const std::function<void(const LessonRow &)> &sink) {
    std::array<std::string, kDays> ends;
    const std::array<std::string, kDays> starts = dayStarts(ends);
    LessonRow row;
    // One counter over the whole table, so no two lessons share a change time and a walk over
    // several grades or languages meets no tie at a page boundary.
    qint64 stamp = 0;
    // Rows come grade by grade, then Afrikaans before English, then subject, day and step.
    for (int grade = 1; grade <= kGradeR; ++grade) {
        for (const bool af : {true, false}) {
            const Words &w = af ? kAfrikaans : kEnglish;
            const std::string group = groupCode(grade, af);
            // Counts the rows already sent for this grade and language, parts and questions alike,
            // and picks each question's correct letter.
            qint64 sequence = 0;
            const std::vector<std::string_view> subjects = lessonSubjects(grade, af);
            for (std::size_t slot = 0; slot < subjects.size(); ++slot) {
                const std::string subject(subjects[slot]);
                const std::string code(subjectCode(subjects[slot]));
                // One configured grade, language and subject keeps its questions only for the
                // first kFewQuestionsDays days; its lesson parts are all kept.
                const bool fewQuestions =
                    to_string(grade) == demo::kFewQuestionsGrade &&
                    (af ? "Afrikaans" : "English") == std::string_view(demo::kFewQuestionsLanguage) &&
                    subject == demo::kFewQuestionsSubject;
                for (int day = 1; day <= kDays; ++day) {
                    // Days 1 to 5 form chapter 1 and days 6 to 10 chapter 2, each with topics 1 to
                    // 5. For example, day 7 is chapter 2, topic 2, numbered "2.2". chapterTitles
                    // holds two titles, so kDays may not exceed 10.
                    const int chapter = (day - 1) / 5 + 1;
                    const int topic = (day - 1) % 5 + 1;
                    const std::string chapterName =
                        std::string(w.chapter) + " " + to_string(chapter) + ": " + w.chapterTitles[chapter - 1];
                    const std::string topicName = std::string(w.topic) + " " + to_string(topic);
                    const std::string topicNumber = to_string(chapter) + "." + to_string(topic);
                    // Steps 1 to 3 are lesson parts. Steps 4 to 6 are their questions with part =
                    // step - 3, so each question shares its part's keyword.
                    for (int step = 1; step <= 2 * kPartsPerDay; ++step) {
                        const bool question = step > kPartsPerDay;
                        // Skipping happens before stamp and sequence advance, so dropped questions
                        // use up neither, but they still leave gaps in pagenr.
                        if (question && fewQuestions && day > demo::kFewQuestionsDays) continue;
                        const int part = question ? step - kPartsPerDay : step;
                        const int word = keywordIndex(static_cast<int>(slot), day, part);
                        const std::string keyword = w.keywords[word];

                        // Every column is reset because the row is reused, so columns that are not
                        // set below stay 0 or empty for every lesson.
                        for (std::size_t c = 0; c < kLessonColumns.size(); ++c)
                            row[c] = kLessonColumns[c].kind == ColumnKind::Int
                                         ? std::variant<qint64, std::string>(qint64{0})
                                         : std::variant<qint64, std::string>(std::string());
                        auto set = [&row](std::size_t column, auto value) { row[column] = value; };
                        set(lessonColumn("daynr"), qint64{day});
                        set(lessonColumn("startdate"), starts[day - 1]);
                        set(lessonColumn("enddate"), ends[day - 1]);
                        set(lessonColumn("lessonpartnr"), qint64{part});
                        set(lessonColumn("lessonsubject"), subject);
                        set(lessonColumn("lessonpartid"),
                            group + "-" + code + "-d" + to_string(day) + (question ? "-q" : "-p") + to_string(part));
                        set(lessonColumn("amountoflessonparts"), qint64{kPartsPerDay});
                        set(lessonColumn("studentgrade"), to_string(grade));
                        set(lessonColumn("pagetype"), std::string(question ? "mcq" : "lesson"));
                        set(lessonColumn("timerequired"), qint64{question ? 2 : 15});
                        set(lessonColumn("user_can_print"), qint64{question ? 0 : 1});
                        set(lessonColumn("pagenr"), qint64{(day - 1) * 2 * kPartsPerDay + step});
                        set(lessonColumn("chapter_number"), qint64{chapter});
                        set(lessonColumn("chapter_name"), chapterName);
                        set(lessonColumn("sub_chapter_number"), topicNumber);
                        set(lessonColumn("sub_chapter_name"), topicName);
                        set(lessonColumn("section_number"), topicNumber + "." + to_string(part));
                        set(lessonColumn("section_name"), std::string(w.part) + " " + to_string(part));
                        set(lessonColumn("subsection_number"), topicNumber + "." + to_string(part) + ".1");
                        set(lessonColumn("subsection_name"), std::string(w.keyIdea));
                        set(lessonColumn("preferredlanguage"), std::string(af ? "Afrikaans" : "English"));
                        set(lessonColumn("updated"), kUpdatedBase + ++stamp);
                        ++sequence;

                        if (!question) {
                            // The first part of each day shows a picture kept on another server, as
                            // real lessons do; a reader that works offline shows its alt text instead.
                            const std::string picture =
                                part == 1 ? "<p><img src=\"https://images.example.org/lessons/" + group + "-" + code +
                                                "-d" + to_string(day) + ".png\" alt=\"" + w.picture + " " + keyword +
                                                "\" width=\"320\" height=\"180\"></p>\n"
                                          : std::string();
                            set(lessonColumn("html"),
                                "<h2>" + escapeHtml(subject) + "</h2>\n<h3>" + chapterName + " &middot; " + topicName +
                                    "</h3>\n" + picture + "<p>" + w.intro(day, part, kPartsPerDay) +
                                    "</p>\n<p><strong>" + w.keywordLabel + ":</strong> " + keyword + "</p>\n<ul><li>" +
                                    w.points[0] + "</li><li>" + w.points[1] + "</li><li>" + w.points[2] +
                                    "</li></ul>\n<p><em>" + w.closing + "</em></p>");
                        } else {
                            const std::string text = w.question(day, part, subject);
                            // sequence has already advanced past this row. For example, sequence 4
                            // gives 0, which is answer "A".
                            const int correct = static_cast<int>(sequence % 4);
                            set(lessonColumn("lessonquestion"), text);
                            set(lessonColumn("correctanswer"), std::string(1, static_cast<char>('A' + correct)));
                            // The right word in the answer's slot and the next words of the list in
                            // the others, so the four options always differ.
                            constexpr std::size_t optionColumns[4] = {
                                lessonColumn("optiontexta"), lessonColumn("optiontextb"), lessonColumn("optiontextc"),
                                lessonColumn("optiontextd")};
                            // For example, with correct = 2 ("C"), options A to D take keywords
                            // word+2, word+3, word and word+1. The fifth and sixth option columns
                            // stay empty.
                            for (int option = 0; option < 4; ++option)
                                set(optionColumns[option],
                                    std::string(w.keywords[(word + (option - correct + 4) % 4) % 16]));
                            set(lessonColumn("html"), "<p>" + escapeHtml(text) + "</p>");
                        }
                        // The sink sees the same row object each time, overwritten on the next
                        // step.
                        sink(row);
                    }
                }
            }
        }
    }
}

} // namespace zuv::devserver
