// The cloud contract against the embedded local back end.

#include "tests/cloud/cloud_contract.h"
#include "tests/support/cloud_fixture.h"

#include <QCoreApplication>
#include <QTest>

namespace {

using namespace gridhawk;

// Each LocalTarget owns its own CloudFixture, an embedded back end built on the clock the contract
// passes in. All four overrides forward to that fixture, so the contract reaches the local back
// end only through the interfaces.
class LocalTarget final : public cloud::contract::CloudTarget {
public:
    explicit LocalTarget(testing::ManualClock& clock) : m_fixture(&clock) {}
    cloud::CloudAuth& auth() override { return m_fixture.auth(); }
    cloud::CloudDocuments& documents() override { return m_fixture.documents(); }
    cloud::CloudStorage& storage() override { return m_fixture.storage(); }
    void seed(const QString& path, const QVariantMap& data) override { m_fixture.seed(path, data); }

private:
    testing::CloudFixture m_fixture;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The contract calls this factory with its ManualClock and keeps the returned LocalTarget in a
    // unique_ptr. Because a new target is built on each call, no state is shared between targets.
    cloud::contract::CloudContractTest test([](testing::ManualClock& clock) { return std::make_unique<LocalTarget>(clock); });
    return QTest::qExec(&test, argc, argv);
}
