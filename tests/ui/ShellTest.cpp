// The window offscreen: it loads in both themes without a QML warning, recolours on a toggle, and
// its dialogs work by keyboard.
#include "UiHarness.h"
#include "foundation/DialogService.h"
#include "login/LoginScreen.h"
#include "session/ThemeProvider.h"

namespace {

class Shell : public ui::Harness {
protected:
    // The start route hands over to the sign-in screen after its first frame.
    void startAtLogin() {
        // Polls until the navigator's top page is a LoginScreen and its item exists, because
        // pageColour and the dialog tests read that item.
        start();
        ASSERT_TRUE(waitFor([&] { return context()->navigator().top<LoginScreen>() && pageItem(); }));
    }
    // Dereferences pageItem() unchecked, so callers use it only after startAtLogin.
    QColor pageColour() const { return pageItem()->property("color").value<QColor>(); }
};

TEST_F(Shell, LoadsDarkWithoutAPreferenceAndRecolours) {
    startAtLogin();
    EXPECT_EQ(m_window->title(), "zuv1");
    EXPECT_EQ(pageColour(), QColor("#1A1D29"));

    // Passing false selects the light theme; the page recolours asynchronously, so the check
    // polls, and the choice is stored under theme_preference.
    context()->themeProvider().toggleTheme(false);
    EXPECT_TRUE(waitFor([&] { return pageColour() == QColor("#E0E7FF"); }));
    EXPECT_EQ(context().preferences().value("theme_preference"), QStringLiteral("light"));
}

TEST_F(Shell, LoadsTheStoredLightTheme) {
    // The preference is stored and the theme reloaded before start(), so the first frame already
    // uses the light colours.
    context().preferences().setValue("theme_preference", "light");
    context()->themeProvider().loadTheme();
    startAtLogin();
    EXPECT_EQ(pageColour(), QColor("#E0E7FF"));
}

TEST_F(Shell, DialogsWorkByKeyboard) {
    startAtLogin();
    DialogService &dialogs = context()->dialogs();
    Page &screen = *context()->navigator().currentPage(); // the dialogs belong to the sign-in screen
    DialogSpec spec{.title = "Stel Terug",
                    .body = "Gaan voort?",
                    .buttons = {{"no", "Kanselleer", "plain"}, {"yes", "Ja, stel terug", "destructive"}},
                    .defaultButton = "no"};
    auto focused = [&](const char *name) { return item(name) && item(name)->hasActiveFocus(); };

    // show returns a pending result; await later yields the id of the button that closed the
    // dialog.
    auto first = dialogs.show(screen, spec);
    ASSERT_TRUE(waitFor([&] { return focused("dialogButton_no"); })) << "the default button has the focus";
    QTest::keyClick(m_window, Qt::Key_Escape);
    // Delivers any close that Escape triggered before isOpen is checked, so the check cannot pass
    // just because the close is still queued.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.isOpen()) << "Esc acts as a tap outside, which this dialog ignores";
    QTest::keyClick(m_window, Qt::Key_Tab);
    ASSERT_TRUE(waitFor([&] { return focused("dialogButton_yes"); })) << "Tab moves on";
    QTest::keyClick(m_window, Qt::Key_Return);
    EXPECT_EQ(await(std::move(first)), "yes");

    // Only this flag changes, so the same spec now lets Escape dismiss it, and await yields an
    // empty QString instead of a button id.
    spec.dismissible = true;
    auto second = dialogs.show(screen, spec);
    ASSERT_TRUE(waitFor([&] { return focused("dialogButton_no"); }));
    QTest::keyClick(m_window, Qt::Key_Escape);
    EXPECT_EQ(await(std::move(second)), QString()) << "Esc closes a dialog that a tap outside closes";
    EXPECT_FALSE(dialogs.isOpen());
}

} // namespace
