#include "app/shell/dashboard/last_session_summary.h"

#include <QStringList>

#include <cmath>

namespace gridhawk {

namespace {

const QString kNotAvailable = QStringLiteral("N/A");
const QString kPractice = QStringLiteral("Practice");

bool isMissing(const QVariant& value)
{
    // Both an absent key (an invalid QVariant) and a stored null count as missing.
    return !value.isValid() || value.isNull();
}

bool isNumber(const QVariant& value)
{
    const int type = value.typeId();
    // Numeric text such as "83.4" is not a number here, so the formatters that use this show N/A
    // for it.
    return type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double;
}

// A text field: its default when missing; anything but text makes the record unreadable.
QString textOf(const QVariantMap& record, const QString& key, const QString& fallback)
{
    const QVariant value = record.value(key);
    if (isMissing(value))
        return fallback;
    // Any value that is not text throws, numbers included: a lapsRemaining stored as 3 stops the
    // whole summary.
    if (value.typeId() != QMetaType::QString)
        throw SessionSummaryError(QStringLiteral("%1 is not a text").arg(key).toStdString());
    return value.toString();
}

// A stored value written out as it is: integers plainly, reals always with a fraction (21.0).
QString asStored(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double) {
        const double v = value.toDouble();
        // Whole reals below 1e15 keep one decimal, so 21.0 gives "21.0". Other reals use up to 17
        // significant digits, so 2.5 gives "2.5"; infinities and NaN also take that branch.
        if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 1e15)
            return QString::number(v, 'f', 1);
        return QString::number(v, 'g', 17);
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

QString lapTime(const QVariant& value)
{
    // Negative times give N/A; 83.456 gives "83.46".
    if (!isNumber(value) || value.toDouble() < 0)
        return kNotAvailable;
    return QString::number(value.toDouble(), 'f', 2);
}

QString oneDecimal(const QVariant& value, const QString& unit, double scale = 1.0)
{
    if (!isNumber(value))
        return kNotAvailable;
    // The scale lets a stored fraction show as a percentage: humidity 0.45 with scale 100 gives
    // "45.0%".
    return QString::number(value.toDouble() * scale, 'f', 1) + unit;
}

QString practiceWhen(const QString& value, const QString& practiceValue)
{
    // The match is exact text, so "1.0" is not taken for "1".
    return value == practiceValue ? kPractice : value;
}

}  // namespace

QString trackWetnessName(const QVariant& stored)
{
    static const QStringList names = {
        QStringLiteral("Unknown"),          QStringLiteral("Dry"),         QStringLiteral("Mostly Dry"),
        QStringLiteral("Very Lightly Wet"), QStringLiteral("Lightly Wet"), QStringLiteral("Moderately Wet"),
        QStringLiteral("Very Wet"),         QStringLiteral("Extremely Wet"),
    };
    if (!isNumber(stored))
        return names.first();
    // The code is truncated first, so 3.7 names index 3, Very Lightly Wet. Negatives, NaN and
    // codes of 8 or more fall back to Unknown; the negated range test is also true for NaN.
    const double whole = std::trunc(stored.toDouble());
    if (!(whole >= 0 && whole < names.size()))
        return names.first();
    return names.at(int(whole));
}

QString skiesName(const QVariant& stored)
{
    static const QStringList names = {QStringLiteral("Clear ☀️"), QStringLiteral("Partly Cloudy 🌤️"),
                                      QStringLiteral("Mostly Cloudy ⛅"), QStringLiteral("Overcast ☁️")};
    // Only a whole number names the sky; a real such as 1.0 counts as no value, which is clear.
    const int type = stored.typeId();
    if (type != QMetaType::LongLong && type != QMetaType::Int)
        return names.first();
    const qint64 value = stored.toLongLong();
    // An integer outside 0 to 3 is named Unknown, whereas a value that is not an integer is named
    // Clear.
    return value >= 0 && value < names.size() ? names.at(int(value)) : QStringLiteral("Unknown");
}

QString summarizeSession(const std::optional<QVariantMap>& newestRecord)
{
    if (!newestRecord)
        return QStringLiteral("⚠️ No session data found. Please run a practice or race to begin!");
    const QVariantMap& r = *newestRecord;
    const QVariant storedTrack = r.value(QStringLiteral("trackName"));
    // Only a stored text equal to the fallback name gives this warning. A record with no trackName
    // at all goes on and is summed up under the fallback Unknown Track.
    if (storedTrack.typeId() == QMetaType::QString && storedTrack.toString() == QLatin1String("Unknown Track"))
        return QStringLiteral("⚠️ No real session data found. Enter a practice or race session to get started!");

    const QString track = textOf(r, QStringLiteral("trackName"), QStringLiteral("Unknown Track"));
    const QString car = textOf(r, QStringLiteral("carName"), QStringLiteral("Unknown Car"));
    const QString driver = textOf(r, QStringLiteral("driverName"), QStringLiteral("Unknown Driver"));
    const QVariant storedPosition = r.value(QStringLiteral("position"));
    // Position and incident count keep whatever type was stored and are written out by asStored,
    // with - and 0 when missing.
    const QString position = isMissing(storedPosition) ? QStringLiteral("-") : asStored(storedPosition);
    const QString laps = textOf(r, QStringLiteral("lapsRemaining"), kNotAvailable);
    const QString best = lapTime(r.value(QStringLiteral("bestLapTime")));
    const QString last = lapTime(r.value(QStringLiteral("lastLapTime")));
    const QVariant storedIncidents = r.value(QStringLiteral("incidentCount"));
    const QString incidents = isMissing(storedIncidents) ? QStringLiteral("0") : asStored(storedIncidents);
    // A stored "1" for either rating, or "R 0.01" for the licence, is shown as Practice.
    const QString sr = practiceWhen(textOf(r, QStringLiteral("safetyRating"), kNotAvailable), QStringLiteral("1"));
    const QString ir = practiceWhen(textOf(r, QStringLiteral("iRating"), kNotAvailable), QStringLiteral("1"));
    const QString licence = practiceWhen(textOf(r, QStringLiteral("licenseClass"), kNotAvailable), QStringLiteral("R 0.01"));
    const QString air = oneDecimal(r.value(QStringLiteral("airTemp")), QStringLiteral("°"));
    const QString trackTemp = oneDecimal(r.value(QStringLiteral("trackTemp")), QStringLiteral("°"));
    const QString wetness = trackWetnessName(r.value(QStringLiteral("trackWetness")));
    const QString wind = oneDecimal(r.value(QStringLiteral("windSpeed")), QStringLiteral(" km/h"));
    const QString humidity = oneDecimal(r.value(QStringLiteral("humidity")), QStringLiteral("%"), 100.0);
    const QString skies = skiesName(r.value(QStringLiteral("skies")));

    const QString dot = QStringLiteral(" • ");
    return QStringLiteral("🏁 ") + track + dot + QStringLiteral("🚘 ") + car + dot + QStringLiteral("👤 ") + driver + dot
           + QStringLiteral("📍 Pos: ") + position + dot + QStringLiteral("🔁 Laps: ") + laps + dot
           + QStringLiteral("🏎️ Best: ") + best + dot + QStringLiteral("⏱️ Last: ") + last + dot
           + QStringLiteral("⚠️ Inc: ") + incidents + dot + QStringLiteral("📈 SR: ") + sr + dot
           + QStringLiteral("📊 iR: ") + ir + dot + QStringLiteral("🎓 Lic: ") + licence + dot
           + QStringLiteral("🌡️ Air: ") + air + dot + QStringLiteral("♨️ Track: ") + trackTemp + dot
           + QStringLiteral("💧 Wetness: ") + wetness + dot + QStringLiteral("🌬️ Wind: ") + wind + dot
           + QStringLiteral("💦 Humidity: ") + humidity + dot + QStringLiteral("☁️ Skies: ") + skies;
}

QString raceTickerText(const QString& sessionSummary)
{
    // Only an empty summary is replaced; any other text, the no-data warnings included, scrolls as
    // it is.
    if (sessionSummary.isEmpty())
        return QStringLiteral("🏁 Please enter a practice or race session to get started.");
    return sessionSummary;
}

}  // namespace gridhawk
