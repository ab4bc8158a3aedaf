/*
 * Implements the overlay rules declared in car_track_overlays.h as functions that keep no state of
 * their own. Spotter codes become a look for each side, and tyre temperatures and tread fractions
 * become rows with a value text, a word, a colour and a bar fill. Weather values become display
 * texts, and a flag text is matched word by word against an ordered rule table to pick its colour.
 * The only shared data is that rule table, built once on first use.
 */
#include "app/overlays/car_track_overlays.h"

#include "app/telemetry/overlay_record.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace gridhawk::cartrack {

namespace {

double clamp01(double value)
{
    // NaN would pass through std::clamp unchanged because every comparison with it is false, so it
    // is mapped to 0 first and gives an empty bar.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

struct FlagRule {
    const char* phrase;
    // The colour refers to one of the palette's inline constants, so it stays valid for as long as
    // the static table exists.
    const QString& colour;
};

const std::array<FlagRule, 17>& flagRules()
{
    // Order decides the result: the first rule matching any name wins. That is why "one lap to
    // green" and "green held" come before "green"; placed after it, they would get plain green.
    static const std::array<FlagRule, 17> rules = {{
        {"one lap to green", colour::kGreen700},
        {"green held", colour::kGreen400},
        {"green", colour::kGreenAccent},
        {"yellow", colour::kAmberAccent},
        {"red", colour::kRedAccent},
        {"blue", colour::kBlueAccent},
        {"white", colour::kWhite},
        {"checkered", colour::kWhite70},
        {"black", colour::kBlack},
        {"disqualify", colour::kDeepOrange},
        {"debris", colour::kBrown},
        {"crossed", colour::kPurpleAccent},
        {"random waving", colour::kIndigoAccent},
        {"repair", colour::kCyan},
        {"furled", colour::kTeal},
        {"10 to go", colour::kDeepPurple},
        {"5 to go", colour::kDeepPurpleAccent},
    }};
    return rules;
}

// True when `phrase` (its words) stands as a run of whole words in `name`.
bool holdsWords(const QStringList& name, const QStringList& phrase)
{
    // Slides a window of phrase.size() words along the name; for example, ["yellow"] matches
    // ["yellow", "waving"] at start 0.
    for (qsizetype start = 0; start + phrase.size() <= name.size(); ++start) {
        if (std::equal(phrase.cbegin(), phrase.cend(), name.cbegin() + start))
            return true;
    }
    return false;
}

}  // namespace

ProximitySides proximitySides(const QString& carLeftRight)
{
    bool ok = false;
    // The text is trimmed so that " 4 " still parses. Codes 0 and 1, anything above 6 and unparsed
    // text all reach the default case.
    int code = carLeftRight.trimmed().toInt(&ok);
    if (!ok)
        code = 1;
    using L = ProximityLook;
    switch (code) {
    case 2:
        return {L::Active, L::Idle};
    case 3:
        return {L::Idle, L::Active};
    case 4:
        return {L::Warning, L::Warning};
    case 5:
        return {L::Warning, L::Idle};
    case 6:
        return {L::Idle, L::Warning};
    default:
        // A default ProximitySides is Idle on both sides.
        return {};
    }
}

QString lookName(ProximityLook look)
{
    switch (look) {
    case ProximityLook::Active:
        return QStringLiteral("active");
    case ProximityLook::Warning:
        return QStringLiteral("warning");
    case ProximityLook::Idle:
        break;
    }
    // Idle, and any value outside the enum, falls through to "idle".
    return QStringLiteral("idle");
}

QString proximityLabel(const QString& side, ProximityLook look)
{
    return look == ProximityLook::Warning ? side + QStringLiteral(" ⚠️") : side;
}

TyreRow tyreHeatRow(double temperature)
{
    TyreRow row;
    row.value = QString::number(temperature, 'f', 1) + QStringLiteral("°F");
    // The bar spans 0 to 300: 150 fills half of it, while 330 and negative values are clamped to
    // full and empty.
    row.fill = clamp01(temperature / 300);
    // The bounds are inclusive, so 225.0 is HOT and 224.9 is OPTIMAL. NaN fails both tests and is
    // COLD.
    if (temperature >= 225) {
        row.word = QStringLiteral("HOT");
        row.colour = colour::kRedAccent;
    } else if (temperature >= 150) {
        row.word = QStringLiteral("OPTIMAL");
        row.colour = colour::kGreenAccent;
    } else {
        row.word = QStringLiteral("COLD");
        row.colour = colour::kBlueAccent;
    }
    return row;
}

TyreRow tyreWearRow(double remaining)
{
    // Clamping comes before the text and the word, so 1.3 shows "100%" FRESH and -0.2 shows "0%"
    // DANGER; 0.5 gives "50%" WORN.
    const double w = clamp01(remaining);
    TyreRow row;
    row.value = QString::number(100 * w, 'f', 0) + QLatin1Char('%');
    row.fill = w;
    if (w >= 0.75) {
        row.word = QStringLiteral("FRESH");
        row.colour = colour::kGreenAccent;
    } else if (w >= 0.4) {
        row.word = QStringLiteral("WORN");
        row.colour = colour::kOrangeAccent;
    } else {
        row.word = QStringLiteral("DANGER");
        row.colour = colour::kRedAccent;
    }
    return row;
}

QString tyreWearFooter(const QString& lapsRemaining, int frontTireLaps, int rearTireLaps)
{
    // A text holding this digit sequence anywhere selects the practice footer, and the lap counts
    // are then not shown.
    if (lapsRemaining.contains(QLatin1String("32767")))
        return QStringLiteral("🧮 Practice Session — Inactive");
    return QStringLiteral("🧮 Laps: Front %1 / Rear %2").arg(frontTireLaps).arg(rearTireLaps);
}

QString fahrenheitText(double celsius)
{
    // For example, 20 °C gives 20 * 9 / 5 + 32 = 68, shown as "68.0°F".
    return QString::number(celsius * 9 / 5 + 32, 'f', 1) + QStringLiteral("°F");
}

QString humidityText(double humidity)
{
    return QString::number(humidity, 'f', 0) + QLatin1Char('%');
}

QString windText(double speed, double direction)
{
    // Speed gets one decimal and direction whole degrees: 12.34 and 187.6 give "12.3 mph • 188°".
    return QString::number(speed, 'f', 1) + QStringLiteral(" mph • ") + QString::number(direction, 'f', 0) +
        QStringLiteral("°");
}

QString skiesText(qint64 skies)
{
    switch (skies) {
    case 0:
        return QStringLiteral("Clear");
    case 1:
        return QStringLiteral("Partly Cloudy");
    case 2:
        return QStringLiteral("Mostly Cloudy");
    case 3:
        return QStringLiteral("Overcast");
    default:
        return QStringLiteral("Unknown");
    }
}

QString getWetnessString(double wetness)
{
    return trackWetnessName(wetness);
}

QString getFlagColor(const QString& flagText)
{
    QList<QStringList> names;
    // Lower-cases the text and splits it into flags, then each flag into words: "Yellow Waving,
    // Checkered" gives [["yellow", "waving"], ["checkered"]]. An empty text gives no names and
    // therefore grey.
    for (const QString& name : flagText.toLower().split(QStringLiteral(", "), Qt::SkipEmptyParts))
        names << name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Rules form the outer loop, so rule order wins over the order of names: "Blue, Yellow" is
    // yellow because the yellow rule comes first.
    for (const FlagRule& rule : flagRules()) {
        const QStringList phrase = QString::fromLatin1(rule.phrase).split(QLatin1Char(' '));
        for (const QStringList& name : names) {
            if (holdsWords(name, phrase))
                return rule.colour;
        }
    }
    // Grey is used when no rule matches any name.
    return colour::kGrey600;
}

}  // namespace gridhawk::cartrack
