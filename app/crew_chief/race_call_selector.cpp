/*
 * Chooses at most one spoken race call per telemetry update, and formats lap times and session
 * flags for speech and the console. generateRaceUpdate first gates the update on a new lap,
 * incidents, a spotter side, flags, pacing or a position change. It then walks the categories in
 * kPriority order, asks candidate for each triggered one, and keeps the first non-empty text. Each
 * candidate method picks a line from a message table through draw, which uses the injected random
 * index function. The CrewRaceState passed in is the memory kept between updates: candidates read
 * it, and generateRaceUpdate writes the remembered values back after the choice is made.
 */
#include "app/crew_chief/race_call_selector.h"

#include <array>
#include <cmath>

namespace gridhawk {

namespace {

// Earlier categories win when several trigger in the same update; getSpotterMessages also walks
// this list.
constexpr std::array<RaceCallCategory, 8> kPriority = {
    RaceCallCategory::Flags,      RaceCallCategory::Pacing,  RaceCallCategory::Pitstop,
    RaceCallCategory::TrackState, RaceCallCategory::Spotter, RaceCallCategory::LapDelta,
    RaceCallCategory::Position,   RaceCallCategory::Incident,
};

// Pairs a session flag bit with the table its call is drawn from.
struct FlagTable {
    qint64 bit;
    CrewMessageTable table;
};

// Checkered, white, green, yellow, red, black and repair, in the order they are tested.
constexpr std::array<FlagTable, 7> kFlagTables = {{
    {0x1, CrewMessageTable::FlagCheckered},
    {0x2, CrewMessageTable::FlagWhite},
    {0x4, CrewMessageTable::FlagGreen},
    {0x8, CrewMessageTable::FlagYellow},
    {0x10, CrewMessageTable::FlagRed},
    {0x10000, CrewMessageTable::FlagBlack},
    {0x100000, CrewMessageTable::FlagRepair},
}};

// Indexed by CarLeftRight minus 2, so values 2 to 6 map in order; for example, 4 selects
// SpotterCarLeftAndRight.
constexpr std::array<CrewMessageTable, 5> kSideTables = {
    CrewMessageTable::SpotterCarLeft, CrewMessageTable::SpotterCarRight, CrewMessageTable::SpotterCarLeftAndRight,
    CrewMessageTable::SpotterTwoCarsLeft, CrewMessageTable::SpotterTwoCarsRight,
};

// Indexed directly by pace mode 0 to 4; mode 4 is the one generateRaceUpdate treats as not pacing.
constexpr std::array<CrewMessageTable, 5> kPaceTables = {
    CrewMessageTable::PaceSingleFileStart, CrewMessageTable::PaceDoubleFileStart,
    CrewMessageTable::PaceSingleFileRestart, CrewMessageTable::PaceDoubleFileRestart,
    CrewMessageTable::PaceNotPacing,
};

bool isSideValue(int carLeftRight)
{
    return carLeftRight >= 2 && carLeftRight <= 6;
}

// A lap counts as new only when its time is positive and differs from the remembered one, so a
// repeated time or the packet's -1 default is not a lap.
bool isNewLap(double lapTime, double lastLapTime)
{
    return lapTime > 0 && lapTime != lastLapTime;
}

// When several flags are set at once, garage wins over pit road and pit road wins over track.
QString locationWord(const RaceUpdateInput& in)
{
    if (in.isInGarage)
        return QStringLiteral("garage");
    if (in.onPitRoad)
        return QStringLiteral("pits");
    if (in.isOnTrack)
        return QStringLiteral("track");
    return QStringLiteral("unknown");
}

// Seconds past the whole minutes, fixed-point with 3 decimals.
QString secondsPart(double seconds)
{
    // For example, 83.456 gives 23.456; both callers reject non-positive times before they reach
    // this.
    return QString::number(std::fmod(seconds, 60.0), 'f', 3);
}

QString wholeMinutes(double seconds)
{
    // Formatted from the double: an absurd lap time must not overflow an integer.
    return QString::number(std::floor(seconds / 60.0), 'f', 0);
}

// Console block printed after each gated update; the position line reads the memory, while the
// other lines read this datagram.
QStringList updateBlock(const CrewRaceState& state, const RaceUpdateInput& in, const QString& location)
{
    return {
        QStringLiteral("📊 Crew Chief Telemetry Update:"),
        QStringLiteral("🏁 Last Lap     → ") + formatLapTime(in.lapLastLapTime),
        QStringLiteral("📍 Location     → ") + location,
        QStringLiteral("🔧 Pitstop      → ") + (in.pitstopActive ? QStringLiteral("Active") : QStringLiteral("Inactive")),
        QStringLiteral("🚦 Spotter      → ") + crewSideName(in.carLeftRight),
        QStringLiteral("⚠️ Incidents    → ") + QString::number(in.incidentCount),
        QStringLiteral("🏳️🌈 Flags        → 0x") + formatSessionFlags(in.sessionFlags),
        QStringLiteral("📈 Position     → P") + QString::number(state.position),
    };
}

}  // namespace

QString formatLapTimeForSpeech(double seconds)
{
    // The negated comparison also rejects NaN, which fails every comparison.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return QStringLiteral("invalid lap time");
    const double minutes = std::floor(seconds / 60.0);
    const QString rest = secondsPart(seconds);
    // Under one minute the minutes are left out, so 45.2 gives "45.200 seconds", while 83.456
    // gives "1 minute and 23.456 seconds".
    if (minutes == 0)
        return rest + QStringLiteral(" seconds");
    return wholeMinutes(seconds) + QStringLiteral(" minute") + (minutes == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" and ") + rest + QStringLiteral(" seconds");
}

QString formatLapTime(double seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds))
        return QStringLiteral("N/A");
    // Seconds are padded to six characters, so 65.123 reads 1:05.123 rather than 1:5.123.
    return wholeMinutes(seconds) + QLatin1Char(':') + secondsPart(seconds).rightJustified(6, QLatin1Char('0'));
}

QString formatSessionFlags(qint64 flags)
{
    // Upper-case hex padded to at least four digits: 0x8 gives 0008, while 0x10004 keeps all five
    // digits; updateBlock adds the 0x prefix.
    return QString::number(flags, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

RaceUpdateInput RaceUpdateInput::fromPacket(const CrewTelemetryPacket& p)
{
    // The braced list fills RaceUpdateInput's fields in their declared order, so this list must
    // follow that declaration whenever fields are reordered or added.
    return {p.carLeftRight, p.incidentCount, p.isInGarage, p.isOnTrack, p.onPitRoad,
            p.lapLastLapTime, p.paceMode, p.pitstopActive, p.sessionFlags};
}

QString raceCallKey(RaceCallCategory category)
{
    switch (category) {
    case RaceCallCategory::Flags: return QStringLiteral("flags");
    case RaceCallCategory::Pacing: return QStringLiteral("pacing");
    case RaceCallCategory::Pitstop: return QStringLiteral("pitstop");
    case RaceCallCategory::TrackState: return QStringLiteral("trackState");
    case RaceCallCategory::Spotter: return QStringLiteral("spotter");
    case RaceCallCategory::LapDelta: return QStringLiteral("lapDelta");
    case RaceCallCategory::Position: return QStringLiteral("position");
    case RaceCallCategory::Incident: return QStringLiteral("incident");
    }
    // Reached only for a value outside the enumerators, and yields an empty key.
    return {};
}

QString raceCallLabel(RaceCallCategory category)
{
    switch (category) {
    case RaceCallCategory::Flags: return QStringLiteral("Flag");
    case RaceCallCategory::Pacing: return QStringLiteral("Pacing");
    case RaceCallCategory::Pitstop: return QStringLiteral("Pitstop");
    case RaceCallCategory::TrackState: return QStringLiteral("Location");
    case RaceCallCategory::Spotter: return QStringLiteral("Spotter");
    case RaceCallCategory::LapDelta: return QStringLiteral("Lap");
    case RaceCallCategory::Position: return QStringLiteral("Position");
    case RaceCallCategory::Incident: return QStringLiteral("Incident");
    }
    return {};
}

RaceCallSelector::RaceCallSelector(CrewRandomIndex random) : m_random(std::move(random)) { }

QString RaceCallSelector::draw(CrewMessageTable table, const CrewMessageValues& values)
{
    const QStringList& lines = crewMessageLines(table);
    if (lines.isEmpty())
        return {};
    // The clamp keeps the index valid even if the random function returns a value outside 0 to
    // size minus 1.
    const int index = std::clamp(m_random(static_cast<int>(lines.size())), 0, static_cast<int>(lines.size()) - 1);
    return renderCrewMessage(lines.at(index), values).trimmed();
}

QString RaceCallSelector::lapDeltaMessage(const CrewRaceState& state, const QString& driverName, double lapTime)
{
    if (!(lapTime > 0))
        return {};
    const CrewMessageValues values{formatLapTimeForSpeech(lapTime), driverName, {}, {}};
    const QList<double>& history = state.lapHistory;
    // With fewer than two recorded laps there is nothing to compare against, so the baseline table
    // is used.
    if (history.size() < 2)
        return draw(CrewMessageTable::LapBaseline, values);
    const double best = *std::min_element(history.cbegin(), history.cend());
    // The current lap is not in the history yet, so this is the lap two laps before it.
    const double reference = history.at(history.size() - 2);
    // Worked case: history 92.0, 90.5, 91.0 gives a best and a reference of 90.5. A lap of 90.2 is
    // a best lap, 91.7 is slower (more than a second over), and 90.8 is steady.
    if (lapTime < best)
        return draw(CrewMessageTable::LapBest, values);
    if (lapTime < reference)
        return draw(CrewMessageTable::LapQuicker, values);
    if (lapTime > reference + 1.0)
        return draw(CrewMessageTable::LapSlower, values);
    return draw(CrewMessageTable::LapSteady, values);
}

QString RaceCallSelector::incidentMessage(const CrewRaceState& state, const QString& driverName, qint64 incidents)
{
    // Only a rise over the remembered count is called; an equal or lower count stays silent.
    if (incidents <= state.incidentCount)
        return {};
    return draw(CrewMessageTable::Incident, {{}, driverName, QString::number(incidents), {}});
}

QString RaceCallSelector::spotterMessage(const CrewRaceState& state, int carLeftRight)
{
    if (isSideValue(carLeftRight))
        return draw(kSideTables.at(static_cast<size_t>(carLeftRight - 2)), {});
    // Clear is called only on the step from a side value to 1, so a steady 1 stays silent.
    if (carLeftRight == 1 && isSideValue(state.carLeftRight))
        return draw(CrewMessageTable::SpotterClear, {});
    return {};
}

QString RaceCallSelector::flagsMessage(const CrewRaceState& state, qint64 sessionFlags)
{
    // A flag still out from the previous update is old news: a caution under green is the
    // caution, not the green again.
    const qint64 newlySet = sessionFlags & ~state.sessionFlags;
    QStringList drawn;
    // Each newly set flag listed in kFlagTables gets its own drawn line, and each draw uses the
    // random function, before one line is picked at random. Bits not in the table are ignored. For
    // example, a previous value of 0x4 and a current value of 0xC leave only 0x8, the yellow.
    for (const FlagTable& flag : kFlagTables) {
        if (newlySet & flag.bit)
            drawn.append(draw(flag.table, {}));
    }
    if (drawn.isEmpty())
        return {};
    return drawn.at(std::clamp(m_random(static_cast<int>(drawn.size())), 0, static_cast<int>(drawn.size()) - 1));
}

QString RaceCallSelector::locationMessage(const CrewRaceState& state, const QString& driverName)
{
    const CrewMessageValues values{{}, driverName, {}, {}};
    // Reads the memory's location flags, not this datagram's, with the same precedence as
    // locationWord.
    if (state.isInGarage)
        return draw(CrewMessageTable::LocationGarage, values);
    if (state.onPitRoad)
        return draw(CrewMessageTable::LocationPitRoad, values);
    if (state.isOnTrack)
        return draw(CrewMessageTable::LocationTrack, values);
    return {};
}

QString RaceCallSelector::pitstopMessage(const CrewRaceState& state)
{
    return state.pitstopActive ? draw(CrewMessageTable::Pitstop, {}) : QString();
}

QString RaceCallSelector::positionMessage(const CrewRaceState& state, const QString& driverName, bool positionChanged)
{
    // Positions 1 to 3 have their own tables; every other positive position shares one table and
    // gets the number as a value.
    if (!positionChanged || state.position <= 0)
        return {};
    const CrewMessageValues values{{}, driverName, {}, QString::number(state.position)};
    switch (state.position) {
    case 1: return draw(CrewMessageTable::Position1, values);
    case 2: return draw(CrewMessageTable::Position2, values);
    case 3: return draw(CrewMessageTable::Position3, values);
    default: return draw(CrewMessageTable::PositionOther, values);
    }
}

QString RaceCallSelector::pacingMessage(int paceMode, bool paceChanged)
{
    // Modes outside 0 to 4 have no entry in kPaceTables, so they give no call.
    if (!paceChanged || paceMode < 0 || paceMode > 4)
        return {};
    return draw(kPaceTables.at(static_cast<size_t>(paceMode)), {});
}

QString RaceCallSelector::candidate(RaceCallCategory category, const CrewRaceState& state, const QString& driverName,
                                    const RaceUpdateInput& in, bool paceChanged, bool positionChanged)
{
    switch (category) {
    case RaceCallCategory::Flags: return flagsMessage(state, in.sessionFlags);
    case RaceCallCategory::Pacing: return pacingMessage(in.paceMode, paceChanged);
    case RaceCallCategory::Pitstop: return pitstopMessage(state);
    case RaceCallCategory::TrackState: return locationMessage(state, driverName);
    case RaceCallCategory::Spotter: return spotterMessage(state, in.carLeftRight);
    case RaceCallCategory::LapDelta: return lapDeltaMessage(state, driverName, in.lapLastLapTime);
    case RaceCallCategory::Position: return positionMessage(state, driverName, positionChanged);
    case RaceCallCategory::Incident: return incidentMessage(state, driverName, in.incidentCount);
    }
    return {};
}

QMap<QString, QString> RaceCallSelector::getSpotterMessages(const CrewRaceState& state, const QString& driverName,
                                                            const RaceUpdateInput& in, bool paceChanged,
                                                            bool positionChanged)
{
    QMap<QString, QString> messages;
    // Every category is drawn whether or not it triggered, and each draw uses the random function;
    // the QMap orders entries by key, not by priority.
    for (RaceCallCategory category : kPriority)
        messages.insert(raceCallKey(category), candidate(category, state, driverName, in, paceChanged, positionChanged));
    return messages;
}

RaceUpdateOutcome RaceCallSelector::generateRaceUpdate(CrewRaceState& s, const QString& driverName,
                                                       const RaceUpdateInput& in)
{
    RaceUpdateOutcome outcome;
    const bool newLap = isNewLap(in.lapLastLapTime, s.lastLapTime);
    const bool pacingActive = in.paceMode != 4 && in.isOnTrack && !in.isInGarage;
    // The memory's position is compared with the one seen at the last update and then recorded,
    // even when the gate below skips the update.
    const bool positionChanged = s.position != s.lastUpdatePosition;
    s.lastUpdatePosition = s.position;

    // Spotter values 0 and 1 do not pass the gate on their own. Any nonzero flags pass even when
    // unchanged, and pacingActive lets through any on-track mode other than 4.
    outcome.passedGate = newLap || in.incidentCount != 0 || (in.carLeftRight != 0 && in.carLeftRight != 1)
        || in.sessionFlags != 0 || pacingActive || positionChanged;
    // A skipped update leaves the lap, spotter, incident, location, pit and pace memory untouched.
    if (!outcome.passedGate) {
        outcome.consoleLines.append(QStringLiteral("⏳ No new lap or valid telemetry event — skipping update."));
        return outcome;
    }

    const QString location = locationWord(in);
    const bool locationChanged = location != s.lastLocation;
    s.lastLocation = location;
    const bool pitChanged = in.pitstopActive != s.lastPitstopActive;
    s.lastPitstopActive = in.pitstopActive;
    // A pace change off track or in the garage is not called, though the new mode is still
    // remembered.
    const bool paceChanged = in.paceMode != s.lastPaceMode && in.isOnTrack && !in.isInGarage;
    s.lastPaceMode = in.paceMode;

    auto triggered = [&](RaceCallCategory category) {
        switch (category) {
        case RaceCallCategory::Flags: return in.sessionFlags != s.sessionFlags;
        case RaceCallCategory::Pacing: return paceChanged;
        case RaceCallCategory::Pitstop: return pitChanged;
        case RaceCallCategory::TrackState: return locationChanged;
        case RaceCallCategory::Spotter: return in.carLeftRight != s.carLeftRight;
        case RaceCallCategory::LapDelta: return in.lapLastLapTime != s.lastLapTime;
        case RaceCallCategory::Position: return positionChanged;
        case RaceCallCategory::Incident: return in.incidentCount > s.incidentCount;
        }
        return false;
    };

    // Candidates are drawn only for categories whose trigger holds, in priority order; all of
    // them read the memory as it was before this datagram.
    for (RaceCallCategory category : kPriority) {
        if (!triggered(category))
            continue;
        QString text = candidate(category, s, driverName, in, paceChanged, positionChanged);
        if (text.isEmpty())
            continue;
        // The remembered flags advance only when a flag call is chosen. A change that only clears
        // bits gives no text, so it keeps being compared against the old value.
        if (category == RaceCallCategory::Flags)
            s.sessionFlags = in.sessionFlags;
        outcome.consoleLines.append(QStringLiteral("🎙 ") + raceCallLabel(category) + QStringLiteral(" update: ") + text);
        outcome.call = RaceCall{category, std::move(text)};
        // At most one call is made per update: once a category produces text, no lower-priority
        // category is drawn.
        break;
    }

    if (newLap) {
        s.lapHistory.append(in.lapLastLapTime);
        // Only the most recent kMaxLapHistory laps are kept, and the oldest are dropped first.
        while (s.lapHistory.size() > CrewRaceState::kMaxLapHistory)
            s.lapHistory.removeFirst();
        // A best time of zero or less means none has been recorded yet.
        if (s.bestLapTime <= 0 || in.lapLastLapTime < s.bestLapTime)
            s.bestLapTime = in.lapLastLapTime;
    }
    // These are written after the candidates ran, so the lap, spotter and incident calls compared
    // against the previous datagram's values.
    s.lastLapTime = in.lapLastLapTime;
    s.carLeftRight = in.carLeftRight;
    s.incidentCount = in.incidentCount;

    outcome.consoleLines.append(updateBlock(s, in, location));
    return outcome;
}

}  // namespace gridhawk
