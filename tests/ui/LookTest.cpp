// The look of the window offscreen: the sign-in logo keeps its height in small windows, a theme
// change glides every colour from one theme to the other, and cards cast the theme's shadow.
#include "UiHarness.h"
#include "login/LoginScreen.h"
#include "session/ThemeProvider.h"

#include <QAnimationDriver>
#include <QImage>
#include <cmath>

namespace {

// Animation time that moves only when the test steps it, so a test can look at a frame midway
// through an animation without waiting for it.
class ManualAnimationClock : public QAnimationDriver {
public:
    // Plays frames of 10 ms, with the events between them that a real display would let through.
    void play(qint64 ms) {
        for (qint64 played = 0; played < ms; played += 10) {
            QCoreApplication::processEvents();
            m_elapsed += 10;
            advance();
        }
    }
    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};

class Look : public ui::Harness {
protected:
    void startAtLogin() {
        start();
        ASSERT_TRUE(waitFor([&] { return context()->navigator().top<LoginScreen>() && item("loginCard"); }));
    }
    QColor colour(const char *itemName, const char *property = "color") const {
        return item(itemName)->property(property).value<QColor>();
    }
};

TEST_F(Look, TheLogoKeepsItsHeightInTheCompactSizes) {
    startAtLogin();
    for (const QSize size : {QSize(1280, 800), QSize(900, 500)}) {
        SCOPED_TRACE(size.height());
        m_window->resize(size);
        ASSERT_TRUE(waitFor([&] { return item("loginScreen")->height() == size.height(); }));
        EXPECT_EQ(item("loginScreen")->property("compact").toBool(), size.height() < 600);
        EXPECT_EQ(item("loginLogo")->height(), 164);
    }
}

TEST_F(Look, AThemeChangeGlidesEveryColourOverTwoHundredMilliseconds) {
    startAtLogin();
    auto colourOf = [&](const char *name) {
        if (name == QByteArray("mainWindow")) return m_window->color();
        if (name == QByteArray("signInButton"))
            return item(name)->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        return colour(name);
    };
    const struct {
        const char *item;
        QColor dark, light;
    } colours[] = {
        {"mainWindow", QColor("#1A1D29"), QColor("#E0E7FF")},   {"loginScreen", QColor("#1A1D29"), QColor("#E0E7FF")},
        {"cardSurface", QColor("#242938"), QColor("#FFFFFF")},  {"usernameInput", QColor("#E5E7EB"), QColor("#1F2937")},
        {"signInButton", QColor("#6D28D9"), QColor("#7C3AED")},
    };
    for (const auto &c : colours)
        ASSERT_EQ(colourOf(c.item), c.dark) << c.item;

    ManualAnimationClock clock;
    clock.install();
    context()->themeProvider().toggleTheme(false);
    clock.play(100);
    // Each channel halfway, within a tenth of the way and a rounding step.
    auto halfway = [](float now, float dark, float light) {
        return std::abs(now - (dark + light) / 2) <= std::abs(dark - light) / 10 + 1 / 255.f;
    };
    for (const auto &c : colours) {
        const QColor now = colourOf(c.item);
        EXPECT_TRUE(halfway(now.redF(), c.dark.redF(), c.light.redF()) &&
                    halfway(now.greenF(), c.dark.greenF(), c.light.greenF()) &&
                    halfway(now.blueF(), c.dark.blueF(), c.light.blueF()))
            << c.item << " is midway, not " << now.name().toStdString();
    }
    clock.play(100);
    for (const auto &c : colours)
        EXPECT_EQ(colourOf(c.item), c.light) << c.item;
    clock.uninstall();
}

TEST_F(Look, TheSignInCardCastsTheThemesShadow) {
    const struct {
        bool dark;
        QColor shadow, page;
    } themes[] = {
        {true, QColor::fromRgbF(0, 0, 0, 0.30f), QColor("#1A1D29")},
        {false, QColor::fromRgbF(0x7C / 255.f, 0x3A / 255.f, 0xED / 255.f, 0.12f), QColor("#E0E7FF")},
    };
    startAtLogin();
    QQuickItem *card = item("loginCard");
    for (const auto &theme : themes) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        context()->themeProvider().toggleTheme(theme.dark);
        ASSERT_TRUE(waitFor([&] { return colour("loginScreen") == theme.page; }));

        // Just under the card, where the shadow is densest, the page shows through the theme's
        // shadow colour as through one layer of it; a little further down it is the plain page again.
        const QImage frame = m_window->grabWindow();
        const QPointF bottom = card->mapToScene(QPointF(card->width() / 2, card->height()));
        const QColor underCard = frame.pixelColor(bottom.toPoint() + QPoint(0, 1));
        const QColor below = frame.pixelColor(bottom.toPoint() + QPoint(0, 24));
        EXPECT_EQ(below, theme.page);
        const double a = theme.shadow.alphaF();
        const int expected[] = {
            int(std::lround(theme.page.red() * (1 - a) + theme.shadow.red() * a)),
            int(std::lround(theme.page.green() * (1 - a) + theme.shadow.green() * a)),
            int(std::lround(theme.page.blue() * (1 - a) + theme.shadow.blue() * a)),
        };
        const int seen[] = {underCard.red(), underCard.green(), underCard.blue()};
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(seen[channel], expected[channel], 3)
                << "channel " << channel << " of " << underCard.name().toStdString();
    }
}

} // namespace
