// Every screen at the two window sizes the program is made for (1024×600 and 1920×1080), in both
// themes and, where a screen speaks the user's language, in English and Afrikaans, over realistic
// data: long names, long lesson titles and questions, a full set of subjects. For each, no visible
// text lies partly or wholly outside the window (or outside what a scrolling area lets one scroll
// to, and never beside it), and no text ends in an ellipsis except those made to (kMayElide).
//
// With ZUV_LAYOUT_SHOTS set to a folder, each screen, size and theme is also saved there as
// <screen>-<language>-<width>x<height>-<theme>.png (scripts/layout-shots.sh).
#include "DevServer.h"
#include "UiHarness.h"
#include "admin/AdminUpdateUserProfile.h"
#include "admin/CreateNewProfilePage.h"
#include "admin/ManageUserProfilePage.h"
#include "admin/SubjectChoices.h"
#include "admin/UsersListPage.h"
#include "dashboard/DashboardPage.h"
#include "data/DatabaseHelper.h"
#include "foundation/DialogService.h"
#include "foundation/Routes.h"
#include "foundation/ToastService.h"
#include "login/LoginData.h"
#include "login/LoginScreen.h"
#include "mcq/McqReviewPage.h"
#include "reader/ReaderPage.h"
#include "session/ThemeProvider.h"
#include "session/UserProvider.h"
#include "startup/StartupLoadingPage.h"
#include "sync/LessonsSyncPage.h"
#include "sync/SyncRollbackPage.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>

namespace {

// The texts made to end in an ellipsis when they do not fit, by object name: the display name in
// the learner's and the administrator's header, the titles of their dashboards' cards (at most two
// lines) and the title of the administration header bar.
const QStringList kMayElide = {QStringLiteral("displayName"), QStringLiteral("cardTitle"),
                               QStringLiteral("headerTitle")};

// The two window sizes, in the order each check visits them, so a test's window is left at the
// larger one once a check returns.
const QSize kSizes[] = {{1024, 600}, {1920, 1080}};

// Compared against the language a test passes in and used as the two values of InLanguage; a
// shot's name takes the first two letters in lower case, so "en" or "af".
const QString kEnglish = QStringLiteral("English");
const QString kAfrikaans = QStringLiteral("Afrikaans");

// The full subject lists of grades 10 to 12, as the server carries them.
const QStringList kEnglishSubjects = {"Afrikaans EAT",
                                      "English HL",
                                      "Mathematics",
                                      "Mathematical Literacy",
                                      "Computer Applications Technology – CAT",
                                      "Economics",
                                      "Business Studies",
                                      "Life Sciences",
                                      "History",
                                      "Geography",
                                      "Life Orientation",
                                      "Accounting",
                                      "Physical Sciences"};
// Fourteen entries, one more than the English list, so an Afrikaans learner gets subject1 to
// subject14 and an English one subject1 to subject13.
const QStringList kAfrikaansSubjects = {"Afrikaans HT",      "Engels FAL",
                                        "Wiskunde",          "Wiskunde Geletterdheid",
                                        "Natuurwetenskappe", "Tegnologie",
                                        "Ekonomie",          "Besigheidstudies",
                                        "Lewenswetenskappe", "Geografie",
                                        "Lewensoriëntering", "Rekeningkunde",
                                        "Fisiese Wetenskap", "Rekenaartoepassingstegnologie – RTT"};

// The learner's subject with the longest name: her questions and the reader's lesson are of it.
QString longestSubject(const QString &language) {
    // Any language other than kAfrikaans gets the English list.
    const QStringList &subjects = language == kAfrikaans ? kAfrikaansSubjects : kEnglishSubjects;
    // The comparison is strict, so on a tie the first of the longest wins; the dash counts as one
    // character. In English this picks the "– CAT" entry, the fifth in the list, and in Afrikaans
    // the last one, "– RTT". Neither sits first or third in its list, so storeLessons always
    // stores three different subjects.
    return *std::max_element(subjects.begin(), subjects.end(),
                             [](const QString &a, const QString &b) { return a.size() < b.size(); });
}

// The learner's record as the user provider takes it: user_id 4 and grade "10" match the userid
// and studentgrade of the lesson rows storeLessons writes, and her whole subject list goes in as
// subject1, subject2 and so on, counted from one.
QVariantMap learner(const QString &language) {
    QVariantMap user{{"user_id", qint64(4)},
                     {"username", "nomvuyiseko.vermeulen-oosthuizen"},
                     {"first_name", "Nomvuyiseko Anne-Marié Christelle"},
                     {"last_name", "Vermeulen-Oosthuizen"},
                     {"role", "um_user"},
                     {"studentgrade", "10"},
                     {"preferredlanguage", language}};
    const QStringList &subjects = language == kAfrikaans ? kAfrikaansSubjects : kEnglishSubjects;
    for (int i = 0; i < subjects.size(); ++i)
        user.insert("subject" + QString::number(i + 1), subjects[i]);
    return user;
}

// An administrator's record carries no grade, language or subjects, only the role um_admin that
// sets it apart from the learner's um_user.
QVariantMap administrator() {
    return {{"user_id", qint64(1)},
            {"username", "admin"},
            {"first_name", "Gertruida Wilhelmina Johanna"},
            {"last_name", "Swanepoel-Bezuidenhout"},
            {"role", "um_admin"}};
}

// A profile with long names in every name field, written to the server over a demo learner's.
const QJsonObject kLongProfile{{"first_name", "Nomvuyiseko Anne-Marié Christelle"},
                               {"middle_name", "Johanna Wilhelmina"},
                               {"last_name", "Vermeulen-Oosthuizen van der Westhuizen"},
                               {"nickname", "Vuyi-Anne"}};

// Matches the C++ classes behind QML's Text, TextInput and TextEdit, and anything derived from
// them, by class name.
bool isText(const QQuickItem *item) {
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

qreal effectiveOpacity(const QQuickItem *item) {
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// Builds a label such as QQuickText "Sign in" (card/form/title). The path holds the nearest three
// named items, counting the item itself; it is built outward and prepended, so the item's own name
// comes last.
QString describe(const QQuickItem *item) {
    QStringList path;
    for (const QQuickItem *up = item; up; up = up->parentItem())
        if (!up->objectName().isEmpty()) {
            path.prepend(up->objectName());
            // Stops at three names, so a deep tree shows only the nearest part of its path.
            if (path.size() == 3) break;
        }
    QString text = item->property("text").toString().simplified();
    // Long texts are cut to their first 40 characters so that one fault stays on one line.
    if (text.size() > 40) text = text.left(40) + "…";
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(item->metaObject()->className()), text, path.join('/'));
}

// Formats a rectangle as "x,y w×h", for example "350,40 260×17".
QString rectText(const QRectF &r) {
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether inner lies inside outer, give or take a pixel of rounding.
bool within(const QRectF &inner, const QRectF &outer) {
    // Each edge may stray by up to one pixel. A right edge at 1024.6 in a 1024-wide window passes,
    // while one at 1025.2 does not.
    return inner.left() >= outer.left() - 1 && inner.top() >= outer.top() - 1 && inner.right() <= outer.right() + 1 &&
           inner.bottom() <= outer.bottom() + 1;
}

// The area, in window coordinates, that a text under item must lie in, and what bounds it.
struct Area {
    // The bounding rectangle in scene (window) coordinates.
    QRectF rect;
    // The name of the bounding area, used only in fault messages, such as "the window" or "the
    // clipping …".
    QString name;
};

// The layout faults of the visible texts under item. A scrolling area's content may reach beyond the
// window as far as one can scroll, but not beside its own width; a clipping item bounds what is under it.
void collectFaults(QQuickItem *item, Area area, QStringList &faults) {
    // An item that is hidden, or nearly transparent through its ancestors, is skipped with its
    // whole subtree, so texts faded out by a transition are not counted.
    if (!item->isVisible() || effectiveOpacity(item) < 0.01) return;
    // Empty texts are not checked, whatever their place.
    if (isText(item) && !item->property("text").toString().isEmpty()) {
        // What a Text or an editor draws (its text as laid out, beyond its own box when it overflows);
        // for a one-line field, the field itself, inside which a long entry scrolls.
        const QRectF drawn = item->mapRectToScene(
            item->inherits("QQuickTextInput") ? QRectF(0, 0, item->width(), item->height()) : item->boundingRect());
        // A text yields at most one place fault, checked against the area its nearest scrolling or
        // clipping ancestor gives, or the window if it has none.
        if (!within(drawn, area.rect))
            faults << QStringLiteral("%1 at %2 lies outside %3 (%4)")
                          .arg(describe(item), rectText(drawn), area.name, rectText(area.rect));
        // truncated is what Text reports when its elide setting has shortened it. Only the object
        // names in kMayElide may be shortened; any other truncated text is a fault even when it
        // lies in place.
        if (item->property("truncated").toBool() && !kMayElide.contains(item->objectName()))
            faults << QStringLiteral("%1 is elided").arg(describe(item));
    }
    // A copy, so the bound narrowed for this item's children does not reach its siblings.
    Area inner = area;
    // A scrolling area's viewport must itself lie in the outer area. Its children are then bounded
    // by its content's extent rather than by the outer area, which is how content below the window
    // can still pass.
    if (item->inherits("QQuickFlickable")) {
        const QRectF viewport = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (!within(viewport, area.rect))
            faults << QStringLiteral("scrolling area %1 at %2 lies outside %3")
                          .arg(describe(item), rectText(viewport), area.name);
        // The extent starts at originX, originY in the content item's coordinates and is mapped
        // through that item, so it moves with the current scroll position.
        auto *content = item->property("contentItem").value<QQuickItem *>();
        const qreal originX = item->property("originX").toReal(), originY = item->property("originY").toReal();
        const QRectF extent = content->mapRectToScene(QRectF(originX, originY, item->property("contentWidth").toReal(),
                                                             item->property("contentHeight").toReal()));
        // Sideways scrolling counts only when the content is more than a pixel wider than the
        // viewport and horizontal flicking is allowed; otherwise the viewport's own left and right
        // edges bound the content.
        const bool sideways = item->property("contentWidth").toReal() > item->width() + 1 &&
                              (item->property("flickableDirection").toInt() & 1 /* HorizontalFlick */);
        // Vertically, the bound is always the content's whole extent. In the fault window, a
        // Flickable at y 150 with contentHeight 400 bounds its children from 150 to 550, so
        // "scrolledTo" at y 300 passes. Its width equals its content width, so "sideways", at x
        // 150 in a 200-wide view, sticks out past 210 and is a fault.
        inner.rect = QRectF(QPointF(sideways ? extent.left() : viewport.left(), extent.top()),
                            QPointF(sideways ? extent.right() : viewport.right(), extent.bottom()));
        inner.name = QStringLiteral("the content of ") + describe(item);
    } else if (item->clip() && !isText(item)) {
        inner.rect = area.rect.intersected(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
        inner.name = QStringLiteral("the clipping ") + describe(item);
    }
    // Children are visited in childItems order, depth first, so faults come out in tree order.
    for (QQuickItem *child : item->childItems())
        collectFaults(child, inner, faults);
}

// Where every visible text lies and what it says, to tell when the window has stopped moving.
QString geometry(QQuickItem *item) {
    // A snapshot string that changes when any visible text moves, resizes or changes its words.
    // Unlike collectFaults, it does not skip transparent items, so a fade that shifts nothing
    // counts as still.
    QString out;
    // A hidden item adds nothing and hides its whole subtree.
    if (!item->isVisible()) return out;
    if (isText(item))
        out += rectText(item->mapRectToScene(item->boundingRect())) + item->property("text").toString() + ";";
    for (QQuickItem *child : item->childItems())
        out += geometry(child);
    return out;
}

// The download, still: its run is not started, so a test sets what it shows.
using StillDownload = ui::Still<LessonsSyncPage>;

using StillRollback = ui::Still<SyncRollbackPage>;

using StillStartup = ui::Still<StartupLoadingPage>;

// The fixture every test here uses. It adds a local server, stored lessons, user setups and the
// settle, check and shot loop to the harness's window and engine.
class Layout : public ui::Harness {
protected:
    // The application context of the harness's context, through which the tests reach the
    // database, navigator, providers, dialogs and toasts.
    AppContext &app() { return context().context(); }

    // The theme probe came from the harness's engine, so it is released before the harness tears
    // that engine down.
    void TearDown() override {
        m_themeProbe.reset();
        ui::Harness::TearDown();
        // Tests that never call startServer leave the server stopped, so only a running one is
        // stopped and checked.
        if (m_server.isRunning()) {
            EXPECT_TRUE(m_server.stop()) << m_server.errorString().toStdString();
        }
    }

    // The local server, with a few demo learners given long names; the administrator's token.
    QByteArray startServer() {
        // EXPECT rather than ASSERT: a failed start is reported, but the test goes on and its
        // later requests fail with their own messages.
        EXPECT_TRUE(m_server.start()) << m_server.errorString().toStdString();
        // The administrator's token must be in place before the loop, since writeUser sends it.
        m_adminToken = m_server.signIn("admin");
        for (int id : {3, 11, 12}) {
            QJsonObject profile = kLongProfile;
            // Each renamed learner gets its id after the first name, for example "… 11", so the
            // three cards' names differ.
            profile.insert("first_name", kLongProfile["first_name"].toString() + " " + QString::number(id));
            // One whose full name is wider than the users list's widest card.
            if (id == 12)
                profile.insert("last_name", kLongProfile["last_name"].toString() +
                                                " Steenkamp-de Villiers Magdalena Petronella Susanna");
            // Each write is expected to answer 200, with the body shown otherwise.
            const auto reply = writeUser(id, profile);
            EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        }
        // The context is pointed at the server only after the renamed learners are in place, so
        // screens that load users see the long names.
        context(m_server.baseUrl());
        return m_adminToken;
    }
    // Posts fields to one user's record with the administrator's bearer token, so it works only
    // after startServer has signed in.
    DevServer::Reply writeUser(int id, const QJsonObject &fields) {
        return m_server.http("POST", "/wp-json/quelto/v1/users/" + QString::number(id),
                             QJsonDocument(fields).toJson(QJsonDocument::Compact),
                             {{"Authorization", "Bearer " + m_adminToken}, {"Content-Type", "application/json"}});
    }
    // Reads one user's record as a map. A body that is not a JSON object gives an empty map, which
    // callers test for.
    QVariantMap serverRecord(int id) {
        const auto reply = m_server.http("GET", "/wp-json/quelto/v1/users/" + QString::number(id), {},
                                         {{"Authorization", "Bearer " + m_adminToken}});
        return QJsonDocument::fromJson(reply.body).object().toVariantMap();
    }

    // Lesson pages of three of the learner's subjects (the one with the longest name second, ids
    // base + 13 to base + 24), with long chapter and section names, and questions with long texts for
    // the subject with the longest name.
    void storeLessons(const QString &language) {
        // The same language choice as learner(): anything but kAfrikaans gets the English list.
        const QStringList &subjects = language == kAfrikaans ? kAfrikaansSubjects : kEnglishSubjects;
        // Clears every stored row, lessons and questions alike, so the screens see exactly what
        // follows.
        app().database().database().exec("DELETE FROM lessonslocal");
        QList<QVariantMap> rows;
        // Ids of their own per language, so both languages' pages are stored side by side.
        const qint64 base = language == kAfrikaans ? 2000 : 1000;
        // Incremented before use, so the first page gets base + 1 and the 36 pages (3 subjects × 4
        // days × 3 parts) take base + 1 to base + 36.
        qint64 id = base;
        const QString chapter =
            language == kAfrikaans
                ? QStringLiteral(
                      "Hoofstuk 3: Funksies, verwantskappe en hul grafiese voorstellings in die alledaagse lewe")
                : QStringLiteral(
                      "Chapter 3: Functions, relations and their graphical representations in everyday life");
        const QString section =
            language == kAfrikaans
                ? QStringLiteral("Die interpretasie van die gradiënt van 'n reguitlyngrafiek as 'n gemiddelde tempo "
                                 "van verandering")
                : QStringLiteral("Interpreting the gradient of a straight-line graph as an average rate of change");
        // First, longest and third subjects. In English these are Afrikaans EAT, the "– CAT"
        // subject and Mathematical Literacy, and the second gets ids base + 13 to base + 24.
        const QStringList stored = {subjects[0], longestSubject(language), subjects[2]};
        for (const QString &subject : stored)
            for (int day = 1; day <= 4; ++day)
                for (int part = 1; part <= 3; ++part)
                    rows << QVariantMap{
                        {"idonserver", ++id},
                        {"lessonsubject", subject},
                        {"daynr", day},
                        {"lessonpartnr", part},
                        {"amountoflessonparts", 3},
                        {"html", "<h2>" + subject + "</h2><h3>" + chapter + "</h3><p>" + section.repeated(6) + "</p>"},
                        {"studentgrade", "10"},
                        {"userid", qint64(4)},
                        {"pagetype", "lesson"},
                        {"chapter_name", chapter},
                        {"section_name", section}};
        // Lesson pages go in through the helper's batch upsert; the questions below are inserted
        // by hand with their own columns.
        app().database().batchUpsertLessons(rows);

        // Eight placeholders: id, subject, question, the four options and the language; grade
        // '10', type 'mcq' and answer 'B' are fixed.
        SQLite::Statement insert(app().database().database(),
                                 "INSERT INTO lessonslocal (idonserver, lessonsubject, studentgrade, pagetype, "
                                 "lessonquestion, optiontexta, optiontextb, optiontextc, optiontextd, correctanswer, "
                                 "preferredlanguage) VALUES (?, ?, '10', 'mcq', ?, ?, ?, ?, ?, 'B', ?)");
        // One long question, numbered per row below, so the 30 texts differ while all keep the
        // same length.
        const QString question =
            language == kAfrikaans
                ? QStringLiteral("'n Reguitlyngrafiek toon die afstand wat 'n fietsryer oor drie uur afgelê het. "
                                 "Watter van die volgende stellings beskryf die gradiënt van die grafiek die beste?")
                : QStringLiteral("A straight-line graph shows the distance a cyclist travelled over three hours. "
                                 "Which of the following statements best describes the gradient of the graph?");
        const QString option =
            language == kAfrikaans
                ? QStringLiteral("Die gemiddelde spoed van die fietsryer in kilometer per uur oor die hele rit")
                : QStringLiteral("The average speed of the cyclist in kilometres per hour over the whole ride");
        // Question ids run from base + 500 to base + 529, clear of the lesson pages' base + 1 to
        // base + 36.
        for (int q = 0; q < 30; ++q) {
            // Resets the statement after the previous exec so it can be bound and run again.
            insert.reset();
            insert.bind(1, static_cast<int64_t>(base + 500 + q));
            insert.bind(2, longestSubject(language).toStdString());
            insert.bind(3, (question + " (" + QString::number(q + 1) + ")").toStdString());
            // All four options carry the same long text, so every option row is as wide as the
            // longest.
            for (int o = 0; o < 4; ++o)
                insert.bind(4 + o, option.toStdString());
            insert.bind(8, language.toStdString());
            insert.exec();
        }
    }

    // The theme's darkness: 0 light, 1 dark, in between while the colours glide.
    qreal darkness() {
        // Created once and reused. The QML object binds to the Theme singleton of the Zuv1 module,
        // so reading its property gives the theme's current darkness.
        if (!m_themeProbe) {
            QQmlComponent component(&engine());
            component.setData(
                "import QtQuick\nimport Zuv1\nQtObject { readonly property real darkness: Theme.darkness }",
                QUrl("qrc:/test/ThemeProbe.qml"));
            m_themeProbe.reset(component.create());
        }
        // When the probe cannot be made, -1 comes back; it never equals 0 or 1, so settle's wait
        // fails instead of passing.
        return m_themeProbe ? m_themeProbe->property("darkness").toReal() : -1;
    }

    // Waits until the window has stopped moving: theme colours in place, and the texts' places
    // unchanged over three frames in a row.
    void settle(bool dark) {
        // Exact equality: the colours must have finished gliding to 0 or to 1, not just be near
        // them.
        ASSERT_TRUE(waitFor([&] { return darkness() == (dark ? 1 : 0); }));
        QString last;
        int same = 0;
        // At most 100 rounds of about 30 ms each. It stops after three equal comparisons in a row,
        // that is four identical snapshots, and any change sets the count back to zero.
        for (int frame = 0; frame < 100 && same < 3; ++frame) {
            m_window->grabWindow(); // polishes and lays out, as a frame on screen does
            QTest::qWait(30);
            const QString now = geometry(m_window->contentItem());
            same = now == last ? same + 1 : 0;
            last = now;
        }
        // A window still moving after 100 rounds is reported, but its faults are still checked.
        EXPECT_GE(same, 3) << "the window keeps moving";
    }

    // Checks the screen shown now at both sizes and in both themes, saving each when asked to.
    // screen: the name of the shot; language: the language shown (for the shot's name only).
    // before: run after each resize (to scroll to a part of the screen, for example).
    void checkEverySizeAndTheme(const QString &screen, const QString &language = kEnglish,
                                const std::function<void()> &before = {}) {
        // For each size, light then dark: four checks and up to four shots per call.
        for (const QSize size : kSizes) {
            m_window->resize(size);
            // The resize is waited on until the root item has the new size, so the layout is not
            // checked at the old one.
            ASSERT_TRUE(waitFor([&] { return m_window->contentItem()->size() == QSizeF(size); }));
            for (const bool dark : {false, true}) {
                // For example, "dashboard-af-1024x600-dark".
                const QString shot = QStringLiteral("%1-%2-%3x%4-%5")
                                         .arg(screen, language.left(2).toLower())
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(dark ? "dark" : "light");
                // Labels every failure inside this round with the shot's name.
                SCOPED_TRACE(shot.toStdString());
                app().themeProvider().toggleTheme(dark);
                // before runs after each theme change and before settle, four times per call, so
                // scrolling it does is redone after each relayout.
                if (before) before();
                settle(dark);
                QStringList faults;
                // The root area is the window's own rectangle at this size.
                collectFaults(m_window->contentItem(), {QRectF(QPointF(0, 0), QSizeF(size)), "the window"}, faults);
                EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
                // Saved even when faults were found, so a failing layout can be looked at.
                saveShot(shot);
            }
        }
    }

    void saveShot(const QString &name) {
        // An unset or empty variable turns shots off.
        const QString folder = qEnvironmentVariable("ZUV_LAYOUT_SHOTS");
        if (folder.isEmpty()) return;
        // Creates the folder, with any missing parents, before the first save.
        QDir().mkpath(folder);
        EXPECT_TRUE(m_window->grabWindow().save(folder + "/" + name + ".png")) << name.toStdString();
    }

    // Reuses a window another step of the test has already opened. replaceAllNamed clears whatever
    // stood on the navigator, and the wait for "card3" holds until the cards are laid out.
    void showLearnerDashboard(const QString &language) {
        app().userProvider().setUser(learner(language), QStringLiteral("token-1"));
        if (!m_window) start(routes::kDashboard);
        app().navigator().replaceAllNamed(routes::kDashboard);
        ASSERT_TRUE(waitFor([&] { return app().navigator().top<DashboardPage>() && item("card3"); }));
    }
    // Always starts a window at the admin route, with the token startServer obtained as the
    // session's token.
    void showAdminDashboard() {
        app().userProvider().setUser(administrator(), QString::fromLatin1(m_adminToken));
        start(routes::kAdmin);
        ASSERT_TRUE(waitFor([&] { return item("adminCard3") != nullptr; }));
    }
    // A dialog counts as open once its OK button is visible and holds the focus. Dialogs without
    // an OK button are waited on with their own button instead.
    bool dialogOpen() {
        QQuickItem *button = item("dialogButton_ok");
        return button && button->isVisible() && button->hasActiveFocus();
    }

    // The local server that startServer starts and TearDown stops.
    DevServer m_server;
    // Set by startServer and sent with writeUser, serverRecord and the administrator's session.
    QByteArray m_adminToken;
    // Made lazily by darkness() and released first in TearDown.
    std::unique_ptr<QObject> m_themeProbe;
};

// The screens that speak the user's language, once in each.
class InLanguage : public Layout, public ::testing::WithParamInterface<QString> {};

// A window with one text of each kind the check must find, and three it must let pass.
const QByteArray kFaultsQml = R"qml(
import QtQuick
import QtQuick.Controls
Window {
    width: 400
    height: 300
    visible: true
    Text { objectName: "fits"; x: 10; y: 10; text: "fits" }
    Text { objectName: "beyondTheRight"; x: 350; y: 40; text: "a text too long for the rest of the window" }
    Text { objectName: "belowTheWindow"; x: 10; y: 290; text: "half below" }
    Text { objectName: "elided"; x: 10; y: 70; width: 60; elide: Text.ElideRight; text: "a text too long for its width" }
    Text { objectName: "cardTitle"; x: 10; y: 100; width: 60; elide: Text.ElideRight; text: "a title made to be cut" }
    Item {
        x: 200; y: 100; width: 100; height: 40; clip: true
        Text { objectName: "clipped"; text: "cut by the item around it" }
    }
    Flickable {
        x: 10; y: 150; width: 200; height: 100; contentWidth: width; contentHeight: 400
        Text { objectName: "scrolledTo"; y: 300; text: "far down, reached by scrolling" }
        Text { objectName: "sideways"; x: 150; y: 10; text: "sticks out sideways" }
    }
    Button { objectName: "button"; x: 300; y: 200; width: 60; text: "a long button text" }
}
)qml";

// The check run on a window of known faults: six must be found and three must pass.
TEST_F(Layout, TheCheckFindsTextsOutsideTheirAreaAndElidedTexts) {
    // Starts the harness so its engine exists to build the window of known faults.
    start(routes::kLogin);
    QQmlComponent component(&engine());
    component.setData(kFaultsQml, QUrl("qrc:/test/Faults.qml"));
    // Owns the window the component creates, so it is destroyed when the test ends.
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Lays the window out once so its texts have their sizes before the check.
    window->grabWindow();
    QStringList faults;
    // The area is the fault window's own 400×300, not the harness window's.
    collectFaults(window->contentItem(), {QRectF(0, 0, 400, 300), "the window"}, faults);
    const QString all = faults.join('\n');
    // Matched through describe's path: "(name" when the name is the first in the path, "/name)"
    // when it is the last.
    for (const char *name : {"beyondTheRight", "belowTheWindow", "elided", "clipped", "sideways", "button"})
        EXPECT_TRUE(all.contains(QString("(%1").arg(name)) || all.contains(QString("/%1)").arg(name)))
            << name << "\n"
            << all.toStdString();
    // The ")" after the name matches how the item's own name ends the path, so any fault on these
    // would show.
    for (const char *name : {"fits", "cardTitle", "scrolledTo"})
        EXPECT_FALSE(all.contains(QString("%1)").arg(name))) << name << "\n" << all.toStdString();
    // Exactly six: one fault for each faulty case and none for the three that pass.
    EXPECT_EQ(faults.size(), 6) << all.toStdString();
}

TEST_F(Layout, SignIn) {
    start(routes::kLogin);
    // Both the screen on top and its card must exist before the check.
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<LoginScreen>() && item("loginCard"); }));
    checkEverySizeAndTheme("sign-in", kAfrikaans); // no one signed in yet: the screen speaks Afrikaans
}

TEST_F(Layout, SignInWithFieldErrors) {
    start(routes::kLogin);
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<LoginScreen>() && item("loginCard"); }));
    app().loginData().validateAllFields(); // both fields empty: each says it is required
    // Makes sure both error texts are shown before their layout is checked.
    ASSERT_TRUE(app().loginData().hasUsernameError() && app().loginData().hasPasswordError());
    checkEverySizeAndTheme("sign-in-field-errors", kAfrikaans);
}

// The failure dialog with its technical details open: a long message from the server, with markup and
// an unbroken address in it.
TEST_F(Layout, SignInFailureWithTechnicalDetails) {
    // The login screen is taken from the navigator at once, without waiting, since start opens it.
    start(routes::kLogin);
    auto *screen = app().navigator().top<LoginScreen>();
    ASSERT_NE(screen, nullptr);
    // launch runs the dialog method and returns something that is awaited at the end, once the
    // dialog has been answered.
    auto shown = screen->launch(
        &LoginScreen::_showErrorDialog,
        QStringLiteral("Die data op hierdie toestel kon nie gelees word nie. Probeer asseblief weer of kontak ZUV."),
        QVariantMap{{"errorCode", "SERVER_ERROR"},
                    {"rawMessage",
                     "Exception: Server error (500): <p>There has been a critical error on this website.</p><p><a "
                     "href=\"https://wordpress.org/documentation/article/faq-troubleshooting/\">Learn more about "
                     "troubleshooting WordPress.</a></p>"},
                    {"timestamp", "2026-03-14T08:15:42.123456"}});
    // Waits for the dialog's focused OK button and its details toggle.
    ASSERT_TRUE(waitFor([&] { return dialogOpen() && item("dialogDetailsToggle"); }));
    QQuickItem *toggle = item("dialogDetailsToggle");
    // Clicks 10 pixels in from the toggle's top left corner, in window coordinates.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, toggle->mapToScene(QPointF(10, 10)).toPoint());
    // The details must be visible before the check, so their long message is measured.
    ASSERT_TRUE(waitFor([&] { return item("dialogDetails")->isVisible(); }));
    checkEverySizeAndTheme("sign-in-failure-details", kAfrikaans);
    // Answering "ok" closes the dialog, so the awaited launch can finish.
    app().dialogs().answer("ok");
    await(std::move(shown));
}

// Run once in each language through InLanguage.
TEST_P(InLanguage, StartUpAndItsDialog) {
    const QString language = GetParam();
    // The learner is set without a token.
    app().userProvider().setUser(learner(language), std::nullopt);
    if (!m_window) start(routes::kLogin);
    // A still start-up page, shown in place of the whole stack.
    auto page = makePage<StillStartup>(app());
    app().navigator().replaceAll(page);
    ASSERT_TRUE(waitFor([&] { return item("startupScreen") != nullptr; }));
    // The plain start-up screen is checked in the English run only; its dialog is checked in both.
    if (language == kEnglish) checkEverySizeAndTheme("start-up", language);
    auto shown = page->launch(&StartupLoadingPage::_showRecoveryFailedDialog,
                              QStringLiteral("Database error: database disk image is malformed"));
    // The dialog must be open before its layout is checked.
    ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
    checkEverySizeAndTheme("start-up-dialog", language);
    // Return presses the focused OK button, closing the dialog so the launch can be awaited.
    QTest::keyClick(m_window, Qt::Key_Return);
    await(std::move(shown));
}

// The learner's dashboard in both languages, and in the Afrikaans run also the message bar over
// it.
TEST_P(InLanguage, LearnerDashboardAndMessageBar) {
    const QString language = GetParam();
    storeLessons(language);
    showLearnerDashboard(language);
    // The check waits until the dashboard has the stored lessons, so their cards are what gets
    // measured.
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<DashboardPage>()->hasLessons(); }));
    checkEverySizeAndTheme("dashboard", language);
    // The message bar is checked in the Afrikaans run only.
    if (language != kAfrikaans) return;
    // Shown for 600000 ms, ten minutes, so it stays up through all four checks.
    app().toasts().show(QStringLiteral("Sinkronisering Misluk: Database error: database or disk is full (the device "
                                       "storage is full)"),
                        QStringLiteral("error"), 600000);
    ASSERT_TRUE(waitFor([&] { return item("toastBar") && item("toastBar")->isVisible(); }));
    checkEverySizeAndTheme("message-bar", kAfrikaans);
    // Hidden afterwards, so the message does not outlast this test's checks.
    app().toasts().hide();
}

TEST_P(InLanguage, UploadSignIn) {
    const QString language = GetParam();
    showLearnerDashboard(language);
    // Opens the upload's sign-in over the dashboard; its username field becomes visible when it is
    // shown.
    app().navigator().top<DashboardPage>()->openUpload();
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *field = item("uploadSignInUsername");
        return field && field->isVisible();
    }));
    checkEverySizeAndTheme("upload-sign-in", language);
    // Closes the sign-in and waits until its field is gone or hidden.
    app().navigator().top<DashboardPage>()->cancelUploadSignIn();
    ASSERT_TRUE(waitFor([&] { return !item("uploadSignInUsername") || !item("uploadSignInUsername")->isVisible(); }));
}

TEST_P(InLanguage, Download) {
    const QString language = GetParam();
    showLearnerDashboard(language);
    // A still download page, pushed over the dashboard; the test sets its progress itself.
    auto page = makePage<StillDownload>(app());
    app().navigator().push(page);
    ASSERT_TRUE(waitFor([&] { return item("lessonsSyncScreen") != nullptr; }));
    // 0.42 shows a download partly done; the running state is checked in the English run only.
    page->_updatePercentage(0.42);
    if (language == kEnglish) checkEverySizeAndTheme("download-running", language);
    page->_updatePercentage(1.0);
    // The flag is true in the Afrikaans run, so the completion dialog is shown in the run's
    // language.
    auto shown = page->launch(&LessonsSyncPage::_showCompletionDialog, language == kAfrikaans);
    ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
    checkEverySizeAndTheme("download-complete", language);
    // Return presses the focused OK button so the launch can be awaited.
    QTest::keyClick(m_window, Qt::Key_Return);
    await(std::move(shown));
}

TEST_P(InLanguage, DownloadSessionMessage) {
    const QString language = GetParam();
    // The learner is set without a token.
    app().userProvider().setUser(learner(language), std::nullopt);
    if (!m_window) start(routes::kLogin);
    auto page = makePage<LessonsSyncPage>(app());
    // A real download page, not a still one, replaces the whole stack.
    app().navigator().replaceAll(page);
    // Waits until the page reports an expired session and its OK button is there.
    ASSERT_TRUE(waitFor([&] { return page->sessionExpired() && item("lessonsSyncOkButton"); }));
    checkEverySizeAndTheme("download-session", language);
}

TEST_P(InLanguage, SyncRollback) {
    const QString language = GetParam();
    app().userProvider().setUser(learner(language), std::nullopt);
    if (!m_window) start(routes::kLogin);
    // A still rollback page with a failure message.
    auto page = makePage<StillRollback>(app(), QStringLiteral("Fetch error: Exception: Server error 500"));
    app().navigator().replaceAll(page);
    ASSERT_TRUE(waitFor([&] { return item("syncRollbackScreen") != nullptr; }));
    // A status text in the run's language, at 57 percent.
    page->_updatePercentage(language == kAfrikaans ? QStringLiteral("Herbou tans die daaglikse take...")
                                                   : QStringLiteral("Rebuilding daily tasks..."),
                            57);
    checkEverySizeAndTheme("sync-rollback", language);
    // A rollback that failed, with the closing dialog in Afrikaans in the Afrikaans run.
    RecoveryOutcome outcome;
    outcome.kind = RecoveryOutcome::Kind::RollbackFailed;
    outcome.afrikaans = language == kAfrikaans;
    auto shown = page->launch(&SyncRollbackPage::_showClosingDialog, outcome);
    ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
    checkEverySizeAndTheme("sync-rollback-dialog", language);
    // Answers every dialog shown after this point with an empty string, until it is cleared after
    // the await.
    app().dialogs().setScriptedAnswerer([](const DialogSpec &) { return QString(); });
    QTest::keyClick(m_window, Qt::Key_Return);
    await(std::move(shown));
    // Cleared so later dialogs in this fixture are not answered by the script.
    app().dialogs().setScriptedAnswerer({});
}

TEST_P(InLanguage, McqReview) {
    const QString language = GetParam();
    storeLessons(language);
    showLearnerDashboard(language);
    // The subject that storeLessons gave its 30 questions, so the review has all of them.
    const QString subject = longestSubject(language);
    app().navigator().pushNamed(routes::kMcqReview, subject);
    auto *page = app().navigator().top<McqReviewPage>();
    ASSERT_NE(page, nullptr);
    // Waits until the review has finished loading and its screen exists.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading() && item("mcqReviewScreen"); }));
    checkEverySizeAndTheme("mcq-review", language);
    // Switches to the advanced mode, asserted before it is checked.
    page->toggleMode();
    ASSERT_FALSE(page->isSimpleMode());
    checkEverySizeAndTheme("mcq-review-advanced", language);
    app().navigator().pop();
}

TEST_P(InLanguage, ExamUpload) {
    const QString language = GetParam();
    // The server is needed here for the learner's token and the upload.
    startServer();
    const QByteArray token = m_server.signIn("learner.af7");
    // Two exam rows, so the upload screen has answers to send.
    app().database().database().exec(
        "INSERT INTO lessonslocal (idonserver, pagetype, lessonquestion, optiontexta, correctanswer) VALUES "
        "(1, 'exam', 'Q1', 'a', 'A'), (2, 'exam', 'Q2', 'b', 'B')");
    showLearnerDashboard(language);
    app().navigator().pushNamed(routes::kExamUpload, QString::fromLatin1(token));
    // Up to 20000 ms, since the screen waits on the server before its dialog opens.
    ASSERT_TRUE(waitFor([&] { return item("examUploadScreen") && dialogOpen(); }, 20000));
    checkEverySizeAndTheme("exam-upload", language);
}

TEST_P(InLanguage, Reader) {
    const QString language = GetParam();
    storeLessons(language);
    showLearnerDashboard(language);
    // An empty argument opens the reader's contents rather than a lesson.
    app().navigator().pushNamed(routes::kReader, QString());
    // Waits until the reader is on top and its page item is the one named "reader".
    ASSERT_TRUE(waitFor([&] { return app().navigator().top<ReaderPage>() && pageItem()->objectName() == "reader"; }));
    checkEverySizeAndTheme("reader-contents", language);
    app().navigator().pop();
    // Id base + 17 is the fifth of the longest subject's pages, base + 13 to base + 24, so day 2,
    // part 2: (17 − 13) / 3 + 1 = 2 and (17 − 13) % 3 + 1 = 2.
    app().navigator().pushNamed(routes::kReader, QString::number((language == kAfrikaans ? 2000 : 1000) + 17));
    ASSERT_TRUE(waitFor([&] {
        auto *reader = app().navigator().top<ReaderPage>();
        // Waits until the reader is showing the lesson and not its contents.
        return reader && reader->mode() == "lesson" && pageItem()->objectName() == "reader";
    }));
    checkEverySizeAndTheme("reader-lesson", language);
    app().navigator().pop();
}

// The administrator's dashboard.
TEST_F(Layout, AdminDashboard) {
    showAdminDashboard();
    checkEverySizeAndTheme("admin-dashboard");
}

// The reports screen, pushed over the administrator's dashboard.
TEST_F(Layout, ReportsAndMemos) {
    showAdminDashboard();
    app().navigator().pushNamed(routes::kAdminReports);
    ASSERT_TRUE(waitFor([&] { return item("reportsNotice") != nullptr; }));
    checkEverySizeAndTheme("reports-and-memos");
}

// The empty form, the form after a check with nothing filled in, and the subjects section with a
// grade 10 learner's choices made.
TEST_F(Layout, CreateProfileAndSubjectsSection) {
    startServer();
    showAdminDashboard();
    app().navigator().pushNamed(routes::kAdminCreateProfile);
    auto *page = app().navigator().top<CreateNewProfilePage>();
    ASSERT_TRUE(waitFor([&] { return item("createProfileButton") != nullptr; }));
    checkEverySizeAndTheme("create-profile");
    // Pressed with nothing filled in: every field says what it lacks.
    page->showConfirmationDialog();
    // The check must have run and no dialog may be left open, so the field errors are what gets
    // measured.
    ASSERT_TRUE(waitFor([&] { return page->formChecked() && !app().dialogs().isOpen(); }));
    checkEverySizeAndTheme("create-profile-checked");

    // A grade 10 learner with her choices made, the section scrolled into view.
    page->setFirstName(kLongProfile["first_name"].toString());
    page->setSurname(kLongProfile["last_name"].toString());
    // The subject choices are set through the page's subjects object, the language first, then the
    // grade and mathematics.
    page->subjects().setLanguage(kAfrikaans);
    page->subjects().setGrade(QStringLiteral("10"));
    page->subjects().setMathematics(QStringLiteral("Wiskunde Geletterdheid"));
    // Each of the three electives takes the last option its list offers; an empty list fails the
    // test.
    for (int i = 0; i < 3; ++i) {
        const QStringList options = page->subjects().electiveOptions(i);
        ASSERT_FALSE(options.isEmpty());
        page->subjects().setElective(i, options.last());
    }
    // Before each of the four checks, the section takes the focus and is scrolled to the top of
    // the form.
    checkEverySizeAndTheme("subjects-section", kEnglish, [&] {
        QQuickItem *section = item("subjectsSection");
        ASSERT_NE(section, nullptr);
        section->forceActiveFocus(Qt::TabFocusReason);
        // The section's QML forceActiveFocus is called as well.
        QMetaObject::invokeMethod(section, "forceActiveFocus");
        // The form's scrolling area shows the section at its top.
        for (QQuickItem *up = section->parentItem(); up; up = up->parentItem())
            if (up->inherits("QQuickFlickable")) {
                auto *content = up->property("contentItem").value<QQuickItem *>();
                const qreal top = section->mapToItem(content, QPointF(0, 0)).y();
                const qreal most = qMax<qreal>(0, up->property("contentHeight").toReal() - up->height());
                up->setProperty("contentY", qMin(most, top - 16));
                break;
            }
    });
}

// The confirmation before a profile is made, its tallest: long values in every row, a middle name and a
// nickname, and a grade 10 learner's subjects with the longest electives and the driving licence.
TEST_F(Layout, CreateProfileConfirmation) {
    // The server is started so the page has an administrator's token.
    startServer();
    showAdminDashboard();
    app().navigator().pushNamed(routes::kAdminCreateProfile);
    auto *page = app().navigator().top<CreateNewProfilePage>();
    ASSERT_TRUE(waitFor([&] { return item("createProfileButton") != nullptr; }));
    // Every field of the form gets a long value before the confirmation is asked for.
    page->setZuvId(QStringLiteral("nomvuyiseko_vermeulen-oosthuizen_van_der_westhuizen"));
    page->setPassword(QStringLiteral("a long enough password"));
    page->setFirstName(kLongProfile["first_name"].toString());
    page->setMiddleName(kLongProfile["middle_name"].toString());
    page->setSurname(kLongProfile["last_name"].toString());
    page->setNickname(kLongProfile["nickname"].toString());
    page->subjects().setLanguage(kAfrikaans);
    page->subjects().setGrade(QStringLiteral("10"));
    page->subjects().setMathematics(QStringLiteral("Wiskunde Geletterdheid"));
    for (int i = 0; i < 3; ++i) {
        const QStringList options = page->subjects().electiveOptions(i);
        ASSERT_FALSE(options.isEmpty());
        // The longest one left to choose.
        page->subjects().setElective(
            i, *std::max_element(options.begin(), options.end(), [](auto &a, auto &b) { return a.size() < b.size(); }));
    }
    // Turns on K53, adding the driving licence row to the confirmation.
    page->subjects().setK53(true);
    page->showConfirmationDialog();
    // Waits until the confirmation is open and its create button is visible and focused.
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *create = item("dialogButton_create");
        return app().dialogs().isOpen() && create && create->isVisible() && create->hasActiveFocus();
    }));
    checkEverySizeAndTheme("create-profile-confirmation");
    // Answering "change" closes the confirmation without making the profile; the test then waits
    // for it to close.
    app().dialogs().answer("change");
    ASSERT_TRUE(waitFor([&] { return !app().dialogs().isOpen(); }));
}

// The users list with the renamed learners.
TEST_F(Layout, UsersList) {
    startServer();
    showAdminDashboard();
    app().navigator().push(makePage<UsersListPage>(app()));
    // Waits until the first user's card exists.
    ASSERT_TRUE(waitFor([&] { return item("userCard_0") != nullptr; }));
    checkEverySizeAndTheme("users-list");
}

// The users list when loading fails and when it returns no users.
TEST_F(Layout, UsersListErrorAndEmptyViews) {
    startServer();
    showAdminDashboard();
    const QString message = QStringLiteral(
        "The server is temporarily unable to service your request due to maintenance downtime or capacity "
        "problems. Please try again later.");
    // The next users request answers 503 with a long JSON message, so the error view shows that
    // text.
    ASSERT_TRUE(m_server.injectFault(
        {{"method", "GET"},
         {"path", "/wp-json/quelto/v1/users"},
         {"status", 503},
         {"body",
          QString::fromUtf8(QJsonDocument(QJsonObject{{"message", message}}).toJson(QJsonDocument::Compact))}}));
    app().navigator().push(makePage<UsersListPage>(app()));
    ASSERT_TRUE(waitFor([&] { return item("errorView") && item("errorView")->isVisible(); }));
    checkEverySizeAndTheme("users-list-error");

    // A second fault answers 200 with an empty array, and the refresh then shows the empty view.
    ASSERT_TRUE(m_server.injectFault(
        {{"method", "GET"}, {"path", "/wp-json/quelto/v1/users"}, {"status", 200}, {"body", "[]"}}));
    app().navigator().top<UsersListPage>()->refresh();
    ASSERT_TRUE(waitFor([&] { return item("emptyView") && item("emptyView")->isVisible(); }));
    checkEverySizeAndTheme("users-list-empty");
}

// Learner 11 is one that startServer renamed, so both pages show long names.
TEST_F(Layout, ManageUserProfileAndUpdateProfile) {
    startServer();
    showAdminDashboard();
    // The record as the server holds it now; an empty map stops the test.
    const QVariantMap record = serverRecord(11);
    ASSERT_FALSE(record.isEmpty());
    // The manage page first, then the update page pushed on top of it.
    app().navigator().push(makePage<ManageUserProfilePage>(app(), record));
    ASSERT_TRUE(waitFor([&] { return item("lockButton") != nullptr; }));
    checkEverySizeAndTheme("manage-user-profile");
    app().navigator().push(makePage<AdminUpdateUserProfile>(app(), record));
    ASSERT_TRUE(waitFor([&] { return item("updateFirstNameInput") != nullptr; }));
    checkEverySizeAndTheme("update-profile");
}

// Runs every InLanguage test once in English and once in Afrikaans.
INSTANTIATE_TEST_SUITE_P(Languages, InLanguage, ::testing::Values(kEnglish, kAfrikaans));

} // namespace
