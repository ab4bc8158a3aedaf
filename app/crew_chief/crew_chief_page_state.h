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
    // ---- what the crew chief page shows (crew_chief_page_handlers.cpp) ----
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY screenUpdated)
    Q_PROPERTY(bool userDocumentShown READ userDocumentShown NOTIFY screenUpdated)
    Q_PROPERTY(QString sessionUserName READ sessionUserName NOTIFY screenUpdated)
    Q_PROPERTY(QString sessionAvatar READ sessionAvatar NOTIFY screenUpdated)
    Q_PROPERTY(QString trackName READ propertyTrackName NOTIFY screenUpdated)
    Q_PROPERTY(QString lastLapText READ lastLapText NOTIFY screenUpdated)
    Q_PROPERTY(QString activeFlagsText READ activeFlagsText NOTIFY screenUpdated)
    Q_PROPERTY(int incidentCount READ propertyIncidentCount NOTIFY screenUpdated)
    Q_PROPERTY(int volumePercent READ volumePercent NOTIFY screenUpdated)
    Q_PROPERTY(bool volumeWarning READ volumeWarning NOTIFY screenUpdated)
    Q_PROPERTY(QStringList toneChoices READ toneChoices CONSTANT)
    Q_PROPERTY(bool voiceCommandRunning READ isVoiceCommandRunning NOTIFY screenUpdated)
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
    // This state's line holds the player. The player is shared: while any state's line holds it,
    // every other line is dropped (crew_chief_speech.cpp).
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
    Q_INVOKABLE void openPage();
    Q_INVOKABLE void closePage();
    // A state counts as attached to a page from its creation until its page closes; a detached
    // state never closes.
    bool isMounted() const { return m_mounted; }
    bool isDetached() const { return m_detached; }
    // A crew chief page shows this state now (opened and not yet closed; never for a detached one).
    bool isPageOpen() const { return m_pageOpen; }
    // A crew chief page showed this state and has closed.
    bool isPageClosed() const { return m_pageClosed; }
    void markDetached() { m_detached = true; }

    // ---- crew feed listener (provided by the crew feed module) --------------------------------
    QCoro::Task<> startListeningToCrewTelemetry();
    QCoro::Task<> stopListeningToCrewTelemetry();
    bool isListeningToCrewTelemetry() const { return crewSocket != nullptr || crewSubscription != nullptr; }
    using ListenerHook = std::function<QCoro::Task<>(CrewChiefPageState&)>;
    // The crew feed module installs its listener here once (from a static initialiser).
    static void setCrewTelemetryListener(ListenerHook start, ListenerHook stop);
    using MicListingHook = std::function<QCoro::Task<QStringList>()>;
    // Tests put their own microphone listing here; without one, listAvailableMics runs.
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
    // The player reports the end of each line; this is how long a player that says nothing is
    // waited for: twice the estimate and 500 ms, so that a slow voice is never cut short, but
    // never more than kLongestPlaybackWaitMs, so that one long line cannot mute the crew chief.
    static int playbackFallbackMs(const QString& text);
    static constexpr int kLongestPlaybackWaitMs = 60000;
    static QCoro::Task<> cleanupOldAudioFiles();
    // The speech request body with its keys in the service's order (UTF-8 JSON).
    QByteArray speechRequestBody(const QString& filteredText) const;
    // Milliseconds from the last speak() call that was not dropped to the start of its playback.
    qint64 lastSpeakToPlaybackMs() const { return m_lastSpeakToPlaybackMs; }

    // Stops this state's listener and any speech it has not started playing, and frees its
    // speaking flag: used when the crew chief is switched off anywhere.
    void silence();
    // Takes the player away from whichever line holds it: it is free at once for the next line,
    // and that line's own end leaves it alone. The sound itself is stopped by the caller.
    void releaseSpeech();
    // A line of some state holds the one player (requested, loading or playing).
    static bool isPlayerBusy();

    // ---- voice commands (voice_command.cpp) -------------------------------------------------
    // The microphones the recorder lists; empty (and logged) when it cannot list. Never throws.
    static QCoro::Task<QStringList> listAvailableMics();
    // Records three seconds from the chosen microphone, has them transcribed, asks Corvin and
    // speaks the answer. One recording at a time per state: a start while one records does
    // nothing; after the recording the next command may start. Never throws.
    QCoro::Task<> startVoiceCommand();
    // The chat request with the race context of `crewChiefState`; gives the answer, or the
    // fallback reply when the service fails. Never throws.
    QCoro::Task<QString> askCorvin(QString transcript);
    bool isVoiceCommandRunning() const { return m_runningCommands > 0; }

    // ---- page handlers (crew_chief_page_handlers.cpp) ----------------------------------------
    static QStringList defaultToneChoices();
    QStringList toneChoices() const { return defaultToneChoices(); }
    // The names of the set bits of the page's flag table, in its order, or "None".
    Q_INVOKABLE static QString formatSessionFlags(qint64 flags);
    bool isSignedIn() const;
    bool userDocumentShown() const { return m_userDocumentShown; }
    QString sessionUserName() const;
    QString sessionAvatar() const;
    QString propertyTrackName() const { return trackName; }
    QString lastLapText() const;
    QString activeFlagsText() const { return formatSessionFlags(sessionFlags); }
    int propertyIncidentCount() const { return incidentCount; }
    int volumePercent() const;
    bool volumeWarning() const { return volume > 3.2; }

    Q_INVOKABLE void selectMic(const QString& name);
    Q_INVOKABLE void selectVoice(const QString& voiceId);
    Q_INVOKABLE void selectTone(const QString& tone);
    Q_INVOKABLE void changeVolume(double value);
    Q_INVOKABLE void saveSettings();
    Q_INVOKABLE void saveProfanitySetting(bool allow);
    Q_INVOKABLE void updateHardwarePreference(const QString& field, const QString& value);
    // The enable switch: signed out it asks for an account (registerRequired), else it toggles.
    Q_INVOKABLE void enableSwitchToggled(bool enabled);
    // The Talk button: an alert when signed out or switched off, else a voice command on this
    // state (not waited for).
    Q_INVOKABLE void talkPressed();
    // Start-without-awaiting form of startVoiceCommand for QML and hotkeys.
    Q_INVOKABLE void startVoiceCommandDetached();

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
    // The page shows a dialog with one "OK" button.
    void alertRequested(const QString& title, const QString& message);
    // The page shows the "Login Required 🔐" dialog with "Cancel" and "Register".
    void registerRequired();
    void hardwareSaved(const QString& field);
    void micSaved(const QString& name);

private:
    enum class SpeechKind { Normal, Farewell };
    QCoro::Task<> speakLine(QString text, SpeechKind kind);
    QCoro::Task<bool> requestAndPlay(const QString& text, SpeechKind kind);
    void onSettingChanged(const QString& key);
    void connectToSettings();
    void followSignIn();
    void onSignInChanged();
    // Drops what this state holds of the user who was signed in: the last answer and race call,
    // the name and gear, the page's copy of their document.
    void forgetUser();
    void followUserDocument();
    void takeUserDocument(const cloud::DocumentSnapshot& snapshot);
    // A read started while `generation` was the user's still counts.
    bool readIsCurrent(quint64 generation) const;
    // A state that goes away while its line holds the player frees it for the next line.
    void letGoOfPlayer();
    void runDelayedToggleStep();
    QCoro::Task<> loadMicrophones();
    QCoro::Task<> readUserDocument();
    QCoro::Task<> stopAndTranscribe(QString path, quint64 command);
    QCoro::Task<> recordAndTranscribe(quint64 command);
    QCoro::Task<> changeVolumeTask(double value);
    QCoro::Task<> saveProfanityTask(bool allow);
    QCoro::Task<> updateHardwareTask(QString field, QString value);
    void watchUserDocument();

    bool m_mounted = true;
    bool m_detached = false;
    bool m_pageOpen = false;
    bool m_pageClosed = false;
    bool m_feedStarted = false;  // the crew feed was asked for since the last stop
    quint64 m_speechGeneration = 0;  // bumped by silence(): speech started before it is not played
    quint64 m_speechTurn = 0;        // this state's line that holds the player, 0 when none
    qint64 m_lastSpeakToPlaybackMs = -1;
    QMetaObject::Connection m_settingsConnection;
    QMetaObject::Connection m_authConnection;
    quint64 m_recordingCommand = 0;  // the marker of the command recording now, 0 when none
    int m_runningCommands = 0;
    quint64 m_commandSerial = 0;
    bool m_userDocumentShown = false;
    QPointer<QObject> m_userDocumentStream;
    QString m_userUid;              // whose name and gear this state holds; empty when signed out
    quint64 m_userGeneration = 0;   // bumped whenever the signed-in user changes
    bool m_userDocumentSeen = false;  // the live document has shown the user's document
    QPointer<QObject> m_userStream;
};

}  // namespace gridhawk
