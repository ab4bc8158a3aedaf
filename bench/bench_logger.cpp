// The feed decoders log every datagram twice at up to 360 datagrams a second: one log call must
// cost far less than the 1 ms a line has at 1,000 lines a second, 2 KB lines included.

#include "app/shell/gridhawk_logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_LogLine(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString message(static_cast<int>(state.range(0)), QLatin1Char('x'));
    for (auto _ : state)
        gridhawk::GridhawkLogger::log(message);
    state.SetBytesProcessed(state.iterations() * state.range(0));
    QDir::setCurrent(previous);
}
BENCHMARK(BM_LogLine)->Arg(80)->Arg(2048)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
