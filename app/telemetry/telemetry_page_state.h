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

#include <optional>

namespace gridhawk {

class OverlayFeedListener;
class TelemetryScriptControl;

// The one state of the telemetry page, shared by the intake (script, feed, decoder, race
// computations) and the screen (overlays and their layout).
//
// Fields are public and named as the page's code names them; a writer changes them and then calls
// rebuild(), which emits stateChanged(): every property notifies with that one signal, so a
// rebuild redraws the whole screen from the state. QML writes (layout fields) go through the
// properties and notify as well.
class GRIDHAWK_APP_EXPORT TelemetryPageState : public QObject {
    Q_OBJECT

    // Record values
    Q_PROPERTY(qint64 speed MEMBER speed NOTIFY stateChanged)
    Q_PROPERTY(qint64 rpm MEMBER rpm NOTIFY stateChanged)
    Q_PROPERTY(QString gear MEMBER gear NOTIFY stateChanged)
    Q_PROPERTY(double fuelPercent MEMBER fuelPercent NOTIFY stateChanged)
    Q_PROPERTY(double throttle MEMBER throttle NOTIFY stateChanged)
    Q_PROPERTY(double brake MEMBER brake NOTIFY stateChanged)
    Q_PROPERTY(QString carLeftRight MEMBER carLeftRight NOTIFY stateChanged)
    Q_PROPERTY(double tireTempLF MEMBER tireTempLF NOTIFY stateChanged)
    Q_PROPERTY(double tireTempRF MEMBER tireTempRF NOTIFY stateChanged)
    Q_PROPERTY(double tireTempLR MEMBER tireTempLR NOTIFY stateChanged)
    Q_PROPERTY(double tireTempRR MEMBER tireTempRR NOTIFY stateChanged)
    Q_PROPERTY(QString trackName MEMBER trackName NOTIFY stateChanged)
    Q_PROPERTY(double liveDelta MEMBER liveDelta NOTIFY stateChanged)
    Q_PROPERTY(qint64 incidentCount MEMBER incidentCount NOTIFY stateChanged)
    Q_PROPERTY(QVariantList standings READ standingsList NOTIFY stateChanged)
    Q_PROPERTY(QString driverName MEMBER driverName NOTIFY stateChanged)
    Q_PROPERTY(QString licenseClass MEMBER licenseClass NOTIFY stateChanged)
    Q_PROPERTY(QString safetyRating MEMBER safetyRating NOTIFY stateChanged)
    Q_PROPERTY(QString iRating MEMBER iRating NOTIFY stateChanged)
    Q_PROPERTY(qint64 position MEMBER position NOTIFY stateChanged)
    Q_PROPERTY(double redlineRpm MEMBER redlineRpm NOTIFY stateChanged)
    Q_PROPERTY(double shiftRpm MEMBER shiftRpm NOTIFY stateChanged)
    Q_PROPERTY(double bestLapTime MEMBER bestLapTime NOTIFY stateChanged)
    Q_PROPERTY(double lastLapTime MEMBER lastLapTime NOTIFY stateChanged)
    Q_PROPERTY(double latG MEMBER latG NOTIFY stateChanged)
    Q_PROPERTY(double longG MEMBER longG NOTIFY stateChanged)
    Q_PROPERTY(double vertG MEMBER vertG NOTIFY stateChanged)
    Q_PROPERTY(double trackTemp MEMBER trackTemp NOTIFY stateChanged)
    Q_PROPERTY(double airTemp MEMBER airTemp NOTIFY stateChanged)
    Q_PROPERTY(double humidity MEMBER humidity NOTIFY stateChanged)
    Q_PROPERTY(double windSpeed MEMBER windSpeed NOTIFY stateChanged)
    Q_PROPERTY(double windDirection MEMBER windDirection NOTIFY stateChanged)
    Q_PROPERTY(qint64 skies MEMBER skies NOTIFY stateChanged)
    Q_PROPERTY(double trackWetness MEMBER trackWetness NOTIFY stateChanged)
    Q_PROPERTY(bool wetDeclared MEMBER wetDeclared NOTIFY stateChanged)
    Q_PROPERTY(QString flagText MEMBER flagText NOTIFY stateChanged)
    Q_PROPERTY(double bestSector1 MEMBER bestSector1 NOTIFY stateChanged)
    Q_PROPERTY(double bestSector2 MEMBER bestSector2 NOTIFY stateChanged)
    Q_PROPERTY(double bestSector3 MEMBER bestSector3 NOTIFY stateChanged)
    Q_PROPERTY(double sector1 MEMBER sector1 NOTIFY stateChanged)
    Q_PROPERTY(double sector2 MEMBER sector2 NOTIFY stateChanged)
    Q_PROPERTY(double sector3 MEMBER sector3 NOTIFY stateChanged)
    Q_PROPERTY(QString lapsRemaining MEMBER lapsRemaining NOTIFY stateChanged)
    Q_PROPERTY(bool inPit MEMBER inPit NOTIFY stateChanged)

    // Overlay offsets (written by the layout)
    Q_PROPERTY(QPointF proximityOffset MEMBER proximityOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF throttleOffset MEMBER throttleOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF brakeOffset MEMBER brakeOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF tireHeatOffset MEMBER tireHeatOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF tireWearOffset MEMBER tireWearOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF trackOverlayOffset MEMBER trackOverlayOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF liveDeltaOffset MEMBER liveDeltaOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF sectorTrackerOffset MEMBER sectorTrackerOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF speedOffset MEMBER speedOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF focusMeterOffset MEMBER focusMeterOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF lineDeviationOffset MEMBER lineDeviationOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF visorSelectorOffset MEMBER visorSelectorOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF fuelOffset MEMBER fuelOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF driverProfileOffset MEMBER driverProfileOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF crewChiefOffset MEMBER crewChiefOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF standingsOffset MEMBER standingsOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF simagotchiOffset MEMBER simagotchiOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF flagStatusOffset MEMBER flagStatusOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF driverPromoOffset MEMBER driverPromoOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF trophyOffset MEMBER trophyOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF blackBoxOffset MEMBER blackBoxOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF trackProgressOffset MEMBER trackProgressOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF youTubePovOffset MEMBER youTubePovOffset NOTIFY stateChanged)

    // Layout, modes and screen-side values
    Q_PROPERTY(bool overlaysLocked MEMBER overlaysLocked NOTIFY stateChanged)
    Q_PROPERTY(bool raceMode MEMBER raceMode NOTIFY stateChanged)
    Q_PROPERTY(bool shiftLightFlashOn MEMBER shiftLightFlashOn NOTIFY stateChanged)
    Q_PROPERTY(bool snappingEnabled MEMBER snappingEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl NOTIFY stateChanged)
    Q_PROPERTY(QString selectedVisor MEMBER selectedVisor NOTIFY stateChanged)
    Q_PROPERTY(bool visorSelectorExpanded MEMBER visorSelectorExpanded NOTIFY stateChanged)
    Q_PROPERTY(int spriteFrame MEMBER spriteFrame NOTIFY stateChanged)
    Q_PROPERTY(QString mascotAnimation MEMBER mascotAnimation NOTIFY stateChanged)
    Q_PROPERTY(bool flagBlinkOn MEMBER flagBlinkOn NOTIFY stateChanged)
    Q_PROPERTY(QString lastFlagText MEMBER lastFlagText NOTIFY stateChanged)
    Q_PROPERTY(QVariant savedWindowBounds READ savedWindowBoundsValue NOTIFY stateChanged)
    Q_PROPERTY(bool vrModeEnabled MEMBER vrModeEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString locationText MEMBER locationText NOTIFY stateChanged)
    Q_PROPERTY(QString clockText MEMBER clockText NOTIFY stateChanged)
    Q_PROPERTY(bool blackBoxEnabled MEMBER blackBoxEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool hotkeyRegistered MEMBER hotkeyRegistered NOTIFY stateChanged)
    Q_PROPERTY(QString povVideoId MEMBER povVideoId NOTIFY stateChanged)
    Q_PROPERTY(QString blackBoxHotKeyId READ blackBoxHotKeyId CONSTANT)

    // Race computations
    Q_PROPERTY(QVariant lastTrackedLap READ lastTrackedLap NOTIFY stateChanged)
    Q_PROPERTY(double peakTempLF READ peakTempLF NOTIFY stateChanged)
    Q_PROPERTY(double peakTempRF READ peakTempRF NOTIFY stateChanged)
    Q_PROPERTY(double peakTempLR READ peakTempLR NOTIFY stateChanged)
    Q_PROPERTY(double peakTempRR READ peakTempRR NOTIFY stateChanged)
    Q_PROPERTY(QVariant fuelLapsEstimate READ fuelLapsEstimate NOTIFY stateChanged)
    Q_PROPERTY(QVariant lastFuelLevel READ lastFuelLevel NOTIFY stateChanged)
    Q_PROPERTY(QVariant lastFuelLap READ lastFuelLap NOTIFY stateChanged)
    Q_PROPERTY(int fuelSampleCount READ fuelSampleCount NOTIFY stateChanged)
    Q_PROPERTY(int frontTireLaps READ frontTireLaps NOTIFY stateChanged)
    Q_PROPERTY(int rearTireLaps READ rearTireLaps NOTIFY stateChanged)
    Q_PROPERTY(double frontPeakLatG READ frontPeakLatG NOTIFY stateChanged)
    Q_PROPERTY(double frontPeakLongG READ frontPeakLongG NOTIFY stateChanged)
    Q_PROPERTY(double rearPeakLatG READ rearPeakLatG NOTIFY stateChanged)
    Q_PROPERTY(double rearPeakLongG READ rearPeakLongG NOTIFY stateChanged)
    Q_PROPERTY(double lastSeenLapTime READ lastSeenLapTime NOTIFY stateChanged)

    // Driver promo profile (empty text: not set)
    Q_PROPERTY(QString promoTitle MEMBER promoTitle NOTIFY stateChanged)
    Q_PROPERTY(QString promoDescription MEMBER promoDescription NOTIFY stateChanged)
    Q_PROPERTY(QString promoLink MEMBER promoLink NOTIFY stateChanged)
    Q_PROPERTY(QString promoAvatar MEMBER promoAvatar NOTIFY stateChanged)
    Q_PROPERTY(QString promoBanner MEMBER promoBanner NOTIFY stateChanged)
    Q_PROPERTY(QString promoYoutube MEMBER promoYoutube NOTIFY stateChanged)
    Q_PROPERTY(QString promoTwitch MEMBER promoTwitch NOTIFY stateChanged)
    Q_PROPERTY(QString promoFacebook MEMBER promoFacebook NOTIFY stateChanged)
    Q_PROPERTY(QString promoInstagram MEMBER promoInstagram NOTIFY stateChanged)
    Q_PROPERTY(QString promoDiscord MEMBER promoDiscord NOTIFY stateChanged)
    Q_PROPERTY(bool showYouTube MEMBER showYouTube NOTIFY stateChanged)
    Q_PROPERTY(bool showTwitch MEMBER showTwitch NOTIFY stateChanged)
    Q_PROPERTY(bool showFacebook MEMBER showFacebook NOTIFY stateChanged)
    Q_PROPERTY(bool showInstagram MEMBER showInstagram NOTIFY stateChanged)
    Q_PROPERTY(bool showDiscord MEMBER showDiscord NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap overlayVisibility MEMBER overlayVisibility NOTIFY stateChanged)
    Q_PROPERTY(double smoothedThrottle MEMBER smoothedThrottle NOTIFY stateChanged)
    Q_PROPERTY(double smoothedBrake MEMBER smoothedBrake NOTIFY stateChanged)

    Q_PROPERTY(bool mounted READ isMounted NOTIFY stateChanged)
    Q_PROPERTY(bool telemetryScriptRunning READ telemetryScriptRunning NOTIFY stateChanged)
    Q_PROPERTY(bool listenerRunning READ listenerRunning NOTIFY stateChanged)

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
    // Emits stateChanged(): the screen redraws from the state.
    void rebuild()
    {
        m_standingsCacheValid = false;
        Q_EMIT stateChanged();
    }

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

Q_SIGNALS:
    void stateChanged();
    // The closing steps have run: the page's own timers stop here.
    void closed();
    // A floating notification bar the screen shows (text, duration, background colour).
    void snackBarRequested(const QString& text, int durationMs, const QString& background);

private:
    QCoro::Task<> startFeed();
    void applyLocation(const QString& text);
    void cancelDelayedSteps();

    TelemetryConfig m_config;
    QString m_blackBoxHotKeyId;
    bool m_open = false;
    bool m_closed = false;
    mutable QVariantList m_standingsCache;
    mutable bool m_standingsCacheValid = false;

    QPointer<Timer> m_flashTimer;
    QPointer<Timer> m_frameTimer;
    QPointer<Timer> m_timeTimer;
    QPointer<Timer> m_feedStartTimer;     // 500 ms after opening
    QPointer<Timer> m_secondBindTimer;    // 1 s after the script started
    QPointer<Timer> m_windowLayoutTimer;  // 100 ms after opening
    TelemetryScriptControl* m_script = nullptr;
    OverlayFeedListener* m_listener = nullptr;
};

}  // namespace gridhawk
