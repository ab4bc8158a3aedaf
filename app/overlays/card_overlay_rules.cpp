/*
 * Implements the visor table and the trophy's animation curves declared in card_overlay_rules.h.
 * The visor helpers read one static table built on first use: visorTint looks a value up in it,
 * and visorLabelColour picks white or black label text by WCAG contrast. The trophy curves are
 * functions of progress alone. elasticInOut drives trophyShakeOffset, and easeOutBack, a cubic
 * Bezier solved by bisection, drives trophyScale; both outer functions clamp progress to 0..1
 * first.
 */
#include "app/overlays/card_overlay_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gridhawk::cards {

QString blendModeName(BlendMode mode)
{
    switch (mode) {
    case BlendMode::SourceOver:
        return QStringLiteral("sourceOver");
    case BlendMode::Screen:
        return QStringLiteral("screen");
    case BlendMode::HardLight:
        return QStringLiteral("hardLight");
    case BlendMode::Multiply:
        return QStringLiteral("multiply");
    case BlendMode::Difference:
        return QStringLiteral("difference");
    }
    // Reached only with a value outside the enum, which gets an empty name.
    return {};
}

const QList<VisorOption>& visorOptions()
{
    using B = BlendMode;
    // visorTint compares against the value column exactly and case-sensitively, so "Clear" with a
    // capital letter matches no row.
    static const QList<VisorOption> table = {
        {QStringLiteral("Clear"), QStringLiteral("clear"), QStringLiteral("#616161"), std::nullopt},
        {QStringLiteral("Tinted"), QStringLiteral("tinted"), QStringLiteral("#37474F"),
         VisorTint{QStringLiteral("#212121"), 0.35, B::SourceOver}},
        {QStringLiteral("Cracked"), QStringLiteral("cracked"), QStringLiteral("#C62828"),
         VisorTint{QStringLiteral("#B71C1C"), 0.25, B::SourceOver}},
        {QStringLiteral("Night"), QStringLiteral("night"), QStringLiteral("#2E7D32"),
         VisorTint{QStringLiteral("#00C853"), 0.15, B::SourceOver}},
        {QStringLiteral("Dirty"), QStringLiteral("dirty"), QStringLiteral("#4E342E"),
         VisorTint{QStringLiteral("#3E2723"), 0.25, B::SourceOver}},
        {QStringLiteral("Glare"), QStringLiteral("glare"), QStringLiteral("#FF8F00"),
         VisorTint{QStringLiteral("#FFD740"), 0.12, B::Screen}},
        {QStringLiteral("Thermal"), QStringLiteral("thermal"), QStringLiteral("#4527A0"),
         VisorTint{QStringLiteral("#311B92"), 0.22, B::HardLight}},
        {QStringLiteral("Polarized"), QStringLiteral("polarized"), QStringLiteral("#B0BEC5"),
         VisorTint{QStringLiteral("#37474F"), 0.2, B::Multiply}},
        {QStringLiteral("Glitch"), QStringLiteral("glitch"), QStringLiteral("#C51162"),
         VisorTint{QStringLiteral("#C51162"), 0.2, B::Difference}},
    };
    return table;
}

namespace {

// WCAG relative luminance of an opaque #RRGGBB colour.
double relativeLuminance(const QString& colour)
{
    const auto channel = [&colour](int at) {
        // Reads the hex pairs at positions 1, 3 and 5, so the text must be "#RRGGBB"; a pair that
        // does not parse counts as 0. Each channel is then linearised from sRGB.
        const double v = colour.mid(at, 2).toInt(nullptr, 16) / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

}  // namespace

QString visorLabelColour(const QString& buttonColour)
{
    const double luminance = relativeLuminance(buttonColour);
    // Contrast ratios against white (luminance 1) and black (luminance 0), with ties going to
    // white. For #FF8F00, luminance is about 0.41, which gives white 2.3 against black 9.2, so the
    // label is black.
    const double whiteContrast = 1.05 / (luminance + 0.05);
    const double blackContrast = (luminance + 0.05) / 0.05;
    return whiteContrast >= blackContrast ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
}

std::optional<VisorTint> visorTint(const QString& value)
{
    for (const VisorOption& option : visorOptions()) {
        // The first exact match wins. The "clear" row has no tint, so it returns nullopt just as
        // an unknown value does.
        if (option.value == value)
            return option.tint;
    }
    return std::nullopt;
}

QString visorDisplayName(const QString& value)
{
    if (value.isEmpty())
        return value;
    // Only the first character changes case, so "dIRTY" becomes "DIRTY".
    return value.left(1).toUpper() + value.mid(1);
}

double elasticInOut(double p, double period)
{
    // The curve meets its ends exactly.
    if (p <= 0)
        return 0;
    if (p >= 1)
        return 1;
    const double s = period / 4.0;
    // Maps p from 0..1 to t in -1..1. The first half is a wave that grows as 2^(10t) around 0, and
    // the second half a wave that decays around 1. With period 0.4, p = 0.5 gives t = 0 and
    // sin(-π/2) * 0.5 + 1 = 0.5.
    const double t = 2.0 * p - 1.0;
    const double wave = std::sin((t - s) * (2.0 * std::numbers::pi) / period);
    if (t < 0.0)
        return -0.5 * std::pow(2.0, 10.0 * t) * wave;
    return std::pow(2.0, -10.0 * t) * wave * 0.5 + 1.0;
}

namespace {

// One coordinate of the cubic Bezier from 0 to 1 with inner control points a and b.
double bezier(double a, double b, double u)
{
    const double v = 1.0 - u;
    return 3.0 * v * v * u * a + 3.0 * v * u * u * b + u * u * u;
}

}  // namespace

double easeOutBack(double p)
{
    constexpr double x1 = 0.175, y1 = 0.885, x2 = 0.32, y2 = 1.275;
    if (p <= 0)
        return 0;
    if (p >= 1)
        return 1;
    // x(u) rises monotonically for these control points: bisect for the u that gives x = p.
    double lo = 0, hi = 1;
    // Sixty halvings narrow [0, 1] to 2^-60, which is finer than a double can resolve in this
    // range.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (bezier(x1, x2, mid) < p ? lo : hi) = mid;
    }
    // The same u gives y. Because y2 is 1.275, the result rises above 1 before it settles at 1.
    return bezier(y1, y2, (lo + hi) / 2);
}

double trophyShakeOffset(double p)
{
    // The elastic value, scaled by 4π, gives two sine periods of amplitude 8 px, starting at rest
    // and ending at rest up to rounding.
    return std::sin(elasticInOut(std::clamp(p, 0.0, 1.0)) * 4.0 * std::numbers::pi) * 8.0;
}

double trophyScale(double p)
{
    // Since easeOutBack overshoots, the scale passes 1.2 briefly before settling there; the clamp
    // holds 1.0 and 1.2 outside the range.
    return 1.0 + 0.2 * easeOutBack(std::clamp(p, 0.0, 1.0));
}

}  // namespace gridhawk::cards
