#pragma once

#include "app/telemetry/driver_standing.h"
#include "platform/core/export.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace gridhawk {

// The overlay feed's datagram: UTF-8 text, groups separated by ";", the core group of at least 52
// fields separated by ",", then one group of at least 10 fields separated by "|" per driver.
// Decoding is pure (no GUI, no I/O) so that it can be fuzzed and benchmarked on its own; the only
// memory it keeps is a per-thread copy of the last record's texts, which lets repeated texts be
// shared instead of allocated and never changes a result.

inline constexpr int kCoreFieldCount = 52;
inline constexpr int kDriverFieldCount = 10;

// The core group with every field parsed (unparsable fields, and numbers beyond what their field
// can mean (reading_limits.h), hold their defaults).
struct CoreTelemetry {
    qint64 speed = 0;
    qint64 rpm = 0;
    QString gear;
    double fuel = 100;
    QString track;
    double throttle = 0;
    double brake = 0;
    qint64 incidents = 0;
    double bestLap = -1;
    double redlineRpm = 9000;
    double shiftRpm = 9000;
    double idleRpm = 1500;
    QString licenseClass;
    QString safetyRating;
    QString iRating;
    QString carLeftRight;
    double tempLF = 0, tempRF = 0, tempLR = 0, tempRR = 0;
    double liveDelta = 0;
    qint64 position = -1;
    QString lapsRemaining;
    QString playerName;
    double lastLap = -1;
    bool inPit = false;
    double latAccel = 0, longAccel = 0, vertAccel = 0;
    double steeringAngle = 0, steeringTorquePct = 0;
    double lat = 0, lon = 0, alt = 0;
    double latG = 0, longG = 0, vertG = 0;
    double trackTemp = 0, airTemp = 0, humidity = 0, windSpeed = 0, windDirection = 0;
    qint64 skies = 0;
    double trackWetness = 0;
    bool wetDeclared = false;
    qint64 flags = 0;
    QString flagText = QStringLiteral("None");
    double sector1 = 0, sector2 = 0, sector3 = 0;
    double bestSector1 = 0, bestSector2 = 0, bestSector3 = 0;
};

struct OverlayRecord {
    CoreTelemetry core;
    Standings standings;
    // Set when a driver group carries the player's name (the last such group wins): its last lap
    // (-1 when unparsable) and its best lap (none when unparsable: the held value stays).
    bool playerGroupFound = false;
    double playerLastLap = -1;
    std::optional<double> playerBestLap;
};

struct OverlayDecodeResult {
    enum class Status {
        Accepted,
        Empty,          // no bytes
        InvalidUtf8,    // payload is not UTF-8
        InvalidFormat,  // fewer than 2 groups
        InvalidCore,    // fewer than 52 core fields
        InvalidSpeed,   // Speed has no integer form (NaN, infinite, beyond 64 bits)
        SpeedOutOfRange,  // Speed beyond what a car drives (limits::kMaxSpeedMph either way)
    };
    Status status = Status::Empty;
    QString text;  // the decoded, trimmed text (empty for Empty and InvalidUtf8)
    OverlayRecord record;

    bool accepted() const { return status == Status::Accepted; }
    // The line that reports a rejected datagram (empty when accepted).
    QString rejectionMessage() const;
};

GRIDHAWK_APP_EXPORT OverlayDecodeResult decodeOverlayRecord(QByteArrayView datagram);

// Names of the set session-flag bits in bit order, joined by ", "; "None" when no named bit is set.
GRIDHAWK_APP_EXPORT QString decodeSessionFlags(qint64 flags);

GRIDHAWK_APP_EXPORT QString skiesName(qint64 skies);
GRIDHAWK_APP_EXPORT QString trackWetnessName(double wetness);

// "📡 RAW UDP OVERLAY DATA RECEIVED: <text>"
GRIDHAWK_APP_EXPORT QString rawRecordLogLine(const QString& text);
// "✅ Parsed Core Telemetry: Speed=…, …, DeltaS3=…"
GRIDHAWK_APP_EXPORT QString parsedCoreLogLine(const CoreTelemetry& core);

}  // namespace gridhawk
