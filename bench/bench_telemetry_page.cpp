// The telemetry page with every built overlay visible, fed with overlay records, rendered
// offscreen with the software renderer.
//
//   bench_telemetry_page                      per-frame cost (Google Benchmark): one record
//                                             decoded into the state, then one frame rendered,
//                                             with the four driving overlays (/0) and with those
//                                             and the nine timing, car and track overlays (/1)
//   bench_telemetry_page --soak SECONDS RATE  the page running for SECONDS with RATE records a
//                                             second: frames, process CPU and resident memory,
//                                             sampled every 10 s
//   ... --soak SECONDS RATE --all             the same with all thirteen overlays shown
//   ... --soak SECONDS RATE --every           the same with every overlay of the menu shown (the
//                                             point-of-view overlay without a video: no player)
//   ... --soak SECONDS RATE --replay SENDER   the same, with the records coming over UDP from
//                                             the replay sender, started by the page as its
//                                             telemetry script (the sender's CPU is its own);
//                                             combines with --all or --every
//   bench_telemetry_page --compare SECONDS [--replay SENDER]
//                                             six soaks, each in a process of its own (so that
//                                             resident memory is each one's): four, thirteen and
//                                             every overlay, each at 60 and then 360 records a
//                                             second, with the CPU ratio of the two; the summary
//                                             figures leave out the first 10 s
//
// Records carry 64 drivers whose lap fractions move on every record.

#include "app/globals.h"
#include "app/overlays/overlay_layout.h"
#include "app/overlays/telemetry_overlays.h"
#include "app/qml_registration.h"
#include "bench/bench_process.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/console.h"
#include "platform/settings/settings_store.h"
#include "tests/support/overlay_record_builder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace gridhawk;
using gridhawk::bench::cpuSeconds;
using gridhawk::bench::residentMiB;

namespace {

struct Page {
    ~Page()
    {
        // The screen before the state it shows.
        delete item;
        delete state;
        setSettingsStore(nullptr);
    }
    QTemporaryDir dir;
    std::unique_ptr<FileSettingsStore> store;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    TelemetryPageState* state = nullptr;
    QQuickItem* item = nullptr;
    qint64 records = 0;
};

TelemetryConfig isolatedConfig()
{
    TelemetryConfig c;
    c.interpreter = TelemetryConfig::defaultInterpreter();
    c.script = QStringLiteral("no_such_script.py");
    c.bindAddress = QStringLiteral("127.0.0.1");
    c.overlayPort = 0;
    c.geolocationUrl = QStringLiteral("http://127.0.0.1:9");
    return c;
}

quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

// Counts the records the page decodes (each is printed once on arrival) and prints them on.
qint64 g_printedRecords = 0;
void countingConsole(const QString& line)
{
    if (line.startsWith(QStringLiteral("📡")))
        ++g_printedRecords;
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

constexpr int kDrivers = 64;

// The nine timing, car and track overlays and where they stand (moved from 960, 540).
struct Placement {
    const char* key;
    double dx, dy;
};
constexpr Placement kRaceInfoOverlays[] = {
    {"Standings", -950, -530},   {"LiveDelta", -570, -530},    {"SectorTracker", -310, -530},
    {"Proximity", -10, -530},    {"TireHeat", 270, -530},      {"TrackOverlay", -570, -290},
    {"FlagStatus", -290, -290},  {"TireWear", 270, -220},      {"TrackProgress", -570, 330},
};

// The overlays beyond those thirteen, placed in the free parts of the 1920 x 1080 page.
constexpr Placement kOtherOverlays[] = {
    {"DriverProfile", 560, -530}, {"FocusMeter", 560, -290},  {"LineDeviation", 560, -50},
    {"Simagotchi", 560, 190},     {"VisorSelector", -290, -50}, {"Trophy", -290, 190},
    {"BlackBox", -10, 190},       {"DriverPromo", -10, -50},    {"CrewChief", 270, 330},
    {"YouTubePOV", -950, 330},
};

enum class Shown { Driving, RaceInfo, Every };

std::unique_ptr<Page> openPage(const QString& replaySender = {}, int rate = 60, Shown shownSet = Shown::Driving)
{
    auto page = std::make_unique<Page>();
    QDir::setCurrent(page->dir.path());
    TelemetryConfig config = isolatedConfig();
    if (!replaySender.isEmpty()) {
        // The sender's path is absolute (main resolved it before this folder became current).
        if (!QFile::copy(replaySender, page->dir.filePath(QStringLiteral("iracing_telemetry.py")))) {
            std::fprintf(stderr, "cannot copy the replay sender %s into %s\n", qPrintable(replaySender),
                         qPrintable(page->dir.path()));
            std::exit(1);
        }
        config.interpreter = QFileInfo(QStringLiteral("/usr/bin/python3")).canonicalFilePath();
        config.script = QStringLiteral("iracing_telemetry.py");
        config.overlayPort = freeUdpPort();
        qputenv("GRIDHAWK_REPLAY_OVERLAY_PORT", QByteArray::number(config.overlayPort));
        qputenv("GRIDHAWK_REPLAY_CREW_PORT", QByteArray::number(freeUdpPort()));
        qputenv("GRIDHAWK_REPLAY_RATE", QByteArray::number(rate));
    }
    page->store = std::make_unique<FileSettingsStore>(page->dir.filePath(QStringLiteral("settings.json")));
    setSettingsStore(page->store.get());
    registerAllQmlTypes();

    page->engine = std::make_unique<QQmlEngine>();
    page->window = std::make_unique<QQuickWindow>();
    page->window->resize(1920, 1080);
    page->state = new TelemetryPageState(config, page->window.get());
    QQmlComponent component(page->engine.get(), QUrl(QStringLiteral("qrc:/qml/telemetry/TelemetryPage.qml")));
    QObject* object = component.createWithInitialProperties({{QStringLiteral("pageState"), QVariant::fromValue(page->state)}});
    page->item = qobject_cast<QQuickItem*>(object);
    if (!page->item) {
        std::fprintf(stderr, "page failed: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    page->item->setParentItem(page->window->contentItem());
    page->item->setSize(QSizeF(1920, 1080));
    OverlayLayout* layout = TelemetryOverlays::of(*page->state).layout();
    const QStringList shown = {QStringLiteral("Speed"), QStringLiteral("Fuel"), QStringLiteral("Throttle"),
                               QStringLiteral("Brake")};
    for (const QString& key : shown)
        layout->setOverlayVisible(key, true);
    layout->dragUpdate(QStringLiteral("Speed"), -800, -400);
    layout->dragUpdate(QStringLiteral("Fuel"), -500, -400);
    layout->dragUpdate(QStringLiteral("Throttle"), -800, 0);
    layout->dragUpdate(QStringLiteral("Brake"), -500, 0);
    if (shownSet != Shown::Driving) {
        for (const Placement& p : kRaceInfoOverlays) {
            layout->setOverlayVisible(QLatin1String(p.key), true);
            layout->dragUpdate(QLatin1String(p.key), p.dx, p.dy);
        }
    }
    if (shownSet == Shown::Every) {
        for (const Placement& p : kOtherOverlays) {
            layout->setOverlayVisible(QLatin1String(p.key), true);
            layout->dragUpdate(QLatin1String(p.key), p.dx, p.dy);
        }
    }
    page->window->show();
    return page;
}

// A lap-like trace: revs climb and drop through the gears, pedals swap, fuel drains.
void feedRecord(Page& page)
{
    const double t = page.records / 60.0;
    const double phase = std::fmod(t, 4.0) / 4.0;
    testing::OverlayRecordBuilder record;
    record.set(0, QString::number(60 + 80 * phase, 'f', 1))
        .set(1, QString::number(static_cast<int>(4000 + 4800 * phase)))
        .set(2, QString::number(2 + static_cast<int>(t / 4) % 4))
        .set(3, QString::number(std::max(0.0, 100 - t * 0.05), 'f', 2))
        .set(5, QString::number(phase < 0.8 ? 1.0 : 0.0, 'f', 2))
        .set(6, QString::number(phase < 0.8 ? 0.0 : 0.7, 'f', 2))
        .set(15, QString::number(1 + page.records / 90 % 6))
        .set(20, QString::number(std::sin(t / 7), 'f', 3))
        .set(23, QStringLiteral("Driver 5"))
        .set(45, QString::number(page.records / 600 % 2 ? 0x4 : 0x8));
    for (int i = 0; i < kDrivers; ++i)
        record.addDriver(QStringLiteral("Driver %1").arg(i + 1), QStringLiteral("Mazda MX-5 Cup"), i + 1,
                         92.0 + i * 0.1, 93.0 + i * 0.1, std::fmod(t / 95 + (kDrivers - i) * 0.012, 1.0), i == 40);
    page.state->handleOverlayDatagram(record.build());
    ++page.records;
}

void BM_RecordAndFrame(benchmark::State& bench)
{
    const Shown shownSet = static_cast<Shown>(bench.range(0));
    std::unique_ptr<Page> page = openPage({}, 60, shownSet);
    for (auto _ : bench) {
        feedRecord(*page);
        benchmark::DoNotOptimize(page->window->grabWindow());
    }
    bench.SetLabel(shownSet == Shown::Every      ? "every overlay, 64 drivers"
                   : shownSet == Shown::RaceInfo ? "13 overlays, 64 drivers"
                                                 : "4 driving overlays, 64 drivers");
}
BENCHMARK(BM_RecordAndFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(3.0);

const char* shownName(Shown shownSet)
{
    return shownSet == Shown::Every ? "every" : shownSet == Shown::RaceInfo ? "13" : "4";
}

int soak(int seconds, int rate, const QString& replaySender, Shown shownSet)
{
    const bool replay = !replaySender.isEmpty();
    auto page = openPage(replaySender, rate, shownSet);
    setConsoleSink(&countingConsole);
    int frames = 0;
    QObject::connect(page->window.get(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    // Records follow the wall clock: every millisecond the feed catches up to rate x elapsed time,
    // so the count matches the rate whatever the timer granularity.
    QElapsedTimer clock;
    clock.start();
    QTimer records;
    records.setTimerType(Qt::PreciseTimer);
    QObject::connect(&records, &QTimer::timeout, [&] {
        while (page->records < clock.elapsed() * rate / 1000)
            feedRecord(*page);
    });
    if (!replay && rate > 0)
        records.start(1);

    std::printf("%s, rate %d/s, %d s, %s\n   t(s)  records  frames  cpu(s)  cpu%%  ms-cpu/frame  rss(MiB)\n",
                shownSet == Shown::Every ? "every overlay" : shownSet == Shown::RaceInfo ? "13 overlays" : "4 driving overlays",
                rate, seconds,
                replay ? "replay sender over UDP" : "records fed in-process");
    const double cpuStart = cpuSeconds();
    double lastCpu = cpuStart;
    int lastFrames = 0;
    QTimer sample;
    int elapsed = 0;
    // The summary leaves out the first 10 s, where the first frames decode images and load fonts.
    double warmCpu = cpuStart;
    int warmFrames = 0;
    bool warmed = false;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        elapsed += 10;
        const double cpu = cpuSeconds();
        if (elapsed == 10 && seconds > 10) {  // samples come every 10 s: the run lasts whole tens
            warmCpu = cpu;
            warmFrames = frames;
            warmed = true;
        }
        const int f = frames - lastFrames;
        std::printf("%7d %8lld %7d %7.2f %5.1f %13.2f %9.1f\n", elapsed, g_printedRecords, frames, cpu - cpuStart,
                    100 * (cpu - lastCpu) / 10.0, f > 0 ? 1000 * (cpu - lastCpu) / f : 0.0, residentMiB());
        std::fflush(stdout);
        lastCpu = cpu;
        lastFrames = frames;
        if (elapsed >= seconds)
            QCoreApplication::quit();
    });
    sample.start(10000);
    std::printf("%7d %8d %7d %7.2f %5s %13s %9.1f\n", 0, 0, 0, 0.0, "-", "-", residentMiB());
    QCoreApplication::exec();
    // Without a record the figures would measure an idle page: none are printed.
    if (g_printedRecords == 0) {
        std::fprintf(stderr, "no record arrived in %d s (%s): no figures\n", elapsed,
                     replay ? "is the replay sender running?" : "records fed in-process");
        return 1;
    }
    const double cpu = cpuSeconds() - cpuStart;
    std::printf("total: %lld records, %d frames (%.1f/s), CPU %.1f s (%.1f %% of a core), %.2f ms CPU per frame\n",
                g_printedRecords, frames, frames / double(elapsed), cpu, 100 * cpu / elapsed, frames ? 1000 * cpu / frames : 0);
    const double steadyCpu = cpuSeconds() - warmCpu;
    const int steadyFrames = frames - warmFrames;
    const int steadySeconds = warmed ? elapsed - 10 : elapsed;
    std::printf("summary: %s %d %.2f %.1f %.1f %.1f\n", shownName(shownSet), rate,
                steadyFrames ? 1000 * steadyCpu / steadyFrames : 0.0, 100 * steadyCpu / steadySeconds,
                steadyFrames / double(steadySeconds), residentMiB());
    return 0;
}

// Runs each soak in a child process and prints their summaries side by side.
int compare(int seconds, const QString& replaySender)
{
    std::printf("overlays  records/s  ms-cpu/frame  cpu%%  frames/s  rss(MiB)\n");
    std::fflush(stdout);
    for (Shown shownSet : {Shown::Driving, Shown::RaceInfo, Shown::Every}) {
        double cpuAt60 = 0;
        for (int rate : {60, 360}) {
            QStringList args{QStringLiteral("--soak"), QString::number(seconds), QString::number(rate)};
            if (shownSet == Shown::RaceInfo)
                args << QStringLiteral("--all");
            if (shownSet == Shown::Every)
                args << QStringLiteral("--every");
            if (!replaySender.isEmpty())
                args << QStringLiteral("--replay") << replaySender;
            int exitCode = 0;
            const QList<QByteArray> f = bench::childSummary(args, &exitCode);
            if (f.size() < 6) {
                std::printf("%s overlays at %d/s: no summary (exit %d)\n", shownName(shownSet), rate, exitCode);
                continue;
            }
            std::printf("%8s %10s %13s %5s %9s %9s", f[0].constData(), f[1].constData(), f[2].constData(),
                        f[3].constData(), f[4].constData(), f[5].constData());
            if (rate == 60)
                cpuAt60 = f[3].toDouble();
            else if (cpuAt60 > 0)
                std::printf("   CPU %.2f x the 60/s run's", f[3].toDouble() / cpuAt60);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::useSoftwareRendererOffscreen();
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype replayAt = args.indexOf(QStringLiteral("--replay"));
    // A path given on the command line is the caller's: it is made absolute here, against the
    // folder the bench was started in, before a page makes its own folder current.
    QString sender;
    if (replayAt > 0 && replayAt + 1 < args.size()) {
        const QFileInfo given(args.at(replayAt + 1));
        if (!given.isFile()) {
            std::fprintf(stderr, "no replay sender at %s\n", qPrintable(given.absoluteFilePath()));
            return 2;
        }
        sender = given.absoluteFilePath();
    }
    if (argc >= 4 && QByteArray(argv[1]) == "--soak") {
        const Shown shownSet = args.contains(QStringLiteral("--every")) ? Shown::Every
            : args.contains(QStringLiteral("--all"))                    ? Shown::RaceInfo
                                                                        : Shown::Driving;
        return soak(std::atoi(argv[2]), std::atoi(argv[3]), sender, shownSet);
    }
    if (argc >= 3 && QByteArray(argv[1]) == "--compare")
        return compare(std::atoi(argv[2]), sender);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
