// libFuzzer target: the overlay record decoder and the race computations fed from what it decodes.
// Built with clang and -fsanitize=fuzzer,address,undefined (see CMakeLists.txt beside it).

#include "app/telemetry/overlay_record.h"
#include "app/telemetry/race_computations.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace gridhawk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const OverlayDecodeResult result =
        decodeOverlayRecord(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!result.accepted()) {
        if (result.rejectionMessage().isEmpty())
            std::abort();  // every rejection must say why
        return 0;
    }
    const OverlayRecord& record = result.record;
    const CoreTelemetry& c = record.core;
    if (parsedCoreLogLine(c).isEmpty() || c.flagText.isEmpty())
        std::abort();
    // A number that is not finite is no reading: the decoder never hands one on.
    for (const double v : {c.fuel, c.throttle, c.brake, c.bestLap, c.redlineRpm, c.shiftRpm, c.idleRpm, c.tempLF,
                           c.tempRF, c.tempLR, c.tempRR, c.liveDelta, c.lastLap, c.latAccel, c.longAccel, c.vertAccel,
                           c.steeringAngle, c.steeringTorquePct, c.lat, c.lon, c.alt, c.latG, c.longG, c.vertG,
                           c.trackTemp, c.airTemp, c.humidity, c.windSpeed, c.windDirection, c.trackWetness,
                           c.sector1, c.sector2, c.sector3, c.bestSector1, c.bestSector2, c.bestSector3,
                           record.playerLastLap, record.playerBestLap.value_or(0)}) {
        if (!std::isfinite(v))
            std::abort();
    }
    for (const DriverStanding& d : record.standings) {
        if (d.toVariantMap().size() != kDriverFieldCount)
            std::abort();
    }

    // The record path's computations, with the values this record carries.
    FuelTracking fuel;
    TireTracking tires;
    const double lastLap = record.playerGroupFound ? record.playerLastLap : c.lastLap;
    for (int pass = 0; pass < 2; ++pass) {
        updateTireTracking(tires, c.lapsRemaining, lastLap + pass, lapNumberOrZero(c.lapsRemaining) + pass,
                           {c.tempLF, c.tempRF, c.tempLR, c.tempRR}, c.latG, c.longG);
        updateFuelEstimation(fuel, c.lapsRemaining, c.inPit, c.fuel - pass, lastLap);
    }
    const double front = estimatedWear(tires, true, tires.frontTireLaps, tires.peakTempLF);
    const double rear = estimatedWear(tires, false, static_cast<int>(c.rpm % 1000), c.tempRR);
    if (!(front >= 0 && front <= 1) || !(rear >= 0 && rear <= 1))
        std::abort();
    const double focus = calculateFocusScore(c.inPit, static_cast<double>(c.speed), c.bestLap, lastLap);
    if (!(focus >= 0 && focus <= 100))
        std::abort();
    getTrueGapByRacePosition(record.standings, c.playerName);
    getCarNameForPlayer(record.standings, c.playerName);
    return 0;
}
