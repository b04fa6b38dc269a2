// The subject part of the profile forms offscreen, over a real SubjectChoices: which parts show for
// which grade, the labels of each form, "Required" under empty dropdowns once the form is checked,
// a restored choice the rules no longer offer, and the dropdowns, the K53 box and the text field
// driven by keyboard alone, each with its accessible name.
#include "TestContext.h"
#include "UiHarness.h"
#include "admin/SubjectChoices.h"
#include "app/Zuv1App.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlContext>

namespace {

// A window holding a text field, the section and a read-only field, as the forms lay them out.
const QByteArray kFormQml = R"qml(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuv1

ApplicationWindow {
    width: 640
    height: 1400
    visible: true
    color: Theme.adminBackground
    ColumnLayout {
        x: 24
        y: 24
        width: 592
        spacing: 16
        AdminTextField {
            objectName: "firstName"
            label: "First Name"
            text: formState.firstName
            errorText: formState.firstNameError
            onEdited: (text) => formState.firstName = text
        }
        SubjectsSection {
            choices: subjectChoices
            validated: formState.validated
        }
        AdminTextField {
            objectName: "zuvId"
            label: "ZUV ID (Username)"
            text: "jan"
            readOnly: true
        }
    }
}
)qml";

// Stands in for a form's controller: the values the view binds to.
class FormState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString firstName MEMBER firstName NOTIFY changed)
    Q_PROPERTY(QString firstNameError MEMBER firstNameError NOTIFY changed)
    Q_PROPERTY(bool validated MEMBER validated NOTIFY changed)
public:
    QString firstName;
    QString firstNameError;
    bool validated = false;
signals:
    void changed();
};

class SubjectsSectionView : public ::testing::TestWithParam<subjects::FormKind> {
protected:
    void SetUp() override {
        ui::warnings().clear();
        m_previous = qInstallMessageHandler(ui::recordWarnings);
        m_app = std::make_unique<Zuv1App>(m_context.context());
        QQmlEngine &engine = m_app->engine();
        engine.rootContext()->setContextProperty("subjectChoices", &choices);
        engine.rootContext()->setContextProperty("formState", &form);
        QQmlComponent component(&engine);
        component.setData(kFormQml, QUrl("qrc:/test/Form.qml"));
        m_root.reset(component.create());
        ASSERT_TRUE(m_root) << component.errorString().toStdString();
        m_window = qobject_cast<QQuickWindow *>(m_root.get());
        ASSERT_TRUE(m_window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    }
    void TearDown() override {
        m_root.reset();
        m_app.reset();
        qInstallMessageHandler(m_previous);
        EXPECT_TRUE(ui::warnings().isEmpty()) << ui::warnings().join('\n').toStdString();
    }

    QQuickItem *item(const QString &name) const { return ui::findItem(m_window->contentItem(), name); }
    bool shown(const QString &name) const {
        QQuickItem *found = item(name);
        if (!found) return false;
        for (QQuickItem *up = found; up; up = up->parentItem())
            if (!up->isVisible()) return false;
        return true;
    }
    QString text(const QString &name) const {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    QStringList lines(const QString &box) const {
        QStringList result;
        for (int i = 0; item(box + "_" + QString::number(i)); ++i)
            result << text(box + "_" + QString::number(i));
        return result;
    }
    bool focused(const QString &name) const {
        QQuickItem *found = item(name);
        return found && found->hasActiveFocus();
    }
    QString accessibleName(const QString &name) const {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item(name));
        return iface ? iface->text(QAccessible::Name) : QString();
    }
    // Tab until the named item has the focus; false after a round of twenty without it.
    bool tabTo(const QString &name) {
        for (int i = 0; i < 20 && !focused(name); ++i)
            QTest::keyClick(m_window, Qt::Key_Tab);
        return focused(name);
    }
    void type(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    bool popupOpen(const QString &dropdown) const { return item(dropdown)->property("popupOpen").toBool(); }
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 5000); }
    void settle() { QTest::qWait(0); }

    QString mark() const { return GetParam() == subjects::FormKind::Update ? " *" : ""; }

    SubjectChoices choices{GetParam()};
    FormState form;
    QQuickWindow *m_window = nullptr;

private:
    TestContext m_context;
    std::unique_ptr<Zuv1App> m_app;
    std::unique_ptr<QObject> m_root;
    QtMessageHandler m_previous = nullptr;
};

const QStringList kElectives{"elective1Dropdown", "elective2Dropdown", "elective3Dropdown"};

TEST_P(SubjectsSectionView, ShowsTheRightPartsForEachGrade) {
    EXPECT_FALSE(shown("subjectsSection")) << "nothing before language and grade";
    choices.setLanguage("English");
    settle();
    EXPECT_FALSE(shown("subjectsSection"));

    choices.setGrade("R");
    settle();
    ASSERT_TRUE(shown("autoSubjects"));
    EXPECT_FALSE(shown("chosenSubjects"));
    EXPECT_EQ(text("autoSubjectsTitle"), "Subjects (Auto-assigned):");
    EXPECT_EQ(lines("autoSubjects"), QStringList({"• Afrikaans EAT", "• English HL", "• Mathematics", "• Life Skills",
                                                  "• Coding & Robotics"}));
    EXPECT_EQ(item("autoSubjectsTitle")->property("font").value<QFont>().pixelSize(), 16);

    choices.setGrade("11");
    settle();
    EXPECT_FALSE(shown("autoSubjects"));
    ASSERT_TRUE(shown("chosenSubjects"));
    EXPECT_EQ(text("compulsorySubjectsTitle"), "Compulsory Subjects:");
    EXPECT_EQ(lines("compulsorySubjects"), QStringList({"• Afrikaans EAT", "• English HL"}));
    EXPECT_EQ(text("mathematicsDropdownLabel"), "Mathematics" + mark());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text(kElectives[i] + "Label"), QStringLiteral("Subject %1").arg(i + 1) + mark());
        EXPECT_FALSE(item(kElectives[i] + "Box")->isEnabled()) << "no elective before the mathematics choice";
    }
    EXPECT_TRUE(shown("k53CheckBox"));
    EXPECT_EQ(text("k53CheckBox"), "K53");
    // The elective boxes stand 16 units under one another (label, box and message each).
    EXPECT_GT(item("elective2Dropdown")->y(), item("elective1Dropdown")->y() + item("elective1Dropdown")->height());

    // Nothing says "Required" until the form is checked; then each empty dropdown does.
    for (const QString &name : QStringList{"mathematicsDropdown"} + kElectives)
        EXPECT_FALSE(shown(name + "Error")) << name.toStdString();
    form.validated = true;
    emit form.changed();
    choices.setMathematics("Mathematical Literacy");
    choices.setElective(1, "History");
    settle();
    EXPECT_FALSE(shown("mathematicsDropdownError"));
    EXPECT_TRUE(shown("elective1DropdownError"));
    EXPECT_EQ(text("elective1DropdownError"), "Required");
    EXPECT_FALSE(shown("elective2DropdownError"));
    EXPECT_TRUE(shown("elective3DropdownError"));
    EXPECT_EQ(item("elective3DropdownError")->property("font").value<QFont>().pixelSize(), 12);
    EXPECT_TRUE(item("elective1DropdownBox")->isEnabled());

    // Back to a lower grade: the catalogue list again; K53 was never touched.
    choices.setGrade("9");
    settle();
    EXPECT_TRUE(shown("autoSubjects"));
    EXPECT_EQ(lines("autoSubjects").size(), 8);
    EXPECT_FALSE(shown("chosenSubjects"));
}

TEST_P(SubjectsSectionView, ARestoredChoiceTheRulesNoLongerOfferStillShows) {
    // A stored Afrikaans grade 10 record may hold "English FAL", which grade 10 offers no more.
    choices.setChoices(subjects::parseExistingSubjects(
        QVariantMap{{"subject1", "Afrikaans HT"}, {"subject2", "English FAL"}, {"subject3", "Wiskunde"}},
        subjects::Choices{"Afrikaans", "10", {}, {}, false}));
    settle();
    ASSERT_EQ(choices.elective1(), "English FAL");
    QQuickItem *box = item("elective1DropdownBox");
    EXPECT_EQ(box->property("displayText").toString(), "English FAL");
    EXPECT_EQ(box->property("currentIndex").toInt(), -1);
    EXPECT_EQ(item("mathematicsDropdownBox")->property("displayText").toString(), "Wiskunde");
    EXPECT_EQ(item("elective2DropdownBox")->property("displayText").toString(), "");
}

TEST_P(SubjectsSectionView, ARestoredSubjectWithMarkupShowsAsTyped) {
    // A stored record's subject names came from the server: one that looks like markup shows as it
    // is written, in the box and in the list beside the rules' options.
    const QString name = QStringLiteral("<b>x</b>");
    choices.setChoices(subjects::parseExistingSubjects(
        QVariantMap{{"subject1", "English HL"}, {"subject2", name}, {"subject3", "Mathematics"}},
        subjects::Choices{"English", "10", {}, {}, false}));
    settle();
    ASSERT_EQ(choices.elective1(), name);
    QQuickItem *box = item("elective1DropdownBox");
    ui::expectComboShowsLiterally(box, name, false);
    // The list shows the rules' options, each as plain text.
    const QStringList options = choices.elective1Options();
    ASSERT_FALSE(options.isEmpty());
    QMetaObject::invokeMethod(box->property("popup").value<QObject *>(), "open");
    ASSERT_TRUE(waitFor([&] { return popupOpen("elective1Dropdown"); }));
    auto *list = box->property("popup").value<QObject *>()->property("contentItem").value<QQuickItem *>();
    for (const QString &option : options) {
        const QList<QQuickItem *> shownAs = ui::textsShowing(list, option);
        if (shownAs.isEmpty()) continue; // not made yet: below the list's fold
        EXPECT_EQ(shownAs[0]->property("textFormat").toInt(), int(Qt::PlainText)) << option.toStdString();
    }
    QMetaObject::invokeMethod(box->property("popup").value<QObject *>(), "close");
    EXPECT_TRUE(waitFor([&] { return !popupOpen("elective1Dropdown"); }));
    EXPECT_EQ(accessibleName("elective1DropdownBox"), "Subject 1");
}

TEST_P(SubjectsSectionView, EveryControlWorksByKeyboardAndHasAName) {
    choices.setChoices(subjects::Choices{"English", "10", {}, {}, false});
    settle();
    m_window->requestActivate();
    item("firstNameInput")->forceActiveFocus();
    ASSERT_TRUE(focused("firstNameInput"));
    EXPECT_EQ(accessibleName("firstNameInput"), "First Name");

    // Typing reaches the form through `edited`; its error shows under the field, red, size 12.
    type("Ann");
    EXPECT_EQ(form.firstName, "Ann");
    form.firstNameError = "Required";
    emit form.changed();
    settle();
    EXPECT_TRUE(shown("firstNameError"));
    EXPECT_EQ(item("firstNameError")->property("font").value<QFont>().pixelSize(), 12);
    EXPECT_EQ(item("firstNameError")->property("color").value<QColor>().red() > 200, true);

    // Tab reaches the mathematics dropdown; Space opens it, Down highlights, Enter takes it.
    ASSERT_TRUE(tabTo("mathematicsDropdownBox"));
    // The required mark is in the label only: a screen reader hears the name.
    EXPECT_EQ(accessibleName("mathematicsDropdownBox"), "Mathematics");
    QTest::keyClick(m_window, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return popupOpen("mathematicsDropdown"); }));
    QTest::keyClick(m_window, Qt::Key_Down);
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !popupOpen("mathematicsDropdown"); }));
    EXPECT_EQ(choices.mathematics(), "Mathematics");
    EXPECT_TRUE(focused("mathematicsDropdownBox"));

    // The electives open now; Enter opens a closed list too, and the arrows move through it.
    ASSERT_TRUE(tabTo("elective1DropdownBox"));
    EXPECT_EQ(accessibleName("elective1DropdownBox"), "Subject 1");
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return popupOpen("elective1Dropdown"); }));
    QTest::keyClick(m_window, Qt::Key_Down);
    QTest::keyClick(m_window, Qt::Key_Down);
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !popupOpen("elective1Dropdown"); }));
    EXPECT_EQ(choices.elective1(), subjects::availableSubjects(choices.choices()).value(1));

    // With the list closed, the arrows step through the options as well.
    ASSERT_TRUE(tabTo("elective2DropdownBox"));
    QTest::keyClick(m_window, Qt::Key_Down);
    EXPECT_EQ(choices.elective2(), choices.elective2Options().value(0));
    EXPECT_NE(choices.elective2(), choices.elective1());

    // Escape closes an open list without a choice.
    ASSERT_TRUE(tabTo("elective3DropdownBox"));
    QTest::keyClick(m_window, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return popupOpen("elective3Dropdown"); }));
    QTest::keyClick(m_window, Qt::Key_Down);
    QTest::keyClick(m_window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !popupOpen("elective3Dropdown"); }));
    EXPECT_EQ(choices.elective3(), "");

    // K53: Tab, then Space ticks and clears it.
    ASSERT_TRUE(tabTo("k53CheckBox"));
    EXPECT_EQ(accessibleName("k53CheckBox"), "K53");
    QTest::keyClick(m_window, Qt::Key_Space);
    EXPECT_TRUE(choices.k53());
    QTest::keyClick(m_window, Qt::Key_Space);
    EXPECT_FALSE(choices.k53());
    QTest::keyClick(m_window, Qt::Key_Space);
    EXPECT_TRUE(choices.k53());
    // Enter clears and ticks it as Space does.
    QTest::keyClick(m_window, Qt::Key_Return);
    EXPECT_FALSE(choices.k53());
    QTest::keyClick(m_window, Qt::Key_Enter);
    EXPECT_TRUE(choices.k53());

    // The read-only field is reachable and named, greyed out and not for typing.
    ASSERT_TRUE(tabTo("zuvIdInput"));
    EXPECT_EQ(accessibleName("zuvIdInput"), "ZUV ID (Username)");
    type("x");
    EXPECT_EQ(text("zuvIdInput"), "jan");
    const QColor fill = item("zuvIdFrame")->property("color").value<QColor>();
    EXPECT_EQ(fill.red(), fill.blue()) << "a grey fill";
    EXPECT_NE(fill, QColor("#FAFAFA"));

    // A change of mathematics empties the electives, and the boxes follow.
    choices.setMathematics("Mathematical Literacy");
    settle();
    EXPECT_EQ(item("elective1DropdownBox")->property("displayText").toString(), "");
    EXPECT_TRUE(choices.k53());
}

INSTANTIATE_TEST_SUITE_P(Forms, SubjectsSectionView,
                         ::testing::Values(subjects::FormKind::Create, subjects::FormKind::Update));

} // namespace

#include "SubjectsSectionViewTest.moc"
