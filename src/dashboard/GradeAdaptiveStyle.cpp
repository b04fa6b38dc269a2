/*
 * Converts colours between hex text, RGB and HSL, and picks one of four fixed dashboard styles
 * from the digits of a grade text. A style rescales shadows directly, and rescales gradient
 * colours by a round trip through HSL in which only the saturation changes.
 */
#include "GradeAdaptiveStyle.h"

#include <algorithm>
#include <cmath>

std::optional<Rgba> Rgba::fromText(const QString &text) {
    if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9)) return std::nullopt;
    bool ok = false;
    const uint value = text.mid(1).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    // Example: "#FF8000" gives 0xFF8000, so red is 1, green 128/255 (about 0.502) and blue 0; with
    // nine characters the top byte is the opacity.
    const auto channel = [value](int shift) { return ((value >> shift) & 0xFF) / 255.0; };
    return Rgba{channel(16), channel(8), channel(0), text.size() == 9 ? channel(24) : 1.0};
}

QString Rgba::toText() const {
    const auto hex = [](double channel) {
        return QStringLiteral("%1").arg(int(std::lround(std::clamp(channel, 0.0, 1.0) * 255)), 2, 16, QLatin1Char('0'));
    };
    // Opacity goes first, the byte order fromText reads nine-character text in; each channel was
    // clamped, rounded and padded to two digits.
    return ('#' + hex(a) + hex(r) + hex(g) + hex(b)).toUpper();
}

Rgba::Hsl Rgba::toHsl() const {
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double chroma = high - low;
    Hsl hsl;
    hsl.lightness = (high + low) / 2;
    if (chroma <= 0) return hsl;
    hsl.saturation = chroma / (1 - std::abs(2 * hsl.lightness - 1));
    double sector;
    // The sector (0..6) follows from which channel is highest: for r=1, g=0.5, b=0 red is, so
    // fmod(0.5+6, 6) gives 0.5 and hue 30.
    if (high == r)
        sector = std::fmod((g - b) / chroma + 6, 6);
    else if (high == g)
        sector = (b - r) / chroma + 2;
    else
        sector = (r - g) / chroma + 4;
    hsl.hue = sector * 60;
    return hsl;
}

Rgba Rgba::fromHsl(const Hsl &hsl, double alpha) {
    const double chroma = (1 - std::abs(2 * hsl.lightness - 1)) * hsl.saturation;
    // For hue 30, saturation 1 and lightness 0.5: chroma 1, sector 0.5, second 0.5, so case 0
    // gives (1, 0.5, 0) again; hue 360 wraps to sector 0.
    const double sector = std::fmod(hsl.hue, 360) / 60;
    const double second = chroma * (1 - std::abs(std::fmod(sector, 2) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(sector)) {
    case 0: r = chroma, g = second; break;
    case 1: r = second, g = chroma; break;
    case 2: g = chroma, b = second; break;
    case 3: g = second, b = chroma; break;
    case 4: r = second, b = chroma; break;
    default: r = chroma, b = second; break;
    }
    const double base = hsl.lightness - chroma / 2;
    return {r + base, g + base, b + base, alpha};
}

int GradeAdaptiveStyle::gradeNumber(const QString &grade) {
    QString digits;
    for (const QChar c : grade)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    bool ok = false;
    // A long run of digits is still a number (of the last group), not an unreadable text.
    const qlonglong number = digits.toLongLong(&ok);
    if (!ok) return 6;
    // Every digit of the text is joined before parsing, so "Grade 10" gives 10 and "3B-2" gives
    // 32; anything above 12 becomes 13, styled like 10 to 12.
    return number > 12 ? 13 : int(number);
}

GradeAdaptiveStyle GradeAdaptiveStyle::fromGrade(const QString &grade) {
    const int number = gradeNumber(grade);
    // Field order: font scale, letter spacing delta, radius delta, saturation factor, shadow
    // factor.
    if (number >= 1 && number <= 3) return {1.15, 0.5, 2.0, 1.0, 1.0};
    if (number >= 4 && number <= 6) return {1.08, 0.3, 1.0, 0.9, 0.9};
    if (number >= 7 && number <= 9) return {1.0, 0.0, 0.0, 0.8, 0.8};
    return {0.95, -0.2, -1.0, 0.75, 0.7};
}

Shadow GradeAdaptiveStyle::adaptShadow(const Shadow &shadow) const {
    return {shadow.color, shadow.offsetX, shadow.offsetY * shadowFactor, shadow.blurRadius * shadowFactor};
}

Rgba GradeAdaptiveStyle::adaptGradientColor(const Rgba &color) const {
    Rgba::Hsl hsl = color.toHsl();
    // Clamped after scaling, so a factor above 1 cannot push saturation past 1.
    hsl.saturation = std::clamp(hsl.saturation * saturationFactor, 0.0, 1.0);
    return Rgba::fromHsl(hsl, color.a);
}
