#pragma once

#include "platform/core/export.h"

#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace gridhawk {

class TelemetryPageState;

// Steps of the telemetry page that other subsystems carry out. Each subsystem fills its hooks
// once at start-up (from its registration code); a hook left empty is skipped, so the page opens,
// receives records and closes with or without them.
struct GRIDHAWK_APP_EXPORT TelemetryPageHooks {
    using StateStep = std::function<void(TelemetryPageState&)>;

    // Overlay layout and persistence: load offsets, lock, visibility and VR mode from settings.
    StateStep loadOverlayPosition;
    StateStep loadLockState;
    StateStep loadOverlayVisibility;
    StateStep loadVRMode;
    // Driver promo profile from the cloud.
    StateStep loadPromoData;
    // Race mode: the initial window layout (100 ms after opening) and the window restore on
    // closing (100 ms after closing; gets the bounds remembered before the race layout).
    StateStep initialWindowLayout;
    std::function<void(const std::optional<QRect>& savedWindowBounds)> restoreWindow;
    // System-wide Shift+X black-box hotkey; the handler toggles black-box mode on the state.
    StateStep registerBlackBoxHotkey;
    // Throws (or returns an error text) when the unregistration fails at once.
    std::function<QString(const QString& hotkeyId)> unregisterBlackBoxHotkey;
    // Crew chief: make sure a mounted crew chief state is held in `crewChiefState`, creating a
    // detached one (and starting its loaders) when the held one is not mounted.
    std::function<void()> ensureCrewChiefState;
    // Point-of-view video: look up a video for the track (its result comes back through the
    // state's povVideoId), and release the player when the page closes.
    std::function<void(TelemetryPageState&, const QString& trackName)> fetchPOVVideoId;
    // The lookup of a race-mode transition (its player is nudged differently); empty: fetchPOVVideoId.
    std::function<void(TelemetryPageState&, const QString& trackName)> fetchPOVVideoIdForRaceMode;
    StateStep releasePovController;
};

GRIDHAWK_APP_EXPORT TelemetryPageHooks& telemetryPageHooks();

}  // namespace gridhawk
