/*
 * Holds one crew chief's state, for an open page or a detached one: driver name and gear, voice,
 * tone, volume, profanity choice, the crew feed and speech. Each instance joins a shared list,
 * follows the settings store and sign-in, and watches the signed-in user's document; a user
 * generation lets late reads for an earlier user be dropped. The switch writes the global on/off,
 * silences every other state when turned off and, 500 ms later, starts or stops the feed and
 * speaks a line. openPage and closePage add and remove the page's own loads and watches; static
 * hooks supply the feed listener, the microphone listing and the random choice.
 */
#include "app/crew_chief/crew_chief_page_state.h"

#include "app/crew_chief/crew_chief_globals.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/app_lifecycle.h"
#include "platform/core/app_config.h"
#include "platform/core/async.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"
#include "platform/registry/platform_registry.h"
#include "platform/settings/settings_store.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QRandomGenerator>

namespace gridhawk {

namespace {

// Hands the QML type registration to addQmlRegistration while statics are initialised. The bool
// exists only to make that call run.
const bool registered = addQmlRegistration([] {
    qmlRegisterType<CrewChiefPageState>("Gridhawk", 1, 0, "CrewChiefPageState");
});

// Every constructed state appends itself and its destructor removes it, so the list holds live
// states in creation order. passOnFrom walks it from the end to reach the newest open page.
QList<CrewChiefPageState*>& liveList()
{
    static QList<CrewChiefPageState*> states;
    return states;
}

// These hooks are empty until setCrewTelemetryListener or setMicListing fills them, and all states
// share them. With an empty start hook the listener prints a warning, with an empty stop hook
// stopping only clears the started flag, and with no mic hook the platform listing is used.
CrewChiefPageState::ListenerHook& startHook()
{
    static CrewChiefPageState::ListenerHook hook;
    return hook;
}

CrewChiefPageState::ListenerHook& stopHook()
{
    static CrewChiefPageState::ListenerHook hook;
    return hook;
}

CrewChiefPageState::MicListingHook& micHook()
{
    static CrewChiefPageState::MicListingHook hook;
    return hook;
}

// Empty unless setRandomSource sets one. While it is set, pickIndex uses it instead of the global
// generator.
std::function<int(int)>& randomSource()
{
    static std::function<int(int)> source;
    return source;
}

// For a positive bound the index lies in [0, bound), and a bound of 0 or less gives 0. An injected
// source's answer is clamped: 25 with a bound of 20 becomes 19, and -3 becomes 0.
int pickIndex(int bound)
{
    if (bound <= 0)
        return 0;
    if (randomSource())
        return qBound(0, randomSource()(bound), bound - 1);
    return int(QRandomGenerator::global()->bounded(bound));
}

cloud::CloudAuth* cloudAuth()
{
    return PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
}

cloud::CloudDocuments* cloudDocuments()
{
    return PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
}

// Gives no value in three cases: no auth service, no user, or a user whose uid is empty.
std::optional<QString> signedInUid()
{
    cloud::CloudAuth* auth = cloudAuth();
    if (!auth)
        return std::nullopt;
    const auto user = auth->currentUser();
    if (!user || user->uid.isEmpty())
        return std::nullopt;
    return user->uid;
}

// A missing documents service is thrown as a CloudError rather than returned as an empty snapshot.
// Callers therefore see it as a failed read, not as a missing document.
QCoro::Task<cloud::DocumentSnapshot> readUserDoc(QString uid)
{
    cloud::CloudDocuments* documents = cloudDocuments();
    if (!documents)
        throw cloud::CloudError(QStringLiteral("the cloud back end is not set up"));
    co_return co_await documents->get(QStringLiteral("users/") + uid);
}

// Only a string value counts. An absent document, an absent field or a field of another type gives
// no value, so a numeric firstName falls back just as a missing one does.
std::optional<QString> textField(const cloud::DocumentSnapshot& snapshot, const QString& field)
{
    if (!snapshot.exists)
        return std::nullopt;
    const QVariant value = snapshot.data.value(field);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

}  // namespace

// The state joins the live list, then follows the settings store and the sign-in. followSignIn
// records the current uid and starts watching that user's document, so a new state picks up the
// driver without waiting for an auth change.
CrewChiefPageState::CrewChiefPageState(QObject* parent)
    : QObject(parent),
      aiServiceKey(appConfig().secret(QStringLiteral("ai.apiKey"))),
      wheelBaseModels(defaultWheelBaseModels()),
      pedalModels(defaultPedalModels()),
      voiceLabels(defaultVoiceLabels())
{
    liveList().append(this);
    connectToSettings();
    followSignIn();
}

// The state leaves the live list and then tells the global. The global's pointer is cleared
// without the retire step that setState runs on a replaced state.
CrewChiefPageState::~CrewChiefPageState()
{
    letGoOfPlayer();
    liveList().removeAll(this);
    CrewChiefGlobals::instance().forget(this);
}

// Returns a copy of the list, so loops over it, as in toggleCrewChief and passOnFrom, are not
// disturbed if a state is added or removed in the meantime.
QList<CrewChiefPageState*> CrewChiefPageState::liveStates()
{
    return liveList();
}

void CrewChiefPageState::setRandomSource(std::function<int(int)> source)
{
    randomSource() = std::move(source);
}

// Pairs of voice id and shown label; voiceIds keeps this order for the picker.
QList<QPair<QString, QString>> CrewChiefPageState::defaultVoiceLabels()
{
    return {
        {QStringLiteral("ballad"), QStringLiteral("CORVIN V1")},
        {QStringLiteral("onyx"), QStringLiteral("CORVIN V2")},
        {QStringLiteral("verse"), QStringLiteral("CORVIN V3")},
        {QStringLiteral("fable"), QStringLiteral("CORVIN V4")},
    };
}

QStringList CrewChiefPageState::voiceIds() const
{
    QStringList ids;
    for (const auto& pair : voiceLabels)
        ids << pair.first;
    return ids;
}

// An id with no pair is shown as itself: "alloy" gives "alloy".
QString CrewChiefPageState::voiceLabel(const QString& voiceId) const
{
    for (const auto& pair : voiceLabels) {
        if (pair.first == voiceId)
            return pair.second;
    }
    return voiceId;
}

// Both gear lists end with "Other" for hardware that is not listed.
QStringList CrewChiefPageState::defaultWheelBaseModels()
{
    return {
        QStringLiteral("Fanatec DD1"), QStringLiteral("Fanatec DD2"), QStringLiteral("Fanatec CSL DD"),
        QStringLiteral("Fanatec CSL DD Pro"), QStringLiteral("Fanatec CSL Elite"), QStringLiteral("Fanatec CSL Elite PS4"),
        QStringLiteral("Fanatec ClubSport V2.5"), QStringLiteral("Fanatec ClubSport V2"),
        QStringLiteral("Fanatec Podium Wheel Base"), QStringLiteral("Fanatec Podium F1 (PS4)"),
        QStringLiteral("Simucube 2 Sport"), QStringLiteral("Simucube 2 Pro"), QStringLiteral("Simucube 2 Ultimate"),
        QStringLiteral("Simucube 1"), QStringLiteral("Simucube OpenSimWheel"), QStringLiteral("Moza R5"),
        QStringLiteral("Moza R9"), QStringLiteral("Moza R12"), QStringLiteral("Moza R16"), QStringLiteral("Moza R21"),
        QStringLiteral("Moza R3 (Xbox)"), QStringLiteral("Moza Mini R5 Bundle"), QStringLiteral("Thrustmaster T818"),
        QStringLiteral("Thrustmaster TS-XW"), QStringLiteral("Thrustmaster T300 RS"),
        QStringLiteral("Thrustmaster T300 RS GT"), QStringLiteral("Thrustmaster T300 Ferrari Integral"),
        QStringLiteral("Thrustmaster TX Racing Wheel"), QStringLiteral("Thrustmaster T500 RS"),
        QStringLiteral("Thrustmaster T248"), QStringLiteral("Thrustmaster TMX"), QStringLiteral("Thrustmaster T150"),
        QStringLiteral("Thrustmaster RGT Force Feedback Pro"), QStringLiteral("Logitech G29"),
        QStringLiteral("Logitech G920"), QStringLiteral("Logitech G923"), QStringLiteral("Logitech G27"),
        QStringLiteral("Logitech G25"), QStringLiteral("Logitech Pro Wheel"), QStringLiteral("Logitech MOMO Racing Wheel"),
        QStringLiteral("Simagic Alpha Mini"), QStringLiteral("Simagic Alpha"), QStringLiteral("Simagic Alpha U"),
        QStringLiteral("Simagic M10"), QStringLiteral("Simagic Alpha Ultimate"), QStringLiteral("AccuForce Pro V2"),
        QStringLiteral("AccuForce V1"), QStringLiteral("Founder Series Direct Drive"),
        QStringLiteral("VRS DirectForce Pro"), QStringLiteral("OpenSimWheel"), QStringLiteral("OSW (Mige 130ST)"),
        QStringLiteral("Cammus C5"), QStringLiteral("Cammus Direct Drive"), QStringLiteral("GSI Hyper P1 Base"),
        QStringLiteral("Other"),
    };
}

QStringList CrewChiefPageState::defaultPedalModels()
{
    return {
        QStringLiteral("Fanatec CSL Pedals"), QStringLiteral("Fanatec CSL Elite Pedals"),
        QStringLiteral("Fanatec CSL Elite LC"), QStringLiteral("Fanatec CSL Load Cell Kit"), QStringLiteral("Fanatec V3"),
        QStringLiteral("Fanatec V3 Inverted"), QStringLiteral("Fanatec ClubSport V2"), QStringLiteral("Fanatec ClubSport V3"),
        QStringLiteral("Fanatec ClubSport V3i"), QStringLiteral("Heusinkveld Sprint"), QStringLiteral("Heusinkveld Ultimate"),
        QStringLiteral("Heusinkveld Ultimate+"), QStringLiteral("Heusinkveld Sim Pedals Pro"),
        QStringLiteral("Heusinkveld Sim Pedals Race"), QStringLiteral("Heusinkveld Sim Pedals Classic"),
        QStringLiteral("Heusinkveld Sim Pedals Base"), QStringLiteral("Moza SR-P"), QStringLiteral("Moza SR-P Lite"),
        QStringLiteral("Moza CRP"), QStringLiteral("Moza R5 Pedals"), QStringLiteral("Thrustmaster T3PA"),
        QStringLiteral("Thrustmaster T3PA-Pro"), QStringLiteral("Thrustmaster T-LCM"),
        QStringLiteral("Thrustmaster T500 RS Pedals"), QStringLiteral("Logitech G25 Pedals"),
        QStringLiteral("Logitech G27 Pedals"), QStringLiteral("Logitech G29 Pedals"), QStringLiteral("Logitech G920 Pedals"),
        QStringLiteral("Logitech G923 Pedals"), QStringLiteral("Logitech Pro Pedals"), QStringLiteral("Logitech Load Cell Kit"),
        QStringLiteral("Logitech G Challenge Edition"), QStringLiteral("Simagic P1000"), QStringLiteral("Simagic P2000"),
        QStringLiteral("Simagic P-HPR"), QStringLiteral("Simagic P-HPS"), QStringLiteral("Simagic P-HYD"),
        QStringLiteral("Asetek La Prima"), QStringLiteral("Asetek Forte"), QStringLiteral("Asetek Invicta"),
        QStringLiteral("Asetek SimSports Hydraulic"), QStringLiteral("Simucube ActivePedal Pro"),
        QStringLiteral("Simucube ActivePedal Ultimate"), QStringLiteral("Simucube Throttle"),
        QStringLiteral("BJ Sim Racing Load Cell"), QStringLiteral("HPP Simulation PRX-SE"),
        QStringLiteral("Ricmotech Load Cell Pedals"), QStringLiteral("VRS DirectForce Pro Pedals"),
        QStringLiteral("Meca Cup1"), QStringLiteral("Meca EVO1"), QStringLiteral("Meca EVO2"),
        QStringLiteral("OBP eSports Pedals"), QStringLiteral("Designer Series Load Cell Pedals"),
        QStringLiteral("NXZT Pro Pedals"), QStringLiteral("SimTrecs ProPedal GT"),
        QStringLiteral("OpenSimHardware Custom Pedals"), QStringLiteral("Other"),
    };
}

// Twenty lines, some with the driver's name spliced in. runDelayedToggleStep passes driverName and
// picks one line through pickIndex; offlineLines works the same way for switching off.
QStringList CrewChiefPageState::onlineLines(const QString& d)
{
    return {
        QStringLiteral("Crew Chief is live, ") + d + QStringLiteral(". Get your ass in race mode."),
        QStringLiteral("Corvin’s online. Time to raise hell, ") + d + QStringLiteral("."),
        QStringLiteral("Crew Chief activated — don’t make me regret this."),
        QStringLiteral("Let’s go, ") + d + QStringLiteral(" — telemetry’s hot and so is your seat."),
        QStringLiteral("AI Crew Chief online. Try not to crash immediately, yeah?"),
        QStringLiteral("Strap in — Crew Chief’s watching your every move now."),
        QStringLiteral("Telemetry locked. Let’s turn laps and talk shit."),
        QStringLiteral("I’m live, ") + d + QStringLiteral(". Time to make bad decisions at 180 MPH."),
        QStringLiteral("Systems hot — Corvin’s got your back. Kinda."),
        QStringLiteral("Let’s see what kind of chaos you stir up today, ") + d + QStringLiteral("."),
        QStringLiteral("You fired me up. Let’s pretend you know what you're doing."),
        QStringLiteral("Telemetry’s green. Skill? Debatable."),
        QStringLiteral("Wake up, ") + d + QStringLiteral(". The apex won’t hit itself."),
        QStringLiteral("Corvin here. Let’s make your rivals uncomfortable."),
        QStringLiteral("You better have tightened those lug nuts, I’m not babysitting."),
        QStringLiteral("Launching Crew Chief. Your split times are already judging you."),
        QStringLiteral("Let’s light up the track — or at least the incident count."),
        QStringLiteral("Ready when you are. Not emotionally, just technically."),
        QStringLiteral("Crew Chief is online. Your tires are nervous."),
        QStringLiteral("Telemetry synced. Your excuses won’t save you now."),
    };
}

QStringList CrewChiefPageState::offlineLines(const QString& d)
{
    return {
        QStringLiteral("Crew Chief disabled. Seeya next time, ") + d + QStringLiteral("..."),
        QStringLiteral("Corvin’s clocking out — don’t die without me."),
        QStringLiteral("Crew Chief offline. You’re on your own, hotshot."),
        QStringLiteral("Shutting down. Hopefully your instincts aren’t trash."),
        QStringLiteral("Alright, I’m out. Don’t cry if you get passed."),
        QStringLiteral("Crew Chief deactivated — now it's just you and your bad ideas."),
        QStringLiteral("Later, ") + d + QStringLiteral(". Try not to eat a wall out there."),
        QStringLiteral("Corvin's out. You better not make me regret this nap."),
        QStringLiteral("Logging off. I’ll be back when you miss me enough."),
        QStringLiteral("You’re flying solo now. God help us all."),
        QStringLiteral("Powering down. Your last brain cell better step up."),
        QStringLiteral("I’m gone. If you spin, I’m pretending we never met."),
        QStringLiteral("Good luck, ") + d + QStringLiteral(". You'll need divine intervention now."),
        QStringLiteral("Corvin out. If you crash, I’m blaming latency."),
        QStringLiteral("System offline. Mistakes incoming in 3... 2... 1..."),
        QStringLiteral("Turning off. Your race IQ just dropped 30 points."),
        QStringLiteral("I’m off-duty. Your judgment is under review."),
        QStringLiteral("Going dark. Try to keep the shiny side up, genius."),
        QStringLiteral("No more callouts. You’re about to discover fear."),
        QStringLiteral("Crew Chief offline. Enjoy the silence — it's judging you."),
    };
}

// ---- settings --------------------------------------------------------------------------------

void CrewChiefPageState::connectToSettings()
{
    // Every live state follows the user's choices, detached ones included, so a change made on
    // the crew chief page reaches the state that is speaking the race calls.
    m_settingsConnection = connect(&settingsStore(), &SettingsStore::changed, this, &CrewChiefPageState::onSettingChanged);
}

// Only the voice, volume, tone and profanity keys are followed; any other key, the microphone's
// included, returns before the redraw. A removed value falls back to the same defaults that
// loadSettings and loadProfanitySetting use.
void CrewChiefPageState::onSettingChanged(const QString& key)
{
    SettingsStore& store = settingsStore();
    if (key == selectedVoiceKey())
        voiceName = store.getString(key).value_or(QStringLiteral("ballad"));
    else if (key == volumeKey())
        volume = store.getDouble(key).value_or(1.0);
    else if (key == selectedToneKey())
        toneName = store.getString(key).value_or(QStringLiteral("formula 1"));
    else if (key == profanityKey())
        allowProfanity = store.getBool(key).value_or(true);
    else
        return;
    screenUpdate();
}

void CrewChiefPageState::followSignIn()
{
    // Every state, hidden or detached ones included, may speak to the driver or answer them: each
    // takes the name and gear of whoever signs in, and drops them at sign-out.
    if (cloud::CloudAuth* auth = cloudAuth())
        connect(auth, &cloud::CloudAuth::authStateChanged, this, [this] { onSignInChanged(); });
    // Empty when signed out. onSignInChanged compares against this value to tell a new user from a
    // repeated auth event.
    m_userUid = signedInUid().value_or(QString());
    followUserDocument();
}

void CrewChiefPageState::onSignInChanged()
{
    // Only a different uid forgets the previous user and moves the document watch, while the
    // driver name is reloaded on every auth event. When signed in, the gear is read again; when
    // signed out, it is cleared at once because there is no document to read it from.
    const QString uid = signedInUid().value_or(QString());
    if (uid != m_userUid) {
        m_userUid = uid;
        forgetUser();
        followUserDocument();
    }
    startDetached(loadDriverName(), QStringLiteral("crew chief driver name"));
    if (signedInUid()) {
        startDetached(loadHardwarePreferences(), QStringLiteral("crew chief hardware"));
        return;
    }
    wheelBase.reset();
    pedals.reset();
    screenUpdate();
}

void CrewChiefPageState::forgetUser()
{
    // Bumped first: reads and answers still on their way for the previous user are dropped.
    ++m_userGeneration;
    m_userDocumentSeen = false;
    lastReply.clear();
    lastMessage.clear();
    // The placeholder matches getDriverName's fallbacks: "big man" when signed out, and "driver"
    // when signed in but not yet read.
    driverName = m_userUid.isEmpty() ? QStringLiteral("big man") : QStringLiteral("driver");
    wheelBase.reset();
    pedals.reset();
    // Only a state whose page has started a read gets a new one. The old read holds its own shared
    // object, so its late answer lands there and not in the new user's card.
    if (userDocFuture) {
        userDocFuture = std::make_shared<UserDocRead>();
        startDetached(readUserDocument(), QStringLiteral("crew chief user document"));
    }
    screenUpdate();
}

void CrewChiefPageState::followUserDocument()
{
    // A sign-up signs in before it writes the user's document: the name and gear arrive with the
    // document, whenever that is, and follow its changes.
    if (m_userStream) {
        // The old stream lives on until its deferred delete runs, so it is disconnected first and
        // can no longer reach takeUserDocument for the new user.
        disconnect(m_userStream, nullptr, this, nullptr);
        m_userStream->deleteLater();
    }
    m_userStream = nullptr;
    cloud::CloudDocuments* documents = cloudDocuments();
    if (m_userUid.isEmpty() || !documents)
        return;
    cloud::CloudStream* stream = documents->watchDocument(QStringLiteral("users/") + m_userUid, this);
    if (!stream)
        return;
    m_userStream = stream;
    // Snapshots of a missing document are ignored, so the name and gear already held stay until
    // the document exists.
    connect(stream, &cloud::CloudStream::changed, this, [this](const QList<cloud::DocumentSnapshot>& documentsNow) {
        if (!documentsNow.isEmpty() && documentsNow.first().exists)
            takeUserDocument(documentsNow.first());
    });
    connect(stream, &cloud::CloudStream::failed, this, [](const QString& error) {
        printLine(QStringLiteral("⚠️ Could not follow the driver's document: ") + error);
    });
}

// Missing fields are taken as missing: no firstName gives "driver", and no wheelBase clears the
// shown gear. Marking the document as seen makes readIsCurrent drop one-shot reads still under
// way, and filling userDocFuture lets the session card show the same snapshot.
void CrewChiefPageState::takeUserDocument(const cloud::DocumentSnapshot& snapshot)
{
    m_userDocumentSeen = true;
    driverName = textField(snapshot, QStringLiteral("firstName")).value_or(QStringLiteral("driver"));
    wheelBase = textField(snapshot, QStringLiteral("wheelBase"));
    pedals = textField(snapshot, QStringLiteral("pedals"));
    if (userDocFuture) {
        userDocFuture->snapshot = snapshot;
        userDocFuture->error.clear();
        userDocFuture->finished = true;
    }
    screenUpdate();
}

// Worked example: a load starts at generation 3. If the user changes before it answers, the
// generation is 4 and the answer is dropped; the answer is also dropped if the live document
// arrived first.
bool CrewChiefPageState::readIsCurrent(quint64 generation) const
{
    // The live document has the last word once it has shown the document.
    return generation == m_userGeneration && !m_userDocumentSeen;
}

// There is no await, so the task finishes on its first run. The defaults are voice "ballad",
// volume 1.0 and tone "formula 1".
QCoro::Task<> CrewChiefPageState::loadSettings()
{
    SettingsStore& store = settingsStore();
    voiceName = store.getString(selectedVoiceKey()).value_or(QStringLiteral("ballad"));
    volume = store.getDouble(volumeKey()).value_or(1.0);
    toneName = store.getString(selectedToneKey()).value_or(QStringLiteral("formula 1"));
    screenUpdate();
    co_return;
}

void CrewChiefPageState::loadProfanitySetting()
{
    // Profanity is allowed unless the store says otherwise. No redraw happens here.
    allowProfanity = settingsStore().getBool(profanityKey()).value_or(true);
}

// When signed out, gives "big man" without a read. A failed read, or a document without a string
// firstName, gives "driver".
QCoro::Task<QString> CrewChiefPageState::getDriverName()
{
    const auto uid = signedInUid();
    if (!uid)
        co_return QStringLiteral("big man");
    QString name = QStringLiteral("driver");
    try {
        const cloud::DocumentSnapshot snapshot = co_await readUserDoc(*uid);
        name = textField(snapshot, QStringLiteral("firstName")).value_or(QStringLiteral("driver"));
    } catch (const std::exception& error) {
        printLine(QStringLiteral("⚠️ Error fetching driver name: ") + errorText(error));
        name = QStringLiteral("driver");
    }
    co_return name;
}

QCoro::Task<> CrewChiefPageState::loadDriverName()
{
    QPointer<CrewChiefPageState> self(this);
    // The generation is taken before the await, so readIsCurrent can tell whether the user changed
    // while the name was being read.
    const quint64 generation = m_userGeneration;
    const QString name = co_await getDriverName();
    if (!self || !readIsCurrent(generation))
        co_return;
    driverName = name;
    screenUpdate();
}

QCoro::Task<> CrewChiefPageState::loadHardwarePreferences()
{
    // When signed out, nothing changes here; onSignInChanged clears the gear itself.
    const auto uid = signedInUid();
    if (!uid)
        co_return;
    QPointer<CrewChiefPageState> self(this);
    const quint64 generation = m_userGeneration;
    std::optional<cloud::DocumentSnapshot> snapshot;
    try {
        snapshot = co_await readUserDoc(*uid);
    } catch (const std::exception& error) {
        // The gear already shown stays as it was.
        printLine(QStringLiteral("⚠️ Error loading hardware preferences: ") + errorText(error));
        co_return;
    }
    if (!self || !readIsCurrent(generation))
        co_return;
    // A document without these fields clears them rather than keeping the earlier user's gear.
    wheelBase = textField(*snapshot, QStringLiteral("wheelBase"));
    pedals = textField(*snapshot, QStringLiteral("pedals"));
    screenUpdate();
}

void CrewChiefPageState::loadCrewChiefState()
{
    // Mirrors the global switch rather than this state's own flag. A state that finds the switch
    // on asks for the feed, which startListeningToCrewTelemetry starts at most once per switch-on.
    isEnabled = Globals::instance().crewChiefEnabled();
    screenUpdate();
    if (isEnabled)
        startDetached(startListeningToCrewTelemetry(), QStringLiteral("crew feed listener"));
}

// ---- the switch ------------------------------------------------------------------------------

void CrewChiefPageState::toggleCrewChief(bool enabled)
{
    isEnabled = enabled;
    // The global is written at once, so other states and the page see the new value before the
    // delayed step runs.
    Globals::instance().setCrewChiefEnabled(enabled);
    screenUpdate();
    if (!enabled) {
        // Off means off everywhere: every other state stops listening and drops the speech it
        // has not played yet. This state says its goodbye in the delayed step.
        for (CrewChiefPageState* other : liveStates()) {
            if (other != this)
                other->silence();
        }
        // Bumped for this state as silence does for the others. Unlike theirs, this state's feed
        // is left for the delayed step to stop.
        ++m_speechGeneration;
        // What is playing now ends now, whichever state started it, and no flag outlives it:
        // the goodbye below and the first line after switching on again are spoken.
        releaseSpeech();
        startDetached(audioPlayer.stop(), QStringLiteral("crew chief speech stop"));
    }
    // The step reads isEnabled when it runs, not the value given here. Each pending step therefore
    // acts on the switch as it is at that moment.
    appClock().singleShot(500, this, [this] { runDelayedToggleStep(); });
}

void CrewChiefPageState::runDelayedToggleStep()
{
    // When on, the feed starts and a random online line is spoken. When off, the feed stops and a
    // farewell line goes out as SpeechKind::Farewell.
    if (isEnabled) {
        startDetached(startListeningToCrewTelemetry(), QStringLiteral("crew feed listener"));
        const QStringList lines = onlineLines(driverName);
        startDetached(speak(lines.at(pickIndex(lines.size()))), QStringLiteral("crew chief speech"));
    } else {
        startDetached(stopListeningToCrewTelemetry(), QStringLiteral("crew feed listener"));
        const QStringList lines = offlineLines(driverName);
        startDetached(speakLine(lines.at(pickIndex(lines.size())), SpeechKind::Farewell),
                      QStringLiteral("crew chief speech"));
    }
}

// Turns this state off without touching the global switch, which the caller has already set.
// m_feedStarted is cleared even when no stop was asked for, so the next switch-on starts the feed
// again.
void CrewChiefPageState::silence()
{
    ++m_speechGeneration;
    releaseSpeech();
    if (isEnabled) {
        isEnabled = false;
        screenUpdate();
    }
    if (isListeningToCrewTelemetry())
        startDetached(stopListeningToCrewTelemetry(), QStringLiteral("crew feed listener"));
    m_feedStarted = false;
}


// ---- page lifecycle --------------------------------------------------------------------------

void CrewChiefPageState::openPage()
{
    m_pageOpen = true;
    m_mounted = true;
    AppLifecycle::instance().addListener(this);
    loadCrewChiefState();
    startDetached(loadSettings(), QStringLiteral("crew chief settings"));
    startDetached(loadDriverName(), QStringLiteral("crew chief driver name"));
    // Putting this state in use hands the crew feed over from the state it replaces (see
    // handOverFeed). A replaced state that is detached or closed is then retired once it is idle.
    setCrewChiefState(this);
    startDetached(loadHardwarePreferences(), QStringLiteral("crew chief hardware"));
    loadProfanitySetting();
    // A fresh shared read object is made for each opening. readUserDocument holds on to this one,
    // so the card shows only this opening's answer.
    userDocFuture = std::make_shared<UserDocRead>();
    startDetached(readUserDocument(), QStringLiteral("crew chief user document"));
    startDetached(loadMicrophones(), QStringLiteral("microphone list"));
    // The switch card follows the user's document live, and sign-ins and sign-outs while the
    // page is shown.
    watchUserDocument();
    if (cloud::CloudAuth* auth = cloudAuth())
        m_authConnection = connect(auth, &cloud::CloudAuth::authStateChanged, this, [this] {
            watchUserDocument();
            screenUpdate();
        });
}

void CrewChiefPageState::closePage()
{
    // Only the page's own watches end here. The settings and sign-in connections and the user
    // stream stay, because the state may keep speaking.
    AppLifecycle::instance().removeListener(this);
    disconnect(m_authConnection);
    if (m_userDocumentStream)
        m_userDocumentStream->deleteLater();
    m_userDocumentStream = nullptr;
    m_pageOpen = false;
    // Marks the state as one that retireWhenIdle may end once it is idle and no longer in use.
    m_pageClosed = true;
    m_mounted = false;
    // A running crew chief keeps its feed; a stopped one lets go of it.
    if (isEnabled)
        printLine(QStringLiteral("⚡ Crew Chief is still running in the background."));
    else
        startDetached(stopListeningToCrewTelemetry(), QStringLiteral("crew feed listener"));
}

QCoro::Task<> CrewChiefPageState::readUserDocument()
{
    // The shared object is taken before any await. If forgetUser or a reopening replaces
    // userDocFuture, this read still finishes into the object it started with.
    std::shared_ptr<UserDocRead> read = userDocFuture;
    const auto uid = signedInUid();
    if (!uid) {
        // Signed out: the read finds no document.
        read->snapshot = cloud::DocumentSnapshot{};
        read->finished = true;
        screenUpdate();
        co_return;
    }
    QPointer<CrewChiefPageState> self(this);
    try {
        read->snapshot = co_await readUserDoc(*uid);
    } catch (const std::exception& error) {
        // On failure the snapshot stays unset and the error is kept, so the session card goes on
        // showing "Unknown". finished is set either way.
        read->error = errorText(error);
    }
    read->finished = true;
    // The shared read is completed even when the state is gone; only the redraw needs the state.
    if (self)
        screenUpdate();
}

QCoro::Task<> CrewChiefPageState::loadMicrophones()
{
    QPointer<CrewChiefPageState> self(this);
    auto listing = micHook() ? micHook()() : listAvailableMics();
    const QStringList mics = co_await std::move(listing);
    if (!self)
        co_return;
    const auto saved = settingsStore().getString(selectedMicKey());
    availableMics = mics;
    // A saved microphone is kept only if it is still listed. A saved "USB Mic" that is unplugged
    // leaves no microphone chosen, though the stored setting itself is not changed.
    micName = (saved && mics.contains(*saved)) ? std::optional<QString>(*saved) : std::nullopt;
    screenUpdate();
}

// ---- crew feed listener ----------------------------------------------------------------------

void CrewChiefPageState::setCrewTelemetryListener(ListenerHook start, ListenerHook stop)
{
    // The hooks are static, so one call sets the listener for every state, existing and future.
    startHook() = std::move(start);
    stopHook() = std::move(stop);
}

void CrewChiefPageState::setMicListing(MicListingHook listing)
{
    micHook() = std::move(listing);
}

QCoro::Task<> CrewChiefPageState::startListeningToCrewTelemetry()
{
    // Start-up, the hand-over to the state in use and the switch may each ask for the feed; only
    // the first starts it, once per switch-on. Starting again would close the socket and bind it
    // anew, losing what arrives in between, and a bind that failed would fail again.
    if (m_feedStarted)
        co_return;
    // The flag is set before the hook check, so a build without a listener prints its warning only
    // once per switch-on.
    m_feedStarted = true;
    if (!startHook()) {
        printLine(QStringLiteral("⚠️ Crew feed listener is not available in this build."));
        co_return;
    }
    co_await startHook()(*this);
}

QCoro::Task<> CrewChiefPageState::stopListeningToCrewTelemetry()
{
    // Cleared before the hook runs, so a start asked for while the stop is still under way is not
    // refused.
    m_feedStarted = false;
    if (!stopHook())
        co_return;
    QPointer<CrewChiefPageState> self(this);
    co_await stopHook()(*this);
    // Whoever waits for this state to go idle (a replaced detached state) hears about it.
    if (self)
        screenUpdate();
}

}  // namespace gridhawk
