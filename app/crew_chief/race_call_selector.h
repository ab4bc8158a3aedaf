#pragma once

#include "app/crew_chief/crew_message_tables.h"
#include "app/crew_chief/crew_race_state.h"
#include "platform/core/export.h"

#include <QMap>
#include <QString>

#include <optional>

namespace gridhawk {

// Lap times as the crew chief says them ("1 minute and 23.456 seconds") and shows them
// ("1:23.456"; "N/A" for none).
GRIDHAWK_APP_EXPORT QString formatLapTimeForSpeech(double seconds);
GRIDHAWK_APP_EXPORT QString formatLapTime(double seconds);
// The session-flag set in upper-case hexadecimal, at least 4 digits ("000C").
GRIDHAWK_APP_EXPORT QString formatSessionFlags(qint64 flags);

// The values of one datagram that a race update compares with the state's memory.
struct RaceUpdateInput {
    int carLeftRight = 0;
    qint64 incidentCount = 0;
    bool isInGarage = false;
    bool isOnTrack = false;
    bool onPitRoad = false;
    double lapLastLapTime = -1.0;
    int paceMode = 0;
    bool pitstopActive = false;
    qint64 sessionFlags = 0;

    static RaceUpdateInput fromPacket(const CrewTelemetryPacket& packet);
};

// One race-call category: its key, the label of its console line and its priority (1 first).
enum class RaceCallCategory { Flags, Pacing, Pitstop, TrackState, Spotter, LapDelta, Position, Incident };

GRIDHAWK_APP_EXPORT QString raceCallKey(RaceCallCategory category);   // "flags", "pacing", ...
GRIDHAWK_APP_EXPORT QString raceCallLabel(RaceCallCategory category); // "Flag", "Pacing", ...

struct RaceCall {
    RaceCallCategory category;
    QString text;
};

struct RaceUpdateOutcome {
    bool passedGate = false;
    std::optional<RaceCall> call;
    QStringList consoleLines; // one item per line, as printed: the call's line, then the update block's 8
};

// Picks at most one race call per datagram by a fixed priority. The memory it compares with
// lives in the CrewRaceState it is given; the selector holds only the random source.
class GRIDHAWK_APP_EXPORT RaceCallSelector {
public:
    explicit RaceCallSelector(CrewRandomIndex random = systemCrewRandomIndex());

    // Runs one race update on `state` (whose feed values of this datagram are already stored):
    // the gate, the candidates by priority, and the memory. Prints nothing and speaks nothing;
    // the outcome says what to print and which line to speak.
    RaceUpdateOutcome generateRaceUpdate(CrewRaceState& state, const QString& driverName, const RaceUpdateInput& in);

    // The candidate text of each category for this datagram (empty when it has nothing to say),
    // keyed "flags", "pacing", "pitstop", "trackState", "spotter", "lapDelta", "position",
    // "incident". Reads the memory of `state` as it was before this datagram.
    QMap<QString, QString> getSpotterMessages(const CrewRaceState& state, const QString& driverName,
                                              const RaceUpdateInput& in, bool paceChanged, bool positionChanged);

    QString candidate(RaceCallCategory category, const CrewRaceState& state, const QString& driverName,
                      const RaceUpdateInput& in, bool paceChanged, bool positionChanged);

    QString lapDeltaMessage(const CrewRaceState& state, const QString& driverName, double lapTime);
    QString incidentMessage(const CrewRaceState& state, const QString& driverName, qint64 incidents);
    QString spotterMessage(const CrewRaceState& state, int carLeftRight);
    // Calls only the listed flags that are set now and were not set at the previous race update.
    QString flagsMessage(const CrewRaceState& state, qint64 sessionFlags);
    QString locationMessage(const CrewRaceState& state, const QString& driverName);
    QString pitstopMessage(const CrewRaceState& state);
    QString positionMessage(const CrewRaceState& state, const QString& driverName, bool positionChanged);
    QString pacingMessage(int paceMode, bool paceChanged);

private:
    QString draw(CrewMessageTable table, const CrewMessageValues& values);

    CrewRandomIndex m_random;
};

}  // namespace gridhawk
