// The overlay feed's cost per record and its throughput.
//
// BM_DecodeRecord / BM_DecodeAndUpdate / BM_RecordPathWithLogging: one record with 64 drivers,
// decoded; decoded and copied into the page state (with tyre and fuel tracking); and the whole
// record path as the listener runs it (both log lines included). At 360 records a second each
// record has 2.8 ms. The /stream variants cycle through 60 records in which speed, revs, pedals
// and every car's lap fraction move, as in a race, so that no text repeats the record before.
//
// BM_ReplayOverLoopback: the replay sender plays both feeds at 360 records a second over
// loopback for a few seconds; the page's listener decodes the overlay feed and a second socket
// drains and parses the crew feed's JSON, both on this one event loop as in the app. Counters:
// records sent and received per feed, and the datagrams dropped.

#include "app/telemetry/overlay_record.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/console.h"
#include "tests/support/overlay_record_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <cmath>

#include <benchmark/benchmark.h>

using namespace gridhawk;

namespace {

void quietConsole(const QString&) {}

TelemetryConfig benchConfig(quint16 port)
{
    TelemetryConfig c;
    c.interpreter = TelemetryConfig::defaultInterpreter();
    c.script = QStringLiteral("absent.py");
    c.bindAddress = QStringLiteral("127.0.0.1");
    c.overlayPort = port;
    c.geolocationUrl = QStringLiteral("http://127.0.0.1:9");
    return c;
}

QByteArray record64()
{
    return testing::OverlayRecordBuilder().addDrivers(63).addDriver(QStringLiteral("Sam Rivera"),
                                                                   QStringLiteral("Mazda MX-5 Cup"), 12, 92.0, 93.0)
        .build();
}

// Runs the record path in a temporary working folder (the log file lands there) with the console
// silenced, so the figures are the app's and not the terminal's.
struct QuietFolder {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    QuietFolder()
    {
        QDir::setCurrent(dir.path());
        setConsoleSink(&quietConsole);
    }
    ~QuietFolder()
    {
        setConsoleSink(nullptr);
        QDir::setCurrent(previous);
    }
};

// Arg 0: the same record every time; arg 1: a stream of 60 moving records.
QList<QByteArray> records64(bool moving)
{
    if (!moving)
        return {record64()};
    QList<QByteArray> records;
    for (int n = 0; n < 60; ++n) {
        testing::OverlayRecordBuilder record;
        record.set(0, QString::number(80 + n * 0.9, 'f', 1))
            .set(1, QString::number(5200 + n * 37))
            .set(5, QString::number(n / 60.0, 'f', 3))
            .set(20, QString::number(std::sin(n / 7.0), 'f', 3));
        for (int i = 0; i < 63; ++i)
            record.addDriver(QStringLiteral("Driver %1").arg(i + 1), QStringLiteral("Mazda MX-5 Cup"), i + 1,
                             92.0 + i * 0.1, 93.0 + i * 0.1, std::fmod(n * 0.0007 + i * 0.013, 1.0));
        record.addDriver(QStringLiteral("Sam Rivera"), QStringLiteral("Mazda MX-5 Cup"), 12, 92.0, 93.0, n * 0.0007);
        records << record.build();
    }
    return records;
}

}  // namespace

static void BM_DecodeRecord(benchmark::State& state)
{
    const QList<QByteArray> datagrams = records64(state.range(0) == 1);
    qsizetype i = 0;
    for (auto _ : state) {
        OverlayDecodeResult result = decodeOverlayRecord(datagrams[i++ % datagrams.size()]);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * datagrams.first().size());
}
BENCHMARK(BM_DecodeRecord)->ArgName("stream")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_DecodeAndUpdate(benchmark::State& state)
{
    QuietFolder folder;
    const QList<QByteArray> datagrams = records64(state.range(0) == 1);
    TelemetryPageState page(benchConfig(0));
    page.open();
    qsizetype i = 0;
    for (auto _ : state) {
        const OverlayDecodeResult result = decodeOverlayRecord(datagrams[i++ % datagrams.size()]);
        page.applyRecord(result.record);
    }
    page.close();
}
BENCHMARK(BM_DecodeAndUpdate)->ArgName("stream")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_RecordPathWithLogging(benchmark::State& state)
{
    QuietFolder folder;
    const QByteArray datagram = record64();
    TelemetryPageState page(benchConfig(0));
    page.open();
    for (auto _ : state)
        page.handleOverlayDatagram(datagram);
    page.close();
}
BENCHMARK(BM_RecordPathWithLogging)->Unit(benchmark::kMicrosecond);

static void BM_ReplayOverLoopback(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const int seconds = 8;
    QuietFolder folder;
    for (auto _ : state) {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        const quint16 overlayPort = probe.localPort();
        probe.close();
        TelemetryPageState page(benchConfig(overlayPort));
        page.open();
        QCoro::waitFor(page.startListeningToTelemetry());

        QUdpSocket crew;
        crew.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
        crew.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(4 * 1024 * 1024));
        qint64 crewReceived = 0;
        QObject::connect(&crew, &QUdpSocket::readyRead, [&] {
            while (crew.hasPendingDatagrams()) {
                const QByteArray datagram = crew.receiveDatagram().data();
                const QJsonDocument packet = QJsonDocument::fromJson(datagram);
                benchmark::DoNotOptimize(packet);
                ++crewReceived;
            }
        });

        QProcess sender;
        sender.setProgram(TelemetryConfig::defaultInterpreter());
        sender.setArguments({QStringLiteral(GRIDHAWK_SOURCE_DIR "/tools/replay_sender.py"), QStringLiteral("--quiet"),
                             QStringLiteral("--rate"), QString::number(rate), QStringLiteral("--cars"),
                             QStringLiteral("64"), QStringLiteral("--duration"), QString::number(seconds),
                             QStringLiteral("--overlay-port"), QString::number(overlayPort),
                             QStringLiteral("--crew-port"), QString::number(crew.localPort())});
        sender.start();
        sender.waitForStarted();
        // The event loop waits for datagrams as the app's does (no spinning), so the CPU time
        // reported is the cost of the two feeds.
        QEventLoop loop;
        QObject::connect(&sender, &QProcess::finished, &loop, [&] { QTimer::singleShot(300, &loop, &QEventLoop::quit); });
        QTimer::singleShot((seconds + 20) * 1000, &loop, &QEventLoop::quit);
        loop.exec();

        const QString summary = QString::fromUtf8(sender.readAllStandardOutput());
        const auto sentOn = [&](const QString& feed) {
            const qsizetype at = summary.indexOf(feed + QLatin1Char('='));
            return at < 0 ? -1 : summary.mid(at + feed.size() + 1).section(QLatin1Char(' '), 0, 0).toLongLong();
        };
        const qint64 overlaySent = sentOn(QStringLiteral("overlay"));
        const qint64 crewSent = sentOn(QStringLiteral("crew"));
        const qint64 overlayReceived = page.overlayDatagramCount();
        state.counters["overlay_sent"] = static_cast<double>(overlaySent);
        state.counters["overlay_received"] = static_cast<double>(overlayReceived);
        state.counters["crew_sent"] = static_cast<double>(crewSent);
        state.counters["crew_received"] = static_cast<double>(crewReceived);
        state.counters["dropped"] = static_cast<double>((overlaySent - overlayReceived) + (crewSent - crewReceived));
        state.counters["overlay_per_s"] = static_cast<double>(overlayReceived) / seconds;
        page.close();
    }
}
BENCHMARK(BM_ReplayOverLoopback)->Arg(360)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
