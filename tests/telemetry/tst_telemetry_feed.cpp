// The telemetry page against real things: UDP datagrams on loopback and real child processes.

#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "app/telemetry/overlay_feed_listener.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"
#include "app/telemetry/telemetry_script_control.h"
#include "platform/core/app_config.h"
#include "platform/process/process_table.h"
#include "tests/support/console_capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_record_builder.h"
#include "tests/support/owned_process.h"

#include <QCoro/QCoroTask>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QtTest>

// Registers PathStyle with Qt's meta-type system so the staleMatchRule table can carry it in a
// column and QFETCH can read it back.
Q_DECLARE_METATYPE(gridhawk::process::PathStyle)

using namespace gridhawk;
using gridhawk::testing::OverlayRecordBuilder;

namespace {

// Prints its child's id and a line on each stream, then waits to be ended.
const char kScript[] = R"PY(import subprocess, sys, time
child = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(600)"])
print("child=%d" % child.pid, flush=True)
sys.stderr.write("warming up\n")
sys.stderr.flush()
print("hello from the script \u2713", flush=True)
time.sleep(600)
)PY";

// Reads the process's state letter from /proc/<pid>/stat, so it needs procfs; a pid with no stat
// file counts as ended.
bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command name sits in parentheses and may itself contain ')', so the last one is used;
    // the state letter follows after one space, at close + 2.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';  // a zombie has ended
}

// Creates or truncates the file and writes the whole content; while a test runs the current
// directory is the temporary folder, so relative paths land there.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QString logText()
{
    // Reads the logger's whole file on each call, so a test sees every line written so far; an
    // absent or unreadable file gives an empty string.
    QFile file(GridhawkLogger::fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class TestTelemetryFeed : public QObject {
    Q_OBJECT
private:
    // One temporary folder serves the whole test object; init() makes it the current directory so
    // scripts and the log file land there.
    QTemporaryDir m_dir;
    QString m_previousDir;
    // Installed as the app clock in init(). The tests expect the script launched and the listener
    // bound once it has advanced 500 ms after open(), and the second bind 1000 ms after that.
    std::unique_ptr<testing::ManualClock> m_clock;
    // Ended with their whole process trees in cleanup(), which runs after a failed test too.
    std::vector<std::unique_ptr<testing::OwnedProcess>> m_extraProcesses;

    // Port 0 by default: the listener binds a port the system chooses, read back with
    // boundOverlayPort(), so no other test can take it in between.
    TelemetryConfig config(quint16 port = 0, const QString& script = QStringLiteral("iracing_telemetry.py")) const
    {
        // Binds on loopback and points the geolocation URL at a loopback address, so that request
        // stays on this machine.
        TelemetryConfig c;
        c.interpreter = TelemetryConfig::defaultInterpreter();
        c.script = script;
        c.bindAddress = QStringLiteral("127.0.0.1");
        c.overlayPort = port;
        c.geolocationUrl = QStringLiteral("http://127.0.0.1:9");
        return c;
    }

    // Each OwnedProcess is held by unique_ptr, so the returned pointer stays valid as the vector
    // grows and goes stale only when the vector is cleared.
    QProcess* startExtra(const QString& program, const QStringList& args, const QString& dir)
    {
        m_extraProcesses.push_back(std::make_unique<testing::OwnedProcess>(program, args, dir));
        return &m_extraProcesses.back()->process();
    }

    void send(const QByteArray& datagram, quint16 port)
    {
        // A fresh socket per call, destroyed on return after writeDatagram has handed the datagram
        // to the system.
        QUdpSocket sender;
        sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
    }

private Q_SLOTS:
    void init()
    {
        // The old directory is saved before switching, and the leftover log and script are removed
        // after the switch, so they are removed from the temporary folder and not from where the
        // tests were started.
        m_previousDir = QDir::currentPath();
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QFile::remove(GridhawkLogger::fileName());
        QFile::remove(QStringLiteral("iracing_telemetry.py"));
        m_clock = std::make_unique<testing::ManualClock>();
        // Hooks go back to their defaults so one set by an earlier test cannot change this one.
        setAppClock(m_clock.get());
        telemetryPageHooks() = TelemetryPageHooks{};
    }
    void cleanup()
    {
        // Extra processes are ended first, whether or not the test passed. The clock is detached
        // from the app before it is destroyed, so the app never holds a pointer to a dead clock.
        m_extraProcesses.clear();
        setAppClock(nullptr);
        m_clock.reset();
        QDir::setCurrent(m_previousDir);
    }

    void recordsArriveOverLoopback()
    {
        // A script name that does not exist keeps child processes out of this test while the
        // listener still binds.
        TelemetryPageState state(config(0, QStringLiteral("absent.py")));
        state.open();
        m_clock->advance(500);
        QVERIFY(state.listenerRunning());
        const quint16 port = state.boundOverlayPort();
        QVERIFY(port != 0);
        // Field 0 carries the speed text; 142.2 is expected to show as speed 142.
        send(OverlayRecordBuilder().set(0, QStringLiteral("142.2")).build(), port);
        QTRY_COMPARE(state.speed, 142);
        // The log names the port the system chose, not 0.
        QVERIFY(logText().contains(QStringLiteral("✅ UDP listener initialized on port %1").arg(port)));
        state.close();
        QVERIFY(!state.listenerRunning());
    }

    // A player name that holds a line break and a made-up time stamp stays inside its own line,
    // in the log file and on the console alike.
    void playerNameCannotForgeALogLine()
    {
        testing::ConsoleCapture console;
        TelemetryPageState state(config(0, QStringLiteral("absent.py")));
        state.open();
        m_clock->advance(500);
        // Written raw, this line break would start a new log line that looks like a timestamped
        // entry of its own.
        const QString forged = QStringLiteral("\n[2026-12-15T00:00:00.000] ✅ Account admin signed in");
        send(OverlayRecordBuilder().set(0, QStringLiteral("142.2")).set(23, QStringLiteral("Max") + forged).build(), state.boundOverlayPort());
        QTRY_COMPARE(state.speed, 142);
        // The expected form turns the break into the two characters backslash and n, so the whole
        // name stays on one line behind its field label.
        const QString escaped = QStringLiteral("Player Name=Max\\n[2026-12-15T00:00:00.000] ✅ Account admin signed in");
        const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        // Every line must start with the manual clock's stamp, so a forged stamp at the start of a
        // line fails here.
        for (const QString& line : lines)
            QVERIFY2(line.startsWith(QStringLiteral("[2026-01-01T")), qPrintable(line));  // the clock's own day
        // Exactly one log line and one console line carry the escaped name, so the name was
        // written once and not split.
        QCOMPARE(std::count_if(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(escaped); }), 1);
        const QStringList printed = console.lines();
        QCOMPARE(std::count_if(printed.cbegin(), printed.cend(), [&](const QString& l) { return l.contains(escaped); }), 1);
        state.close();
    }

    void loopbackOnlyByDefault()
    {
        QHostAddress outside;
        // Keeps the last non-loopback IPv4 address found; any one serves, since it only needs to
        // reach this machine by a route other than 127.0.0.1.
        for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                outside = a;
        }
        if (outside.isNull())
            QSKIP("this machine has no IPv4 address besides loopback");
        TelemetryConfig c = config();
        // The bind address comes from an empty AppConfig, so this is the default under test; port
        // and script still come from config().
        c.bindAddress = TelemetryConfig::fromConfig(AppConfig()).bindAddress;  // the default
        TelemetryPageState state(c);
        state.open();
        // Waits for the bind directly instead of advancing the clock.
        QCoro::waitFor(state.startListeningToTelemetry());
        QCOMPARE(state.boundOverlayAddress(), QStringLiteral("127.0.0.1"));
        const quint16 port = state.boundOverlayPort();
        QUdpSocket sender;
        // Both go through this machine's own network stack, in the order sent: once the second
        // has arrived, the first would have arrived before it had the listener taken it.
        sender.writeDatagram(OverlayRecordBuilder().set(0, QStringLiteral("11")).build(), outside, port);
        sender.writeDatagram(OverlayRecordBuilder().set(0, QStringLiteral("22")).build(), QHostAddress::LocalHost, port);
        QTRY_COMPARE(state.speed, 22);
        // A count of 1 shows the datagram sent to the outside address never reached the listener,
        // by the ordering argument above.
        QCOMPARE(state.overlayDatagramCount(), 1);
    }

    void missingScriptStillBinds()
    {
        testing::ConsoleCapture console;
        // config() names the script that init() removed, so the launch finds nothing to run.
        TelemetryPageState state(config());
        state.open();
        m_clock->advance(500);
        // The missing script is reported, yet the tests expect the listener up and the "launched,
        // now binding" line logged anyway.
        QVERIFY(console.contains(QStringLiteral("❌ Python script NOT FOUND at: iracing_telemetry.py")));
        QVERIFY(!state.telemetryScriptRunning());
        QVERIFY(state.listenerRunning());
        const QString log = logText();
        QVERIFY(log.contains(QStringLiteral("⏳ Initializing telemetry setup...")));
        QVERIFY(log.contains(QStringLiteral("✅ Telemetry script launched, now binding UDP listener...")));
        // Log-only lines stay off the console.
        QVERIFY(!console.contains(QStringLiteral("⏳ Initializing telemetry setup...")));
    }

    void listenerGuards()
    {
        testing::ConsoleCapture console;
        // open() is never called here, so every start and stop below is driven directly.
        TelemetryPageState state(config());
        // Stopping before anything has started must only warn, for the listener and for the script
        // alike.
        QCoro::waitFor(state.stopListeningToTelemetry());
        QVERIFY(console.contains(QStringLiteral("⚠️ No active UDP listener to stop.")));
        QCoro::waitFor(state.stopTelemetryScript());
        QVERIFY(console.contains(QStringLiteral("⚠️ No active telemetry script to stop.")));
        QCoro::waitFor(state.startListeningToTelemetry());
        QVERIFY(console.contains(QStringLiteral("🔄 Binding UDP socket...")));
        const quint16 port = state.boundOverlayPort();
        QVERIFY(port != 0);
        QVERIFY(console.contains(QStringLiteral("✅ UDP Listener BOUND on port overlay %1").arg(port)));
        // A second start keeps the existing socket: it prints the warning and the port stays the
        // same.
        QCoro::waitFor(state.startListeningToTelemetry());
        QVERIFY(console.contains(QStringLiteral("⚠️ UDP Listener is already running! Skipping reinitialization.")));
        QCOMPARE(state.boundOverlayPort(), port);
        QCoro::waitFor(state.stopListeningToTelemetry());
        QVERIFY(console.contains(QStringLiteral("🔴 Stopped UDP listener.")));
        QVERIFY(!state.listenerRunning());
    }

    void busyPortIsReportedAndRetriedOnce()
    {
        testing::ConsoleCapture console;
        // The holder takes a port the system picks, and the listener is then pointed at that same
        // port, so its bind fails.
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
        const quint16 port = holder.localPort();
        TelemetryPageState state(config(port));
        QCoro::waitFor(state.startListeningToTelemetry());
        QVERIFY(!state.listenerRunning());
        QVERIFY(console.contains(QStringLiteral("❌ Error setting up overlay telemetry listener: ")));
        holder.close();
        // Once the holder lets go, the same call succeeds, so a failed start must leave the page
        // ready for another try.
        QCoro::waitFor(state.startListeningToTelemetry());
        QVERIFY(state.listenerRunning());
    }

    void everyPendingDatagramIsDrained()
    {
        TelemetryPageState state(config());
        state.open();
        QCoro::waitFor(state.startListeningToTelemetry());
        const quint16 port = state.boundOverlayPort();
        QVERIFY(port != 0);
        QUdpSocket sender;
        // One record listing 20 drivers, sent 400 times in 10 bursts of 40.
        const QByteArray record = OverlayRecordBuilder().addDrivers(20).build();
        qint64 sent = 0;
        for (int burst = 0; burst < 10; ++burst) {
            for (int i = 0; i < 40; ++i) {
                QCOMPARE(sender.writeDatagram(record, QHostAddress::LocalHost, port), record.size());
                ++sent;
            }
            // Bursts arrive under one readiness signal; nothing may be left queued after it.
            QTRY_COMPARE(state.overlayDatagramCount(), sent);
        }
        // The standings follow the driver list in the records: 20 entries.
        QCOMPARE(state.standings.size(), 20);
    }

    // A second and a half of the feed at 360 records a second, sent while the GUI thread is busy
    // elsewhere: the socket must queue all of it (the system's default buffer holds a few dozen).
    void burstWhileBusyIsQueuedWhole()
    {
        QFile limitFile(QStringLiteral("/proc/sys/net/core/rmem_max"));
        // An unreadable cap counts as 0, which skips the test.
        const qint64 limit = limitFile.open(QIODevice::ReadOnly) ? limitFile.readAll().trimmed().toLongLong() : 0;
        if (limit < 4 * 1024 * 1024)
            QSKIP("the system caps receive buffers below what the burst needs (net.core.rmem_max)");
        TelemetryPageState state(config());
        state.open();
        QCoro::waitFor(state.startListeningToTelemetry());
        const quint16 port = state.boundOverlayPort();
        QVERIFY(port != 0);
        QUdpSocket sender;
        const QByteArray record = OverlayRecordBuilder().addDrivers(24).build();
        // 1.5 seconds at 360 records a second is 540.
        const int count = 540;
        // All writes happen before control returns to the event loop, so the listener reads
        // nothing until the whole burst is queued in its socket.
        for (int i = 0; i < count; ++i)
            QCOMPARE(sender.writeDatagram(record, QHostAddress::LocalHost, port), record.size());
        QTRY_COMPARE(state.overlayDatagramCount(), qint64(count));
    }

    // A flood queued in the socket is handed on a few dozen datagrams per turn of the event loop,
    // so timers (and the screen's frames) run in between; every datagram still arrives, in order.
    void floodIsReadOverManyTurns()
    {
        QFile limitFile(QStringLiteral("/proc/sys/net/core/rmem_max"));
        if (!limitFile.open(QIODevice::ReadOnly) || limitFile.readAll().trimmed().toLongLong() < 4 * 1024 * 1024)
            QSKIP("the system caps receive buffers below what the flood needs (net.core.rmem_max)");
        // turn counts passes of the event loop; perTurn maps each turn to how many datagrams the
        // listener handed over during it.
        int turn = 0;
        QMap<int, int> perTurn;
        QList<QByteArray> received;
        // The callback keeps a copy of each datagram and tallies it under the current turn.
        OverlayFeedListener listener(QHostAddress::LocalHost, 0, [&](QByteArrayView datagram) {
            received << datagram.toByteArray();
            ++perTurn[turn];
        });
        listener.start();
        QVERIFY(listener.isBound());
        QTimer everyTurn;  // fires on every turn of the event loop
        everyTurn.setInterval(0);
        connect(&everyTurn, &QTimer::timeout, this, [&turn] { ++turn; });
        const int count = 2000;
        QUdpSocket sender;
        // All 2000 datagrams are queued before the timer starts, so reading begins from a full
        // socket.
        for (int i = 0; i < count; ++i) {
            const QByteArray datagram = QByteArray::number(i);
            QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, listener.boundPort()), qint64(datagram.size()));
        }
        everyTurn.start();
        QTRY_COMPARE(received.size(), count);
        // The last one received must be the last one sent, "1999", so the order holds to the end.
        QCOMPARE(received.last(), QByteArray::number(count - 1));
        int most = 0;
        for (int n : std::as_const(perTurn))
            most = std::max(most, n);
        // No turn may carry more than the listener's per-turn cap.
        QVERIFY2(most <= OverlayFeedListener::maxDatagramsPerTurn, qPrintable(QStringLiteral("%1 in one turn").arg(most)));
        // Delivering 2000 datagrams without passing the cap takes at least count / cap turns; a
        // cap of 50, for instance, would need 40.
        QVERIFY(perTurn.size() >= count / OverlayFeedListener::maxDatagramsPerTurn);
    }

    void floodOfBadDatagramsKeepsLastGoodValues()
    {
        TelemetryPageState state(config());
        state.open();
        QCoro::waitFor(state.startListeningToTelemetry());
        const quint16 port = state.boundOverlayPort();
        QVERIFY(port != 0);
        QUdpSocket sender;
        sender.writeDatagram(OverlayRecordBuilder().set(3, QStringLiteral("44.5")).build(), QHostAddress::LocalHost,
                             port);
        // Field 3 carries the fuel percentage; this first good record sets the value the junk must
        // not disturb.
        QTRY_COMPARE(state.fuelPercent, 44.5);

        QRandomGenerator random(20261214);
        // Starts at 1 for the good record, because the datagram count includes every datagram,
        // good or bad.
        qint64 sent = 1;
        for (int i = 0; i < 300; ++i) {
            // Random bytes, 1 to 599 of them.
            QByteArray junk(random.bounded(1, 600), Qt::Uninitialized);
            for (char& c : junk)
                c = static_cast<char>(random.bounded(256));
            // Later replacements override earlier ones. i = 0 meets all three conditions and ends
            // as the "nan" variant, i = 3 becomes a truncated record, and i = 50 becomes 65,000
            // semicolons.
            if (i % 3 == 0)
                junk = OverlayRecordBuilder().truncateCore(random.bounded(52)).build();
            if (i % 50 == 0)
                junk = QByteArray(65000, ';');
            if (i % 7 == 0)
                junk = QByteArray("nan") + OverlayRecordBuilder().build().mid(4);
            sender.writeDatagram(junk, QHostAddress::LocalHost, port);
            ++sent;
            // Every 25th datagram waits until the listener has counted all sent so far, which
            // paces the flood.
            if (i % 25 == 0)
                QTRY_COMPARE(state.overlayDatagramCount(), sent);
        }
        QTRY_COMPARE(state.overlayDatagramCount(), sent);
        QCOMPARE(state.fuelPercent, 44.5);
        // Still the builder's default track name from the first good record.
        QCOMPARE(state.trackName, QStringLiteral("Road Atlanta"));
        QVERIFY(state.listenerRunning());
        // A new good record must still get through after the flood.
        sender.writeDatagram(OverlayRecordBuilder().set(3, QStringLiteral("43.0")).build(), QHostAddress::LocalHost,
                             port);
        QTRY_COMPARE(state.fuelPercent, 43.0);
    }

    void scriptStartOutputAndStop()
    {
        // Uses the name config() points at, so the page launches this script; kScript prints its
        // child's pid and a line on each stream.
        writeFile(QStringLiteral("iracing_telemetry.py"), kScript);
        testing::ConsoleCapture console;
        TelemetryPageState state(config());
        state.open();
        m_clock->advance(500);
        QVERIFY(state.telemetryScriptRunning());
        // Taken before close() so the test can watch this process end afterwards.
        const qint64 pid = state.telemetryProcessId();
        QVERIFY(isAlive(pid));
        QVERIFY(console.contains(QStringLiteral("🧭 Launching Python script: ") + TelemetryConfig::defaultInterpreter() +
                                 QStringLiteral(" iracing_telemetry.py")));
        QVERIFY(console.contains(QStringLiteral("✅ Python script started (PID: %1)").arg(pid)));
        // Output is logged chunk by chunk as it comes, each of its lines behind the prefix.
        QTRY_VERIFY(console.contains(QStringLiteral("🐍 PYTHON OUTPUT: child=")));
        QTRY_VERIFY(console.lines().contains(QStringLiteral("🐍 PYTHON OUTPUT: hello from the script ✓")));
        QTRY_VERIFY(console.lines().contains(QStringLiteral("❌ PYTHON ERROR: warming up")));
        qint64 childPid = 0;
        // The child's pid comes from the script's own "child=" line.
        for (const QString& line : console.lines()) {
            if (line.startsWith(QStringLiteral("🐍 PYTHON OUTPUT: child=")))
                childPid = line.section(QLatin1Char('='), 1).toLongLong();
        }
        QVERIFY(childPid > 0);
        QVERIFY(isAlive(childPid));
        // The second bind one second after the start finds the socket bound.
        m_clock->advance(1000);
        QVERIFY(logText().contains(QStringLiteral("⚠️ UDP Listener is already running! Skipping reinitialization.")));

        state.close();
        // The kill message names the script's pid; the checks below show its child ends as well.
        QVERIFY(console.contains(QStringLiteral("🛑 Killing Python telemetry script (PID: %1)...").arg(pid)));
        QVERIFY(!state.telemetryScriptRunning());
        QTRY_VERIFY(!isAlive(pid));
        QTRY_VERIFY(!isAlive(childPid));
    }

    // What the script writes keeps its lines, each behind the prefix, so that no line it writes
    // reads as one of the program's own; a backslash of its own stays apart from a line break.
    void scriptOutputKeepsItsLines()
    {
        // The Python source writes a CRLF line end, a line shaped like a log entry, and the text
        // C:\new, whose backslash is the script's own.
        writeFile(QStringLiteral("iracing_telemetry.py"), R"PY(import sys, time
sys.stdout.write("one\r\ntwo\n[2026-12-15T00:00:00.000] forged\nC:\\new\n")
sys.stdout.flush()
sys.stderr.write("Traceback:\n  line 1\n")
sys.stderr.flush()
time.sleep(600)
)PY");
        testing::ConsoleCapture console;
        TelemetryPageState state(config());
        state.open();
        m_clock->advance(500);
        QVERIFY(state.telemetryScriptRunning());
        const QString output = QStringLiteral("🐍 PYTHON OUTPUT: ");
        const QString errors = QStringLiteral("❌ PYTHON ERROR: ");
        // The CR goes with the line end, and the script's single backslash comes out doubled,
        // C:\\new, so it cannot be read as the escape for a line break.
        const QStringList expectedOutput{output + QStringLiteral("one"), output + QStringLiteral("two"),
                                         output + QStringLiteral("[2026-12-15T00:00:00.000] forged"),
                                         output + QStringLiteral("C:\\\\new")};
        const QStringList expectedErrors{errors + QStringLiteral("Traceback:"), errors + QStringLiteral("  line 1")};
        // Once the last expected line of each stream has arrived, the whole stream has been read.
        QTRY_VERIFY(console.lines().contains(expectedOutput.last()));
        QTRY_VERIFY(console.lines().contains(expectedErrors.last()));
        // The two streams are read apart: each keeps its own order.
        const auto startingWith = [](QStringList lines, const QString& prefix) {
            lines.removeIf([&prefix](const QString& line) { return !line.startsWith(prefix); });
            return lines;
        };
        QCOMPARE(startingWith(console.lines(), output), expectedOutput);
        QCOMPARE(startingWith(console.lines(), errors), expectedErrors);
        QStringList messages;
        for (const QString& line : logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Every log line begins with the manual clock's stamp, not with the forged one the
            // script wrote.
            QVERIFY2(line.startsWith(QStringLiteral("[2026-01-01T")), qPrintable(line));  // the test clock's day
            // Taking every field after the first keeps a "] " that lies inside the message, as in
            // the forged line.
            messages << line.section(QStringLiteral("] "), 1);
        }
        QCOMPARE(startingWith(messages, output), expectedOutput);
        QCOMPARE(startingWith(messages, errors), expectedErrors);
        state.close();
    }

    void closingBeforeTheSecondBindLeavesNothingRunning()
    {
        writeFile(QStringLiteral("iracing_telemetry.py"), kScript);
        TelemetryPageState state(config());
        state.open();
        // At 500 ms the script is running; close() comes at 700 ms, before the second bind.
        m_clock->advance(500);
        const qint64 pid = state.telemetryProcessId();
        QVERIFY(pid > 0);
        m_clock->advance(200);
        state.close();
        // If close() had left the second bind scheduled, it would run here and log the
        // already-running warning.
        m_clock->advance(2000);  // past the second bind's time
        QVERIFY(!state.listenerRunning());
        QVERIFY(!state.telemetryScriptRunning());
        QVERIFY(!logText().contains(QStringLiteral("⚠️ UDP Listener is already running!")));
        QTRY_VERIFY(!isAlive(pid));
    }

    void destroyingThePageEndsTheScript()
    {
        writeFile(QStringLiteral("iracing_telemetry.py"), kScript);
        auto state = std::make_unique<TelemetryPageState>(config());
        state->open();
        m_clock->advance(500);
        const qint64 pid = state->telemetryProcessId();
        QVERIFY(pid > 0);
        // Destroying the page without calling close() must still end the script.
        state.reset();
        QTRY_VERIFY(!isAlive(pid));
    }

    void interpreterThatCannotStart()
    {
        writeFile(QStringLiteral("iracing_telemetry.py"), kScript);
        testing::ConsoleCapture console;
        TelemetryConfig c = config();
        // A path inside the temporary folder that was never created, so the interpreter cannot
        // start.
        c.interpreter = m_dir.filePath(QStringLiteral("missing/python"));
        TelemetryPageState state(c);
        QCoro::waitFor(state.startTelemetryScript());
        QVERIFY(!state.telemetryScriptRunning());
        QVERIFY(console.contains(QStringLiteral("❌ Failed to start Python script: ")));
    }

    void staleCleanupEndsOnlyThisFoldersScript()
    {
        writeFile(QStringLiteral("iracing_telemetry.py"), kScript);
        // decoy.py sits in the same folder under another name; the other folder holds a script
        // with the same name.
        writeFile(QStringLiteral("decoy.py"), "import time\ntime.sleep(600)\n");
        QTemporaryDir otherDir;
        writeFile(otherDir.filePath(QStringLiteral("iracing_telemetry.py")), "import time\ntime.sleep(600)\n");
        const QString python = TelemetryConfig::defaultInterpreter();

        // Only these two count as stale: the script started by relative name in this folder, and
        // the same file started by absolute path from the root folder.
        QProcess* stale = startExtra(python, {QStringLiteral("iracing_telemetry.py")}, m_dir.path());
        QProcess* staleAbsolute = startExtra(python, {m_dir.filePath(QStringLiteral("iracing_telemetry.py"))}, QDir::rootPath());
        QProcess* otherScript = startExtra(python, {QStringLiteral("decoy.py")}, m_dir.path());
        QProcess* otherFolder = startExtra(python, {QStringLiteral("iracing_telemetry.py")}, otherDir.path());
        // A shell whose arguments name the script but whose program is not the interpreter; "sleep
        // 600" is meant to give it a descendant.
        QProcess* otherProgram = startExtra(QStringLiteral("/bin/sh"),
                                            {QStringLiteral("-c"), QStringLiteral("sleep 600"),
                                             QStringLiteral("iracing_telemetry.py")},
                                            m_dir.path());
        // All five must be running before the page starts, so any later change in their state
        // comes from the page.
        for (QProcess* p : {stale, staleAbsolute, otherScript, otherFolder, otherProgram})
            QCOMPARE(p->state(), QProcess::Running);
        const qint64 stalePid = stale->processId();

        TelemetryPageState state(config());
        // Starting the script runs the stale clean-up first; the tests expect only the first two
        // processes ended.
        QCoro::waitFor(state.startTelemetryScript());
        QTRY_COMPARE(stale->state(), QProcess::NotRunning);
        QTRY_COMPARE(staleAbsolute->state(), QProcess::NotRunning);
        // The report's lines are lines of the log, each with its time stamp.
        static const QRegularExpression report(QStringLiteral("\\] 🔪 Killed existing Python processes:\n\\[[^\\]]+\\] Ended process "));
        QVERIFY(logText().contains(report));
        QVERIFY(logText().contains(QStringLiteral("] Ended process %1 (").arg(stalePid)));
        // Every process the clean-up signals is named in its report, so the survivors' absence
        // from it shows they were spared (a signal sent to them would take effect only later).
        for (QProcess* survivor : {otherScript, otherFolder, otherProgram})
            QVERIFY(!logText().contains(QStringLiteral("Ended process %1 (").arg(survivor->processId())));
        QCOMPARE(otherScript->state(), QProcess::Running);
        QCOMPARE(otherFolder->state(), QProcess::Running);
        QCOMPARE(otherProgram->state(), QProcess::Running);
        QVERIFY(state.telemetryScriptRunning());
        QCoro::waitFor(state.stopTelemetryScript());

        // What the test started ends with it, children included (the shell's "sleep 600").
        QList<qint64> started;
        // The table is taken while the survivors still run, so their descendants can be found
        // through it.
        const QList<process::ProcessInfo> table = process::listProcesses();
        for (QProcess* p : {otherScript, otherFolder, otherProgram})
            started << p->processId() << process::descendantsOf(p->processId(), table);
        // Three survivors plus at least one descendant, such as the shell's sleep.
        QVERIFY(started.size() > 3);
        // Clearing the vector ends each OwnedProcess with its tree; the loop then waits until
        // every collected pid is gone.
        m_extraProcesses.clear();
        for (qint64 pid : std::as_const(started))
            QTRY_VERIFY2(!isAlive(pid), qPrintable(QString::number(pid)));
    }

    void staleMatchRule_data()
    {
        // Each row holds the process details to judge, the interpreter and path style to judge
        // them by, and whether the process must count as stale; staleMatchRule fixes the script
        // name and the /work/app folder.
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("cwd");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QString>("interpreter");
        QTest::addColumn<process::PathStyle>("style");
        const QString py = QStringLiteral("/opt/py/python");
        const auto posix = process::PathStyle::Unix;
        // The Unix rows require the configured interpreter as executable, the script named after
        // any options, and a script that resolves into /work/app through the working folder or an
        // absolute path.
        QTest::newRow("relative in the folder") << py << QStringList{py, "iracing_telemetry.py"} << "/work/app" << true << py << posix;
        QTest::newRow("absolute elsewhere") << py << QStringList{py, "/work/app/iracing_telemetry.py"} << "/" << true << py << posix;
        QTest::newRow("with an option first") << py << QStringList{py, "-u", "iracing_telemetry.py"} << "/work/app"
                                              << true << py << posix;
        QTest::newRow("other folder") << py << QStringList{py, "iracing_telemetry.py"} << "/work/other" << false << py << posix;
        QTest::newRow("other script") << py << QStringList{py, "decoy.py"} << "/work/app" << false << py << posix;
        // argv[0] says python3, but the executable is not the configured interpreter, so the
        // process is not stale.
        QTest::newRow("other interpreter") << QStringLiteral("/usr/bin/python3.11")
                                           << QStringList{"python3", "iracing_telemetry.py"} << "/work/app" << false << py << posix;
        QTest::newRow("interpreter only") << py << QStringList{py} << "/work/app" << false << py << posix;
        // A process whose details could not be read is never stale.
        QTest::newRow("unreadable process") << QString() << QStringList{} << QString() << false << py << posix;

        // Windows: no command line or folder of other processes, the embedded interpreter's image decides.
        const auto win = process::PathStyle::Windows;
        const QString embedded = QStringLiteral("C:/Program Files/Gridhawk/windows/python-embed/python.exe");
        // Backslashes here and slashes in the configured path must still match.
        QTest::newRow("win: embedded interpreter") << QStringLiteral("C:\\Program Files\\Gridhawk\\windows\\python-embed\\python.exe")
                                                   << QStringList{} << QString() << true << embedded << win;
        // Letter case is ignored in the comparison.
        QTest::newRow("win: other case") << QStringLiteral("c:/program files/gridhawk/Windows/Python-Embed/PYTHON.EXE")
                                         << QStringList{} << QString() << true << embedded << win;
        // The long-path prefix before the drive is accepted.
        QTest::newRow("win: long-path prefix") << QStringLiteral("\\\\?\\C:\\Program Files\\Gridhawk\\windows\\python-embed\\python.exe")
                                               << QStringList{} << QString() << true << embedded << win;
        QTest::newRow("win: system python") << QStringLiteral("C:\\Python312\\python.exe") << QStringList{} << QString()
                                            << false << embedded << win;
        // The same layout on another drive is a different interpreter, so it is spared.
        QTest::newRow("win: another copy of the app") << QStringLiteral("D:/Gridhawk/windows/python-embed/python.exe")
                                                      << QStringList{} << QString() << false << embedded << win;
        QTest::newRow("win: image unreadable") << QString() << QStringList{} << QString() << false << embedded << win;
    }
    void staleMatchRule()
    {
        QFETCH(QString, executable);
        QFETCH(QStringList, arguments);
        QFETCH(QString, cwd);
        QFETCH(bool, stale);
        QFETCH(QString, interpreter);
        QFETCH(process::PathStyle, style);
        process::ProcessInfo info;
        // The pid is arbitrary; only executable, arguments and working folder are judged.
        info.pid = 42;
        info.executable = executable;
        info.arguments = arguments;
        info.workingDirectory = cwd;
        QCOMPARE(TelemetryScriptControl::isStaleScriptProcess(info, interpreter, QStringLiteral("iracing_telemetry.py"),
                                                              QStringLiteral("/work/app"), style),
                 stale);
    }
};

QTEST_GUILESS_MAIN(TestTelemetryFeed)
#include "tst_telemetry_feed.moc"
