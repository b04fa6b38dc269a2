// The light/dark choice: what a stored preference reads as, and what a toggle announces and stores.
#include "session/ThemeProvider.h"
#include "platform/Preferences.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>

namespace {

// stored is std::nullopt when the preference was never written; dark is the expected mode after
// loading.
struct LoadCase {
    std::optional<QString> stored;
    bool dark;
};

class ThemeLoad : public ::testing::TestWithParam<LoadCase> {};

// Only the exact text "light" loads light; other case, a leading blank, other text, an empty
// string or no value all load dark. The provider is dark before loading, and loading emits no
// themeChanged.
TEST_P(ThemeLoad, OnlyExactlyLightGivesLight) {
    MemoryPreferences preferences;
    if (GetParam().stored) preferences.setValue("theme_preference", *GetParam().stored);
    ThemeProvider theme(preferences);
    EXPECT_TRUE(theme.isDarkMode()) << "dark before the preference is read";
    QSignalSpy spy(&theme, &ThemeProvider::themeChanged);
    theme.loadTheme();
    EXPECT_EQ(theme.isDarkMode(), GetParam().dark);
    EXPECT_EQ(spy.count(), 0) << "loading announces nothing";
}

INSTANTIATE_TEST_SUITE_P(Preferences, ThemeLoad,
                         ::testing::Values(LoadCase{std::nullopt, true}, LoadCase{QStringLiteral("light"), false},
                                           LoadCase{QStringLiteral("dark"), true},
                                           LoadCase{QStringLiteral("Light"), true},
                                           LoadCase{QStringLiteral(" light"), true},
                                           LoadCase{QStringLiteral("%$#"), true}, LoadCase{QString(), true}));

// Toggling to light emits themeChanged before the preference is written, then stores "light". A
// second provider over the same preferences loads light, and toggling it to dark stores "dark".
TEST(ThemeToggle, AnnouncesBeforeStoringAndSurvivesARestart) {
    MemoryPreferences preferences;
    ThemeProvider theme(preferences);
    theme.loadTheme();
    std::optional<QString> storedWhenAnnounced;
    QObject::connect(&theme, &ThemeProvider::themeChanged,
                     [&] { storedWhenAnnounced = preferences.value("theme_preference"); });

    theme.toggleTheme(!theme.isDarkMode());
    EXPECT_FALSE(theme.isDarkMode());
    EXPECT_EQ(storedWhenAnnounced, std::nullopt) << "screens change before the preference is written";
    EXPECT_EQ(preferences.value("theme_preference"), QStringLiteral("light"));

    ThemeProvider restarted(preferences);
    restarted.loadTheme();
    EXPECT_FALSE(restarted.isDarkMode());

    restarted.toggleTheme(true);
    EXPECT_EQ(preferences.value("theme_preference"), QStringLiteral("dark"));
}

} // namespace
