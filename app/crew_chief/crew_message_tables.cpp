/*
 * Loads the crew chief's message tables from the app's resources and fills in their placeholders.
 * kTableNames maps each CrewMessageTable, by its numeric value, to a file name. readTable turns
 * one file into lines, and crewMessageLines reads every table once, on its first call, into a
 * static that all later calls share. renderCrewMessage substitutes values into a chosen line, and
 * systemCrewRandomIndex supplies the default way of choosing one.
 */
#include "app/crew_chief/crew_message_tables.h"

#include <QFile>
#include <QRandomGenerator>

namespace gridhawk {

namespace {

// The order must follow the enum exactly, because crewMessageTableName indexes this array by the
// enum's value; an entry out of step names the wrong file for every table after it.
constexpr std::array<const char*, kCrewMessageTableCount> kTableNames = {
    "lap_baseline",
    "lap_best",
    "lap_quicker",
    "lap_slower",
    "lap_steady",
    "incident",
    "spotter_clear",
    "spotter_car_left",
    "spotter_car_right",
    "spotter_car_left_and_right",
    "spotter_two_cars_left",
    "spotter_two_cars_right",
    "flag_checkered",
    "flag_white",
    "flag_green",
    "flag_yellow",
    "flag_red",
    "flag_black",
    "flag_repair",
    "location_garage",
    "location_pit_road",
    "location_track",
    "pitstop",
    "position_1",
    "position_2",
    "position_3",
    "position_other",
    "pace_single_file_start",
    "pace_double_file_start",
    "pace_single_file_restart",
    "pace_double_file_restart",
    "pace_not_pacing",
};

QStringList readTable(CrewMessageTable table)
{
    QFile file(QStringLiteral(":/data/crew_chief/messages/%1.txt").arg(crewMessageTableName(table)));
    // A resource that cannot be opened yields an empty list rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The file ends with a line break, which leaves one empty piece.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

QString crewMessageTableName(CrewMessageTable table)
{
    return QString::fromLatin1(kTableNames.at(static_cast<size_t>(table)));
}

const QStringList& crewMessageLines(CrewMessageTable table)
{
    // The lambda runs once, on the first call, and the language makes that initialisation run once
    // even with concurrent callers; the returned references stay valid for the rest of the
    // program.
    static const std::array<QStringList, kCrewMessageTableCount> tables = [] {
        std::array<QStringList, kCrewMessageTableCount> all;
        for (int i = 0; i < kCrewMessageTableCount; ++i)
            all[static_cast<size_t>(i)] = readTable(static_cast<CrewMessageTable>(i));
        return all;
    }();
    return tables.at(static_cast<size_t>(table));
}

QString renderCrewMessage(const QString& line, const CrewMessageValues& values)
{
    QString out;
    out.reserve(line.size() + 32);
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        // A placeholder is exactly brace, letter, brace, and i + 2 < n keeps the closing brace
        // inside the line. An unknown letter such as {X} is copied character by character. For
        // example, "P{P} now" with position "3" gives "P3 now".
        if (c == QLatin1Char('{') && i + 2 < n && line.at(i + 2) == QLatin1Char('}')) {
            const QString* value = nullptr;
            switch (line.at(i + 1).unicode()) {
            case 'L': value = &values.lapTime; break;
            case 'D': value = &values.driverName; break;
            case 'N': value = &values.incidents; break;
            case 'P': value = &values.position; break;
            default: break;
            }
            if (value) {
                out += *value;
                // Together with the loop's ++i, this moves past all three placeholder characters.
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

CrewRandomIndex systemCrewRandomIndex()
{
    // The lambda captures nothing, so every copy draws from Qt's one shared global generator.
    return [](int bound) { return static_cast<int>(QRandomGenerator::global()->bounded(bound)); };
}

}  // namespace gridhawk
