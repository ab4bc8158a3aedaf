// The cloud contract against the hosted back end: a real server (server/) on PostgreSQL over
// loopback, emptied before each test; its clock follows the test's clock.

#include "platform/cloud/parse/parse_cloud_backend.h"
#include "platform/cloud/parse/parse_wire_codec.h"
#include "tests/cloud/cloud_contract.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/parse_server_fixture.h"

#include <QCoreApplication>
#include <QTest>

namespace {

using namespace gridhawk;

// ParseTarget is a client of one server process shared by the whole run. Each target gets its own
// ParseCloudBackend and its own credential store, and the constructor wipes the server before
// building them.
class ParseTarget final : public cloud::contract::CloudTarget {
public:
    ParseTarget(testing::ParseServerFixture& server, testing::ManualClock& clock) : m_server(server)
    {
        // The server outlives every target, so reset must run before the new client exists.
        // Without it, one test's accounts and documents would still be there in the next.
        server.reset();
        cloud::parse::ParseCloudOptions options = server.clientOptions();
        options.clock = &clock;
        options.credentials = &m_credentials;
        options.sendClockToTestServer = true;
        m_backend = std::make_unique<cloud::parse::ParseCloudBackend>(options);
        // Blocks until initialisation completes, so the contract gets a back end that is already
        // initialised.
        testing::awaitTask(m_backend->core()->initialize({}));
    }
    cloud::CloudAuth& auth() override { return *m_backend->auth(); }
    cloud::CloudDocuments& documents() override { return *m_backend->documents(); }
    cloud::CloudStorage& storage() override { return *m_backend->storage(); }
    // Writes straight into the server, bypassing the client and its access rules. The data is
    // encoded with the same wire codec that the client uses for its own writes.
    void seed(const QString& path, const QVariantMap& data) override { m_server.seed(path, cloud::parse::encodeWrite(data)); }

private:
    // Held by reference. This is valid because main's server lives until qExec returns, after
    // every target has been destroyed.
    testing::ParseServerFixture& m_server;
    testing::FakeCredentialStore m_credentials;
    std::unique_ptr<cloud::parse::ParseCloudBackend> m_backend;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The server is started once for the whole run. The factory captures it by reference, and each
    // target only resets it.
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.start();
    cloud::contract::CloudContractTest test(
        [&server](testing::ManualClock& clock) { return std::make_unique<ParseTarget>(server, clock); });
    return QTest::qExec(&test, argc, argv);
}
