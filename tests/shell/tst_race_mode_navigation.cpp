// Race mode through the program's own start-up, root and navigation. Every way in (the
// dashboard's cards, the crew chief page and the telemetry page's chip to it), then what a driver
// does in the race: a race call comes from the crew feed and is spoken, and Shift+Z (the handler
// start-up registered with the hotkey service) records a question whose answer is spoken. And a
// double-click on the button that enters or leaves race mode, with the platform's mouse events.

#include "app/crew_chief/crew_chief_globals.h"
#include "app/crew_chief/crew_chief_page_state.h"
#include "app/crew_chief/crew_feed_wiring.h"
#include "app/crew_chief/crew_telemetry_hub.h"
#include "app/crew_chief/crew_telemetry_listener.h"
#include "app/crew_chief/speech_folder.h"
#include "app/crew_chief/windows_audio.h"
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "app/qml_registration.h"
#include "app/shell/app_main.h"
#include "app/shell/navigator.h"
#include "app/shell/startup_sequence.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/ai_fixture_server.h"
#include "tests/support/await_task.h"
#include "tests/support/bound_udp_port.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/fake_display_service.h"
#include "tests/support/fake_hotkey_service.h"
#include "tests/support/fake_web_view_service.h"
#include "tests/support/fake_window_manager.h"
#include "tests/support/fake_windows_audio_platform.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QUdpSocket>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// With the feed's choices fixed at the first entry, this update's call is the pace call.
const QByteArray kRaceUpdate = R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 4, "IncidentCount": 2})";
const QString kRaceCall = QStringLiteral("Pacing is over — green flag next time by. Bring the thunder.");
const QString kAnswer = QStringLiteral("Tires are fine. Keep pushing.");

}  // namespace

class TestRaceModeNavigation : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    ManualClock m_clock;
    MemorySettingsStore m_settings;
    AppConfig m_config;
    AiFixtureServer m_ai;
    std::shared_ptr<FakeWindowsAudioPlatform> m_audio = std::make_shared<FakeWindowsAudioPlatform>();
    std::unique_ptr<CloudFixture> m_cloud;
    FakeWindowManager m_windows;
    FakeDisplayService m_displays;
    FakeHotkeyService m_hotkeys;
    FakeAudioRecorder m_recorder;
    FakeWebViewService m_webView;
    QString m_uid;
    quint16 m_crewPort = 0;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    static QQuickItem* currentPage() { return Navigator::instance().currentPage(); }

    // Lets the pages' timers and the awaited steps run, the app's clock moving by `ms`.
    void runFor(int ms)
    {
        for (int passed = 0; passed < ms; passed += 100) {
            m_clock.advance(100);
            QCoreApplication::processEvents();
        }
    }

    // Runs the app's time until `done` holds (at most ten seconds of it).
    bool runUntil(const std::function<bool()>& done)
    {
        for (int step = 0; step < 100 && !done(); ++step)
            runFor(100);
        return done();
    }

    // A press and its release at `at` (scene coordinates) as the platform delivers them, with
    // the event times given: whether two presses make a double-click depends on those.
    void click(const QPointF& at, int pressTime)
    {
        const QPointF global = m_window->mapToGlobal(at);
        qt_handleMouseEvent(m_window.get(), at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, pressTime);
        qt_handleMouseEvent(m_window.get(), at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                            pressTime + 60);
        QCoreApplication::processEvents();
    }

    int sessionRecords()
    {
        cloud::Query sessions;
        sessions.collectionPath = QStringLiteral("users/%1/sessions").arg(m_uid);
        return int(awaitTask(m_cloud->documents().query(sessions)).size());
    }

    // Waits until the navigator's StackView has ended its transition.
    static bool settled()
    {
        QQuickItem* stack = Navigator::instance().stackView();
        return stack && !stack->property("busy").toBool();
    }

    void takeStep(const QString& step)
    {
        QQuickItem* page = currentPage();
        QVERIFY(page);
        if (step == QLatin1String("back")) {
            Navigator::instance().pop();
        } else if (step == QLatin1String("switchOn")) {
            QObject* toggle = page->findChild<QObject*>(QStringLiteral("enableSwitch"));
            QVERIFY2(toggle, qPrintable(page->objectName()));
            QVERIFY(QMetaObject::invokeMethod(toggle, "toggle"));
            QVERIFY(QMetaObject::invokeMethod(toggle, "toggled"));
            QVERIFY(Globals::instance().crewChiefEnabled());
        } else {
            QObject* control = page->findChild<QObject*>(step);
            QVERIFY2(control, qPrintable(step + QStringLiteral(" on ") + page->objectName()));
            QVERIFY(QMetaObject::invokeMethod(control, "clicked"));
        }
        QTRY_VERIFY(settled());
        runFor(600);
    }

    QStringList spokenLines() const
    {
        QStringList inputs;
        for (const auto& request : m_ai.requests()) {
            if (request.path == QLatin1String("/v1/audio/speech"))
                inputs << QJsonDocument::fromJson(request.body).object().value(QStringLiteral("input")).toString();
        }
        return inputs;
    }
    int requests(const QString& path) const
    {
        int n = 0;
        for (const auto& request : m_ai.requests())
            n += request.path == path ? 1 : 0;
        return n;
    }
    int plays() const { return int(m_audio->calls.count(QStringLiteral("play"))); }

    void walk(const QStringList& route)
    {
        for (const QString& step : route) {
            takeStep(step);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void sendCrewDatagram(const QByteArray& datagram)
    {
        QUdpSocket sender;
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, m_crewPort), qint64(datagram.size()));
    }

    // Lines written to the app's log that say `text`.
    static int loggedTimes(const QString& text)
    {
        QFile file(GridhawkLogger::fileName());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return int(QString::fromUtf8(file.readAll()).count(text));
    }

    QByteArray lastChatBody() const
    {
        QByteArray body;
        for (const auto& request : m_ai.requests()) {
            if (request.path == QLatin1String("/v1/chat/completions"))
                body = request.body;
        }
        return body;
    }

    // The race context the last chat request carried.
    QJsonObject lastRaceContext() const
    {
        const QByteArray body = lastChatBody();
        const QJsonArray messages = QJsonDocument::fromJson(body).object().value(QStringLiteral("messages")).toArray();
        return QJsonDocument::fromJson(messages.last().toObject().value(QStringLiteral("content")).toString().toUtf8()).object();
    }

    // Race calls chosen by every state's feed listener from now on.
    std::shared_ptr<int> countRaceCalls()
    {
        auto calls = std::make_shared<int>(0);
        for (CrewChiefPageState* state : CrewChiefPageState::liveStates()) {
            if (CrewTelemetryListener* listener = crewTelemetryListenerOf(*state))
                connect(listener, &CrewTelemetryListener::raceCallChosen, this, [calls] { ++*calls; });
        }
        return calls;
    }

    static QList<CrewChiefPageState*> listeningStates()
    {
        QList<CrewChiefPageState*> listening;
        for (CrewChiefPageState* state : CrewChiefPageState::liveStates()) {
            if (state->isListeningToCrewTelemetry())
                listening << state;
        }
        return listening;
    }

    // Every line started has been played out and the too-soon window after it has passed.
    void letSpeechEnd()
    {
        const auto speaking = [] {
            for (CrewChiefPageState* state : CrewChiefPageState::liveStates()) {
                if (state->isSpeaking)
                    return true;
            }
            return false;
        };
        for (int round = 0; round < 50 && speaking(); ++round) {
            // The player reports the end of the sound, as a real one does when it has played.
            m_audio->endPlayback(PlaybackEnd::Finished);
            runFor(1000);
        }
        QVERIFY(!speaking());
        runFor(1500);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        qputenv("GRIDHAWK_APP_SUPPORT_DIR", m_dir.filePath(QStringLiteral("support")).toUtf8());
        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        setAppClock(&m_clock);
        setSettingsStore(&m_settings);
        m_ai.listen();
        m_config.set(QStringLiteral("ai.baseUrl"), m_ai.baseUrl());
        m_config.set(QStringLiteral("ai.apiKey"), m_ai.apiKey());
        m_config.set(QStringLiteral("telemetry.script"), QStringLiteral("no_such_script.py"));
        m_config.set(QStringLiteral("feeds.overlayPort"), 0);
        m_config.set(QStringLiteral("telemetry.geolocationUrl"), QStringLiteral("http://127.0.0.1:9"));
        setAppConfig(&m_config);
        setSpeechFolderPath(m_dir.filePath(QStringLiteral("speech")));
        WindowsAudioPlatform::setInstance(m_audio);
        CrewChiefPageState::setRandomSource([](int) { return 0; });
        setCrewFeedRandomIndex([](int) { return 0; });
        registerAllQmlTypes();

        m_cloud = std::make_unique<CloudFixture>(&m_clock);
        m_uid = m_cloud->signUp(QStringLiteral("driver@example.com")).uid;
        auto& registry = PlatformRegistry::instance();
        registry.registerService(QString::fromLatin1(service::kWebView), &m_webView);
        registry.registerService(QString::fromLatin1(service::kWindowManager), &m_windows);
        registry.registerService(QString::fromLatin1(service::kDisplays), &m_displays);
        registry.registerService(QString::fromLatin1(service::kHotkeys), &m_hotkeys);
        m_recorder.devices = {QStringLiteral("Yeti")};
        registry.registerService(QString::fromLatin1(service::kAudioRecording), &m_recorder);
        m_settings.setString(CrewChiefPageState::selectedMicKey(), QStringLiteral("Yeti"));
        // One engine for the whole run: the app's singletons belong to a single engine.
        m_engine = std::make_unique<QQmlEngine>();
    }
    void cleanupTestCase()
    {
        m_engine.reset();
        m_cloud.reset();
        PlatformRegistry::instance().clear();
        setCrewFeedRandomIndex({});
        CrewChiefPageState::setRandomSource({});
        WindowsAudioPlatform::setInstance(nullptr);
        setSpeechFolderPath({});
        setAppConfig(nullptr);
        setSettingsStore(nullptr);
        setAppClock(nullptr);
    }

    // The program as it starts: start-up in order, its root, the splash handing over to the
    // dashboard, Shift+Z registered.
    void init()
    {
        // The app's hub holds the crew feed's port before any state listens on it.
        BoundUdpPort crew;
        QVERIFY(crew.isValid());
        m_crewPort = crew.port();
        QVERIFY(CrewTelemetryHub::instance().adopt(crew.take()));
        m_config.set(QStringLiteral("feeds.crewPort"), m_crewPort);

        if (QByteArray(QTest::currentTestFunction()) == "answersFollowTheSignIn")
            m_cloud->signOut();
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 720);
        StartupDependencies deps = StartupDependencies::fromRegistry();
        deps.owner = m_window.get();
        deps.startScreenTree = [this] { startScreenTree(*m_engine, *m_window); };
        awaitTask(runStartupSequence(std::move(deps)));
        QSignalSpy frames(m_window.get(), &QQuickWindow::frameSwapped);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(currentPage());
        // The splash's steps run from the first frame on screen.
        QTRY_VERIFY(frames.count() > 0);
        QCoreApplication::processEvents();
        for (int i = 0; i < 4 && currentPage()->objectName() != QLatin1String("dashboardPage"); ++i)
            runFor(800);
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("dashboardPage"));
        QTRY_VERIFY(settled());
        QVERIFY(m_hotkeys.registeredIdentifiers().size() >= 1);
    }
    void cleanup()
    {
        m_window.reset();
        Navigator::instance().attach(nullptr);
        for (CrewChiefPageState* state : CrewChiefPageState::liveStates())
            delete state;
        setCrewChiefState(nullptr);
        Globals::instance().setCrewChiefEnabled(false);
        m_ai.clearRequests();
        m_audio->calls.clear();
        m_audio->stops = 0;
        m_recorder.recordedPaths.clear();
        m_ai.setChatReply(kAnswer);
        if (!m_cloud->auth().currentUser() || m_cloud->auth().currentUser()->uid != m_uid)
            m_cloud->signInAs(QStringLiteral("driver@example.com"));
    }

    void raceCallsAndShiftZAfterEveryRoute_data()
    {
        QTest::addColumn<QStringList>("route");
        QTest::newRow("crew chief card, Race Mode opens the telemetry page")
            << QStringList{"crewChiefCard", "switchOn", "raceModeButton", "enterRaceModeButton"};
        QTest::newRow("switched on, back, telemetry card")
            << QStringList{"crewChiefCard", "switchOn", "back", "telemetryCard", "enterRaceModeButton"};
        QTest::newRow("telemetry card, chip, Race Mode back to it")
            << QStringList{"telemetryCard", "crewChiefButton", "switchOn", "raceModeButton", "enterRaceModeButton"};
        QTest::newRow("telemetry card, chip and back twice over")
            << QStringList{"telemetryCard", "crewChiefButton", "switchOn", "raceModeButton",
                           "crewChiefButton", "raceModeButton", "enterRaceModeButton"};
        QTest::newRow("crew chief card's telemetry page, chip and back")
            << QStringList{"crewChiefCard", "switchOn", "raceModeButton", "crewChiefButton", "raceModeButton",
                           "enterRaceModeButton"};
    }
    void raceCallsAndShiftZAfterEveryRoute()
    {
        QFETCH(QStringList, route);
        for (const QString& step : route) {
            takeStep(step);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(currentPage()->objectName(), QStringLiteral("telemetryPage"));
        auto* telemetry = currentPage()->property("pageState").value<TelemetryPageState*>();
        QVERIFY(telemetry);
        QTRY_VERIFY(telemetry->raceMode);
        // Only one telemetry page is open whatever the route.
        QCOMPARE(m_window->findChildren<TelemetryPageState*>().size(), 1);

        // Navigation leaves the crew chief state in use on a page that is still open.
        CrewChiefPageState* inUse = crewChiefState();
        QVERIFY(inUse);
        QVERIFY(!inUse->isPageClosed());
        QVERIFY(inUse->isMounted());
        letSpeechEnd();

        // A race call from the feed is spoken.
        const int playsBefore = plays();
        QUdpSocket sender;
        QCOMPARE(sender.writeDatagram(kRaceUpdate, QHostAddress::LocalHost, m_crewPort), qint64(kRaceUpdate.size()));
        QTRY_VERIFY(spokenLines().contains(kRaceCall));
        QTRY_VERIFY(plays() > playsBefore);
        letSpeechEnd();

        // Shift+Z records a question and the answer is spoken.
        const int recordings = m_recorder.recordedPaths.size();
        const int chats = requests(QStringLiteral("/v1/chat/completions"));
        const int answersBefore = int(spokenLines().count(QStringLiteral("Tires are fine. Keep pushing.")));
        const int playsBeforeAnswer = plays();
        QVERIFY(m_hotkeys.press(Qt::Key_Z, Qt::ShiftModifier));
        QTRY_COMPARE(m_recorder.recordedPaths.size(), recordings + 1);
        QTRY_COMPARE(requests(QStringLiteral("/v1/chat/completions")), chats + 1);
        QTRY_COMPARE(int(spokenLines().count(QStringLiteral("Tires are fine. Keep pushing."))), answersBefore + 1);
        QTRY_VERIFY(plays() > playsBeforeAnswer);
        QTRY_VERIFY(!inUse->isVoiceCommandRunning());
        letSpeechEnd();
    }

    // However many crew chief pages were visited, the state in use alone hears the feed and the
    // one player says one line at a time: a datagram is one race call and one paid speech
    // request, and a race call that comes while the answer to the driver's question plays is
    // dropped rather than played over it.
    void oneVoiceAfterSeveralVisits_data()
    {
        QTest::addColumn<QStringList>("route");
        QTest::newRow("four visits while on, then the telemetry card")
            << QStringList{"crewChiefCard", "switchOn", "back", "crewChiefCard", "back", "crewChiefCard", "back",
                           "crewChiefCard", "back", "telemetryCard", "enterRaceModeButton"};
        QTest::newRow("switched on, back, telemetry card")
            << QStringList{"crewChiefCard", "switchOn", "back", "telemetryCard", "enterRaceModeButton"};
        QTest::newRow("telemetry card, chip and back twice over")
            << QStringList{"telemetryCard", "crewChiefButton", "switchOn", "raceModeButton",
                           "crewChiefButton", "raceModeButton", "enterRaceModeButton"};
    }
    void oneVoiceAfterSeveralVisits()
    {
        QFETCH(QStringList, route);
        walk(route);
        if (QTest::currentTestFailed())
            return;
        letSpeechEnd();
        QCOMPARE(listeningStates().size(), 1);
        QCOMPARE(listeningStates().first(), crewChiefState());

        const QString speech = QStringLiteral("/v1/audio/speech");
        const int speechBefore = requests(speech);
        std::shared_ptr<int> calls = countRaceCalls();
        sendCrewDatagram(kRaceUpdate);
        QTRY_COMPARE(requests(speech), speechBefore + 1);
        QCOMPARE(*calls, 1);
        QVERIFY(spokenLines().contains(kRaceCall));
        letSpeechEnd();
        QCOMPARE(requests(speech), speechBefore + 1);
        QCOMPARE(*calls, 1);

        // The driver asks; while the answer plays, the feed brings a car on the right.
        QVERIFY(m_hotkeys.press(Qt::Key_Z, Qt::ShiftModifier));
        QTRY_COMPARE(int(spokenLines().count(QStringLiteral("Tires are fine. Keep pushing."))), 1);
        QTRY_VERIFY(m_audio->isPlaying());
        const int speechDuringAnswer = requests(speech);
        const int dropped = loggedTimes(QStringLiteral("⛔ Skipping speech: already speaking."));
        sendCrewDatagram(R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 2, "CarLeftRight": 3})");
        QTRY_COMPARE(crewChiefState()->position, 2);
        QCOMPARE(*calls, 2);
        QTRY_COMPARE(loggedTimes(QStringLiteral("⛔ Skipping speech: already speaking.")), dropped + 1);
        QVERIFY(m_audio->isPlaying());
        m_audio->endPlayback(PlaybackEnd::Finished);
        letSpeechEnd();
        QCOMPARE(requests(speech), speechDuringAnswer);
        QCOMPARE(m_audio->stops, 0);
    }

    // Started signed out: once the driver signs in, every crew chief state knows them, the hidden
    // one that takes over when the crew chief page closes included; at sign-out they forget.
    void answersFollowTheSignIn()
    {
        QVERIFY(!m_cloud->auth().currentUser());
        m_cloud->seed(QStringLiteral("users/") + m_uid, {{QStringLiteral("firstName"), QStringLiteral("Ada")},
                                                        {QStringLiteral("wheelBase"), QStringLiteral("Simucube 2 Pro")},
                                                        {QStringLiteral("pedals"), QStringLiteral("Heusinkveld Sprint")}});
        m_cloud->signInAs(QStringLiteral("driver@example.com"));
        walk({"crewChiefCard", "switchOn", "back"});
        if (QTest::currentTestFailed())
            return;
        CrewChiefPageState* inUse = crewChiefState();
        QVERIFY(inUse && inUse->isPageOpen());
        QTRY_COMPARE(inUse->driverName, QStringLiteral("Ada"));
        QCOMPARE(inUse->wheelBase, std::optional<QString>(QStringLiteral("Simucube 2 Pro")));
        letSpeechEnd();

        QVERIFY(m_hotkeys.press(Qt::Key_Z, Qt::ShiftModifier));
        QTRY_COMPARE(requests(QStringLiteral("/v1/chat/completions")), 1);
        QCOMPARE(lastRaceContext().value(QStringLiteral("driverName")).toString(), QStringLiteral("Ada"));
        QTRY_VERIFY(!inUse->isVoiceCommandRunning());
        letSpeechEnd();

        m_cloud->signOut();
        const QList<CrewChiefPageState*> live = CrewChiefPageState::liveStates();
        QVERIFY(live.contains(inUse));
        for (QPointer<CrewChiefPageState> state : live) {
            QTRY_VERIFY(!state || state->driverName == QLatin1String("big man"));
            if (!state)
                continue;
            QVERIFY(!state->wheelBase);
            QVERIFY(!state->pedals);
        }
    }

    // One driver asks, hears the answer and signs out; another signs up at the same program. A
    // sign-up signs in before it writes the new user's document: the name comes with the
    // document. The new driver's first question carries nothing of the first one's answer, their
    // own name, and with it their own car in the drivers list and the car ahead of it.
    void aNewDriverStartsAfresh()
    {
        // The first driver has an account with its document and signs in.
        m_cloud->signOut();
        m_cloud->seed(QStringLiteral("users/") + m_uid, {{QStringLiteral("firstName"), QStringLiteral("Ada")},
                                                        {QStringLiteral("wheelBase"), QStringLiteral("Simucube 2 Pro")}});
        m_cloud->signInAs(QStringLiteral("driver@example.com"));
        walk({"crewChiefCard", "switchOn", "back"});
        if (QTest::currentTestFailed())
            return;
        const QString chat = QStringLiteral("/v1/chat/completions");
        QTRY_COMPARE(crewChiefState()->driverName, QStringLiteral("Ada"));
        letSpeechEnd();
        const QString secret = QStringLiteral("First user secret: your PIN is 4242.");
        m_ai.setChatReply(secret);
        QVERIFY(m_hotkeys.press(Qt::Key_Z, Qt::ShiftModifier));
        QTRY_COMPARE(requests(chat), 1);
        QTRY_COMPARE(crewChiefState()->lastReply, secret);
        QTRY_VERIFY(!crewChiefState()->isVoiceCommandRunning());
        letSpeechEnd();
        m_ai.setChatReply(kAnswer);

        m_cloud->signOut();
        runFor(500);
        const QString second = m_cloud->signUp(QStringLiteral("bea@example.com")).uid;
        runFor(1000);
        for (CrewChiefPageState* state : CrewChiefPageState::liveStates()) {
            QVERIFY(state->lastReply.isEmpty());
            QVERIFY(!state->wheelBase);
        }
        m_cloud->seed(QStringLiteral("users/") + second, {{QStringLiteral("firstName"), QStringLiteral("Bea")},
                                                         {QStringLiteral("pedals"), QStringLiteral("Heusinkveld Sprint")}});
        for (QPointer<CrewChiefPageState> state : CrewChiefPageState::liveStates()) {
            QTRY_VERIFY(!state || state->driverName == QLatin1String("Bea"));
            if (state)
                QCOMPARE(state->pedals, std::optional<QString>(QStringLiteral("Heusinkveld Sprint")));
        }
        sendCrewDatagram(R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 3,
            "Drivers": "Ada|1|90.1|A 3.0|2100|+0.0s;Cy|2|90.5|B 2.0|1800|+1.0s;Bea|3|91.0|C 1.0|1200|+2.5s;Dee|4|92.0|D 1.0|900|+4.0s"})");
        QTRY_COMPARE(crewChiefState()->position, 3);
        letSpeechEnd();

        QVERIFY(m_hotkeys.press(Qt::Key_Z, Qt::ShiftModifier));
        QTRY_COMPARE(requests(chat), 2);
        QVERIFY2(!lastChatBody().contains("4242"), lastChatBody().constData());
        const QJsonObject context = lastRaceContext();
        QCOMPARE(context.value(QStringLiteral("driverName")).toString(), QStringLiteral("Bea"));
        QCOMPARE(context.value(QStringLiteral("driverAhead")).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Cy"));
        QCOMPARE(context.value(QStringLiteral("driverBehind")).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Dee"));
        QTRY_VERIFY(!crewChiefState()->isVoiceCommandRunning());
        letSpeechEnd();
    }

    // The crew feed's port is bound once per switch-on: a datagram sent as soon as the bind is
    // reported is heard, and a port another program holds is tried once, not again by each
    // state that takes the feed over as the driver moves between pages.
    void oneBindPerSwitchOn_data()
    {
        QTest::addColumn<bool>("portTaken");
        QTest::newRow("port free") << false;
        QTest::newRow("port held by another program") << true;
    }
    void oneBindPerSwitchOn()
    {
        QFETCH(bool, portTaken);
        QUdpSocket otherProgram;
        if (portTaken) {
            QVERIFY(otherProgram.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
            m_config.set(QStringLiteral("feeds.crewPort"), otherProgram.localPort());
        }
        const int port = m_config.integer(QStringLiteral("feeds.crewPort"), 0);
        const QString bound = QStringLiteral("✅ Successfully bound to UDP port AI %1").arg(port);
        const QString failed = QStringLiteral("❌ ERROR: Could not bind to UDP port %1.").arg(port);
        const int boundBefore = loggedTimes(bound);
        const int failedBefore = loggedTimes(failed);
        walk({"crewChiefCard", "switchOn"});
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(loggedTimes(portTaken ? failed : bound), (portTaken ? failedBefore : boundBefore) + 1);
        if (!portTaken) {
            sendCrewDatagram(kRaceUpdate);
            QTRY_COMPARE(crewChiefState()->position, 4);
        }
        walk({"back", "telemetryCard", "crewChiefButton", "raceModeButton", "enterRaceModeButton"});
        if (QTest::currentTestFailed())
            return;
        runFor(1000);
        QCOMPARE(loggedTimes(failed), failedBefore + (portTaken ? 1 : 0));
        QCOMPARE(listeningStates().size(), portTaken ? 0 : 1);
    }

    // "Exit Race Mode ↩️" and "Enter Race Mode 🏁" overlap: once one has done its work the other
    // is under the pointer. The second press of a double-click is not a click on it, however
    // quick the transition; a press after the double-click interval, or farther from the first
    // than the double-click distance, is. One session record per race.
    void doubleClickOnTheRaceModeButtons_data()
    {
        QTest::addColumn<bool>("startInRaceMode");
        QTest::addColumn<int>("secondPressAfterMs");
        QTest::addColumn<int>("secondPressAway");  // pixels to the side of the first press
        QTest::addColumn<bool>("raceModeAfter");
        QTest::addColumn<int>("sessionRecordsAdded");
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        QTest::newRow("exit, quick double-click") << true << 150 << 0 << false << 1;
        QTest::newRow("exit, second press just inside the interval") << true << interval - 1 << 0 << false << 1;
        QTest::newRow("exit, then enter after the interval") << true << interval << 0 << true << 1;
        QTest::newRow("exit, second press at the double-click distance") << true << 150 << distance << false << 1;
        QTest::newRow("exit, then enter farther than the double-click distance") << true << 150 << distance + 1 << true << 1;
        QTest::newRow("enter, quick double-click") << false << 150 << 0 << true << 0;
    }
    void doubleClickOnTheRaceModeButtons()
    {
        QFETCH(bool, startInRaceMode);
        QFETCH(int, secondPressAfterMs);
        QFETCH(int, secondPressAway);
        QFETCH(bool, raceModeAfter);
        QFETCH(int, sessionRecordsAdded);
        takeStep(QStringLiteral("telemetryCard"));
        QQuickItem* page = currentPage();
        auto* telemetry = page->property("pageState").value<TelemetryPageState*>();
        QVERIFY(telemetry);
        auto* enter = page->findChild<QQuickItem*>(QStringLiteral("enterRaceModeButton"));
        auto* exit = page->findChild<QQuickItem*>(QStringLiteral("exitRaceModeButton"));
        QVERIFY(enter && exit);
        const QRectF enterArea = enter->mapRectToScene(enter->boundingRect());
        takeStep(QStringLiteral("enterRaceModeButton"));
        QVERIFY(runUntil([&] { return telemetry->raceMode && exit->isVisible(); }));
        const QRectF exitArea = exit->mapRectToScene(exit->boundingRect());
        const QRectF both = enterArea.intersected(exitArea);
        QVERIFY2(!both.isEmpty(), "the two buttons do not overlap");
        const QPointF at = both.center();
        if (!startInRaceMode) {
            takeStep(QStringLiteral("exitRaceModeButton"));
            QVERIFY(runUntil([&] { return !telemetry->raceMode && enter->isVisible(); }));
        }
        const int recordsBefore = sessionRecords();

        const int start = QTest::lastMouseTimestamp + 10000;
        click(at, start);
        QVERIFY(runUntil([&] { return telemetry->raceMode != startInRaceMode; }));
        // The other button is under the pointer now.
        QQuickItem* shown = startInRaceMode ? enter : exit;
        QVERIFY(runUntil([&] { return shown->isVisible(); }));
        QVERIFY(shown->contains(shown->mapFromScene(at)));
        // To whichever side leaves the second press on the control that appeared.
        QPointF second = at + QPointF(secondPressAway, 0);
        if (!shown->contains(shown->mapFromScene(second)))
            second = at - QPointF(secondPressAway, 0);
        QVERIFY(shown->contains(shown->mapFromScene(second)));
        click(second, start + secondPressAfterMs);
        QTest::lastMouseTimestamp = start + secondPressAfterMs + 10000;
        QVERIFY(runUntil([&] { return telemetry->raceMode == raceModeAfter; }));
        runFor(2000);
        QCOMPARE(telemetry->raceMode, raceModeAfter);
        QTRY_COMPARE(sessionRecords(), recordsBefore + sessionRecordsAdded);
        runFor(2000);
        QCOMPARE(sessionRecords(), recordsBefore + sessionRecordsAdded);
    }
};

QTEST_MAIN(TestRaceModeNavigation)
#include "tst_race_mode_navigation.moc"
