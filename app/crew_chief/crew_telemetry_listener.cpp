/*
 * Connects one crew chief state to the shared crew feed. start subscribes through the hub and
 * wires up the subscription's signals, and each datagram is then decoded, stepped into the race
 * state, turned into a race call and reported. The race state passes through the optional hooks:
 * loadRace before a step, storeRace after each change, and publish at the end. Reports are limited
 * by a LogBudget that is asked once per datagram. Race calls and speech are not limited.
 */
#include "app/crew_chief/crew_telemetry_listener.h"

#include "app/crew_chief/crew_telemetry_hub.h"
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/log_budget.h"
#include "platform/core/app_config.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"

#include <exception>

namespace gridhawk {

namespace {

// Milliseconds between a track change and the welcome check in scheduleWelcome.
constexpr int kWelcomeDelayMs = 5000;

void printAndLog(const QStringList& lines)
{
    printLines(lines);
    GridhawkLogger::log(lines);
}

void printAndLog(const QString& text)
{
    printAndLog(QStringList{text});
}

}  // namespace

CrewTelemetryListener::Endpoint CrewTelemetryListener::configuredEndpoint()
{
    const QString address = appConfig().string(QStringLiteral("feeds.bindAddress"), QStringLiteral("127.0.0.1"));
    const int port = appConfig().integer(QStringLiteral("feeds.crewPort"), 5006);
    return {QHostAddress(address), static_cast<quint16>(port)};
}

CrewTelemetryListener::CrewTelemetryListener(CrewTelemetryHub& hub, Clock& clock, CrewRandomIndex random,
                                             CrewListenerHooks hooks, QObject* parent)
    : QObject(parent),
      m_hub(hub),
      m_clock(clock),
      m_selector(std::move(random)),
      m_hooks(std::move(hooks)),
      m_reports(new LogBudget(
          clock, maxReportsPerSecond,
          [](qint64 dropped, int perSecond) {
              // Printed and logged directly rather than through report, so the count of dropped
              // reports is never itself dropped.
              printAndLog(QStringLiteral("⚠️ %1 more crew feed reports dropped (over %2 a second)").arg(dropped).arg(perSecond));
          },
          this))
{
}

CrewTelemetryListener::~CrewTelemetryListener()
{
    // The subscription's destructor cancels it, so the hub closes the socket when this was its
    // last subscriber. The QPointer makes this a no-op once the subscription is already gone.
    delete m_subscription;
}

bool CrewTelemetryListener::start()
{
    return start(configuredEndpoint());
}

bool CrewTelemetryListener::start(const Endpoint& endpoint)
{
    // Stopping first means a restart never holds two subscriptions; stop also prints its line when
    // nothing was running.
    stop();
    printAndLog(QStringLiteral("🔍 Attempting to bind UDP on port AI %1...").arg(endpoint.port));
    QString error;
    // A null address means the text is not an IP literal, for example "localhost", so subscribe is
    // skipped and the same failure path reports it.
    if (endpoint.address.isNull())
        error = QStringLiteral("the bind address is not an IP address");
    CrewTelemetrySubscription* subscription =
        error.isEmpty() ? m_hub.subscribe(endpoint.address, endpoint.port, this, &error) : nullptr;
    if (!subscription) {
        printAndLog(QStringLiteral("❌ ERROR: Could not bind to UDP port %1. Exception: %2").arg(endpoint.port).arg(error));
        return false;
    }
    printAndLog(QStringLiteral("✅ Successfully bound to UDP port AI %1").arg(endpoint.port));
    // errorOccurred and finished arrive after the hub has ended the subscription, so isListening
    // turns false while m_subscription stays set until stop.
    m_subscription = subscription;
    connect(subscription, &CrewTelemetrySubscription::datagramReceived, this, &CrewTelemetryListener::handleDatagram);
    connect(subscription, &CrewTelemetrySubscription::errorOccurred, this,
            [](const QString& message) { printAndLog(QStringLiteral("🚨 UDP Listener Error: ") + message); });
    connect(subscription, &CrewTelemetrySubscription::finished, this,
            [] { printAndLog(QStringLiteral("🔴 UDP Listener stopped unexpectedly.")); });
    return true;
}

void CrewTelemetryListener::stop()
{
    if (m_subscription) {
        // Cancelling now removes it from the hub at once. deleteLater covers stop running inside
        // this subscription's own datagramReceived emission.
        m_subscription->cancel();
        m_subscription->deleteLater();
        m_subscription = nullptr;
    }
    printLine(QStringLiteral("🔴 Stopped UDP listener."));
}

bool CrewTelemetryListener::isListening() const
{
    return m_subscription && m_subscription->isActive();
}

QString CrewTelemetryListener::driverName() const
{
    return m_hooks.driverName ? m_hooks.driverName() : QStringLiteral("driver");
}

void CrewTelemetryListener::report(const QStringList& lines) const
{
    if (m_reporting)
        printAndLog(lines);
}

void CrewTelemetryListener::reportToConsole(const QStringList& lines) const
{
    if (m_reporting)
        printLines(lines);
}

void CrewTelemetryListener::handleDatagram(const QByteArray& datagram)
{
    // One answer covers the whole datagram, so its lines are printed all together or not at all.
    m_reporting = m_reports->take();
    if (datagram.isEmpty()) {
        report({QStringLiteral("⚠️ Received empty datagram.")});
        return;
    }
    // Decode failures come back as results; this catches what the step or hooks throw, such as
    // publish when there is no state in use.
    try {
        process(datagram);
    } catch (const std::exception& error) {
        report({QStringLiteral("⚠️ Error processing AI telemetry data: ") + QString::fromUtf8(error.what())});
    }
}

void CrewTelemetryListener::process(const QByteArray& datagram)
{
    const CrewPacketDecodeResult decoded = decodeCrewTelemetryPacket(datagram);
    if (!decoded.packet) {
        report({QStringLiteral("⚠️ Error processing AI telemetry data: ") + decoded.error});
        return;
    }
    const CrewTelemetryPacket& packet = *decoded.packet;
    const QString name = driverName();

    // Reads the state's race first, picking up anything another listener stored into it since the
    // last datagram.
    loadRace();
    CrewPacketStep step = processCrewPacket(m_race, packet, name);
    m_race = std::move(step.state);
    // Stored straight away, so a track reset reaches the state even when no race update follows.
    storeRace();
    if (step.trackChanged) {
        report({QStringLiteral("🗺️ Track changed to ") + m_race.trackName + QStringLiteral(" — resetting lap history.")});
        scheduleWelcome();
    }
    if (!step.triggersRaceUpdate) {
        report({QStringLiteral("⏳ No new lap or valid telemetry event — skipping update.")});
        return;
    }

    const RaceUpdateOutcome outcome = m_selector.generateRaceUpdate(m_race, name, RaceUpdateInput::fromPacket(packet));
    if (outcome.call) {
        // The last message is set only while attached, and the welcome check reads it to decide
        // whether the driver has heard anything yet.
        if (m_hooks.isAttached && m_hooks.isAttached() && m_hooks.setLastMessage)
            m_hooks.setLastMessage(outcome.call->text);
        Q_EMIT raceCallChosen(raceCallLabel(outcome.call->category), outcome.call->text);
    }
    reportToConsole(outcome.consoleLines);
    if (outcome.call && m_hooks.speak)
        m_hooks.speak(outcome.call->text);

    // storeRaceUpdate changes m_race; it is written back before raceUpdated so the redrawn page
    // sees the stored values.
    storeRaceUpdate(m_race, packet);
    storeRace();
    Q_EMIT raceUpdated();
    report(crewTelemetrySnapshot(m_race, packet));
    if (m_hooks.publish)
        m_hooks.publish(m_race);
}

void CrewTelemetryListener::loadRace()
{
    if (m_hooks.loadRace)
        m_race = m_hooks.loadRace();
}

void CrewTelemetryListener::storeRace()
{
    if (m_hooks.storeRace)
        m_hooks.storeRace(m_race);
}

void CrewTelemetryListener::scheduleWelcome()
{
    // Each track change schedules its own check. The race is reloaded when the timer fires, so the
    // welcome names the track current at that moment.
    m_clock.singleShot(kWelcomeDelayMs, this, [this] {
        loadRace();
        const bool attached = m_hooks.isAttached && m_hooks.isAttached();
        // Counts as quiet when there is no lastMessage hook or its text is empty; once an attached
        // race call has set a message, no welcome is spoken.
        const bool quiet = !m_hooks.lastMessage || m_hooks.lastMessage().isEmpty();
        if (!attached || !quiet || !m_hooks.speak)
            return;
        m_hooks.speak(QStringLiteral("Welcome to ") + m_race.trackName + QStringLiteral(", ") + driverName()
                      + QStringLiteral(". Head over to the pits."));
    });
}

}  // namespace gridhawk
