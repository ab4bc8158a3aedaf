// Soak of both race feeds: the telemetry page with every overlay of the menu shown (the
// point-of-view overlay without a video), the crew chief switched on and speaking through the AI
// fixture server, and the replay sender started by the page as its telemetry script, sending the
// overlay feed and the crew feed over loopback UDP.
//
//   soak_race_feeds [SECONDS [RATE]]     default 1800 s at 360 records a second on each feed
//
// Every 10 s it prints the datagrams sent on each feed (the sender's own count), the datagrams
// the app has read from each socket, the kernel's UDP counters since the start, the process's CPU,
// its resident memory and the allocator's heap. At the end the sender is stopped with SIGTERM (it then prints its exact
// totals), the sockets are drained, and the run is judged: no datagram lost on either feed, and
// resident memory growing less than 2 MiB from the 60 s sample to the end.
//
// Slow by design: it is built with the benches so that it keeps compiling, and no test runs it.

#include "app/crew_chief/crew_chief_globals.h"
#include "app/crew_chief/crew_chief_page_state.h"
#include "app/crew_chief/crew_telemetry_hub.h"
#include "app/crew_chief/speech_folder.h"
#include "app/globals.h"
#include "app/overlays/overlay_layout.h"
#include "app/overlays/telemetry_overlays.h"
#include "app/qml_registration.h"
#include "app/telemetry/telemetry_page_state.h"
#include "bench/bench_process.h"
#include "platform/audio/windows_audio_channel.h"
#include "platform/core/app_config.h"
#include "platform/core/console.h"
#include "platform/registry/platform_registry.h"
#include "platform/settings/settings_store.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <malloc.h>
#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace gridhawk;
using gridhawk::bench::cpuSeconds;
using gridhawk::bench::residentMiB;

namespace {

constexpr int kSampleSeconds = 10;
constexpr int kBaselineSeconds = 60;
constexpr double kGrowthLimitMiB = 2.0;
constexpr char kFixtureKey[] = "sk-fixture-key";

// ---- what the process and the kernel say ----------------------------------------------------

// What the allocator has handed out and not taken back, over all its arenas: when resident memory
// grows while this does not, the growth is the allocator keeping freed pages, not something kept.
double heapInUseMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// What the allocator holds for the process: in use plus freed but not given back to the system.
double heapHeldMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return (info.arena + info.hblkhd) / (1024.0 * 1024.0);
}

// The kernel's UDP counters (the "Udp:" lines of /proc/net/snmp): machine-wide, so another
// program's losses count too; a difference of zero is what matters.
struct UdpCounters {
    qint64 noPorts = 0;       // sent to a port nobody had bound
    qint64 inErrors = 0;      // not delivered to a socket (includes the next one)
    qint64 rcvbufErrors = 0;  // a socket's receive buffer was full

    static UdpCounters read()
    {
        QFile snmp(QStringLiteral("/proc/net/snmp"));
        UdpCounters c;
        if (!snmp.open(QIODevice::ReadOnly))
            return c;
        QList<QByteArray> names;
        for (const QByteArray& line : snmp.readAll().split('\n')) {
            if (!line.startsWith("Udp: "))
                continue;
            const QList<QByteArray> fields = line.mid(5).simplified().split(' ');
            if (names.isEmpty()) {
                names = fields;
                continue;
            }
            for (int i = 0; i < fields.size() && i < names.size(); ++i) {
                if (names[i] == "NoPorts")
                    c.noPorts = fields[i].toLongLong();
                else if (names[i] == "InErrors")
                    c.inErrors = fields[i].toLongLong();
                else if (names[i] == "RcvbufErrors")
                    c.rcvbufErrors = fields[i].toLongLong();
            }
            break;
        }
        return c;
    }
    UdpCounters operator-(const UdpCounters& o) const
    {
        return {noPorts - o.noPorts, inErrors - o.inErrors, rcvbufErrors - o.rcvbufErrors};
    }
};

// ---- what the app prints ----------------------------------------------------------------------

// The replay sender's lines reach the app's console as script output; the soak reads its counts
// from them. Everything the app prints goes to a file in the run's folder (it prints a line per
// record, far too many for the table).
struct ConsoleWatch {
    FILE* file = nullptr;
    qint64 overlaySent = 0;
    qint64 crewSent = 0;
    bool senderDone = false;
    QString senderSummary;
    qint64 lines = 0;
};
ConsoleWatch g_console;

void watchConsole(const QString& line)
{
    ++g_console.lines;
    if (g_console.file) {
        std::fputs(line.toUtf8().constData(), g_console.file);
        std::fputc('\n', g_console.file);
    }
    if (!line.startsWith(QStringLiteral("🐍 PYTHON OUTPUT: ")))
        return;
    static const QRegularExpression report(QStringLiteral("📤 sent (\\d+) records \\([^)]*\\), crew (\\d+)"));
    static const QRegularExpression done(QStringLiteral("replay sender done: overlay=(\\d+) crew=(\\d+)[^\\n]*"));
    // One output chunk may hold several of the sender's lines: the last report counts.
    for (auto it = report.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        g_console.overlaySent = m.captured(1).toLongLong();
        g_console.crewSent = m.captured(2).toLongLong();
    }
    const auto m = done.match(line);
    if (m.hasMatch()) {
        g_console.overlaySent = m.captured(1).toLongLong();
        g_console.crewSent = m.captured(2).toLongLong();
        g_console.senderDone = true;
        g_console.senderSummary = m.captured(0);
    }
}

// ---- the run's set-up -------------------------------------------------------------------------

quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

bool waitFor(const std::function<bool()>& condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

// The AI service stand-in, in a process of its own so that what it keeps is not the app's memory.
struct AiFixture {
    QProcess process;
    QString baseUrl;
    qint64 speechRequests = 0;

    bool start()
    {
        const QString program = QStringLiteral(GRIDHAWK_BINARY_DIR "/tools/gridhawk_ai_fixture_server");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("GRIDHAWK_AI_APIKEY"));
        process.setProcessEnvironment(env);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                if (line.startsWith("AI fixture listening at "))
                    baseUrl = QString::fromUtf8(line.mid(24).split(' ').value(0));
                else if (line == "request /v1/audio/speech")
                    ++speechRequests;
            }
        });
        process.start(program, {});
        if (!process.waitForStarted(5000)) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
            return false;
        }
        return waitFor([this] { return !baseUrl.isEmpty(); }, 10000);
    }
    ~AiFixture()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(3000);
        }
    }
};

// Every overlay of the menu and where it stands on the 1920 x 1080 page (moved from 960, 540).
struct Placement {
    const char* key;
    double dx, dy;
};
constexpr Placement kEveryOverlay[] = {
    {"Speed", -800, -400},        {"Fuel", -500, -400},         {"Throttle", -800, 0},
    {"Brake", -500, 0},           {"Standings", -950, -530},    {"LiveDelta", -570, -530},
    {"SectorTracker", -310, -530}, {"Proximity", -10, -530},    {"TireHeat", 270, -530},
    {"TrackOverlay", -570, -290}, {"FlagStatus", -290, -290},   {"TireWear", 270, -220},
    {"TrackProgress", -570, 330}, {"DriverProfile", 560, -530}, {"FocusMeter", 560, -290},
    {"LineDeviation", 560, -50},  {"Simagotchi", 560, 190},     {"VisorSelector", -290, -50},
    {"Trophy", -290, 190},        {"BlackBox", -10, 190},       {"DriverPromo", -10, -50},
    {"CrewChief", 270, 330},      {"YouTubePOV", -950, 330},
};

struct Run {
    QTemporaryDir dir;
    std::unique_ptr<FileSettingsStore> store;
    AppConfig config;
    AiFixture fixture;
    std::unique_ptr<audio::MultimediaAudioChannel> audio;
    CrewChiefPageState* crewChief = nullptr;
    quint16 crewPort = 0;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    TelemetryPageState* page = nullptr;
    QQuickItem* item = nullptr;

    ~Run()
    {
        // The screen before the state it shows; the page stops its script and its listener.
        delete item;
        delete page;
        window.reset();
        engine.reset();
        PlatformRegistry::instance().clear();
        setAppConfig(nullptr);
        setSettingsStore(nullptr);
    }

    qint64 overlayReceived() const { return page ? page->overlayDatagramCount() : 0; }
    qint64 crewReceived() const { return CrewTelemetryHub::instance().datagramCount(crewPort); }
};

// The crew chief as its page's switch turns it on: the page's state, opened, then switched on
// (it starts listening to the crew feed half a second later and greets the driver).
bool switchOnCrewChief(Run& run)
{
    run.crewChief = CrewChiefGlobals::instance().newPageState();
    setCrewChiefState(run.crewChief);
    run.crewChief->openPage();
    run.crewChief->toggleCrewChief(true);
    return waitFor([&run] { return run.crewChief->isListeningToCrewTelemetry()
                                   && CrewTelemetryHub::instance().isBound(run.crewPort); },
                   10000);
}

bool openTelemetryPage(Run& run, const QString& sender, int rate)
{
    QFile::copy(sender, run.dir.filePath(QStringLiteral("iracing_telemetry.py")));
    TelemetryConfig config;
    config.interpreter = QFileInfo(QStringLiteral("/usr/bin/python3")).canonicalFilePath();
    config.script = QStringLiteral("iracing_telemetry.py");
    config.bindAddress = QStringLiteral("127.0.0.1");
    config.overlayPort = freeUdpPort();
    config.geolocationUrl = QStringLiteral("http://127.0.0.1:9");
    qputenv("GRIDHAWK_REPLAY_OVERLAY_PORT", QByteArray::number(config.overlayPort));
    qputenv("GRIDHAWK_REPLAY_CREW_PORT", QByteArray::number(run.crewPort));
    qputenv("GRIDHAWK_REPLAY_RATE", QByteArray::number(rate));

    run.engine = std::make_unique<QQmlEngine>();
    run.window = std::make_unique<QQuickWindow>();
    run.window->resize(1920, 1080);
    run.page = new TelemetryPageState(config);
    QQmlComponent component(run.engine.get(), QUrl(QStringLiteral("qrc:/qml/telemetry/TelemetryPage.qml")));
    QObject* object = component.createWithInitialProperties({{QStringLiteral("pageState"), QVariant::fromValue(run.page)}});
    run.item = qobject_cast<QQuickItem*>(object);
    if (!run.item) {
        std::fprintf(stderr, "page failed: %s\n", qPrintable(component.errorString()));
        return false;
    }
    run.item->setParentItem(run.window->contentItem());
    run.item->setSize(QSizeF(1920, 1080));
    OverlayLayout* layout = TelemetryOverlays::of(*run.page).layout();
    for (const Placement& p : kEveryOverlay) {
        layout->setOverlayVisible(QLatin1String(p.key), true);
        layout->dragUpdate(QLatin1String(p.key), p.dx, p.dy);
    }
    run.window->show();
    return waitFor([&run] { return run.page->telemetryProcessId() > 0 && run.page->listenerRunning(); }, 15000);
}

bool setUp(Run& run, const QString& sender, int rate)
{
    // GRIDHAWK_SOAK_KEEP=1 keeps the run folder (the app's console and log) for a look afterwards.
    run.dir.setAutoRemove(qEnvironmentVariableIntValue("GRIDHAWK_SOAK_KEEP") == 0);
    QDir::setCurrent(run.dir.path());
    if (!run.dir.autoRemove())
        g_console.file = std::fopen(qPrintable(run.dir.filePath(QStringLiteral("console.txt"))), "w");
    setConsoleSink(&watchConsole);
    run.store = std::make_unique<FileSettingsStore>(run.dir.filePath(QStringLiteral("settings.json")));
    setSettingsStore(run.store.get());
    if (!run.fixture.start()) {
        std::fprintf(stderr, "the AI fixture did not start\n");
        return false;
    }
    run.crewPort = freeUdpPort();
    run.config.set(QStringLiteral("ai.baseUrl"), run.fixture.baseUrl);
    run.config.set(QStringLiteral("ai.apiKey"), QString::fromLatin1(kFixtureKey));
    run.config.set(QStringLiteral("feeds.bindAddress"), QStringLiteral("127.0.0.1"));
    run.config.set(QStringLiteral("feeds.crewPort"), run.crewPort);
    setAppConfig(&run.config);
    setSpeechFolderPath(run.dir.filePath(QStringLiteral("speech")));
    run.audio = std::make_unique<audio::MultimediaAudioChannel>();
    PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowsAudio), run.audio.get());
    registerAllQmlTypes();
    if (!switchOnCrewChief(run)) {
        std::fprintf(stderr, "the crew chief did not start listening on port %u\n", run.crewPort);
        return false;
    }
    if (!openTelemetryPage(run, sender, rate)) {
        std::fprintf(stderr, "the telemetry page did not start its script and listener\n");
        return false;
    }
    return true;
}

// ---- the soak ---------------------------------------------------------------------------------

struct Sample {
    int t = 0;
    qint64 overlaySent = 0, overlayReceived = 0, crewSent = 0, crewReceived = 0;
    UdpCounters udp;
    double cpuPercent = 0;
    double rssMiB = 0;
    double heapMiB = 0;
    double heapHeldMiB = 0;
};

void printHeader()
{
    std::printf("   t(s) | overlay sent    recv | crew sent    recv | udp noport inerr rcvbuf | cpu%% | rss(MiB) heap(MiB) | spoken\n");
}

void printSample(const Sample& s, qint64 spoken)
{
    std::printf("%7d | %12lld %7lld | %9lld %7lld | %10lld %5lld %6lld | %4.1f | %8.1f %9.1f | %6lld\n", s.t,
                s.overlaySent, s.overlayReceived, s.crewSent, s.crewReceived, s.udp.noPorts, s.udp.inErrors,
                s.udp.rcvbufErrors, s.cpuPercent, s.rssMiB, s.heapMiB, spoken);
    std::fflush(stdout);
}

int soak(int seconds, int rate)
{
    const QString sender = QStringLiteral(GRIDHAWK_SOURCE_DIR "/tools/replay_sender.py");
    const UdpCounters udpStart = UdpCounters::read();
    Run run;
    if (!setUp(run, sender, rate))
        return 2;
    std::printf("soak: every overlay shown, crew chief on (AI fixture at %s), replay sender at %d records/s on "
                "each feed (overlay port %u, crew port %u), %d s; run folder %s\n",
                qPrintable(run.fixture.baseUrl), rate, run.page->boundOverlayPort(), run.crewPort, seconds,
                qPrintable(run.dir.path()));
    printHeader();

    const double cpuStart = cpuSeconds();
    double lastCpu = cpuStart;
    Sample baseline;
    bool haveBaseline = false;
    double peakCpu = 0;
    int elapsed = 0;
    auto sampleNow = [&](int t) {
        const double cpu = cpuSeconds();
        Sample s;
        s.t = t;
        s.overlaySent = g_console.overlaySent;
        s.crewSent = g_console.crewSent;
        s.overlayReceived = run.overlayReceived();
        s.crewReceived = run.crewReceived();
        s.udp = UdpCounters::read() - udpStart;
        s.cpuPercent = 100 * (cpu - lastCpu) / kSampleSeconds;
        s.rssMiB = residentMiB();
        s.heapMiB = heapInUseMiB();
        s.heapHeldMiB = heapHeldMiB();
        lastCpu = cpu;
        return s;
    };
    QEventLoop soaking;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        elapsed += kSampleSeconds;
        const Sample s = sampleNow(elapsed);
        peakCpu = std::max(peakCpu, s.cpuPercent);
        if (elapsed == kBaselineSeconds) {
            baseline = s;
            haveBaseline = true;
        }
        printSample(s, run.fixture.speechRequests);
        if (elapsed >= seconds)
            soaking.quit();
    });
    sampler.start(kSampleSeconds * 1000);
    // Not the application's loop: its end (aboutToQuit) closes the page and kills the sender.
    soaking.exec();
    sampler.stop();
    const double cpuTotal = cpuSeconds() - cpuStart;

    // The sender finishes the record under way on SIGTERM and prints its exact totals; whatever is
    // still queued in the sockets is then read before the counts are compared.
    const qint64 pid = run.page->telemetryProcessId();
    if (pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    const bool senderDone = waitFor([] { return g_console.senderDone; }, 10000);
    waitFor([&run] { return run.overlayReceived() >= g_console.overlaySent && run.crewReceived() >= g_console.crewSent; },
            3000);
    Sample end = sampleNow(elapsed);
    end.cpuPercent = 100 * cpuTotal / std::max(1, elapsed);
    std::printf("end: %s\n", senderDone ? qPrintable(g_console.senderSummary) : "the sender printed no totals");
    printSample(end, run.fixture.speechRequests);

    const qint64 overlayDropped = end.overlaySent - end.overlayReceived;
    const qint64 crewDropped = end.crewSent - end.crewReceived;
    const double growth = haveBaseline ? end.rssMiB - baseline.rssMiB : 0;
    std::printf("records/s achieved: overlay %.1f, crew %.1f\n", end.overlaySent / double(std::max(1, elapsed)),
                end.crewSent / double(std::max(1, elapsed)));
    std::printf("dropped: overlay %lld of %lld, crew %lld of %lld; kernel UDP since start: noport %lld, inerrors %lld, "
                "rcvbuf %lld\n",
                overlayDropped, end.overlaySent, crewDropped, end.crewSent, end.udp.noPorts, end.udp.inErrors,
                end.udp.rcvbufErrors);
    std::printf("cpu: %.1f %% of a core on average, %.1f %% at most over 10 s; console lines %lld; speech requests %lld\n",
                end.cpuPercent, peakCpu, g_console.lines, run.fixture.speechRequests);
    if (haveBaseline)
        std::printf("rss: %.1f MiB at %d s, %.1f MiB at the end: growth %.2f MiB (heap in use %.1f -> %.1f MiB: %+.2f; "
                    "held by the allocator %.1f -> %.1f MiB: %+.2f)\n",
                    baseline.rssMiB, kBaselineSeconds, end.rssMiB, growth, baseline.heapMiB, end.heapMiB,
                    end.heapMiB - baseline.heapMiB, baseline.heapHeldMiB, end.heapHeldMiB,
                    end.heapHeldMiB - baseline.heapHeldMiB);
    else
        std::printf("rss: the run is shorter than %d s: no growth measured\n", kBaselineSeconds);

    const bool counted = senderDone && end.overlaySent > 0 && end.crewSent > 0;
    const bool noneDropped = overlayDropped == 0 && crewDropped == 0;
    const bool bounded = haveBaseline && growth < kGrowthLimitMiB;
    const bool pass = counted && noneDropped && bounded;
    std::printf("%s: %s; %s; %s\n", pass ? "PASS" : "FAIL",
                counted ? "both feeds counted" : "the sender's counts are missing",
                noneDropped ? "no datagram dropped" : "datagrams dropped",
                bounded ? "memory growth under 2 MiB after the first minute"
                        : haveBaseline ? "memory grew by 2 MiB or more after the first minute" : "memory growth not measured");
    std::fflush(stdout);
    setConsoleSink(nullptr);
    if (g_console.file)
        std::fclose(g_console.file);
    g_console.file = nullptr;
    return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::useSoftwareRendererOffscreen();
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 1800;
    const int rate = argc > 2 ? std::atoi(argv[2]) : 360;
    if (seconds < kSampleSeconds || rate < 1 || rate > 360) {
        std::fprintf(stderr, "usage: soak_race_feeds [SECONDS (at least %d) [RATE (1 to 360)]]\n", kSampleSeconds);
        return 2;
    }
    return soak(seconds, rate);
}
