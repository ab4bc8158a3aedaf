/*
 * Holds the fixed table of the 23 overlays of the telemetry page and the lists built around it:
 * the menu order with each overlay's visibility key, offset field name and storage prefix, the
 * stacking order by key, and the order in which position prefixes are written. The three tables
 * are function-local statics, built once on first call and handed out by reference, so a caller
 * may keep the reference for the life of the program. Lookups walk the menu table from the top and
 * stop at the first match.
 */
#include "app/overlays/overlay_table.h"

namespace gridhawk::overlays {

const QList<OverlayInfo>& menuOrder()
{
    // The key strings here must equal, character for character, those in paintOrder() and in the
    // offset-field map of TelemetryOverlays, because every lookup between these lists is an exact
    // string match; the prefix is what position keys are built from.
    static const QList<OverlayInfo> table = {
        {QStringLiteral("Speed"), QStringLiteral("speedOffset"), QStringLiteral("overlay")},
        {QStringLiteral("Fuel"), QStringLiteral("fuelOffset"), QStringLiteral("fuel_overlay")},
        {QStringLiteral("Throttle"), QStringLiteral("throttleOffset"), QStringLiteral("throttle_overlay")},
        {QStringLiteral("Brake"), QStringLiteral("brakeOffset"), QStringLiteral("brake_overlay")},
        {QStringLiteral("Standings"), QStringLiteral("standingsOffset"), QStringLiteral("driver_overlay")},
        {QStringLiteral("Proximity"), QStringLiteral("proximityOffset"), QStringLiteral("car_proximity")},
        {QStringLiteral("TireHeat"), QStringLiteral("tireHeatOffset"), QStringLiteral("tire_heat")},
        {QStringLiteral("LiveDelta"), QStringLiteral("liveDeltaOffset"), QStringLiteral("live_delta")},
        {QStringLiteral("FocusMeter"), QStringLiteral("focusMeterOffset"), QStringLiteral("focus_meter")},
        {QStringLiteral("LineDeviation"), QStringLiteral("lineDeviationOffset"), QStringLiteral("line_deviation")},
        {QStringLiteral("CrewChief"), QStringLiteral("crewChiefOffset"), QStringLiteral("crew_chief")},
        {QStringLiteral("VisorSelector"), QStringLiteral("visorSelectorOffset"), QStringLiteral("visor_selector")},
        {QStringLiteral("DriverProfile"), QStringLiteral("driverProfileOffset"), QStringLiteral("driver_profile")},
        {QStringLiteral("Simagotchi"), QStringLiteral("simagotchiOffset"), QStringLiteral("simagotchi")},
        {QStringLiteral("TireWear"), QStringLiteral("tireWearOffset"), QStringLiteral("tire_wear")},
        {QStringLiteral("TrackOverlay"), QStringLiteral("trackOverlayOffset"), QStringLiteral("track_overlay")},
        {QStringLiteral("FlagStatus"), QStringLiteral("flagStatusOffset"), QStringLiteral("flag_overlay")},
        {QStringLiteral("DriverPromo"), QStringLiteral("driverPromoOffset"), QStringLiteral("driver_promo")},
        {QStringLiteral("Trophy"), QStringLiteral("trophyOffset"), QStringLiteral("trophy_overlay")},
        {QStringLiteral("SectorTracker"), QStringLiteral("sectorTrackerOffset"), QStringLiteral("sector_tracker")},
        {QStringLiteral("BlackBox"), QStringLiteral("blackBoxOffset"), QStringLiteral("blackbox_overlay")},
        {QStringLiteral("TrackProgress"), QStringLiteral("trackProgressOffset"), QStringLiteral("track_progress")},
        {QStringLiteral("YouTubePOV"), QStringLiteral("youTubePovOffset"), QStringLiteral("youtube_overlay")},
    };
    return table;
}

const QStringList& paintOrder()
{
    // The same 23 keys as the menu table in a different order; the entry at index 0 is drawn
    // lowest and the last one, DriverProfile, on top.
    static const QStringList order = {
        QStringLiteral("Speed"),         QStringLiteral("Fuel"),          QStringLiteral("Throttle"),
        QStringLiteral("YouTubePOV"),    QStringLiteral("FlagStatus"),    QStringLiteral("TrackProgress"),
        QStringLiteral("SectorTracker"), QStringLiteral("BlackBox"),      QStringLiteral("TrackOverlay"),
        QStringLiteral("Brake"),         QStringLiteral("DriverPromo"),   QStringLiteral("Standings"),
        QStringLiteral("Simagotchi"),    QStringLiteral("Proximity"),     QStringLiteral("TireHeat"),
        QStringLiteral("Trophy"),        QStringLiteral("LiveDelta"),     QStringLiteral("FocusMeter"),
        QStringLiteral("LineDeviation"), QStringLiteral("TireWear"),      QStringLiteral("CrewChief"),
        QStringLiteral("VisorSelector"), QStringLiteral("DriverProfile"),
    };
    return order;
}

const QStringList& saveOrder()
{
    // This list holds prefixes rather than keys, and its order differs from the menu:
    // driver_overlay is written third here but stands fifth in the menu, so a save walks this list
    // and not menuOrder().
    static const QStringList order = {
        QStringLiteral("overlay"),          QStringLiteral("fuel_overlay"),   QStringLiteral("driver_overlay"),
        QStringLiteral("throttle_overlay"), QStringLiteral("brake_overlay"),  QStringLiteral("car_proximity"),
        QStringLiteral("tire_heat"),        QStringLiteral("live_delta"),     QStringLiteral("crew_chief"),
        QStringLiteral("focus_meter"),      QStringLiteral("line_deviation"), QStringLiteral("visor_selector"),
        QStringLiteral("simagotchi"),       QStringLiteral("tire_wear"),      QStringLiteral("track_overlay"),
        QStringLiteral("flag_overlay"),     QStringLiteral("driver_promo"),   QStringLiteral("trophy_overlay"),
        QStringLiteral("sector_tracker"),   QStringLiteral("blackbox_overlay"), QStringLiteral("track_progress"),
        QStringLiteral("youtube_overlay"),  QStringLiteral("driver_profile"),
    };
    return order;
}

QStringList menuKeys()
{
    // A new list is built on every call rather than cached, in menu order, so its first entry is
    // Speed and its last YouTubePOV.
    QStringList keys;
    for (const OverlayInfo& info : menuOrder())
        keys << info.key;
    return keys;
}

const OverlayInfo* find(const QString& key)
{
    // The returned pointer points into the static table and stays valid for the whole run;
    // matching is case-sensitive, so "speed" finds nothing and gives nullptr.
    for (const OverlayInfo& info : menuOrder())
        if (info.key == key)
            return &info;
    return nullptr;
}

const OverlayInfo* findByPrefix(const QString& prefix)
{
    // The same walk as find(), matching the storage prefix instead of the key, so "fuel_overlay"
    // gives the Fuel entry and an unknown prefix gives nullptr.
    for (const OverlayInfo& info : menuOrder())
        if (info.prefix == prefix)
            return &info;
    return nullptr;
}

QString visibilitySettingsKey(const QString& key)
{
    // Nothing checks that the key names an overlay; "Speed" becomes "overlay_visibility_Speed" and
    // any other text is joined the same way.
    return QStringLiteral("overlay_visibility_") + key;
}

}  // namespace gridhawk::overlays
