#pragma once

#include "app/crew_chief/windows_audio.h"
#include "platform/cloud/cloud.h"
#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace gridhawk {

// The read of users/{uid} that a crew chief page starts when it opens; the page's session card
// shows it when it has finished.
struct UserDocRead {
    bool finished = false;
    std::optional<cloud::DocumentSnapshot> snapshot;  // none when the read failed
    QString error;
};

// Everything the crew chief knows: the user's voice, tone, volume and profanity settings, the
// driver and their gear, the latest values of the crew feed, the memory of race-call selection,
// and the speech and voice-command flags. One object per crew chief page, plus the detached ones
// made at start-up and by the telemetry page. Fields are public and named as the rest of the crew
// chief code uses them; after changing fields that a page shows, call screenUpdate().
class GRIDHAWK_APP_EXPORT CrewChiefPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ propertyIsEnabled NOTIFY screenUpdated)
    Q_PROPERTY(double volume READ propertyVolume NOTIFY screenUpdated)
    Q_PROPERTY(QString voiceName READ propertyVoiceName NOTIFY screenUpdated)
    Q_PROPERTY(QString toneName READ propertyToneName NOTIFY screenUpdated)
    Q_PROPERTY(bool isSpeaking READ propertyIsSpeaking NOTIFY screenUpdated)
    Q_PROPERTY(QString lastMessage READ propertyLastMessage NOTIFY screenUpdated)
    Q_PROPERTY(QString driverName READ propertyDriverName NOTIFY screenUpdated)
    Q_PROPERTY(bool isListening READ propertyIsListening NOTIFY screenUpdated)
    Q_PROPERTY(QString lastReply READ propertyLastReply NOTIFY screenUpdated)
    Q_PROPERTY(QString wheelBase READ wheelBaseText NOTIFY screenUpdated)
    Q_PROPERTY(QString pedals READ pedalsText NOTIFY screenUpdated)
    Q_PROPERTY(bool allowProfanity READ propertyAllowProfanity NOTIFY screenUpdated)
    Q_PROPERTY(QString micName READ micNameText NOTIFY screenUpdated)
    Q_PROPERTY(QStringList availableMics READ propertyAvailableMics NOTIFY screenUpdated)
    Q_PROPERTY(QStringList wheelBaseModels READ propertyWheelBaseModels CONSTANT)
    Q_PROPERTY(QStringList pedalModels READ propertyPedalModels CONSTANT)
    Q_PROPERTY(QStringList voiceIds READ voiceIds CONSTANT)
    Q_PROPERTY(bool mounted READ isMounted NOTIFY screenUpdated)
public:
    // A driver entry of the crew feed's driver list: Name, Position, LastLapTime, License,
    // IRating, GapToAhead, GapToBehind (as the feed decoder fills them).
    using DriverEntry = QVariantMap;

    explicit CrewChiefPageState(QObject* parent = nullptr);
    ~CrewChiefPageState() override;

    // ---- fields, in declaration order -------------------------------------------------------
    bool isEnabled = false;
    std::shared_ptr<UserDocRead> userDocFuture;
    double volume = 1.0;
    QString voiceName = QStringLiteral("ballad");
    QString toneName = QStringLiteral("formula 1");
    bool isSpeaking = false;
    WindowsAudio audioPlayer;
    QObject* crewSocket = nullptr;        // set by the crew feed listener while it runs
    QObject* crewSubscription = nullptr;  // set by the crew feed listener while it runs
    QString lastMessage;
    QString driverName = QStringLiteral("driver");
    bool isListening = false;
    QString lastReply;
    QString carName = QStringLiteral("Unknown");
    QString sessionType = QStringLiteral("Unknown");
    QString sessionState = QStringLiteral("Unknown");
    QStringList engineWarnings;
    QList<DriverEntry> driversList;
    std::optional<QString> wheelBase;
    std::optional<QString> pedals;
    bool allowProfanity = true;
    std::optional<QString> micName;
    QStringList availableMics;
    double bestLapTime = 0;
    double lastLapTime = 0;
    QList<double> lapHistory;
    int incidentCount = 0;
    int carLeftRight = 0;
    qint64 sessionFlags = 0;
    int paceMode = 4;
    int position = -1;
    bool isInGarage = false;
    bool isOnTrack = false;
    int sessionLapsRemain = -1;
    int sessionLapsTotal = -1;
    QString trackName = QStringLiteral("Unknown");
    QString lastTrackName;
    bool onPitRoad = false;
    bool pitstopActive = false;
    QString paceModeText = QStringLiteral("Unknown");
    QString lastLocation = QStringLiteral("unknown");
    bool lastPitstopActive = false;
    int lastPaceMode = -1;
    int lastUpdatePosition = -1;
    double speedMph = 0;
    int gear = 0;
    double fuelLevel = 100;
    double lapDeltaToBest = -1;
    double lapDeltaToLast = -1;
    double steeringTorquePct = 0;
    double throttle = 0;
    double brake = 0;
    double vertAccel = 0;
    double fuelUsePerHour = 0;
    double fuelLevelPct = 100;
    int tireSetsUsed = 0;
    int tireSetsAvailable = 0;
    int pitRepairLeft = 0;
    int optRepairLeft = 0;
    double trackTemp = 0;
    double trackWetness = 0;
    double airTemp = 0;
    double windVel = 0;
    int myIncidentCount = 0;
    double towTime = 0;
    double sessionTimeRemaining = -1;
    bool weatherDeclaredWet = false;
    double gapAhead = -1;
    double gapBehind = -1;
    std::optional<DriverEntry> driverAhead;
    std::optional<DriverEntry> driverBehind;
    // Read from configuration when the state is made; never logged, shown or stored.
    QString aiServiceKey;
    qint64 lastSpeechEndMs = 0;
    QStringList wheelBaseModels;
    QStringList pedalModels;
    QList<QPair<QString, QString>> voiceLabels;

    // ---- settings keys ----------------------------------------------------------------------
    static QString selectedVoiceKey() { return QStringLiteral("selectedVoice"); }
    static QString volumeKey() { return QStringLiteral("volume"); }
    static QString selectedToneKey() { return QStringLiteral("selectedTone"); }
    static QString profanityKey() { return QStringLiteral("profanityEnabled"); }
    static QString selectedMicKey() { return QStringLiteral("selectedMic"); }

    static QStringList defaultWheelBaseModels();
    static QStringList defaultPedalModels();
    static QList<QPair<QString, QString>> defaultVoiceLabels();
    static QStringList onlineLines(const QString& driver);
    static QStringList offlineLines(const QString& driver);

    // ---- loaders ----------------------------------------------------------------------------
    QCoro::Task<> loadSettings();
    QCoro::Task<QString> getDriverName();
    QCoro::Task<> loadDriverName();
    QCoro::Task<> loadHardwarePreferences();
    void loadProfanitySetting();
    void loadCrewChiefState();

    // ---- the switch -------------------------------------------------------------------------
    Q_INVOKABLE void toggleCrewChief(bool enabled);

    // ---- page lifecycle ---------------------------------------------------------------------
    // The steps run when a crew chief page shows this state, and when it closes.
    void openPage();
    void closePage();
    // A state counts as attached to a page from its creation until its page closes; a detached
    // state never closes.
    bool isMounted() const { return m_mounted; }
    bool isDetached() const { return m_detached; }
    // A crew chief page shows this state now (opened and not yet closed; never for a detached one).
    bool isPageOpen() const { return m_pageOpen; }
    void markDetached() { m_detached = true; }

    // ---- crew feed listener (provided by the crew feed module) --------------------------------
    QCoro::Task<> startListeningToCrewTelemetry();
    QCoro::Task<> stopListeningToCrewTelemetry();
    bool isListeningToCrewTelemetry() const { return crewSocket != nullptr || crewSubscription != nullptr; }
    using ListenerHook = std::function<QCoro::Task<>(CrewChiefPageState&)>;
    // The crew feed module installs its listener here once (from a static initialiser).
    static void setCrewTelemetryListener(ListenerHook start, ListenerHook stop);
    using MicListingHook = std::function<QCoro::Task<QStringList>()>;
    // The voice-command module installs its microphone listing here.
    static void setMicListing(MicListingHook listing);

    // ---- speech -----------------------------------------------------------------------------
    // Speaks one line through the AI service and the player; drops it when busy, too soon after
    // the last line, or while the crew chief is switched off. Never throws.
    QCoro::Task<> speak(const QString& text);
    // Start-without-awaiting form for QML and callers that do not wait.
    Q_INVOKABLE void say(const QString& text);
    QString sanitizeIfNeeded(const QString& text) const;
    static QString sanitize(const QString& text);
    QString getVoiceInstructions() const;
    static QString voiceInstructionsFor(const QString& tone);
    static int estimateTTSLength(const QString& text);
    static QCoro::Task<> cleanupOldAudioFiles();
    // The speech request body with its keys in the service's order (UTF-8 JSON).
    QByteArray speechRequestBody(const QString& filteredText) const;
    // Milliseconds from the last speak() call that was not dropped to the start of its playback.
    qint64 lastSpeakToPlaybackMs() const { return m_lastSpeakToPlaybackMs; }

    // Stops this state's listener and any speech it has not started playing: used when the crew
    // chief is switched off anywhere.
    void silence();

    // ---- for the page -----------------------------------------------------------------------
    // Read-only to QML: the page changes the state through its handlers only.
    bool propertyIsEnabled() const { return isEnabled; }
    double propertyVolume() const { return volume; }
    QString propertyVoiceName() const { return voiceName; }
    QString propertyToneName() const { return toneName; }
    bool propertyIsSpeaking() const { return isSpeaking; }
    QString propertyLastMessage() const { return lastMessage; }
    QString propertyDriverName() const { return driverName; }
    bool propertyIsListening() const { return isListening; }
    QString propertyLastReply() const { return lastReply; }
    bool propertyAllowProfanity() const { return allowProfanity; }
    QStringList propertyAvailableMics() const { return availableMics; }
    QStringList propertyWheelBaseModels() const { return wheelBaseModels; }
    QStringList propertyPedalModels() const { return pedalModels; }
    QString wheelBaseText() const { return wheelBase.value_or(QString()); }
    QString pedalsText() const { return pedals.value_or(QString()); }
    QString micNameText() const { return micName.value_or(QString()); }
    QStringList voiceIds() const;
    Q_INVOKABLE QString voiceLabel(const QString& voiceId) const;
    // "Rebuild the screen": assignments are made first, then the page redraws.
    void screenUpdate() { Q_EMIT screenUpdated(); }

    // Every state alive now, oldest first.
    static QList<CrewChiefPageState*> liveStates();
    // Test seam: picks an index in [0, bound). Defaults to the system's random generator.
    static void setRandomSource(std::function<int(int bound)> source);

Q_SIGNALS:
    void screenUpdated();
    // Emitted when speak() has finished handling a line that was not dropped (spoken or failed).
    void speechFinished(bool spoken);
    void lineDropped(const QString& reason);

private:
    enum class SpeechKind { Normal, Farewell };
    QCoro::Task<> speakLine(QString text, SpeechKind kind);
    QCoro::Task<bool> requestAndPlay(const QString& text, SpeechKind kind);
    void onSettingChanged(const QString& key);
    void connectToSettings();
    void runDelayedToggleStep();
    void onApplicationStateChanged(Qt::ApplicationState state);
    QCoro::Task<> loadMicrophones();
    QCoro::Task<> readUserDocument();

    bool m_mounted = true;
    bool m_detached = false;
    bool m_pageOpen = false;
    quint64 m_speechGeneration = 0;  // bumped by silence(): speech started before it is not played
    qint64 m_lastSpeakToPlaybackMs = -1;
    QMetaObject::Connection m_lifecycleConnection;
    QMetaObject::Connection m_settingsConnection;
};

}  // namespace gridhawk
