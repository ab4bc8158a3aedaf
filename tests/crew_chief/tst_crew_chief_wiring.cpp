// Start-up and the telemetry page reach the crew chief through their hooks.

#include "app/shell/startup_hooks.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "tests/crew_chief/crew_chief_fixture.h"

using namespace gridhawk;

class TestCrewChiefWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Start-up's hook runs under a fresh fixture that has no state yet; it must create one that is
    // detached and has no page open.
    void startUpMakesADetachedState()
    {
        testing::CrewChiefFixture fixture;
        QVERIFY(hasDetachedCrewChiefStateStarter());
        QVERIFY(!crewChiefState());
        startDetachedCrewChiefState();
        CrewChiefPageState* state = crewChiefState();
        QVERIFY(state);
        QVERIFY(state->isDetached());
        QVERIFY(!state->isPageOpen());
    }

    // The telemetry page's ensure hook creates a state on its first call, and a second call must
    // leave that same pointer in place.
    void telemetryPageKeepsTheStateInUse()
    {
        testing::CrewChiefFixture fixture;
        QVERIFY(telemetryPageHooks().ensureCrewChiefState);
        telemetryPageHooks().ensureCrewChiefState();
        CrewChiefPageState* first = crewChiefState();
        QVERIFY(first);
        // A mounted state in use is kept, not replaced.
        telemetryPageHooks().ensureCrewChiefState();
        QCOMPARE(crewChiefState(), first);
    }
};

QTEST_MAIN(TestCrewChiefWiring)
#include "tst_crew_chief_wiring.moc"
