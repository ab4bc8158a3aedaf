#pragma once

// What a telemetry reading can mean. A number outside its range is no reading of a car (a broken
// or hostile sender): the decoder refuses it as it refuses an infinity, and the formatters that
// turn a reading into a text show nothing longer than a reading of a car, whatever they are given.

namespace gridhawk::limits {

// Road speed, miles per hour: three digits either way (a car backing up reads below zero).
inline constexpr double kMaxSpeedMph = 999;
// Engine speed, revolutions per minute.
inline constexpr double kMaxRpm = 99999;
// Fuel level, percent of the tank.
inline constexpr double kMaxFuelPercent = 100;
// Pedal travel, 0 (released) to 1 (fully pressed).
inline constexpr double kMaxPedal = 1;
// A lap (or sector, or the gap to a best lap) of a day or longer is no lap.
inline constexpr double kMaxLapSeconds = 86400;
// Acceleration in G, either way: beyond what any crash pulse reaches.
inline constexpr double kMaxG = 99.99;
// Temperatures (tyres, track, air), degrees Celsius: from absolute zero to three digits.
inline constexpr double kMinCelsius = -273.15;
inline constexpr double kMaxCelsius = 999;
// Relative humidity, percent.
inline constexpr double kMaxHumidity = 100;
// Wind speed, and its direction either way round.
inline constexpr double kMaxWindSpeed = 999;
inline constexpr double kMaxWindDirection = 360;
// A place in a field of cars (-1: none yet), and a driver's incident count.
inline constexpr double kMaxPosition = 999;
inline constexpr double kMaxIncidents = 9999;
// Session flags: a set of 32 bits; a negative number or a wider one is no set of flags.
inline constexpr double kMaxSessionFlags = 4294967295.0;

}  // namespace gridhawk::limits
