/*
 * Works the timing overlays out of the page state on each update(): standings, track-progress
 * bubbles, live delta and sector boxes, skipping any overlay the layout hides. List-shaped parts
 * go into OverlayRowModel instances so only changed rows redraw, while single values are kept in
 * fields through assign(). Each group emits its own changed signal only when one of its fields
 * differs from before.
 */
#include "app/overlays/timing_overlay_model.h"

#include "app/overlays/overlay_layout.h"
#include "app/overlays/overlay_row_model.h"
#include "app/overlays/timing_overlays.h"
#include "app/qml_registration.h"
#include "app/telemetry/race_computations.h"
#include "app/telemetry/telemetry_page_state.h"

#include <QQmlEngine>

namespace gridhawk {

namespace {

// Row models are uncreatable in QML because their role lists are fixed in this model's
// constructor.
const bool registered = addQmlRegistration([] {
    qmlRegisterType<TimingOverlayModel>("Gridhawk", 1, 0, "TimingOverlayModel");
    qmlRegisterUncreatableType<OverlayRowModel>("Gridhawk", 1, 0, "OverlayRowModel",
                                                QStringLiteral("made by the overlay models"));
});

QVariantMap gapMap(const timing::GapBar& bar)
{
    // Each gap bar reaches QML as a plain map with five named entries.
    return {{QStringLiteral("present"), bar.present},
            {QStringLiteral("text"), bar.text},
            {QStringLiteral("colour"), bar.colour},
            {QStringLiteral("pulse"), bar.pulse},
            {QStringLiteral("percent"), bar.percent}};
}

}  // namespace

using namespace timing;

TimingOverlayModel::TimingOverlayModel(QObject* parent)
    : PageStateOverlayModel(parent)
    , m_standingsRows(new OverlayRowModel({QStringLiteral("position"), QStringLiteral("name"), QStringLiteral("car"),
                                           QStringLiteral("licenseClass"), QStringLiteral("licenseColour"),
                                           QStringLiteral("iRating"), QStringLiteral("bestText"),
                                           QStringLiteral("lastText"), QStringLiteral("isPlayer")},
                                          this))
    , m_bubbles(new OverlayRowModel({QStringLiteral("bubbleX"), QStringLiteral("position"), QStringLiteral("shortName"),
                                     QStringLiteral("licenseClass"), QStringLiteral("fill"), QStringLiteral("isPlayer")},
                                    this))
    , m_sectorBoxes(new OverlayRowModel({QStringLiteral("label"), QStringLiteral("icon"), QStringLiteral("colour"),
                                         QStringLiteral("value")},
                                        this))
{
}

void TimingOverlayModel::update()
{
    // Without a state nothing runs, and the rows and fields keep what they last held.
    if (!m_state)
        return;
    // A hidden overlay is not recomputed, so its rows keep the values from when it was last shown;
    // showing it again raises overlayVisibilityChanged, which calls update().
    if (shown("Standings"))
        updateStandings();
    if (shown("TrackProgress"))
        updateProgress();
    if (shown("LiveDelta"))
        updateDelta();
    if (shown("SectorTracker"))
        updateSectors();
}

void TimingOverlayModel::updateStandings()
{
    const TelemetryPageState& s = *m_state;
    const Standings sorted = sortedStandings(s.standings, s.driverName);
    // The player counts as listed only when sortedStandings() put them first; then only row 0 is
    // marked as the player.
    const bool playerListed = !sorted.isEmpty() && sorted.first().name == s.driverName;

    QList<OverlayRowModel::Row> rows;
    rows.reserve(sorted.size());
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const DriverStanding& d = sorted.at(i);
        // The position text gets a leading "P" and a trailing space, so "3" becomes "P3 ".
        rows.append({QStringLiteral("P") + d.position + QLatin1Char(' '), standingsName(d.name),
                     d.car.isEmpty() ? QStringLiteral("Unknown Car") : d.car, d.licenseClass,
                     getLicenseColor(d.licenseClass), d.iRating, lapTimeBoxText(d.bestLapTime),
                     lapTimeBoxText(d.lastLapTime), playerListed && i == 0});
    }
    m_standingsRows->setRows(rows);

    // m is the player's lap fraction as a number; a player who is not listed, or a value that does
    // not parse, gives 0.
    const double m = playerListed ? parseNumber(sorted.first().lapDistPct).value_or(0) : 0;
    const std::optional<RacePositionGap> gap = getTrueGapByRacePosition(s.standings, s.driverName);
    // An empty optional is passed to gapBar() for both sides when there is no gap result at all.
    const std::optional<DriverStanding> none;
    // |= rather than || so every assign() runs and each field is brought up to date even after an
    // earlier one changed.
    bool changed = assign(m_trackLine, QStringLiteral("🛣️ ") + s.trackName);
    changed |= assign(m_lapsLine, QStringLiteral("Laps Remaining: ") + s.lapsRemaining);
    changed |= assign(m_carLine, timing::carLine(sorted));
    changed |= assign(m_gapAhead, gapMap(gapBar(GapSide::Ahead, m, gap ? gap->ahead : none)));
    changed |= assign(m_gapBehind, gapMap(gapBar(GapSide::Behind, m, gap ? gap->behind : none)));
    if (changed)
        Q_EMIT standingsChanged();
}

void TimingOverlayModel::updateProgress()
{
    const TelemetryPageState& s = *m_state;
    QList<OverlayRowModel::Row> rows;
    rows.reserve(s.standings.size());
    const auto bubble = [](const DriverStanding& d, bool isPlayer) -> OverlayRowModel::Row {
        // A standing always carries its position, even an empty one: that is shown as it is
        // ("?" stands only for a position that is missing altogether).
        return {bubbleLeft(d.lapDistPct), d.position,
                bubbleShortName(d.name), d.licenseClass, isPlayer ? QString() : bubbleFill(d), isPlayer};
    };
    // Other drivers are appended first and the player last, so the player's bubble is always the
    // final row; every standing with the player's name is marked as the player.
    for (const DriverStanding& d : s.standings)
        if (d.name != s.driverName)
            rows.append(bubble(d, false));
    for (const DriverStanding& d : s.standings)
        if (d.name == s.driverName)
            rows.append(bubble(d, true));
    m_bubbles->setRows(rows);
    // Only the waiting flag is signalled here; changes to the bubble rows are signalled by their
    // row model.
    if (assign(m_waitingForDrivers, s.standings.isEmpty()))
        Q_EMIT progressChanged();
}

void TimingOverlayModel::updateDelta()
{
    const double d = m_state->liveDelta;
    bool changed = assign(m_deltaColour, timing::deltaColour(d));
    changed |= assign(m_deltaFill, timing::deltaFill(d));
    // !(d < 0) is true for zero, positive and NaN deltas, so only a strictly negative delta fills
    // from the other side.
    changed |= assign(m_deltaFromLeft, !(d < 0));
    changed |= assign(m_deltaText, timing::deltaText(d));
    if (changed)
        Q_EMIT deltaChanged();
}

void TimingOverlayModel::updateSectors()
{
    const TelemetryPageState& s = *m_state;
    // Until sectorsReady() accepts the best lap time the row list is emptied, so no boxes show.
    const bool ready = timing::sectorsReady(s.bestLapTime);
    QList<OverlayRowModel::Row> rows;
    if (ready) {
        const double times[] = {s.sector1, s.sector2, s.sector3};
        const double bests[] = {s.bestSector1, s.bestSector2, s.bestSector3};
        for (int i = 0; i < 3; ++i) {
            // A sector equals its best only on exact equality of the doubles; the difference is
            // time minus best, so 31.2 against a best of 30.9 passes about 0.3.
            const SectorBox box = buildSectorBox(times[i] == bests[i], times[i] - bests[i]);
            rows.append({QStringLiteral("S%1").arg(i + 1), box.icon, box.colour, box.text});
        }
    }
    m_sectorBoxes->setRows(rows);
    if (assign(m_sectorsReady, ready))
        Q_EMIT sectorsChanged();
}

}  // namespace gridhawk
