#pragma once

#include <QString>
#include <optional>

// A colour as red, green, blue and opacity, each 0..1. The core library has no GUI types; views
// hand colours over as "#RRGGBB" or "#AARRGGBB" text.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;

    // "#RRGGBB" or "#AARRGGBB"; nothing for any other text.
    static std::optional<Rgba> fromText(const QString &text);
    // "#AARRGGBB".
    QString toText() const;

    // HSL: hue in degrees 0..360 (0 for a grey), saturation and lightness 0..1.
    struct Hsl {
        double hue = 0, saturation = 0, lightness = 0;
    };
    Hsl toHsl() const;
    static Rgba fromHsl(const Hsl &hsl, double alpha);

    bool operator==(const Rgba &) const = default;
};

// A shadow as the dashboard draws it: a colour, an offset and a blur radius.
struct Shadow {
    Rgba color;
    double offsetX = 0, offsetY = 0;
    double blurRadius = 0;

    bool operator==(const Shadow &) const = default;
};

// The grade-dependent look of the learner's home: younger learners get larger text, wider letter
// spacing, rounder corners, stronger colours and deeper shadows. One of four fixed styles.
struct GradeAdaptiveStyle {
    // Multiplies every font size of the dashboard.
    double fontScale = 1.0;
    // Added to every letter spacing of the dashboard.
    double letterSpacingDelta = 0.0;
    // Added to the base corner radius 16 of the header card, the stats card and the grid cards.
    double radiusDelta = 0.0;
    // Multiplies the HSL saturation of the header card's gradient colours.
    double saturationFactor = 1.0;
    // Multiplies the blur radius and the vertical offset of the shadows.
    double shadowFactor = 1.0;

    // The style of a grade text by its digits alone ("Grade 3", "Graad 3" and "3" alike): 1 to 3,
    // 4 to 6, 7 to 9, or any other number (0, 10 and above). A text without digits, or with more
    // than a whole number holds, counts as grade 6.
    static GradeAdaptiveStyle fromGrade(const QString &grade);
    // The digits of the grade text as a number, 6 when there are none or they overflow.
    static int gradeNumber(const QString &grade);

    // The same colour and horizontal offset; the vertical offset and the blur radius scaled.
    Shadow adaptShadow(const Shadow &shadow) const;
    // The HSL saturation scaled and held within 0..1; hue, lightness and opacity unchanged.
    Rgba adaptGradientColor(const Rgba &color) const;

    bool operator==(const GradeAdaptiveStyle &) const = default;
};
