#pragma once

#include "app/telemetry/driver_standing.h"
#include "app/telemetry/overlay_record.h"
#include "app/telemetry/race_computations.h"
#include "app/telemetry/telemetry_config.h"
#include "platform/core/clock.h"
#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <limits>
#include <optional>

namespace gridhawk {

class OverlayFeedListener;
class TelemetryScriptControl;

// The one state of the telemetry page, shared by the intake (script, feed, decoder, race
// computations) and the screen (overlays and their layout).
//
// Fields are public and named as the page's code names them; a writer changes them and then calls
// rebuild(). A rebuild sends the signal of each property whose value changed since the screen last
// saw it (so a binding on a value that did not change is not evaluated again), then
// stateChanged() for the C++ models that work their overlays out of many fields. QML writes
// (layout fields) go through the properties, send their own signal and stateChanged() as well.
// Records come faster than the display draws: their rebuilds are folded to one per display frame.
class GRIDHAWK_APP_EXPORT TelemetryPageState : public QObject {
    Q_OBJECT

    // Record values
    Q_PROPERTY(qint64 speed MEMBER speed NOTIFY speedChanged)
    Q_PROPERTY(qint64 rpm MEMBER rpm NOTIFY rpmChanged)
    Q_PROPERTY(QString gear MEMBER gear NOTIFY gearChanged)
    Q_PROPERTY(double fuelPercent MEMBER fuelPercent NOTIFY fuelPercentChanged)
    Q_PROPERTY(double throttle MEMBER throttle NOTIFY throttleChanged)
    Q_PROPERTY(double brake MEMBER brake NOTIFY brakeChanged)
    Q_PROPERTY(QString carLeftRight MEMBER carLeftRight NOTIFY carLeftRightChanged)
    Q_PROPERTY(double tireTempLF MEMBER tireTempLF NOTIFY tireTempLFChanged)
    Q_PROPERTY(double tireTempRF MEMBER tireTempRF NOTIFY tireTempRFChanged)
    Q_PROPERTY(double tireTempLR MEMBER tireTempLR NOTIFY tireTempLRChanged)
    Q_PROPERTY(double tireTempRR MEMBER tireTempRR NOTIFY tireTempRRChanged)
    Q_PROPERTY(QString trackName MEMBER trackName NOTIFY trackNameChanged)
    Q_PROPERTY(double liveDelta MEMBER liveDelta NOTIFY liveDeltaChanged)
    Q_PROPERTY(qint64 incidentCount MEMBER incidentCount NOTIFY incidentCountChanged)
    Q_PROPERTY(QVariantList standings READ standingsList NOTIFY standingsChanged)
    Q_PROPERTY(QString driverName MEMBER driverName NOTIFY driverNameChanged)
    Q_PROPERTY(QString licenseClass MEMBER licenseClass NOTIFY licenseClassChanged)
    Q_PROPERTY(QString safetyRating MEMBER safetyRating NOTIFY safetyRatingChanged)
    Q_PROPERTY(QString iRating MEMBER iRating NOTIFY iRatingChanged)
    Q_PROPERTY(qint64 position MEMBER position NOTIFY positionChanged)
    Q_PROPERTY(double redlineRpm MEMBER redlineRpm NOTIFY redlineRpmChanged)
    Q_PROPERTY(double shiftRpm MEMBER shiftRpm NOTIFY shiftRpmChanged)
    Q_PROPERTY(double bestLapTime MEMBER bestLapTime NOTIFY bestLapTimeChanged)
    Q_PROPERTY(double lastLapTime MEMBER lastLapTime NOTIFY lastLapTimeChanged)
    Q_PROPERTY(double latG MEMBER latG NOTIFY latGChanged)
    Q_PROPERTY(double longG MEMBER longG NOTIFY longGChanged)
    Q_PROPERTY(double vertG MEMBER vertG NOTIFY vertGChanged)
    Q_PROPERTY(double trackTemp MEMBER trackTemp NOTIFY trackTempChanged)
    Q_PROPERTY(double airTemp MEMBER airTemp NOTIFY airTempChanged)
    Q_PROPERTY(double humidity MEMBER humidity NOTIFY humidityChanged)
    Q_PROPERTY(double windSpeed MEMBER windSpeed NOTIFY windSpeedChanged)
    Q_PROPERTY(double windDirection MEMBER windDirection NOTIFY windDirectionChanged)
    Q_PROPERTY(qint64 skies MEMBER skies NOTIFY skiesChanged)
    Q_PROPERTY(double trackWetness MEMBER trackWetness NOTIFY trackWetnessChanged)
    Q_PROPERTY(bool wetDeclared MEMBER wetDeclared NOTIFY wetDeclaredChanged)
    Q_PROPERTY(QString flagText MEMBER flagText NOTIFY flagTextChanged)
    Q_PROPERTY(double bestSector1 MEMBER bestSector1 NOTIFY bestSector1Changed)
    Q_PROPERTY(double bestSector2 MEMBER bestSector2 NOTIFY bestSector2Changed)
    Q_PROPERTY(double bestSector3 MEMBER bestSector3 NOTIFY bestSector3Changed)
    Q_PROPERTY(double sector1 MEMBER sector1 NOTIFY sector1Changed)
    Q_PROPERTY(double sector2 MEMBER sector2 NOTIFY sector2Changed)
    Q_PROPERTY(double sector3 MEMBER sector3 NOTIFY sector3Changed)
    Q_PROPERTY(QString lapsRemaining MEMBER lapsRemaining NOTIFY lapsRemainingChanged)
    Q_PROPERTY(bool inPit MEMBER inPit NOTIFY inPitChanged)

    // Overlay offsets (written by the layout)
    Q_PROPERTY(QPointF proximityOffset MEMBER proximityOffset NOTIFY proximityOffsetChanged)
    Q_PROPERTY(QPointF throttleOffset MEMBER throttleOffset NOTIFY throttleOffsetChanged)
    Q_PROPERTY(QPointF brakeOffset MEMBER brakeOffset NOTIFY brakeOffsetChanged)
    Q_PROPERTY(QPointF tireHeatOffset MEMBER tireHeatOffset NOTIFY tireHeatOffsetChanged)
    Q_PROPERTY(QPointF tireWearOffset MEMBER tireWearOffset NOTIFY tireWearOffsetChanged)
    Q_PROPERTY(QPointF trackOverlayOffset MEMBER trackOverlayOffset NOTIFY trackOverlayOffsetChanged)
    Q_PROPERTY(QPointF liveDeltaOffset MEMBER liveDeltaOffset NOTIFY liveDeltaOffsetChanged)
    Q_PROPERTY(QPointF sectorTrackerOffset MEMBER sectorTrackerOffset NOTIFY sectorTrackerOffsetChanged)
    Q_PROPERTY(QPointF speedOffset MEMBER speedOffset NOTIFY speedOffsetChanged)
    Q_PROPERTY(QPointF focusMeterOffset MEMBER focusMeterOffset NOTIFY focusMeterOffsetChanged)
    Q_PROPERTY(QPointF lineDeviationOffset MEMBER lineDeviationOffset NOTIFY lineDeviationOffsetChanged)
    Q_PROPERTY(QPointF visorSelectorOffset MEMBER visorSelectorOffset NOTIFY visorSelectorOffsetChanged)
    Q_PROPERTY(QPointF fuelOffset MEMBER fuelOffset NOTIFY fuelOffsetChanged)
    Q_PROPERTY(QPointF driverProfileOffset MEMBER driverProfileOffset NOTIFY driverProfileOffsetChanged)
    Q_PROPERTY(QPointF crewChiefOffset MEMBER crewChiefOffset NOTIFY crewChiefOffsetChanged)
    Q_PROPERTY(QPointF standingsOffset MEMBER standingsOffset NOTIFY standingsOffsetChanged)
    Q_PROPERTY(QPointF simagotchiOffset MEMBER simagotchiOffset NOTIFY simagotchiOffsetChanged)
    Q_PROPERTY(QPointF flagStatusOffset MEMBER flagStatusOffset NOTIFY flagStatusOffsetChanged)
    Q_PROPERTY(QPointF driverPromoOffset MEMBER driverPromoOffset NOTIFY driverPromoOffsetChanged)
    Q_PROPERTY(QPointF trophyOffset MEMBER trophyOffset NOTIFY trophyOffsetChanged)
    Q_PROPERTY(QPointF blackBoxOffset MEMBER blackBoxOffset NOTIFY blackBoxOffsetChanged)
    Q_PROPERTY(QPointF trackProgressOffset MEMBER trackProgressOffset NOTIFY trackProgressOffsetChanged)
    Q_PROPERTY(QPointF youTubePovOffset MEMBER youTubePovOffset NOTIFY youTubePovOffsetChanged)

    // Layout, modes and screen-side values
    Q_PROPERTY(bool overlaysLocked MEMBER overlaysLocked NOTIFY overlaysLockedChanged)
    Q_PROPERTY(bool raceMode MEMBER raceMode NOTIFY raceModeChanged)
    Q_PROPERTY(bool shiftLightFlashOn MEMBER shiftLightFlashOn NOTIFY shiftLightFlashOnChanged)
    Q_PROPERTY(bool snappingEnabled MEMBER snappingEnabled NOTIFY snappingEnabledChanged)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl NOTIFY avatarUrlChanged)
    Q_PROPERTY(QString selectedVisor MEMBER selectedVisor NOTIFY selectedVisorChanged)
    Q_PROPERTY(bool visorSelectorExpanded MEMBER visorSelectorExpanded NOTIFY visorSelectorExpandedChanged)
    Q_PROPERTY(int spriteFrame MEMBER spriteFrame NOTIFY spriteFrameChanged)
    Q_PROPERTY(QString mascotAnimation MEMBER mascotAnimation NOTIFY mascotAnimationChanged)
    Q_PROPERTY(bool flagBlinkOn MEMBER flagBlinkOn NOTIFY flagBlinkOnChanged)
    Q_PROPERTY(QString lastFlagText MEMBER lastFlagText NOTIFY lastFlagTextChanged)
    Q_PROPERTY(QVariant savedWindowBounds READ savedWindowBoundsValue NOTIFY savedWindowBoundsChanged)
    Q_PROPERTY(bool vrModeEnabled MEMBER vrModeEnabled NOTIFY vrModeEnabledChanged)
    Q_PROPERTY(QString locationText MEMBER locationText NOTIFY locationTextChanged)
    Q_PROPERTY(QString clockText MEMBER clockText NOTIFY clockTextChanged)
    Q_PROPERTY(bool blackBoxEnabled MEMBER blackBoxEnabled NOTIFY blackBoxEnabledChanged)
    Q_PROPERTY(bool hotkeyRegistered MEMBER hotkeyRegistered NOTIFY hotkeyRegisteredChanged)
    Q_PROPERTY(QString povVideoId MEMBER povVideoId NOTIFY povVideoIdChanged)
    Q_PROPERTY(QString blackBoxHotKeyId READ blackBoxHotKeyId CONSTANT)

    // Race computations
    Q_PROPERTY(QVariant lastTrackedLap READ lastTrackedLap NOTIFY lastTrackedLapChanged)
    Q_PROPERTY(double peakTempLF READ peakTempLF NOTIFY peakTempLFChanged)
    Q_PROPERTY(double peakTempRF READ peakTempRF NOTIFY peakTempRFChanged)
    Q_PROPERTY(double peakTempLR READ peakTempLR NOTIFY peakTempLRChanged)
    Q_PROPERTY(double peakTempRR READ peakTempRR NOTIFY peakTempRRChanged)
    Q_PROPERTY(QVariant fuelLapsEstimate READ fuelLapsEstimate NOTIFY fuelLapsEstimateChanged)
    Q_PROPERTY(QVariant lastFuelLevel READ lastFuelLevel NOTIFY lastFuelLevelChanged)
    Q_PROPERTY(QVariant lastFuelLap READ lastFuelLap NOTIFY lastFuelLapChanged)
    Q_PROPERTY(int fuelSampleCount READ fuelSampleCount NOTIFY fuelSampleCountChanged)
    Q_PROPERTY(int frontTireLaps READ frontTireLaps NOTIFY frontTireLapsChanged)
    Q_PROPERTY(int rearTireLaps READ rearTireLaps NOTIFY rearTireLapsChanged)
    Q_PROPERTY(double frontPeakLatG READ frontPeakLatG NOTIFY frontPeakLatGChanged)
    Q_PROPERTY(double frontPeakLongG READ frontPeakLongG NOTIFY frontPeakLongGChanged)
    Q_PROPERTY(double rearPeakLatG READ rearPeakLatG NOTIFY rearPeakLatGChanged)
    Q_PROPERTY(double rearPeakLongG READ rearPeakLongG NOTIFY rearPeakLongGChanged)
    Q_PROPERTY(double lastSeenLapTime READ lastSeenLapTime NOTIFY lastSeenLapTimeChanged)

    // Driver promo profile (empty text: not set)
    Q_PROPERTY(QString promoTitle MEMBER promoTitle NOTIFY promoTitleChanged)
    Q_PROPERTY(QString promoDescription MEMBER promoDescription NOTIFY promoDescriptionChanged)
    Q_PROPERTY(QString promoLink MEMBER promoLink NOTIFY promoLinkChanged)
    Q_PROPERTY(QString promoAvatar MEMBER promoAvatar NOTIFY promoAvatarChanged)
    Q_PROPERTY(QString promoBanner MEMBER promoBanner NOTIFY promoBannerChanged)
    Q_PROPERTY(QString promoYoutube MEMBER promoYoutube NOTIFY promoYoutubeChanged)
    Q_PROPERTY(QString promoTwitch MEMBER promoTwitch NOTIFY promoTwitchChanged)
    Q_PROPERTY(QString promoFacebook MEMBER promoFacebook NOTIFY promoFacebookChanged)
    Q_PROPERTY(QString promoInstagram MEMBER promoInstagram NOTIFY promoInstagramChanged)
    Q_PROPERTY(QString promoDiscord MEMBER promoDiscord NOTIFY promoDiscordChanged)
    Q_PROPERTY(bool showYouTube MEMBER showYouTube NOTIFY showYouTubeChanged)
    Q_PROPERTY(bool showTwitch MEMBER showTwitch NOTIFY showTwitchChanged)
    Q_PROPERTY(bool showFacebook MEMBER showFacebook NOTIFY showFacebookChanged)
    Q_PROPERTY(bool showInstagram MEMBER showInstagram NOTIFY showInstagramChanged)
    Q_PROPERTY(bool showDiscord MEMBER showDiscord NOTIFY showDiscordChanged)
    Q_PROPERTY(QVariantMap overlayVisibility MEMBER overlayVisibility NOTIFY overlayVisibilityChanged)
    Q_PROPERTY(double smoothedThrottle MEMBER smoothedThrottle NOTIFY smoothedThrottleChanged)
    Q_PROPERTY(double smoothedBrake MEMBER smoothedBrake NOTIFY smoothedBrakeChanged)

    Q_PROPERTY(bool mounted READ isMounted NOTIFY mountedChanged)
    Q_PROPERTY(bool telemetryScriptRunning READ telemetryScriptRunning NOTIFY telemetryScriptRunningChanged)
    Q_PROPERTY(bool listenerRunning READ listenerRunning NOTIFY listenerRunningChanged)

public:
    // The configuration is read once, when the state is made.
    explicit TelemetryPageState(QObject* parent = nullptr);
    TelemetryPageState(const TelemetryConfig& config, QObject* parent = nullptr);
    ~TelemetryPageState() override;

    // ---- Record values (replaced on every accepted record) ----
    qint64 speed = 0;
    qint64 rpm = 0;
    QString gear = QStringLiteral("N");
    double fuelPercent = 100;
    double throttle = 0;
    double brake = 0;
    QString carLeftRight = QStringLiteral("N/A");
    double tireTempLF = 0, tireTempRF = 0, tireTempLR = 0, tireTempRR = 0;
    QString trackName = QStringLiteral("Unknown Track");
    double liveDelta = 0;
    qint64 incidentCount = 0;
    Standings standings;
    QString driverName = QStringLiteral("Unknown Driver");
    QString licenseClass = QStringLiteral("Unknown");
    QString safetyRating = QStringLiteral("Unknown");
    QString iRating = QStringLiteral("Unknown");
    qint64 position = -1;

    // ---- Overlay offsets ----
    static constexpr QPointF kDefaultOffset{960, 540};
    QPointF proximityOffset = kDefaultOffset, throttleOffset = kDefaultOffset, brakeOffset = kDefaultOffset,
            tireHeatOffset = kDefaultOffset, tireWearOffset = kDefaultOffset, trackOverlayOffset = kDefaultOffset,
            liveDeltaOffset = kDefaultOffset, sectorTrackerOffset = kDefaultOffset, speedOffset = kDefaultOffset,
            focusMeterOffset = kDefaultOffset, lineDeviationOffset = kDefaultOffset,
            visorSelectorOffset = kDefaultOffset, fuelOffset = kDefaultOffset, driverProfileOffset = kDefaultOffset,
            crewChiefOffset = kDefaultOffset, standingsOffset = kDefaultOffset, simagotchiOffset = kDefaultOffset,
            flagStatusOffset = kDefaultOffset, driverPromoOffset = kDefaultOffset, trophyOffset = kDefaultOffset,
            blackBoxOffset = kDefaultOffset, trackProgressOffset = kDefaultOffset, youTubePovOffset = kDefaultOffset;

    bool overlaysLocked = false;
    bool raceMode = false;
    double redlineRpm = 9000;
    double shiftRpm = 9000;
    double bestLapTime = -1;
    double lastLapTime = -1;
    double latG = 0, longG = 0, vertG = 0;
    double trackTemp = 0, airTemp = 0, humidity = 0, windSpeed = 0, windDirection = 0;
    qint64 skies = 0;
    double trackWetness = 0;
    bool wetDeclared = false;
    QString flagText = QStringLiteral("None");
    double bestSector1 = 0, bestSector2 = 0, bestSector3 = 0;
    double sector1 = 0, sector2 = 0, sector3 = 0;
    QString lapsRemaining = QStringLiteral("N/A");
    bool shiftLightFlashOn = false;
    bool snappingEnabled = true;
    QString avatarUrl;
    QString selectedVisor = QStringLiteral("clear");
    bool visorSelectorExpanded = false;
    bool inPit = false;
    QSet<QString> shownSnackTexts;
    int spriteFrame = 0;
    QString mascotAnimation;  // empty: none in progress
    QPointer<Timer> mascotAnimationTimer;
    bool flagBlinkOn = true;
    QString lastFlagText;
    std::optional<QRect> savedWindowBounds;
    bool vrModeEnabled = false;
    QString locationText = QStringLiteral("Loading...");
    QString clockText;
    bool blackBoxEnabled = false;
    bool hotkeyRegistered = false;
    QString povVideoId;  // empty: no video held

    // ---- Race computations ----
    FuelTracking fuel;
    TireTracking tires;

    // ---- Driver promo profile ----
    QString promoTitle, promoDescription, promoLink, promoAvatar, promoBanner, promoYoutube, promoTwitch,
        promoFacebook, promoInstagram, promoDiscord;
    bool showYouTube = true, showTwitch = true, showFacebook = true, showInstagram = true, showDiscord = true;

    QVariantMap overlayVisibility;
    double smoothedThrottle = 0, smoothedBrake = 0;

    // The 23 overlay names in menu order (the keys of overlayVisibility).
    Q_INVOKABLE static QStringList overlayNames();

    // ---- Lifecycle ----
    // Opening steps; runs once (a second call does nothing).
    Q_INVOKABLE void open();
    // Closing steps; runs once, also from the destructor and when the application quits, so that
    // no script outlives the page.
    Q_INVOKABLE void close();
    bool isMounted() const { return m_open && !m_closed; }
    // Sends the signals of the properties that changed, then stateChanged().
    void rebuild();
    // The record path's rebuild: the first record after a quiet display frame is shown at once,
    // the ones that follow within the frame are folded into one rebuild at its end.
    void rebuildForDisplay();
    static constexpr int kDisplayFrameMs = 16;

    // ---- Clock, location, avatar, shift light ----
    static QString formatClockText(const QDateTime& localTime);
    QString getFormattedTime() const;
    QCoro::Task<QString> getUserLocation();
    static QCoro::Task<QString> fetchUserLocation(QString baseUrl);
    QCoro::Task<> loadUserAvatar();
    void startFlashing();
    // One step of the 150 ms shift-light flash (public so the screen's tests can drive it).
    void flashTick();
    // One step of the 100 ms frame tick.
    void frameTick();

    // ---- Script control and overlay feed ----
    QCoro::Task<> startTelemetryScript();
    QCoro::Task<> killExistingTelemetryProcesses();
    QCoro::Task<> stopTelemetryScript();
    QCoro::Task<> startListeningToTelemetry();
    QCoro::Task<> stopListeningToTelemetry();
    bool telemetryScriptRunning() const;
    bool listenerRunning() const;
    // The process id of the started script, 0 when none.
    qint64 telemetryProcessId() const;
    // The port the overlay listener is bound to (0 when not bound).
    quint16 boundOverlayPort() const;
    QString boundOverlayAddress() const;
    // Datagrams the overlay listener has handed to the decoder since the page was made.
    qint64 overlayDatagramCount() const;
    const TelemetryConfig& config() const { return m_config; }

    // The record decoder's entry: one datagram of the overlay feed.
    void handleOverlayDatagram(QByteArrayView datagram);
    // Copies an accepted record into the state, as the record path does while mounted.
    void applyRecord(const OverlayRecord& record);

    // ---- Race computations for the screens ----
    Q_INVOKABLE void resetTireWear(const QString& which);
    Q_INVOKABLE double estimatedWear(bool isFront, int laps, double peakTemp) const;
    Q_INVOKABLE double calculateFocusScore(bool inPit, double speed, double best, double last) const;
    // null, or {"ahead": map, "behind": map} (an empty map where there is no such car).
    Q_INVOKABLE QVariant getTrueGapByRacePosition() const;
    Q_INVOKABLE QString getCarNameForPlayer() const;
    // Black-box hotkey toggle target (the race-mode side decides what else it does).
    QString blackBoxHotKeyId() const { return m_blackBoxHotKeyId; }

    // ---- Property readers ----
    QVariantList standingsList() const;
    QVariant savedWindowBoundsValue() const;
    QVariant lastTrackedLap() const;
    double peakTempLF() const { return tires.peakTempLF; }
    double peakTempRF() const { return tires.peakTempRF; }
    double peakTempLR() const { return tires.peakTempLR; }
    double peakTempRR() const { return tires.peakTempRR; }
    QVariant fuelLapsEstimate() const;
    QVariant lastFuelLevel() const;
    QVariant lastFuelLap() const;
    int fuelSampleCount() const { return fuel.fuelSampleCount; }
    int frontTireLaps() const { return tires.frontTireLaps; }
    int rearTireLaps() const { return tires.rearTireLaps; }
    double frontPeakLatG() const { return tires.frontPeakLatG; }
    double frontPeakLongG() const { return tires.frontPeakLongG; }
    double rearPeakLatG() const { return tires.rearPeakLatG; }
    double rearPeakLongG() const { return tires.rearPeakLongG; }
    double lastSeenLapTime() const { return tires.lastSeenLapTime; }

    Timer* flashTimer() const { return m_flashTimer; }
    Timer* frameTimer() const { return m_frameTimer; }
    Timer* timeTimer() const { return m_timeTimer; }
    Timer* freedMemoryTimer() const { return m_freedMemoryTimer; }

Q_SIGNALS:
    void stateChanged();
    // A record was copied into the state (sent before its display rebuild is asked for): what
    // follows the readings in time, the pedal smoothing, takes the new ones here, when they came.
    void recordApplied();
    // A rebuild begins (sent before any property is compared): what moves with time between
    // rebuilds, the pedal smoothing, brings itself up to now here, so the rebuild shows it.
    void rebuilding();
    // One signal per property, sent by rebuild() only when that value changed.
    void speedChanged();
    void rpmChanged();
    void gearChanged();
    void fuelPercentChanged();
    void throttleChanged();
    void brakeChanged();
    void carLeftRightChanged();
    void tireTempLFChanged();
    void tireTempRFChanged();
    void tireTempLRChanged();
    void tireTempRRChanged();
    void trackNameChanged();
    void liveDeltaChanged();
    void incidentCountChanged();
    void standingsChanged();
    void driverNameChanged();
    void licenseClassChanged();
    void safetyRatingChanged();
    void iRatingChanged();
    void positionChanged();
    void redlineRpmChanged();
    void shiftRpmChanged();
    void bestLapTimeChanged();
    void lastLapTimeChanged();
    void latGChanged();
    void longGChanged();
    void vertGChanged();
    void trackTempChanged();
    void airTempChanged();
    void humidityChanged();
    void windSpeedChanged();
    void windDirectionChanged();
    void skiesChanged();
    void trackWetnessChanged();
    void wetDeclaredChanged();
    void flagTextChanged();
    void bestSector1Changed();
    void bestSector2Changed();
    void bestSector3Changed();
    void sector1Changed();
    void sector2Changed();
    void sector3Changed();
    void lapsRemainingChanged();
    void inPitChanged();
    void proximityOffsetChanged();
    void throttleOffsetChanged();
    void brakeOffsetChanged();
    void tireHeatOffsetChanged();
    void tireWearOffsetChanged();
    void trackOverlayOffsetChanged();
    void liveDeltaOffsetChanged();
    void sectorTrackerOffsetChanged();
    void speedOffsetChanged();
    void focusMeterOffsetChanged();
    void lineDeviationOffsetChanged();
    void visorSelectorOffsetChanged();
    void fuelOffsetChanged();
    void driverProfileOffsetChanged();
    void crewChiefOffsetChanged();
    void standingsOffsetChanged();
    void simagotchiOffsetChanged();
    void flagStatusOffsetChanged();
    void driverPromoOffsetChanged();
    void trophyOffsetChanged();
    void blackBoxOffsetChanged();
    void trackProgressOffsetChanged();
    void youTubePovOffsetChanged();
    void overlaysLockedChanged();
    void raceModeChanged();
    void shiftLightFlashOnChanged();
    void snappingEnabledChanged();
    void avatarUrlChanged();
    void selectedVisorChanged();
    void visorSelectorExpandedChanged();
    void spriteFrameChanged();
    void mascotAnimationChanged();
    void flagBlinkOnChanged();
    void lastFlagTextChanged();
    void savedWindowBoundsChanged();
    void vrModeEnabledChanged();
    void locationTextChanged();
    void clockTextChanged();
    void blackBoxEnabledChanged();
    void hotkeyRegisteredChanged();
    void povVideoIdChanged();
    void lastTrackedLapChanged();
    void peakTempLFChanged();
    void peakTempRFChanged();
    void peakTempLRChanged();
    void peakTempRRChanged();
    void fuelLapsEstimateChanged();
    void lastFuelLevelChanged();
    void lastFuelLapChanged();
    void fuelSampleCountChanged();
    void frontTireLapsChanged();
    void rearTireLapsChanged();
    void frontPeakLatGChanged();
    void frontPeakLongGChanged();
    void rearPeakLatGChanged();
    void rearPeakLongGChanged();
    void lastSeenLapTimeChanged();
    void promoTitleChanged();
    void promoDescriptionChanged();
    void promoLinkChanged();
    void promoAvatarChanged();
    void promoBannerChanged();
    void promoYoutubeChanged();
    void promoTwitchChanged();
    void promoFacebookChanged();
    void promoInstagramChanged();
    void promoDiscordChanged();
    void showYouTubeChanged();
    void showTwitchChanged();
    void showFacebookChanged();
    void showInstagramChanged();
    void showDiscordChanged();
    void overlayVisibilityChanged();
    void smoothedThrottleChanged();
    void smoothedBrakeChanged();
    void mountedChanged();
    void telemetryScriptRunningChanged();
    void listenerRunningChanged();
    // The closing steps have run: the page's own timers stop here.
    void closed();
    // A floating notification bar the screen shows (text, duration, background colour).
    void snackBarRequested(const QString& text, int durationMs, const QString& background);

private Q_SLOTS:
    void relayScreenWrite();

private:
    void watchPropertiesForScreen();
    void notifyChangedProperties();
    QCoro::Task<> startFeed();
    void applyLocation(const QString& text);
    void cancelDelayedSteps();

    TelemetryConfig m_config;
    QString m_blackBoxHotKeyId;
    bool m_open = false;
    bool m_closed = false;
    mutable QVariantList m_standingsCache;
    mutable bool m_standingsCacheValid = false;
    // What the screen was last told, by property index; the standings as they are (a list of
    // maps built only to be compared would cost more than the comparison saves).
    QList<QVariant> m_shownValues;
    Standings m_shownStandings;
    bool m_notifying = false;
    QPointer<Timer> m_displayRebuildTimer;  // the rebuild at the end of the current frame
    qint64 m_lastDisplayRebuildMs = std::numeric_limits<qint64>::min() / 2;

    QPointer<Timer> m_flashTimer;
    QPointer<Timer> m_frameTimer;
    QPointer<Timer> m_timeTimer;
    QPointer<Timer> m_freedMemoryTimer;
    QPointer<Timer> m_feedStartTimer;     // 500 ms after opening
    QPointer<Timer> m_secondBindTimer;    // 1 s after the script started
    QPointer<Timer> m_windowLayoutTimer;  // 100 ms after opening
    TelemetryScriptControl* m_script = nullptr;
    OverlayFeedListener* m_listener = nullptr;
};

}  // namespace gridhawk
