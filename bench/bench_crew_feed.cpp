// The crew feed arrives up to 60 times a second per listening state, and several states may
// listen at once: decoding a packet of a full 64-car field and choosing its race call must stay
// far below the 16 ms between packets.

#include "app/crew_chief/crew_race_state.h"
#include "app/crew_chief/crew_telemetry_packet.h"
#include "app/crew_chief/race_call_selector.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

QByteArray driversText(int cars, int shift)
{
    QByteArray text;
    for (int i = 0; i < cars; ++i) {
        // Each packet rotates the finishing order by `shift`, so every position from 1 to `cars`
        // still appears exactly once: with 64 cars and shift 3, car 62 gets (65 % 64) + 1 = 2.
        const int position = (i + shift) % cars + 1;
        // Drivers are separated by ';' and their fields by '|', so no separator is written before
        // the first driver.
        if (i > 0)
            text += ';';
        text += "Driver Number " + QByteArray::number(i) + "|P" + QByteArray::number(position) + '|'
            + QByteArray::number(90.0 + (i % 7) * 0.137, 'f', 3) + "|A 3." + QByteArray::number(i % 10) + '|'
            + QByteArray::number(1500 + i * 23) + "|+" + QByteArray::number(position * 0.731, 'f', 3) + 's';
    }
    return text;
}

// A lap of packets: the lap time, position, spotter and flags change from packet to packet.
QList<QByteArray> racePackets(int cars)
{
    QList<QByteArray> packets;
    // There are 32 packets, and n is also the rotation passed to driversText, so the standings
    // move along with the scalar fields.
    for (int n = 0; n < 32; ++n) {
        // The lap time cycles every five packets (90.000, 90.250 … 91.000), the incident count
        // steps from 0 to 3 every eight packets, CarLeftRight is 2 on every fourth packet, and
        // CurrentPosition cycles 5, 6, 7.
        QByteArray p = R"({"LapLastLapTime": )" + QByteArray::number(90.0 + (n % 5) * 0.25, 'f', 3)
            + R"(, "IncidentCount": )" + QByteArray::number(n / 8)
            + R"(, "SessionFlags": )" + QByteArray::number(n % 11 == 0 ? 0x10000008 : 0x10000004)
            + R"(, "SpeedMPH": 142.5, "Gear": 4, "FuelLevel": 31.5, "CarName": "Mazda MX-5 Cup",
               "SessionType": "Race", "SessionState": "Racing", "LapDeltaToBest": 0.25, "LapDeltaToLast": -0.1,
               "SteeringTorquePct": 0.4, "Throttle": 0.9, "Brake": 0.0, "VertAccel": 0.02, "FuelUsePerHour": 21.4,
               "FuelLevelPct": 0.62, "TireSetsUsed": 1, "TireSetsAvailable": 3, "PitRepairLeft": 0,
               "OptRepairLeft": 12, "TrackTemp": 31.2, "TrackWetness": 1, "AirTemp": 22.5, "WindVel": 2.1,
               "MyIncidentCount": 2, "TowTime": 0, "SessionTimeRemaining": 1203.5, "WeatherDeclaredWet": false,
               "EngineWarnings": [], "GapAhead": 1.25, "GapBehind": 0.8, "CarLeftRight": )"
            + QByteArray::number(n % 4 == 0 ? 2 : 1) + R"(, "PaceMode": 4, "CurrentPosition": )"
            + QByteArray::number(n % 3 + 5)
            + R"(, "IsInGarage": false, "IsOnTrack": true, "OnPitRoad": false, "PitstopActive": false,
               "SessionLapsRemainEx": 12, "SessionLapsTotal": 20, "TrackName": "Okayama", "Drivers": ")"
            + driversText(cars, n) + "\"}";
        packets << p;
    }
    return packets;
}

void BM_DecodePacket(benchmark::State& state)
{
    // Arg(64) below becomes range(0), the number of cars in each packet.
    const QList<QByteArray> packets = racePackets(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        // The modulo cycles through the 32 prepared packets, so consecutive iterations never
        // decode the same text.
        auto decoded = gridhawk::decodeCrewTelemetryPacket(packets[static_cast<qsizetype>(i++ % packets.size())]);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations());
    // Only the first packet's size is reported, and it stands for the others, which differ by a
    // few digits.
    state.counters["packet_bytes"] = static_cast<double>(packets.first().size());
}
BENCHMARK(BM_DecodePacket)->Arg(64)->Unit(benchmark::kMicrosecond);

// Decode, drivers, trigger test, race-call decision and the stored update: all a datagram costs
// before the snapshot text and the speech.
void BM_DecodeAndDecide(benchmark::State& state)
{
    const QList<QByteArray> packets = racePackets(static_cast<int>(state.range(0)));
    gridhawk::CrewRaceState race;
    unsigned draws = 0;
    // The draw function returns 0, 1, 2 … modulo the bound (with bound 3: 0, 1, 2, 0), so every
    // run makes the same choices.
    gridhawk::RaceCallSelector selector([&draws](int bound) { return static_cast<int>(draws++ % unsigned(bound)); });
    // Driver 7 exists in every packet, because the cars are numbered 0 to 63.
    const QString driver = QStringLiteral("Driver Number 7");
    size_t i = 0;
    for (auto _ : state) {
        const auto decoded = gridhawk::decodeCrewTelemetryPacket(packets[static_cast<qsizetype>(i++ % packets.size())]);
        gridhawk::CrewPacketStep step = gridhawk::processCrewPacket(race, *decoded.packet, driver);
        // Moving the returned state back into `race` carries it to the next packet, so whether a
        // packet triggers an update depends on the ones before it.
        race = std::move(step.state);
        if (step.triggersRaceUpdate) {
            // The call is chosen before the packet is stored, in the same order the comment above
            // lists the costs.
            auto outcome = selector.generateRaceUpdate(race, driver, gridhawk::RaceUpdateInput::fromPacket(*decoded.packet));
            benchmark::DoNotOptimize(outcome);
            gridhawk::storeRaceUpdate(race, *decoded.packet);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeAndDecide)->Arg(64)->Unit(benchmark::kMicrosecond);

// The 39-line snapshot that every race update prints and logs.
void BM_Snapshot(benchmark::State& state)
{
    const QList<QByteArray> packets = racePackets(static_cast<int>(state.range(0)));
    // The snapshot's input is built once, outside the loop, so each iteration measures only the
    // text building.
    const auto decoded = gridhawk::decodeCrewTelemetryPacket(packets.first());
    const gridhawk::CrewPacketStep step = gridhawk::processCrewPacket({}, *decoded.packet, QStringLiteral("x"));
    for (auto _ : state) {
        QStringList text = gridhawk::crewTelemetrySnapshot(step.state, *decoded.packet);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Snapshot)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Initialize removes the benchmark flags from argv before the specified benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
