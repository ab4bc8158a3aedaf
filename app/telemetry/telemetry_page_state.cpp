/*
 * Holds everything the telemetry page shows and drives it. The constructor creates the script
 * control and the overlay feed listener; open() starts the timers, the hooks and a delayed feed
 * start, and close() stops them again. Each datagram from the listener is decoded, logged and
 * copied into the public fields by applyRecord, which asks for at most one rebuild per display
 * frame. rebuild() compares every notifying property with the value last shown and emits only the
 * changed ones, followed by stateChanged(). Writes from the screen reach stateChanged() through
 * relayScreenWrite, and other subsystems take part only through the optional hooks from
 * telemetryPageHooks().
 */
#include "app/telemetry/telemetry_page_state.h"

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/navigator.h"
#include "app/telemetry/overlay_feed_listener.h"
#include "app/telemetry/telemetry_log.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_script_control.h"
#include "platform/cloud/cloud.h"
#include "platform/core/app_config.h"
#include "platform/core/async.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"
#include "platform/core/freed_memory.h"
#include "platform/net/network_reply.h"
#include "platform/registry/platform_registry.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QUuid>
#include <QtQml/qqml.h>

namespace gridhawk {

namespace {

const bool registered = addQmlRegistration([] {
    qmlRegisterType<TelemetryPageState>("Gridhawk", 1, 0, "TelemetryPageState");
    // The page binds the overlay feed's port and runs the telemetry script: a second copy would
    // end the first one's script and find the port taken. Opening it again returns to it.
    Navigator::instance().keepSingle(QUrl(QStringLiteral("qrc:/qml/telemetry/TelemetryPage.qml")));
});

// Delays on appClock() in milliseconds: the feed starts 500 ms after open, a second listener start
// follows 1000 ms after a successful launch, and the window steps run 100 ms after open or close.
constexpr int kFeedStartDelayMs = 500;
constexpr int kSecondBindDelayMs = 1000;
constexpr int kWindowStepDelayMs = 100;
// Periods of the shift-light blink, the sprite frame, the clock text and the release of freed
// memory.
constexpr int kFlashIntervalMs = 150;
constexpr int kFrameIntervalMs = 100;
constexpr int kClockIntervalMs = 1000;
constexpr int kFreedMemoryIntervalMs = 60000;

// A nullopt becomes a null QVariant, which QML reads as undefined rather than zero.
QVariant optionalValue(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalValue(const std::optional<int>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// A hook that its subsystem left unset is skipped here, so the page runs without it.
void runHook(const TelemetryPageHooks::StateStep& hook, TelemetryPageState& state)
{
    if (hook)
        hook(state);
}

}  // namespace

TelemetryPageHooks& telemetryPageHooks()
{
    // Function-local static: it is created on the first call and shared by every page and every
    // subsystem that fills it.
    static TelemetryPageHooks hooks;
    return hooks;
}

// Delegates with the configuration read from the app's settings at the moment of construction.
TelemetryPageState::TelemetryPageState(QObject* parent)
    : TelemetryPageState(TelemetryConfig::fromConfig(appConfig()), parent)
{
}

TelemetryPageState::TelemetryPageState(const TelemetryConfig& config, QObject* parent)
    : QObject(parent), m_config(config), m_blackBoxHotKeyId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // Every overlay starts visible until a hook changes it.
    for (const QString& name : overlayNames())
        overlayVisibility.insert(name, true);
    m_script = new TelemetryScriptControl(m_config.interpreter, m_config.script, this);
    // Changes in the script's and the listener's state each trigger a rebuild, so the properties
    // that read them are announced again.
    connect(m_script, &TelemetryScriptControl::runningChanged, this, &TelemetryPageState::rebuild);
    m_listener = new OverlayFeedListener(QHostAddress(m_config.bindAddress), m_config.overlayPort,
                                         [this](QByteArrayView datagram) { handleOverlayDatagram(datagram); }, this);
    connect(m_listener, &OverlayFeedListener::boundChanged, this, &TelemetryPageState::rebuild);
    // The page's script must not outlive the app, whichever way the app ends its event loop.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TelemetryPageState::close);
    // Runs last, after the fields above are set, so the first snapshot of shown values holds their
    // starting values.
    watchPropertiesForScreen();
}

TelemetryPageState::~TelemetryPageState()
{
    // A state destroyed while open still stops its script and listener; close() returns at once
    // when it has already run.
    if (m_open)
        close();
}

QStringList TelemetryPageState::overlayNames()
{
    static const QStringList names{
        QStringLiteral("Speed"),         QStringLiteral("Fuel"),          QStringLiteral("Throttle"),
        QStringLiteral("Brake"),         QStringLiteral("Standings"),     QStringLiteral("Proximity"),
        QStringLiteral("TireHeat"),      QStringLiteral("LiveDelta"),     QStringLiteral("FocusMeter"),
        QStringLiteral("LineDeviation"), QStringLiteral("CrewChief"),     QStringLiteral("VisorSelector"),
        QStringLiteral("DriverProfile"), QStringLiteral("Simagotchi"),    QStringLiteral("TireWear"),
        QStringLiteral("TrackOverlay"),  QStringLiteral("FlagStatus"),    QStringLiteral("DriverPromo"),
        QStringLiteral("Trophy"),        QStringLiteral("SectorTracker"), QStringLiteral("BlackBox"),
        QStringLiteral("TrackProgress"), QStringLiteral("YouTubePOV")};
    return names;
}

// ---------------------------------------------------------------- change signals

namespace {

bool isStandingsProperty(const QMetaProperty& property)
{
    // The standings property is matched by name so that it is compared through the standings
    // field, not through a read of its property.
    return qstrcmp(property.name(), "standings") == 0;
}

// The properties that send a signal of their own (every one but the constant ones).
template <typename Fn>
void forEachNotifyingProperty(const QMetaObject& meta, Fn fn)
{
    // Starts after QObject's own properties, so objectName is never watched; only properties that
    // have a notify signal are passed on.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (property.hasNotifySignal())
            fn(i, property);
    }
}

}  // namespace

void TelemetryPageState::watchPropertiesForScreen()
{
    const QMetaObject& meta = *metaObject();
    // Indexed by property index; the slots for QObject's own properties and for standings stay
    // empty QVariants.
    m_shownValues.resize(meta.propertyCount());
    // Every notify signal is connected to this one slot, and senderSignalIndex() tells it which
    // signal fired.
    const QMetaMethod relay = meta.method(meta.indexOfSlot("relayScreenWrite()"));
    forEachNotifyingProperty(meta, [&](int index, const QMetaProperty& property) {
        if (!isStandingsProperty(property))
            m_shownValues[index] = property.read(this);
        // A QML write sends the property's signal only; the models follow stateChanged().
        connect(this, property.notifySignal(), this, relay);
    });
    // The standings baseline is kept as a separate copy of the field.
    m_shownStandings = standings;
}

void TelemetryPageState::relayScreenWrite()
{
    // Signals sent by notifyChangedProperties itself are ignored: their values are already
    // recorded, and rebuild() sends stateChanged() afterwards.
    if (m_notifying)
        return;
    // Several properties may share one notify signal, and each of them is re-read.
    const int signal = senderSignalIndex();
    forEachNotifyingProperty(*metaObject(), [&](int index, const QMetaProperty& property) {
        if (property.notifySignalIndex() == signal && !isStandingsProperty(property))
            m_shownValues[index] = property.read(this);
    });
    // A write from QML thus updates the baseline without a second signal, so the next rebuild does
    // not announce the same value again.
    Q_EMIT stateChanged();
}

void TelemetryPageState::notifyChangedProperties()
{
    // Set around the loop so that relayScreenWrite, reached directly through the invoked signals,
    // returns at once.
    m_notifying = true;
    forEachNotifyingProperty(*metaObject(), [&](int index, const QMetaProperty& property) {
        if (isStandingsProperty(property)) {
            // Compared by value: an unchanged list sends no signal even after applyRecord replaced
            // it.
            if (standings == m_shownStandings)
                return;
            m_shownStandings = standings;
        } else {
            QVariant value = property.read(this);
            // For example, a value that stays 120.0 across two records sends its signal only for
            // the first.
            if (value == m_shownValues.at(index))
                return;
            m_shownValues[index] = std::move(value);
        }
        // Direct invocation, so the bindings read the new value before the loop moves on.
        property.notifySignal().invoke(this, Qt::DirectConnection);
    });
    m_notifying = false;
}

void TelemetryPageState::rebuild()
{
    // rebuilding() comes before any property signal, and stateChanged() comes after all of them.
    Q_EMIT rebuilding();
    // The cached standings list is rebuilt only at its next read.
    m_standingsCacheValid = false;
    notifyChangedProperties();
    Q_EMIT stateChanged();
}

void TelemetryPageState::rebuildForDisplay()
{
    // A rebuild already scheduled for this frame covers the request.
    if (m_displayRebuildTimer && m_displayRebuildTimer->isActive())
        return;
    const qint64 now = appClock().nowMs();
    // With a 50 ms frame: if the last rebuild was at 1000 and the call comes at 1020, a rebuild is
    // scheduled 30 ms later at 1050; a call at 1060 rebuilds at once.
    const qint64 frameEnd = m_lastDisplayRebuildMs + kDisplayFrameMs;
    if (now >= frameEnd) {
        m_lastDisplayRebuildMs = now;
        rebuild();
        return;
    }
    m_displayRebuildTimer = appClock().singleShot(static_cast<int>(frameEnd - now), this, [this] {
        m_lastDisplayRebuildMs = appClock().nowMs();
        rebuild();
    });
}

// ---------------------------------------------------------------- lifecycle

void TelemetryPageState::open()
{
    // A second open does nothing; because close() leaves m_open set, a closed state cannot be
    // opened again.
    if (m_open)
        return;
    m_open = true;
    TelemetryPageHooks& hooks = telemetryPageHooks();
    Clock& clock = appClock();

    // The timer is kept so close() can cancel it, and isMounted() is checked again when it fires.
    m_feedStartTimer = clock.singleShot(kFeedStartDelayMs, this, [this] {
        if (isMounted())
            startDetached(startFeed(), QStringLiteral("telemetry feed start-up"));
    });
    startFlashing();
    runHook(hooks.loadOverlayPosition, *this);
    runHook(hooks.loadLockState, *this);
    startDetached(loadUserAvatar(), QStringLiteral("avatar load"));
    runHook(hooks.loadOverlayVisibility, *this);
    runHook(hooks.loadPromoData, *this);
    // The coroutine takes the guarded pointer as a parameter, so the pointer lives in the
    // coroutine frame rather than in a lambda capture that ends with the call.
    startDetached(
        [](QPointer<TelemetryPageState> self) -> QCoro::Task<> {
            const QString text = co_await self->getUserLocation();
            // The page may be gone when the lookup returns; self is null then.
            if (self)
                self->applyLocation(text);
        }(this),
        QStringLiteral("location lookup"));
    // Set now, so the first frame shows the time before the first one-second tick.
    clockText = getFormattedTime();
    // Every second the clock text is updated and a full rebuild runs, so a rebuild happens at
    // least once a second while the page is open.
    m_timeTimer = clock.every(kClockIntervalMs, this, [this] {
        clockText = getFormattedTime();
        rebuild();
    });
    runHook(hooks.loadVRMode, *this);
    m_windowLayoutTimer = clock.singleShot(kWindowStepDelayMs, this, [this] {
        if (isMounted())
            runHook(telemetryPageHooks().initialWindowLayout, *this);
    });
    // Ten times a second the sprite frame advances, each time with a full rebuild.
    m_frameTimer = clock.every(kFrameIntervalMs, this, [this] { frameTick(); });
    // A race runs for hours: the allocator's freed pages go back to the system once a minute.
    m_freedMemoryTimer = clock.every(kFreedMemoryIntervalMs, this, [] { releaseFreedMemory(); });
    // The flag is set even when no registration hook exists; close() clears it again.
    if (!hotkeyRegistered) {
        runHook(hooks.registerBlackBoxHotkey, *this);
        hotkeyRegistered = true;
    }
    if (hooks.ensureCrewChiefState)
        hooks.ensureCrewChiefState();
    // One rebuild after all the synchronous steps announces the starting values.
    rebuild();
}

QCoro::Task<> TelemetryPageState::startFeed()
{
    // Checked after each await, since the page may close or be deleted while the script or the
    // listener starts.
    QPointer<TelemetryPageState> self(this);
    telemetry::logOnly(QStringLiteral("⏳ Initializing telemetry setup..."));
    co_await startTelemetryScript();
    if (!self || !self->isMounted())
        co_return;
    telemetry::logOnly(QStringLiteral("✅ Telemetry script launched, now binding UDP listener..."));
    co_await startListeningToTelemetry();
    if (!self || !self->isMounted())
        co_return;
    // The port the listener holds: the configured one, or the one the system chose for port 0.
    const quint16 port = listenerRunning() ? boundOverlayPort() : m_config.overlayPort;
    telemetry::logOnly(QStringLiteral("✅ UDP listener initialized on port %1").arg(port));
}

void TelemetryPageState::cancelDelayedSteps()
{
    // Only the three one-shot timers that would start the feed, a second bind or the window
    // layout; each is stopped, deleted later and forgotten.
    for (QPointer<Timer>* timer : {&m_feedStartTimer, &m_secondBindTimer, &m_windowLayoutTimer}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->deleteLater();
        }
        *timer = nullptr;
    }
}

void TelemetryPageState::close()
{
    // Closing a state that never opened, or one that is already closed, does nothing; aboutToQuit,
    // the destructor and the screen may all call this.
    if (!m_open || m_closed)
        return;
    m_closed = true;
    TelemetryPageHooks& hooks = telemetryPageHooks();

    // An error text and an exception are both only printed, and the close goes on.
    if (hooks.unregisterBlackBoxHotkey) {
        try {
            const QString error = hooks.unregisterBlackBoxHotkey(m_blackBoxHotKeyId);
            if (!error.isEmpty())
                printLine(QStringLiteral("⚠️ Failed to unregister hotkey: ") + error);
        } catch (const std::exception& e) {
            printLine(QStringLiteral("⚠️ Failed to unregister hotkey: ") + QString::fromUtf8(e.what()));
        }
    }
    // Cleared whatever the unregister reported.
    hotkeyRegistered = false;
    runHook(hooks.releasePovController, *this);
    if (m_flashTimer)
        m_flashTimer->stop();
    // A page closed before its delayed steps ran must leave no socket bound and no script running.
    cancelDelayedSteps();
    // Both stops are started detached and are not awaited here.
    startDetached(stopTelemetryScript(), QStringLiteral("telemetry script stop"));
    startDetached(stopListeningToTelemetry(), QStringLiteral("overlay listener stop"));
    if (m_frameTimer)
        m_frameTimer->stop();
    if (m_freedMemoryTimer)
        m_freedMemoryTimer->stop();
    if (mascotAnimationTimer)
        mascotAnimationTimer->stop();
    if (hooks.restoreWindow) {
        // Parented to the application: the restore runs even when the page is deleted at once.
        const std::optional<QRect> bounds = savedWindowBounds;
        QObject* context = QCoreApplication::instance();
        if (context)
            appClock().singleShot(kWindowStepDelayMs, context, [bounds] {
                // The hook is looked up again when the timer fires.
                if (telemetryPageHooks().restoreWindow)
                    telemetryPageHooks().restoreWindow(bounds);
            });
    }
    printLine(QStringLiteral("🔴 Telemetry Script and UDP listener fully stopped."));
    if (m_timeTimer)
        m_timeTimer->stop();
    // Emitted last, after every stop has been requested.
    Q_EMIT closed();
}

// ---------------------------------------------------------------- clock, location, avatar, flash

QString TelemetryPageState::formatClockText(const QDateTime& localTime)
{
    // A fixed US English locale keeps the month abbreviation and AM/PM independent of the system
    // settings.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(localTime, QStringLiteral("MMM dd, yyyy • hh:mm:ss AP"));
}

QString TelemetryPageState::getFormattedTime() const
{
    return formatClockText(appClock().now());
}

QCoro::Task<QString> TelemetryPageState::getUserLocation()
{
    // Reads nothing from the state once the request is out, so the page may close meanwhile.
    return fetchUserLocation(m_config.geolocationUrl);
}

QCoro::Task<QString> TelemetryPageState::fetchUserLocation(QString baseUrl)
{
    // One manager for the app's lifetime: a reply must never outlive the manager that made it.
    static QNetworkAccessManager* network = new QNetworkAccessManager(QCoreApplication::instance());
    // TelemetryConfig removes one trailing slash from the base URL, so the document is at base
    // plus "/json" without a double slash.
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/json")));
    auto sending = sendRequest(*network, request, "GET", {}, limits::kLocation);
    const HttpReply reply = co_await std::move(sending);
    // No answer, a non-200 status, or a body that is not a JSON object each give a fixed text
    // instead of an error.
    if (!reply.answered())
        co_return QStringLiteral("Location fetch failed");  // no HTTP answer at all
    if (reply.status != 200)
        co_return QStringLiteral("Location unavailable");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        co_return QStringLiteral("Location fetch failed");
    const QJsonObject object = doc.object();
    // Missing keys read as empty strings: {"city":"Oslo"} alone gives "Oslo,  ()".
    const auto part = [&](const char* key) { return object.value(QLatin1String(key)).toVariant().toString(); };
    co_return part("city") + QStringLiteral(", ") + part("region") + QStringLiteral(" (") + part("country") +
        QStringLiteral(")");
}

void TelemetryPageState::applyLocation(const QString& text)
{
    // A result that arrives after the page has left the screen is dropped.
    if (!isMounted())
        return;
    locationText = text;
    rebuild();
}

QCoro::Task<> TelemetryPageState::loadUserAvatar()
{
    QPointer<TelemetryPageState> self(this);
    auto* auth = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    auto* documents =
        PlatformRegistry::instance().get<cloud::CloudDocuments>(QString::fromLatin1(service::kCloudDocuments));
    // Without either service, or without a signed-in user, the avatar stays as it was.
    if (!auth || !documents)
        co_return;
    const std::optional<cloud::CloudUser> user = auth->currentUser();
    if (!user)
        co_return;
    const cloud::DocumentSnapshot snapshot = co_await documents->get(QStringLiteral("users/") + user->uid);
    // self is checked only after the await; before it, the page is alive.
    if (!self || !snapshot.exists || !snapshot.data.contains(QStringLiteral("avatar")))
        co_return;
    self->avatarUrl = snapshot.data.value(QStringLiteral("avatar")).toString();
    self->rebuild();
}

void TelemetryPageState::startFlashing()
{
    if (m_flashTimer)
        m_flashTimer->stop();
    // Any earlier blink timer is stopped first, so only one of them drives the light.
    m_flashTimer = appClock().every(kFlashIntervalMs, this, [this] { flashTick(); });
}

void TelemetryPageState::flashTick()
{
    // While rpm is at or above shiftRpm, the light flips every 150 ms with a rebuild for each
    // flip. Below it, the light is set off without a rebuild, so the off state shows at the next
    // rebuild from another source.
    if (static_cast<double>(rpm) >= shiftRpm) {
        shiftLightFlashOn = !shiftLightFlashOn;
        rebuild();
    } else {
        shiftLightFlashOn = false;
    }
}

void TelemetryPageState::frameTick()
{
    // Cycles through 0 to 9; after 9 comes 0.
    spriteFrame = (spriteFrame + 1) % 10;
    rebuild();
}

// ---------------------------------------------------------------- script and feed

QCoro::Task<> TelemetryPageState::killExistingTelemetryProcesses()
{
    // Synchronous work wrapped as a task so that it can be awaited in the chain that startFeed
    // runs.
    m_script->killExistingTelemetryProcesses();
    co_return;
}

QCoro::Task<> TelemetryPageState::startTelemetryScript()
{
    co_await killExistingTelemetryProcesses();
    // If the page closed during the clean-up, no script is started.
    if (m_closed)
        co_return;
    // A failed launch also skips the second listener start.
    if (!m_script->startTelemetryScript())
        co_return;
    // A listener start in addition to the one in startFeed, kept in m_secondBindTimer so close()
    // can cancel it.
    m_secondBindTimer = appClock().singleShot(kSecondBindDelayMs, this, [this] {
        if (isMounted())
            startDetached(startListeningToTelemetry(), QStringLiteral("overlay listener start"));
    });
}

QCoro::Task<> TelemetryPageState::stopTelemetryScript()
{
    m_script->stopTelemetryScript();
    co_return;
}

QCoro::Task<> TelemetryPageState::startListeningToTelemetry()
{
    // No listener is started once the page has closed.
    if (m_closed)
        co_return;
    m_listener->start();
    co_return;
}

QCoro::Task<> TelemetryPageState::stopListeningToTelemetry()
{
    m_listener->stop();
    co_return;
}

bool TelemetryPageState::telemetryScriptRunning() const
{
    return m_script->isRunning();
}

bool TelemetryPageState::listenerRunning() const
{
    return m_listener->isBound();
}

qint64 TelemetryPageState::telemetryProcessId() const
{
    return m_script->processId();
}

quint16 TelemetryPageState::boundOverlayPort() const
{
    return m_listener->boundPort();
}

QString TelemetryPageState::boundOverlayAddress() const
{
    return m_listener->boundAddress().toString();
}

qint64 TelemetryPageState::overlayDatagramCount() const
{
    return m_listener->datagramCount();
}

// ---------------------------------------------------------------- record path

void TelemetryPageState::handleOverlayDatagram(QByteArrayView datagram)
{
    // Empty and invalid-UTF-8 datagrams have no text to log; every other status logs the raw text
    // first, whether the record is accepted or not.
    const OverlayDecodeResult result = decodeOverlayRecord(datagram);
    using Status = OverlayDecodeResult::Status;
    if (result.status != Status::Empty && result.status != Status::InvalidUtf8)
        telemetry::logged(rawRecordLogLine(result.text));
    // A rejected record is logged with its reason and changes nothing.
    if (!result.accepted()) {
        telemetry::logged(result.rejectionMessage());
        return;
    }
    const OverlayRecord& record = result.record;
    telemetry::logged(parsedCoreLogLine(record.core));
    // Lap times are stored even while the page is not mounted, so buildSessionRecord sees the
    // latest ones; the best lap changes only when the record carries one.
    if (record.playerGroupFound) {
        lastLapTime = record.playerLastLap;
        if (record.playerBestLap)
            bestLapTime = *record.playerBestLap;
    }
    // Every other field waits until the page is mounted.
    if (isMounted())
        applyRecord(record);
}

void TelemetryPageState::applyRecord(const OverlayRecord& record)
{
    const CoreTelemetry& c = record.core;
    // Kept to detect a track change below.
    const QString previousTrack = trackName;
    speed = c.speed;
    rpm = c.rpm;
    gear = c.gear;
    fuelPercent = c.fuel;
    trackName = c.track;
    // A POV lookup runs when there is no id yet or when the track changed; with an empty id it
    // runs for every record until an id arrives.
    if ((povVideoId.isEmpty() || c.track != previousTrack) && telemetryPageHooks().fetchPOVVideoId)
        telemetryPageHooks().fetchPOVVideoId(*this, c.track);
    throttle = c.throttle;
    brake = c.brake;
    incidentCount = c.incidents;
    redlineRpm = c.redlineRpm;
    shiftRpm = c.shiftRpm;
    licenseClass = c.licenseClass;
    safetyRating = c.safetyRating;
    iRating = c.iRating;
    driverName = c.playerName;
    carLeftRight = c.carLeftRight;
    tireTempLF = c.tempLF;
    tireTempRF = c.tempRF;
    tireTempLR = c.tempLR;
    tireTempRR = c.tempRR;
    standings = record.standings;
    // New standings invalidate the list that standingsList() caches.
    m_standingsCacheValid = false;
    liveDelta = c.liveDelta;
    position = c.position;
    lapsRemaining = c.lapsRemaining;
    latG = c.latG;
    longG = c.longG;
    vertG = c.vertG;
    inPit = c.inPit;
    trackTemp = c.trackTemp;
    airTemp = c.airTemp;
    humidity = c.humidity;
    windSpeed = c.windSpeed;
    windDirection = c.windDirection;
    skies = c.skies;
    trackWetness = c.trackWetness;
    wetDeclared = c.wetDeclared;
    flagText = c.flagText;
    bestSector1 = c.bestSector1;
    bestSector2 = c.bestSector2;
    bestSector3 = c.bestSector3;
    sector1 = c.sector1;
    sector2 = c.sector2;
    sector3 = c.sector3;

    // Derived after every field is set, since the tire and fuel trackers read the new values.
    const int lap = lapNumberOrZero(lapsRemaining);
    updateTireTracking(tires, lapsRemaining, lastLapTime, lap, {tireTempLF, tireTempRF, tireTempLR, tireTempRR}, latG,
                       longG);
    // The fuel tracker returns a line only when it has something to report, and that line is
    // printed.
    if (const std::optional<QString> line = updateFuelEstimation(fuel, lapsRemaining, inPit, fuelPercent, lastLapTime))
        printLine(*line);
    Q_EMIT recordApplied();
    // A frame-limited rebuild rather than rebuild(), so a burst of records leads to at most one
    // round of announcements per frame.
    rebuildForDisplay();
}

// ---------------------------------------------------------------- race computations for the screens

void TelemetryPageState::resetTireWear(const QString& which)
{
    // When the reset reports false, nothing is rebuilt or shown.
    if (!gridhawk::resetTireWear(tires, which))
        return;
    rebuild();
    Q_EMIT snackBarRequested(tireResetNotice(which), 2000, QStringLiteral("#69F0AE"));
}

double TelemetryPageState::estimatedWear(bool isFront, int laps, double peakTemp) const
{
    return gridhawk::estimatedWear(tires, isFront, laps, peakTemp);
}

double TelemetryPageState::calculateFocusScore(bool inPit, double speed, double best, double last) const
{
    return gridhawk::calculateFocusScore(inPit, speed, best, last);
}

QVariant TelemetryPageState::getTrueGapByRacePosition() const
{
    // No gap gives a null QVariant, which QML reads as undefined; a missing neighbour becomes an
    // empty map.
    const std::optional<RacePositionGap> gap = gridhawk::getTrueGapByRacePosition(standings, driverName);
    if (!gap)
        return {};
    return QVariantMap{{QStringLiteral("ahead"), gap->ahead ? gap->ahead->toVariantMap() : QVariantMap()},
                       {QStringLiteral("behind"), gap->behind ? gap->behind->toVariantMap() : QVariantMap()}};
}

QString TelemetryPageState::getCarNameForPlayer() const
{
    return gridhawk::getCarNameForPlayer(standings, driverName);
}

// ---------------------------------------------------------------- property readers

QVariantList TelemetryPageState::standingsList() const
{
    // Built when a screen reads it, not for every record: most records are never drawn.
    if (!m_standingsCacheValid) {
        // The cache is refilled only on the first read after the standings change.
        m_standingsCache.clear();
        m_standingsCache.reserve(standings.size());
        for (const DriverStanding& d : standings)
            m_standingsCache.append(d.toVariantMap());
        m_standingsCacheValid = true;
    }
    return m_standingsCache;
}

QVariant TelemetryPageState::savedWindowBoundsValue() const
{
    // Null when no window bounds were saved.
    return savedWindowBounds ? QVariant(*savedWindowBounds) : QVariant();
}

QVariant TelemetryPageState::lastTrackedLap() const
{
    return optionalValue(tires.lastTrackedLap);
}

QVariant TelemetryPageState::fuelLapsEstimate() const
{
    return optionalValue(fuel.fuelLapsEstimate);
}

QVariant TelemetryPageState::lastFuelLevel() const
{
    return optionalValue(fuel.lastFuelLevel);
}

QVariant TelemetryPageState::lastFuelLap() const
{
    return optionalValue(fuel.lastFuelLap);
}

}  // namespace gridhawk
