#pragma once

#include "platform/core/export.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace gridhawk {

// The crew chief's lines, one data file per table (qrc:/data/crew_chief/messages/<name>.txt, one
// line per message). A line may hold the placeholders {L} (spoken lap time), {D} (driver name),
// {N} (incident total) and {P} (position).
enum class CrewMessageTable {
    LapBaseline,
    LapBest,
    LapQuicker,
    LapSlower,
    LapSteady,
    Incident,
    SpotterClear,
    SpotterCarLeft,
    SpotterCarRight,
    SpotterCarLeftAndRight,
    SpotterTwoCarsLeft,
    SpotterTwoCarsRight,
    FlagCheckered,
    FlagWhite,
    FlagGreen,
    FlagYellow,
    FlagRed,
    FlagBlack,
    FlagRepair,
    LocationGarage,
    LocationPitRoad,
    LocationTrack,
    Pitstop,
    Position1,
    Position2,
    Position3,
    PositionOther,
    PaceSingleFileStart,
    PaceDoubleFileStart,
    PaceSingleFileRestart,
    PaceDoubleFileRestart,
    PaceNotPacing,
    Count
};

constexpr int kCrewMessageTableCount = static_cast<int>(CrewMessageTable::Count);

// File name of a table without ".txt", e.g. "lap_baseline".
GRIDHAWK_APP_EXPORT QString crewMessageTableName(CrewMessageTable table);

// The lines of a table, read once from the app's resources.
GRIDHAWK_APP_EXPORT const QStringList& crewMessageLines(CrewMessageTable table);

// Values for the placeholders of a line.
struct CrewMessageValues {
    QString lapTime;     // {L}
    QString driverName;  // {D}
    QString incidents;   // {N}
    QString position;    // {P}
};

// Replaces the placeholders in one pass, so a driver name that itself looks like a placeholder
// stays as it is.
GRIDHAWK_APP_EXPORT QString renderCrewMessage(const QString& line, const CrewMessageValues& values);

// Uniform random index in [0, bound) for bound > 0. Injected so that tests choose the lines.
using CrewRandomIndex = std::function<int(int bound)>;
GRIDHAWK_APP_EXPORT CrewRandomIndex systemCrewRandomIndex();

}  // namespace gridhawk
