#pragma once

#include "app/crew_chief/crew_race_state.h"
#include "app/crew_chief/race_call_selector.h"
#include "platform/core/export.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <functional>

namespace gridhawk {

class Clock;
class CrewTelemetryHub;
class LogBudget;
class CrewTelemetrySubscription;

// What the listener needs from the crew chief state it belongs to.
struct CrewListenerHooks {
    std::function<QString()> driverName;
    // The state is still attached to a page (a detached state counts as attached).
    std::function<bool()> isAttached;
    std::function<QString()> lastMessage;
    std::function<void(const QString&)> setLastMessage;
    // Starts speech without waiting for it.
    std::function<void(const QString&)> speak;
    // Copies the race update into the crew chief state in use; throws std::exception when there
    // is none.
    std::function<void(const CrewRaceState&)> publish;
    // Optional: when the state keeps its race fields itself, the listener reads them before each
    // datagram (another listener may have copied into them) and writes them back wherever the
    // datagram stores values. Without these, the listener's own copy is the state's race.
    std::function<CrewRaceState()> loadRace;
    std::function<void(const CrewRaceState&)> storeRace;
};

// The crew feed of one crew chief state: the socket subscription, the datagram handler, the
// track-change welcome line and the race calls. Owns the state's race copy.
class GRIDHAWK_APP_EXPORT CrewTelemetryListener : public QObject {
    Q_OBJECT
public:
    struct Endpoint {
        QHostAddress address;
        quint16 port = 0;
    };

    // The configured feed address: "feeds.bindAddress" (default 127.0.0.1) and "feeds.crewPort"
    // (default 5006).
    static Endpoint configuredEndpoint();

    CrewTelemetryListener(CrewTelemetryHub& hub, Clock& clock, CrewRandomIndex random, CrewListenerHooks hooks,
                          QObject* parent = nullptr);
    ~CrewTelemetryListener() override;

    // startListeningToCrewTelemetry: stops a previous subscription, then subscribes. False
    // when the port cannot be bound (the failure is printed and logged).
    bool start();
    bool start(const Endpoint& endpoint);
    // stopListeningToCrewTelemetry; safe when nothing runs.
    void stop();
    bool isListening() const;

    // What one datagram prints and logs (its report: the snapshot, the update block, an error) is
    // bounded per second: past it the reports are dropped and one line a second says how many
    // were. The datagrams are handled, and their race calls made, all the same.
    static constexpr int maxReportsPerSecond = 60;

    // The datagram handler.
    void handleDatagram(const QByteArray& datagram);

    const CrewRaceState& race() const { return m_race; }
    CrewRaceState& race() { return m_race; }

Q_SIGNALS:
    // The race update of a datagram has been stored (the page redraws).
    void raceUpdated();
    // A race call was chosen (before it is spoken).
    void raceCallChosen(const QString& label, const QString& text);

private:
    void process(const QByteArray& datagram);
    void scheduleWelcome();
    void loadRace();
    void storeRace();
    QString driverName() const;
    // Printed and logged, or printed only, when this datagram's report is within the bound.
    void report(const QStringList& lines) const;
    void reportToConsole(const QStringList& lines) const;

    CrewTelemetryHub& m_hub;
    Clock& m_clock;
    RaceCallSelector m_selector;
    CrewListenerHooks m_hooks;
    CrewRaceState m_race;
    QPointer<CrewTelemetrySubscription> m_subscription;
    LogBudget* m_reports;
    bool m_reporting = true;  // the current datagram's report is within the bound
};

}  // namespace gridhawk
