/*
 * Exercises CrewChiefPageState and the helpers around it. Each case gets a fresh CrewChiefFixture,
 * which init builds and cleanup destroys. Coroutine calls are run to completion by await and
 * awaitVoid, which spin the event loop until the task ends. The fixture clock is advanced by hand,
 * so delayed steps fire at exact millisecond points. ListenerProbe replaces the crew telemetry
 * hooks so start and stop counts per state can be checked, and spokenInput reads the text each
 * request sent to the fixture's AI server. Cases cover defaults, settings and user-document
 * loading, the on/off switch, which state is in use, page lifecycle and QML access.
 */
#include "tests/crew_chief/crew_chief_fixture.h"
#include "app/qml_registration.h"
#include "app/shell/app_lifecycle.h"
#include "tests/support/console_capture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QWindow>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// Runs a task to its end on the event loop.
template <typename T>
T await(QCoro::Task<T> task)
{
    // Filled only by the wrapper coroutine below; it stays empty if the task has not finished when
    // the wait gives up.
    std::optional<T> result;
    // An immediately invoked coroutine lambda: it starts at once, co_awaits the task and writes
    // the result into the caller's optional by reference, so await itself needs no co_await.
    [](QCoro::Task<T> t, std::optional<T>& out) -> QCoro::Task<> { out = co_await std::move(t); }(std::move(task), result);
    // Spins the event loop until a result arrives or 10000 ms pass; the wait's boolean outcome is
    // ignored, so a timeout only shows up later as a default value.
    QTest::qWaitFor([&] { return result.has_value(); }, 10000);
    // On timeout this returns a default-constructed T instead of failing, leaving the caller's
    // comparisons to catch it.
    return result.value_or(T());
}

// Same pattern as await for tasks with no value, using a flag instead of an optional.
void awaitVoid(QCoro::Task<> task)
{
    bool done = false;
    [](QCoro::Task<> t, bool& d) -> QCoro::Task<> {
        co_await std::move(t);
        d = true;
    }(std::move(task), done);
    // Returns after 10000 ms even if the task never completes; later checks then fail on stale
    // state.
    QTest::qWaitFor([&] { return done; }, 10000);
}

// The crew feed listener as the feed module would install it: marks the state as listening and
// counts starts and stops per state.
struct ListenerProbe {
    // Keyed by state address so one state's count can be checked while others exist; value()
    // yields 0 for a state never seen.
    QMap<CrewChiefPageState*, int> starts;
    QMap<CrewChiefPageState*, int> stops;
    // Its address is the non-null subscription value the start hook sets; tests also assign it
    // directly to fake a state that is already listening.
    QObject marker;

    void install()
    {
        // Static hooks, so states created afterwards call these lambdas; they capture this, so the
        // probe must outlive any listener calls they receive.
        CrewChiefPageState::setCrewTelemetryListener(
            [this](CrewChiefPageState& s) -> QCoro::Task<> {
                ++starts[&s];
                // Setting crewSubscription is what the tests treat as listening; the stop hook
                // clears it back to nullptr.
                s.crewSubscription = &marker;
                co_return;
            },
            [this](CrewChiefPageState& s) -> QCoro::Task<> {
                ++stops[&s];
                s.crewSubscription = nullptr;
                co_return;
            });
    }
};

// Parses the JSON body of the index-th request the fixture server received and returns its input
// string, the line sent for speech; a missing field yields an empty string.
QString spokenInput(const AiFixtureServer& server, int index)
{
    return QJsonDocument::fromJson(server.requests().at(index).body).object().value(QStringLiteral("input")).toString();
}

}  // namespace

class TestCrewChiefState : public QObject {
    Q_OBJECT
private:
    // Recreated around every test function, so settings, documents, clock and server start fresh
    // each time.
    std::unique_ptr<CrewChiefFixture> f;

private Q_SLOTS:
    void init() { f = std::make_unique<CrewChiefFixture>(); }
    void cleanup() { f.reset(); }

    // Pins default field values and the fixed lists: wheelBaseModels has 55 entries ending with
    // Other, and both greeting lists hold 20 lines with the given driver name substituted.
    void defaultsAndLists()
    {
        auto* s = new CrewChiefPageState();
        QCOMPARE(s->isEnabled, false);
        QCOMPARE(s->volume, 1.0);
        QCOMPARE(s->voiceName, QStringLiteral("ballad"));
        QCOMPARE(s->toneName, QStringLiteral("formula 1"));
        QCOMPARE(s->driverName, QStringLiteral("driver"));
        QCOMPARE(s->allowProfanity, true);
        QCOMPARE(s->paceMode, 4);
        QCOMPARE(s->position, -1);
        QCOMPARE(s->fuelLevel, 100.0);
        QCOMPARE(s->lastLocation, QStringLiteral("unknown"));
        QCOMPARE(s->wheelBaseModels.size(), 55);
        QCOMPARE(s->pedalModels.size(), 57);
        QCOMPARE(s->wheelBaseModels.first(), QStringLiteral("Fanatec DD1"));
        QCOMPARE(s->wheelBaseModels.last(), QStringLiteral("Other"));
        QCOMPARE(s->pedalModels.at(52), QStringLiteral("Designer Series Load Cell Pedals"));
        QCOMPARE(s->voiceIds(), QStringList({"ballad", "onyx", "verse", "fable"}));
        QCOMPARE(s->voiceLabel(QStringLiteral("verse")), QStringLiteral("CORVIN V3"));
        // The service key is expected to be taken from the fixture at construction.
        QCOMPARE(s->aiServiceKey, f->key);
        QCOMPARE(CrewChiefPageState::onlineLines(QStringLiteral("Sam")).size(), 20);
        QCOMPARE(CrewChiefPageState::offlineLines(QStringLiteral("Sam")).size(), 20);
        QCOMPARE(CrewChiefPageState::onlineLines(QStringLiteral("Sam")).at(1),
                 QStringLiteral("Corvin’s online. Time to raise hell, Sam."));
        QCOMPARE(CrewChiefPageState::offlineLines(QStringLiteral("Sam")).at(0),
                 QStringLiteral("Crew Chief disabled. Seeya next time, Sam..."));
    }

    void loadSettingsReadsStoreOrDefaults_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored") << true;
        QTest::newRow("defaults") << false;
    }
    // Runs twice. With stored values the state must pick them up; without them the defaults
    // survive. screenUpdated fires exactly once for the whole load.
    void loadSettingsReadsStoreOrDefaults()
    {
        QFETCH(bool, stored);
        if (stored) {
            f->settings.setString(QStringLiteral("selectedVoice"), QStringLiteral("onyx"));
            f->settings.setDouble(QStringLiteral("volume"), 3.5);
            f->settings.setString(QStringLiteral("selectedTone"), QStringLiteral("rally"));
            f->settings.setBool(QStringLiteral("profanityEnabled"), false);
        }
        auto* s = new CrewChiefPageState();
        QSignalSpy updated(s, &CrewChiefPageState::screenUpdated);
        awaitVoid(s->loadSettings());
        // Profanity is loaded by a separate synchronous call; a stored false flips allowProfanity
        // from its default true.
        s->loadProfanitySetting();
        QCOMPARE(s->voiceName, stored ? QStringLiteral("onyx") : QStringLiteral("ballad"));
        QCOMPARE(s->volume, stored ? 3.5 : 1.0);
        QCOMPARE(s->toneName, stored ? QStringLiteral("rally") : QStringLiteral("formula 1"));
        // Equals !stored because only the stored row writes profanityEnabled as false.
        QCOMPARE(s->allowProfanity, !stored);
        QCOMPARE(updated.count(), 1);
    }

    void driverName_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QVariantMap>("document");  // empty: no document
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("expected");
        QTest::newRow("signed out") << false << QVariantMap() << QString() << QStringLiteral("big man");
        QTest::newRow("no document") << true << QVariantMap() << QString() << QStringLiteral("driver");
        QTest::newRow("no firstName") << true << QVariantMap{{"lastName", "Ortiz"}} << QString() << QStringLiteral("driver");
        QTest::newRow("firstName") << true << QVariantMap{{"firstName", "Ana"}} << QString() << QStringLiteral("Ana");
        QTest::newRow("read fails") << true << QVariantMap() << QStringLiteral("offline") << QStringLiteral("driver");
    }
    // The signed-out row expects big man with zero reads. Signed-in rows fall back to driver
    // unless the document has firstName. A failing read also logs a warning that contains the
    // failure text.
    void driverName()
    {
        QFETCH(bool, signedIn);
        QFETCH(QVariantMap, document);
        QFETCH(QString, failure);
        QFETCH(QString, expected);
        if (signedIn)
            f->signIn(QStringLiteral("u1"));
        // An empty map means no document is inserted at all.
        if (!document.isEmpty())
            f->documents.documents.insert(QStringLiteral("users/u1"), document);
        f->documents.failWith = failure;
        ConsoleCapture console;
        auto* s = new CrewChiefPageState();
        // Starting from a sentinel proves loadDriverName overwrites the name in every row instead
        // of leaving it unchanged.
        s->driverName = QStringLiteral("before");
        awaitVoid(s->loadDriverName());
        QCOMPARE(s->driverName, expected);
        QCOMPARE(console.lines().contains(QStringLiteral("⚠️ Error fetching driver name: offline")), !failure.isEmpty());
        // One read in each of the four signed-in rows, zero in the signed-out row.
        QCOMPARE(f->documents.reads.size(), qsizetype(signedIn ? 1 : 0));
    }

    // Walks one state through four loads: signed out (no read, both fields empty), a full
    // document, a failing read, then a document that has only pedals.
    void hardwarePreferences()
    {
        auto* s = new CrewChiefPageState();
        awaitVoid(s->loadHardwarePreferences());
        QVERIFY(!s->wheelBase && !s->pedals);
        QCOMPARE(f->documents.reads.size(), qsizetype(0));

        f->signIn(QStringLiteral("u1"));
        f->documents.documents.insert(QStringLiteral("users/u1"), {{"wheelBase", "Moza R9"}, {"pedals", "Moza CRP"}});
        awaitVoid(s->loadHardwarePreferences());
        QCOMPARE(s->wheelBase, std::optional<QString>(QStringLiteral("Moza R9")));
        QCOMPARE(s->pedals, std::optional<QString>(QStringLiteral("Moza CRP")));

        f->documents.failWith = QStringLiteral("offline");
        awaitVoid(s->loadHardwarePreferences());
        // A failed read leaves the earlier wheelBase in place instead of clearing it.
        QCOMPARE(s->wheelBase, std::optional<QString>(QStringLiteral("Moza R9")));

        f->documents.failWith.clear();
        f->documents.documents.insert(QStringLiteral("users/u1"), {{"pedals", "Other"}});
        awaitVoid(s->loadHardwarePreferences());
        // A field missing from a successful read resets its optional to empty.
        QVERIFY(!s->wheelBase);
        QCOMPARE(s->pedals, std::optional<QString>(QStringLiteral("Other")));
    }

    void toggleActsAfter500ms_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    // The switch updates isEnabled and the global flag at once, but the listener change and the
    // spoken line wait 500 ms on the fixture clock. At 499 ms nothing has happened; at 500 ms
    // exactly one start or stop runs.
    void toggleActsAfter500ms()
    {
        QFETCH(bool, on);
        ListenerProbe probe;
        probe.install();
        // The random source returns bound - 1, so the chosen line is fixed at the highest index
        // allowed and the expected text can be compared exactly.
        CrewChiefPageState::setRandomSource([](int bound) { return bound - 1; });
        Globals::instance().setCrewChiefEnabled(!on);
        auto* s = new CrewChiefPageState();
        s->isEnabled = !on;
        s->driverName = QStringLiteral("Sam");
        // In the off case the state starts out listening, so there is something to stop.
        if (!on)
            s->crewSubscription = &probe.marker;

        s->toggleCrewChief(on);
        QCOMPARE(s->isEnabled, on);
        QCOMPARE(Globals::instance().crewChiefEnabled(), on);
        f->clock.advance(499);
        QCOMPARE(probe.starts.value(s) + probe.stops.value(s), 0);
        QCOMPARE(f->server.requests().size(), 0);

        f->clock.advance(1);
        QCOMPARE(probe.starts.value(s), on ? 1 : 0);
        QCOMPARE(probe.stops.value(s), on ? 0 : 1);
        // QTRY because the speech request goes out asynchronously after the delayed step runs.
        QTRY_COMPARE(f->server.requests().size(), 1);
        const QString expected = on ? QStringLiteral("Telemetry synced. Your excuses won’t save you now.")
                                    : QStringLiteral("Crew Chief offline. Enjoy the silence — it's judging you.");
        QCOMPARE(spokenInput(f->server, 0), expected);
    }

    // Switches on, then off 200 ms later. When the first delayed step fires at 500 ms it reads the
    // current switch, which is off, so it stops instead of starting.
    void delayedStepReadsTheLatestSwitch()
    {
        ListenerProbe probe;
        probe.install();
        auto* s = new CrewChiefPageState();
        s->toggleCrewChief(true);
        f->clock.advance(200);
        s->toggleCrewChief(false);
        f->clock.advance(300);  // the first step runs and sees the switch off
        QCOMPARE(probe.starts.value(s), 0);
        QCOMPARE(probe.stops.value(s), 1);
    }

    // Switching off anywhere silences every state: a detached one stops listening, drops what
    // it has in flight, and says nothing more while the crew chief is off.
    void offSwitchSilencesADetachedState()
    {
        ListenerProbe probe;
        probe.install();
        Globals::instance().setCrewChiefEnabled(true);
        QPointer<CrewChiefPageState> detached = createDetachedCrewChiefState();
        awaitVoid(detached->startListeningToCrewTelemetry());
        QVERIFY(detached->isListeningToCrewTelemetry());
        // A 300 ms server delay keeps the detached state's line in flight while the switch is
        // flipped.
        f->server.setDelayMs(300);
        detached->say(QStringLiteral("Car left"));
        QTRY_COMPARE(f->server.requests().size(), 1);

        auto* page = new CrewChiefPageState();
        page->openPage();
        page->toggleCrewChief(false);
        // The other state is stopped immediately, without waiting for the page's 500 ms delay.
        QCOMPARE(probe.stops.value(detached.data()), 1);
        QVERIFY(!detached->isListeningToCrewTelemetry());
        QCOMPARE(detached->isEnabled, false);
        QVERIFY(!detached->isSpeaking);

        // Replaced, silent and no longer listening: the detached state ends, and the line it had
        // in flight is never played.
        QTRY_VERIFY(detached.isNull());
        // Waits up to 5 s for the in-flight speech to finish without being played.
        QTRY_VERIFY_WITH_TIMEOUT(f->logged(QStringLiteral("✅ Done speaking.")), 5000);
        QCOMPARE(f->playCount(), 0);

        // Only the switch's own goodbye is requested after the switch.
        f->server.setDelayMs(0);
        // Advancing 500 ms fires the page's own delayed step, whose goodbye becomes the second
        // request.
        f->clock.advance(500);
        QTRY_COMPARE(f->server.requests().size(), 2);
        // Checks membership in the offline lines rather than one specific line.
        QVERIFY(CrewChiefPageState::offlineLines(page->driverName).contains(spokenInput(f->server, 1)));
    }

    // With the global switch off, say drops the line, emits lineDropped once, logs a skip notice
    // and sends nothing to the server.
    void nothingIsSpokenWhileSwitchedOff()
    {
        Globals::instance().setCrewChiefEnabled(false);
        auto* s = new CrewChiefPageState();
        QSignalSpy dropped(s, &CrewChiefPageState::lineDropped);
        s->say(QStringLiteral("Car right"));
        QCOMPARE(dropped.count(), 1);
        QVERIFY(f->logged(QStringLiteral("🔇 Skipping speech: Crew Chief is switched off.")));
        QCOMPARE(f->server.requests().size(), 0);
    }

    // Settings written after creation reach both a detached state and an open page without an
    // explicit reload; with profanity off, sanitizeIfNeeded maps hell to heck.
    void everyStateFollowsTheProfanitySetting()
    {
        f->settings.setBool(QStringLiteral("profanityEnabled"), false);
        CrewChiefPageState* detached = createDetachedCrewChiefState();
        QCOMPARE(detached->allowProfanity, false);

        auto* page = new CrewChiefPageState();
        page->openPage();
        QCOMPARE(page->allowProfanity, false);

        f->settings.setBool(QStringLiteral("profanityEnabled"), true);
        QCOMPARE(detached->allowProfanity, true);
        QCOMPARE(page->allowProfanity, true);
        f->settings.setBool(QStringLiteral("profanityEnabled"), false);
        QCOMPARE(detached->sanitizeIfNeeded(QStringLiteral("hell")), QStringLiteral("heck"));

        f->settings.setString(QStringLiteral("selectedVoice"), QStringLiteral("fable"));
        f->settings.setDouble(QStringLiteral("volume"), 2.0);
        QCOMPARE(detached->voiceName, QStringLiteral("fable"));
        QCOMPARE(detached->volume, 2.0);
    }

    // Tracks what crewChiefState() reports: nothing at first, then a detached state loaded from
    // the user document and settings, then an open page. The page stays current after closing
    // until ensureDetachedCrewChiefState replaces it.
    void detachedStateForStartUpAndTelemetryPage()
    {
        QCOMPARE(crewChiefState(), nullptr);
        f->signIn(QStringLiteral("u1"));
        f->documents.documents.insert(QStringLiteral("users/u1"), {{"firstName", "Ana"}, {"wheelBase", "Moza R5"}});
        f->settings.setString(QStringLiteral("selectedTone"), QStringLiteral("gt3"));

        CrewChiefPageState* first = ensureDetachedCrewChiefState();
        QVERIFY(first);
        QCOMPARE(crewChiefState(), first);
        QVERIFY(first->isMounted());
        // QTRY because the driver name and gear arrive asynchronously after mounting.
        QTRY_COMPARE(first->driverName, QStringLiteral("Ana"));
        QTRY_COMPARE(first->wheelBase, std::optional<QString>(QStringLiteral("Moza R5")));
        QCOMPARE(first->toneName, QStringLiteral("gt3"));
        // The switch is not turned on in this test, and the detached state is not listening.
        QVERIFY(!first->isListeningToCrewTelemetry());

        // A mounted state in use is kept.
        QCOMPARE(ensureDetachedCrewChiefState(), first);

        auto* page = new CrewChiefPageState();
        page->openPage();
        QCOMPARE(crewChiefState(), page);
        // An open page counts as in use, so ensure returns it instead of creating a detached
        // state.
        QCOMPARE(ensureDetachedCrewChiefState(), page);
        page->closePage();
        // Closing alone does not change which state is current.
        QCOMPARE(crewChiefState(), page);

        // The closed page's state is replaced by a new detached one.
        CrewChiefPageState* second = ensureDetachedCrewChiefState();
        QVERIFY(second != page);
        QCOMPARE(crewChiefState(), second);
    }

    // Creating a second detached state deletes the idle first one, which shows as the QPointer
    // becoming null.
    void replacedIdleDetachedStateIsReleased()
    {
        QPointer<CrewChiefPageState> first = createDetachedCrewChiefState();
        createDetachedCrewChiefState();
        QTRY_VERIFY(first.isNull());
    }

    // The window's states are the app's lifecycle, read once for the app: however many pages are
    // open, each change prints its line once, and only while a page is open.
    void lifecycleNoticesWhileAPageIsOpen()
    {
        // Drives AppLifecycle through a real window: minimizing yields Background, and showing
        // plus activating yields Resumed.
        QWindow window;
        window.resize(200, 200);
        AppLifecycle::instance().watch(&window);
        // Stops watching on every exit path, so the window is not left registered after it is
        // destroyed.
        auto stopWatching = qScopeGuard([] { AppLifecycle::instance().watch(nullptr); });
        window.show();
        window.requestActivate();
        QTRY_COMPARE(AppLifecycle::instance().state(), AppLifecycle::State::Resumed);

        auto* page = new CrewChiefPageState();
        page->openPage();
        auto* second = new CrewChiefPageState();
        second->openPage();
        // Capture starts after both pages open, so only lifecycle lines are compared; two pages
        // still produce exactly two lines.
        ConsoleCapture console;
        window.showMinimized();
        QTRY_COMPARE(AppLifecycle::instance().state(), AppLifecycle::State::Background);
        window.showNormal();
        window.requestActivate();
        QTRY_COMPARE(AppLifecycle::instance().state(), AppLifecycle::State::Resumed);
        QCOMPARE(console.lines(), QStringList({QStringLiteral("⏸️ App moved to background. Crew Chief is still running."),
                                               QStringLiteral("▶️ App resumed. Crew Chief continues.")}));
        page->closePage();
        second->closePage();
        console.clear();
        window.showMinimized();
        QTRY_COMPARE(AppLifecycle::instance().state(), AppLifecycle::State::Background);
        // With no page open, a background transition prints nothing.
        QVERIFY(!console.contains(QStringLiteral("⏸️")));
    }

    // A listening detached state replaced by a page while the crew chief is on hands the feed to
    // the page and ends: one state hears the feed.
    void replacedListeningDetachedStateHandsOverTheFeed()
    {
        ListenerProbe probe;
        probe.install();
        Globals::instance().setCrewChiefEnabled(true);
        QPointer<CrewChiefPageState> detached = createDetachedCrewChiefState();
        QVERIFY(detached->isListeningToCrewTelemetry());
        auto* page = new CrewChiefPageState();
        page->openPage();
        QVERIFY(page->isListeningToCrewTelemetry());
        // The page starts listening, and the detached state is stopped once and then deleted.
        QCOMPARE(probe.stops.value(detached.data()), 1);
        QTRY_VERIFY(detached.isNull());
    }

    // With several crew chief pages open, closing the top one hands the state in use, and the
    // crew feed with it, to the newest page still open; the closed state then ends.
    void closingTheTopPageHandsOverToTheNewestOpenOne()
    {
        ListenerProbe probe;
        probe.install();
        QList<CrewChiefPageState*> pages;
        for (int i = 0; i < 3; ++i) {
            // Pages come from newPageState so releasePageState can drop them later; the last one
            // opened is in use and is the only one listening.
            pages << CrewChiefGlobals::instance().newPageState();
            pages.last()->openPage();
        }
        auto listening = [&] {
            QList<bool> on;
            for (CrewChiefPageState* page : pages)
                on << page->isListeningToCrewTelemetry();
            return on;
        };
        QCOMPARE(crewChiefState(), pages.at(2));
        QCOMPARE(listening(), (QList<bool>{false, false, true}));

        QPointer<CrewChiefPageState> top = pages.takeLast();
        top->closePage();
        // Releasing hands use and the feed to pages[1], the newest page still open, and lets the
        // closed one be deleted.
        CrewChiefGlobals::instance().releasePageState(top);
        QCOMPARE(crewChiefState(), pages.at(1));
        QCOMPARE(listening(), (QList<bool>{false, true}));
        QTRY_VERIFY(top.isNull());
    }

    // Whoever signs in or out, every state, a page's or a detached one, takes their name and gear.
    void everyStateFollowsSignInAndOut()
    {
        // Signed out, each state shows the fallback name big man. Signing in loads name and gear,
        // and signing out restores the fallback and clears the gear.
        auto* page = new CrewChiefPageState();
        page->openPage();
        CrewChiefPageState* detached = createDetachedCrewChiefState();
        const QList<CrewChiefPageState*> states{page, detached};
        for (CrewChiefPageState* s : states)
            QTRY_COMPARE(s->driverName, QStringLiteral("big man"));

        f->documents.documents.insert(QStringLiteral("users/u1"),
                                      {{"firstName", "Ana"}, {"wheelBase", "Moza R9"}, {"pedals", "Moza CRP"}});
        f->auth.signInAs(QStringLiteral("u1"));
        for (CrewChiefPageState* s : states) {
            QTRY_COMPARE(s->driverName, QStringLiteral("Ana"));
            QTRY_COMPARE(s->wheelBase, std::optional<QString>(QStringLiteral("Moza R9")));
            QCOMPARE(s->pedals, std::optional<QString>(QStringLiteral("Moza CRP")));
        }

        f->auth.signOutNow();
        for (CrewChiefPageState* s : states) {
            QTRY_COMPARE(s->driverName, QStringLiteral("big man"));
            QVERIFY(!s->wheelBase);
            QVERIFY(!s->pedals);
        }
    }

    // QML sees the state (read-only) and the state in use through the CrewChiefGlobals singleton.
    void reachableFromQml()
    {
        // Types must be registered before the component is compiled.
        registerAllQmlTypes();
        CrewChiefPageState* detached = createDetachedCrewChiefState();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The inline QML creates its own state and reads the in-use state, one list length, the
        // voice and the global switch.
        component.setData("import QtQuick\nimport Gridhawk 1.0\nItem {\n"
                          "  property CrewChiefPageState own: CrewChiefPageState {}\n"
                          "  property var inUse: CrewChiefGlobals.crewChiefState\n"
                          "  property int wheelBases: own.wheelBaseModels.length\n"
                          "  property string voice: own.voiceName\n"
                          "  property bool switchedOn: Globals.crewChiefEnabled\n"
                          "}",
                          QUrl(QStringLiteral("qrc:/test.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // The detached state created above is what the singleton exposes as the state in use.
        QCOMPARE(root->property("inUse").value<QObject*>(), detached);
        QCOMPARE(root->property("wheelBases").toInt(), 55);
        QCOMPARE(root->property("voice").toString(), QStringLiteral("ballad"));
        QCOMPARE(root->property("switchedOn").toBool(), true);
        auto* own = root->property("own").value<CrewChiefPageState*>();
        QVERIFY(own);
        // setProperty returning false shows isEnabled cannot be written through the meta-object,
        // and the field stays false.
        QVERIFY(!own->setProperty("isEnabled", true));
        QCOMPARE(own->isEnabled, false);
    }

    void openingAndClosingAPage_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("crew chief on") << true;
        QTest::newRow("crew chief off") << false;
    }
    // Opening copies the global switch into isEnabled, starts listening only when on, loads the
    // user document and lists mics, then selects the stored one. Closing unmounts the page; when
    // on it keeps listening and prints a background notice, otherwise it stops.
    void openingAndClosingAPage()
    {
        QFETCH(bool, enabled);
        ListenerProbe probe;
        probe.install();
        // A fixed two-entry mic list, so the stored selection Mic B can be matched.
        CrewChiefPageState::setMicListing([]() -> QCoro::Task<QStringList> {
            co_return QStringList{QStringLiteral("Mic A"), QStringLiteral("Mic B")};
        });
        f->settings.setString(QStringLiteral("selectedMic"), QStringLiteral("Mic B"));
        Globals::instance().setCrewChiefEnabled(enabled);
        ConsoleCapture console;

        auto* page = new CrewChiefPageState();
        page->openPage();
        QCOMPARE(page->isEnabled, enabled);
        QCOMPARE(probe.starts.value(page), enabled ? 1 : 0);
        QCOMPARE(crewChiefState(), page);
        QTRY_VERIFY(page->userDocFuture && page->userDocFuture->finished);
        // The fetch finishes with a snapshot present whose exists flag is false.
        QVERIFY(page->userDocFuture->snapshot && !page->userDocFuture->snapshot->exists);
        QTRY_COMPARE(page->availableMics, QStringList({"Mic A", "Mic B"}));
        QCOMPARE(page->micName, std::optional<QString>(QStringLiteral("Mic B")));
        QCOMPARE(page->driverName, QStringLiteral("big man"));

        page->closePage();
        QVERIFY(!page->isMounted());
        QCOMPARE(console.contains(QStringLiteral("⚡ Crew Chief is still running in the background.")), enabled);
        QCOMPARE(probe.stops.value(page), enabled ? 0 : 1);
    }
};

// Generates main, which runs each private slot with init before it and cleanup after it.
QTEST_MAIN(TestCrewChiefState)
#include "tst_crew_chief_state.moc"
