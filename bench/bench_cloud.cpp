// Both cloud back ends under the load of the chat and community pages: a query ordered by
// timestamp with a limit of 50 over 10,000 documents, and the delay from a commit to the live
// query event that reports it. The hosted figures (BM_Hosted*) come from a real server on
// loopback (server/ on a PostgreSQL cluster of its own), started for the run.

#include "platform/cloud/local/local_cloud_backend.h"
#include "platform/cloud/local/local_cloud_documents.h"
#include "platform/cloud/parse/parse_cloud_backend.h"
#include "platform/cloud/parse/parse_wire_codec.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/parse_server_fixture.h"
#include "platform/cloud/parse/parse_live_client.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QPasswordDigestor>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace gridhawk::cloud;

namespace {

constexpr int kDocuments = 10000;
const QString kChat = QStringLiteral("world_chat_messages");

// One back end with 10,000 chat messages by 20 authors, shared by the benchmarks.
struct Store {
    // Each Store keeps its data in its own temporary directory, which is removed when the instance
    // is destroyed at program exit.
    QTemporaryDir dir;
    std::unique_ptr<local::LocalCloudBackend> backend;
    CloudUser user;
    // Start of the timestamp sequence: seed i gets 1'700'000'000'000 + i, so after seeding the
    // counter stands at 1'700'000'010'000. That is the first timestamp addMessage uses.
    qint64 nextTimestamp = 1'700'000'000'000;

    Store()
    {
        local::LocalCloudOptions options;
        options.dataDir = dir.path();
        // A low iteration count keeps the sign-up in the constructor short.
        // BM_PasswordHashDefaultCost measures the default cost separately.
        options.passwordIterations = 1000;
        backend = std::make_unique<local::LocalCloudBackend>(options);
        backend->open();
        // Authors cycle through author0 to author19, so each author owns 500 of the 10,000 seeds.
        // That gives the single-author query 500 candidates for its limit of 50.
        for (int i = 0; i < kDocuments; ++i) {
            backend->seedDocument(kChat + QStringLiteral("/seed%1").arg(i),
                                  {{QStringLiteral("userId"), QStringLiteral("author%1").arg(i % 20)},
                                   {QStringLiteral("message"), QStringLiteral("message number %1").arg(i)},
                                   {QStringLiteral("timestamp"), QDateTime::fromMSecsSinceEpoch(nextTimestamp++)}});
        }
        // createUser returns a task, but the constructor waits on the signed-in user. It pumps the
        // event loop until currentUser() is set and then copies it.
        auto task = backend->auth()->createUser(QStringLiteral("bench@example.com"), QStringLiteral("bench-pass-1"));
        QEventLoop loop;
        while (!backend->auth()->currentUser())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        user = *backend->auth()->currentUser();
    }

    void addMessage()
    {
        // Writes go straight through the local documents object in Set mode. The path uses the
        // counter before the increment, so each live document id is new and its timestamp is later
        // than every seed and every earlier message.
        static_cast<local::LocalCloudDocuments*>(backend->documents())
            ->write(kChat + QStringLiteral("/live%1").arg(nextTimestamp),
                    {{QStringLiteral("userId"), user.uid}, {QStringLiteral("message"), QStringLiteral("new")},
                     {QStringLiteral("timestamp"), QDateTime::fromMSecsSinceEpoch(nextTimestamp)}},
                    local::LocalCloudDocuments::Mode::Set);
        ++nextTimestamp;
    }
};

// The store is built on first call, which happens before each benchmark's timed loop, so seeding
// is never counted. Later benchmarks reuse the same documents, including the messages added by
// earlier ones.
Store& store()
{
    static Store instance;
    return instance;
}

void BM_QueryNewest50Of10k(benchmark::State& state)
{
    auto* docs = static_cast<local::LocalCloudDocuments*>(store().backend->documents());
    // Query fields: collection, no filter field, no filter value, order by timestamp, limit 50.
    const Query query{kChat, {}, {}, QStringLiteral("timestamp"), 50};
    for (auto _ : state) {
        const auto result = docs->queryNow(query);
        // Checking the size keeps each iteration honest: a query returning fewer than 50 rows
        // marks the benchmark as failed instead of reporting a fast time.
        if (result.size() != 50)
            state.SkipWithError("wrong result size");
    }
}
BENCHMARK(BM_QueryNewest50Of10k)->Unit(benchmark::kMillisecond);

void BM_QueryOneAuthorNewest50Of10k(benchmark::State& state)
{
    auto* docs = static_cast<local::LocalCloudDocuments*>(store().backend->documents());
    // Same order and limit, but restricted to userId "author7".
    const Query query{kChat, QStringLiteral("userId"), QStringLiteral("author7"), QStringLiteral("timestamp"), 50};
    for (auto _ : state)
        benchmark::DoNotOptimize(docs->queryNow(query));
}
BENCHMARK(BM_QueryOneAuthorNewest50Of10k)->Unit(benchmark::kMillisecond);

// From the start of a write to the live query's event carrying it (write, commit, re-query,
// delivery through the event loop).
void BM_CommitToLiveQueryEvent(benchmark::State& state)
{
    Store& s = store();
    QObject owner;
    CloudStream* stream = s.backend->documents()->watchQuery({kChat, {}, {}, QStringLiteral("timestamp"), 50}, &owner);
    int deliveries = 0;
    // The counter rises each time the stream reports a new result. Each iteration compares it with
    // the value it read just before writing.
    QObject::connect(stream, &CloudStream::changed, &owner, [&] { ++deliveries; });
    QEventLoop loop;
    // The first delivery is the initial result of the watch. Waiting for it first keeps that
    // delivery out of the first timed iteration.
    while (deliveries == 0)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int before = deliveries;
        s.addMessage();
        while (deliveries == before)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        // With UseManualTime, only this figure is reported. It covers the write plus the wait for
        // the next delivery, in seconds.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_CommitToLiveQueryEvent)->UseManualTime()->Unit(benchmark::kMillisecond);

// The write alone (rules, transaction, commit), for comparison with the delay above.
void BM_CommitOneMessage(benchmark::State& state)
{
    Store& s = store();
    for (auto _ : state)
        s.addMessage();
    // Events posted by the writes are handled once here, so they are not left for the next
    // benchmark's event loop.
    QCoreApplication::processEvents();
}
BENCHMARK(BM_CommitOneMessage)->Unit(benchmark::kMillisecond);

// One password hash at the default cost: the time a sign-up or sign-in spends on a worker.
void BM_PasswordHashDefaultCost(benchmark::State& state)
{
    // A fixed salt and password give every iteration the same input, so only the derivation cost
    // is measured.
    const QByteArray salt(16, '\x11');
    for (auto _ : state)
        benchmark::DoNotOptimize(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "a-password-1", salt,
                                                                    local::LocalCloudOptions{}.passwordIterations, 32));
}
// Only three iterations are run, since each one performs the full default iteration count.
BENCHMARK(BM_PasswordHashDefaultCost)->Unit(benchmark::kMillisecond)->Iterations(3);

// The hosted back end with the same 10,000 messages, its client signed in.
struct HostedStore {
    // The fixture starts a server from the source tree; the constructor starts it before anything
    // is sent to it.
    gridhawk::testing::ParseServerFixture server{QStringLiteral(GRIDHAWK_SOURCE_DIR)};
    gridhawk::testing::FakeCredentialStore credentials;
    std::unique_ptr<parse::ParseCloudBackend> backend;
    CloudUser user;
    qint64 nextTimestamp = 1'700'000'000'000;

    HostedStore()
    {
        server.start();
        QJsonArray documents;
        for (int i = 0; i < kDocuments; ++i) {
            const QVariantMap data{{QStringLiteral("userId"), QStringLiteral("author%1").arg(i % 20)},
                                   {QStringLiteral("message"), QStringLiteral("message number %1").arg(i)},
                                   {QStringLiteral("timestamp"), QDateTime::fromMSecsSinceEpoch(nextTimestamp++)}};
            documents.append(QJsonObject{{QStringLiteral("path"), kChat + QStringLiteral("/seed%1").arg(i)},
                                         {QStringLiteral("data"), parse::encodeWrite(data)}});
            // The seed documents go to the server's gh_seed function as admin, 500 per call. With
            // 10,000 documents that makes 20 calls, and the array is empty when the loop ends.
            if (documents.size() == 500) {
                server.callAsAdmin(QStringLiteral("gh_seed"), {{QStringLiteral("documents"), documents}});
                documents = {};
            }
        }
        parse::ParseCloudOptions options = server.clientOptions();
        options.credentials = &credentials;
        backend = std::make_unique<parse::ParseCloudBackend>(options);
        // The client core is initialized before sign-up. createUser's result supplies the user
        // whose uid addMessage writes.
        gridhawk::testing::awaitTask(backend->core()->initialize({}));
        user = gridhawk::testing::awaitTask(backend->auth()->createUser(QStringLiteral("bench@example.com"), QStringLiteral("bench-pass-1")));
    }

    void addMessage()
    {
        // Unlike the local store, each write goes through the client's set call and blocks until
        // its task completes.
        gridhawk::testing::awaitTask(backend->documents()->set(
            kChat + QStringLiteral("/live%1").arg(nextTimestamp),
            {{QStringLiteral("userId"), user.uid}, {QStringLiteral("message"), QStringLiteral("new")},
             {QStringLiteral("timestamp"), QDateTime::fromMSecsSinceEpoch(nextTimestamp)}}));
        ++nextTimestamp;
    }
};

HostedStore& hostedStore()
{
    static HostedStore instance;
    return instance;
}

void BM_HostedQueryNewest50Of10k(benchmark::State& state)
{
    CloudDocuments* docs = hostedStore().backend->documents();
    const Query query{kChat, {}, {}, QStringLiteral("timestamp"), 50};
    for (auto _ : state) {
        // Each iteration waits for the query task to finish, so the time includes the round trip
        // to the loopback server.
        const auto result = gridhawk::testing::awaitTask(docs->query(query));
        if (result.size() != 50)
            state.SkipWithError("wrong result size");
    }
}
BENCHMARK(BM_HostedQueryNewest50Of10k)->Unit(benchmark::kMillisecond);

// From the start of a write to the live query's event carrying it: the REST write, LiveQuery's
// notice over the WebSocket and the client's read of the new result.
void BM_HostedCommitToLiveQueryEvent(benchmark::State& state)
{
    HostedStore& s = hostedStore();
    QObject owner;
    CloudStream* stream = s.backend->documents()->watchQuery({kChat, {}, {}, QStringLiteral("timestamp"), 50}, &owner);
    int deliveries = 0;
    QObject::connect(stream, &CloudStream::changed, &owner, [&] { ++deliveries; });
    QEventLoop loop;
    // Besides the initial result, the loop also waits until the live connection is up. Otherwise
    // the first timed writes could be missed by, or held back for, the WebSocket subscription.
    while (deliveries == 0 || !s.backend->live()->isConnected())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int before = deliveries;
        s.addMessage();
        while (deliveries == before)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_HostedCommitToLiveQueryEvent)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The application object must exist before any benchmark runs, since the stores, tasks and
    // streams rely on Qt event loops.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
