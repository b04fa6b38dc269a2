// The grade-dependent look of the learner's home: which style a grade text gets, and how a style
// changes shadows and gradient colours.
#include "dashboard/GradeAdaptiveStyle.h"

#include <gtest/gtest.h>

namespace {

const GradeAdaptiveStyle kJunior{1.15, 0.5, 2.0, 1.0, 1.0};
const GradeAdaptiveStyle kMiddle{1.08, 0.3, 1.0, 0.9, 0.9};
const GradeAdaptiveStyle kSenior{1.0, 0.0, 0.0, 0.8, 0.8};
const GradeAdaptiveStyle kOther{0.95, -0.2, -1.0, 0.75, 0.7};

TEST(GradeAdaptiveStyle, OnlyTheDigitsOfTheGradeChooseTheStyle) {
    const struct {
        const char *grade;
        GradeAdaptiveStyle style;
    } cases[] = {
        {"1", kJunior},       {"Grade 3", kJunior},
        {"Graad 3", kJunior}, // the words do not matter, whatever the language
        {"4", kMiddle},       {"Grade 6", kMiddle},
        {"Grade R", kMiddle},                                    // no digits: counted as grade 6
        {"", kMiddle},        {"99999999999999999999", kMiddle}, // more than a whole number holds
        {"7", kSenior},       {"Graad 9", kSenior},
        {"0", kOther},        {"Grade 10", kOther},
        {"12", kOther},       {"13", kOther},         // grade R as the server writes it: only the digits count
        {"-5", kMiddle},      {"1234567890", kOther}, // ten digits are still a number
    };
    for (const auto &c : cases)
        EXPECT_EQ(GradeAdaptiveStyle::fromGrade(c.grade), c.style) << c.grade;
}

TEST(GradeAdaptiveStyle, ShadowsKeepColourAndHorizontalOffsetAndScaleTheRest) {
    const Shadow shadow{Rgba{0.1, 0.2, 0.3, 0.4}, 3, 8, 20};
    const struct {
        GradeAdaptiveStyle style;
        double offsetY, blur;
    } cases[] = {{kJunior, 8, 20}, {kMiddle, 7.2, 18}, {kSenior, 6.4, 16}, {kOther, 5.6, 14}};
    for (const auto &c : cases) {
        const Shadow adapted = c.style.adaptShadow(shadow);
        EXPECT_EQ(adapted.color, shadow.color);
        EXPECT_EQ(adapted.offsetX, 3);
        EXPECT_DOUBLE_EQ(adapted.offsetY, c.offsetY);
        EXPECT_DOUBLE_EQ(adapted.blurRadius, c.blur);
    }
}

void expectNear(const Rgba &actual, const Rgba &expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-9);
    EXPECT_NEAR(actual.g, expected.g, 1e-9);
    EXPECT_NEAR(actual.b, expected.b, 1e-9);
    EXPECT_NEAR(actual.a, expected.a, 1e-9);
}

TEST(GradeAdaptiveStyle, GradientColoursChangeOnlyTheirSaturationWithinZeroToOne) {
    GradeAdaptiveStyle half;
    half.saturationFactor = 0.5;
    // Pure red (hue 0, saturation 1, lightness 0.5) at half saturation; the opacity stays.
    expectNear(half.adaptGradientColor({1, 0, 0, 0.6}), {0.75, 0.25, 0.25, 0.6});
    // A grey has no saturation to change.
    expectNear(half.adaptGradientColor({0.4, 0.4, 0.4, 1}), {0.4, 0.4, 0.4, 1});
    // More saturation than there is stops at 1.
    GradeAdaptiveStyle double_;
    double_.saturationFactor = 2;
    expectNear(double_.adaptGradientColor({0.75, 0.25, 0.25, 1}), {1, 0, 0, 1});

    // The violets of the header: hue and lightness unchanged in every sector of the colour wheel.
    for (const char *text : {"#7C3AED", "#A855F7", "#5B21B6", "#3B0764", "#2E8B57", "#D2691E", "#1E90FF"}) {
        SCOPED_TRACE(text);
        const Rgba colour = *Rgba::fromText(text);
        const Rgba::Hsl before = colour.toHsl();
        const Rgba::Hsl after = kOther.adaptGradientColor(colour).toHsl();
        EXPECT_NEAR(after.hue, before.hue, 1e-9);
        EXPECT_NEAR(after.lightness, before.lightness, 1e-9);
        EXPECT_NEAR(after.saturation, before.saturation * 0.75, 1e-9);
        // The junior style leaves the colour as it is.
        EXPECT_EQ(kJunior.adaptGradientColor(colour).toText(), Rgba::fromText(text)->toText());
    }
}

TEST(GradeAdaptiveStyle, ColourTextIsReadAndWrittenWithItsOpacity) {
    EXPECT_EQ(Rgba::fromText("#7C3AED")->toText(), "#FF7C3AED");
    EXPECT_EQ(Rgba::fromText("#807c3aed")->toText(), "#807C3AED");
    for (const char *bad : {"", "7C3AED", "#7C3AE", "#GGGGGG", "violet"})
        EXPECT_EQ(Rgba::fromText(bad), std::nullopt) << bad;
}

} // namespace
