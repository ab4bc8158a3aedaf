// The start-up sequence: its order, what each failure stops, and the push-to-talk key that only
// exists after the first frame.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/app_main.h"
#include "app/shell/global_snackbar.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/navigator.h"
#include "app/shell/startup_sequence.h"
#include "platform/registry/platform_registry.h"
#include "platform/webview/web_view_service.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_hotkey_service.h"
#include "tests/support/fake_web_view_service.h"
#include "tests/support/fake_window_manager.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/run_task.h"
#include "tests/support/startup_fakes.h"

#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

// Runs runStartupSequence against fakes that all append to one journal, so the order of calls,
// where a failure stops, and what waits for the first frame are checked as plain string lists.
class TestStartupSequence : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    // Shared by the four fakes and the dependency callbacks; cleared in init so each test sees
    // only its own calls.
    QStringList m_journal;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<MemorySettingsStore> m_settings;
    // Parent of the four fakes: resetting it in cleanup deletes them, so the raw pointers below
    // are non-owning and only valid between init and cleanup.
    std::unique_ptr<QObject> m_owner;
    RecordingCloudCore* m_cloud = nullptr;
    FakeWebViewService* m_webView = nullptr;
    FakeWindowManager* m_window = nullptr;
    FakeHotkeyService* m_hotkeys = nullptr;
    // Holds the action handed to afterFirstFrame instead of running it, so each test decides when
    // the first frame happens.
    std::function<void()> m_firstFrameAction;
    int m_pushToTalkPresses = 0;

    QString supportFolder() const { return m_dir.filePath(QStringLiteral("support")); }

    // Builds the dependencies fresh for each run; every callback that stands in for real work only
    // records a journal entry.
    StartupDependencies dependencies()
    {
        StartupDependencies deps;
        deps.clearLog = [this] { m_journal << QStringLiteral("clearLog"); };
        deps.cloudCore = m_cloud;
        deps.cloudOptions = {{QStringLiteral("projectId"), QStringLiteral("gridhawk-test")}};
        deps.webView = m_webView;
        deps.applicationSupportFolder = [this] { return supportFolder(); };
        deps.windowManager = m_window;
        deps.hotkeys = m_hotkeys;
        deps.clock = m_clock.get();
        deps.startDetachedCrewChiefState = [this] { m_journal << QStringLiteral("crewChief.detached"); };
        deps.startScreenTree = [this] { m_journal << QStringLiteral("screenTree"); };
        // Stores the action rather than running it; tests call it themselves to play the first
        // frame.
        deps.afterFirstFrame = [this](std::function<void()> action) {
            m_journal << QStringLiteral("firstFrame.queued");
            m_firstFrameAction = std::move(action);
        };
        deps.pushToTalk = [this] { ++m_pushToTalkPresses; };
        deps.owner = m_owner.get();
        return deps;
    }

    // Runs the sequence to its end; the StartupError text when it failed, else empty.
    QString runSequence()
    {
        // runTask drives the coroutine to its end; a StartupError becomes its text, any other
        // exception passes through and fails the test.
        try {
            runTask(runStartupSequence(dependencies()));
        } catch (const StartupError& error) {
            return error.text();
        }
        return {};
    }

    QString logText() const
    {
        // Gives an empty string when the log file cannot be opened, so contains checks then fail.
        QFile file(GridhawkLogger::fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase() { registerAllQmlTypes(); }
    void init()
    {
        // Clears the snack messages recorded by earlier tests, so a message from one test cannot
        // satisfy another.
        forgetShownSnackMessagesForTests();
        QVERIFY(m_dir.isValid());
        // Keeps the previous current directory for cleanup and moves into the temporary one, so
        // relative files land there.
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        m_journal.clear();
        m_firstFrameAction = nullptr;
        m_pushToTalkPresses = 0;
        m_clock = std::make_unique<ManualClock>();
        m_settings = std::make_unique<MemorySettingsStore>();
        setAppClock(m_clock.get());
        setSettingsStore(m_settings.get());
        m_owner = std::make_unique<QObject>();
        m_cloud = new RecordingCloudCore(m_owner.get());
        m_webView = new FakeWebViewService(m_owner.get());
        m_window = new FakeWindowManager(m_owner.get());
        m_hotkeys = new FakeHotkeyService(m_owner.get());
        // All four fakes write into the same journal, which is what makes cross-service ordering
        // visible.
        m_cloud->journal = m_webView->journal = m_window->journal = m_hotkeys->journal = &m_journal;
    }
    void cleanup()
    {
        // Deletes the fakes first, then clears the global browser environment and the registry
        // that may still point at them.
        m_owner.reset();
        setAppWebViewEnvironment(nullptr);
        PlatformRegistry::instance().clear();
        setSettingsStore(nullptr);
        setAppClock(nullptr);
        QDir::setCurrent(m_previousDir);
    }

    void stepsRunInOrderAndShiftZWaitsForTheFirstFrame()
    {
        // Holding the window set-up shows that step 7 is not awaited.
        m_window->held.insert(QStringLiteral("waitUntilReadyToShow"));
        QCOMPARE(runSequence(), QString());
        const QStringList expected{
            QStringLiteral("clearLog"),
            QStringLiteral("cloud.initialize"),
            QStringLiteral("webview.runtimeVersion"),
            QStringLiteral("webview.createEnvironment"),
            QStringLiteral("window.initialize"),
            QStringLiteral("window.setMinimumSize"),
            QStringLiteral("window.setResizable"),
            QStringLiteral("window.waitUntilReadyToShow"),
            QStringLiteral("hotkeys.unregisterAll"),
            QStringLiteral("crewChief.detached"),
            QStringLiteral("screenTree"),
            QStringLiteral("firstFrame.queued"),
        };
        QCOMPARE(m_journal, expected);
        QCOMPARE(m_cloud->options.value(QStringLiteral("projectId")).toString(), QStringLiteral("gridhawk-test"));
        QCOMPARE(m_window->minimumSize, QSize(800, 600));
        QVERIFY(m_window->resizable);

        // The shared browser environment lives in the support folder, with a forward slash.
        const QString userData = supportFolder() + QStringLiteral("/webview2_userdata");
        QCOMPARE(m_webView->environmentFolders, QStringList{userData});
        QVERIFY(appWebViewEnvironment());
        QCOMPARE(appWebViewEnvironment()->userDataFolder(), userData);
        QVERIFY(logText().contains(QStringLiteral("] ✅ WebViewEnvironment created at ") + userData));

        // The window set-up finishes later, in its own order.
        QVERIFY(m_window->title.isEmpty());
        // Releasing the held call lets the remaining three window calls run; QTRY waits until all
        // three are in the journal.
        m_window->release(QStringLiteral("waitUntilReadyToShow"));
        QTRY_COMPARE(m_journal.size(), expected.size() + 3);
        QCOMPARE(m_journal.mid(expected.size()),
                 (QStringList{QStringLiteral("window.setTitle"), QStringLiteral("window.show"), QStringLiteral("window.focus")}));
        QCOMPARE(m_window->title, QStringLiteral("Gridhawk Pro (iRacing)"));
        QCOMPARE(m_window->bounds.size(), QSize(800, 600));
        QCOMPARE(m_window->backgroundColor, QColor(Qt::black));
        QVERIFY(m_window->visible);
        QVERIFY(m_window->focused);
        QVERIFY(!m_window->skipTaskbar);
        QCOMPARE(m_window->titleBarStyle, TitleBarStyle::Normal);

        // Before the first frame nothing answers Shift+Z.
        QVERIFY(m_hotkeys->registrations.isEmpty());
        // Gives false because nothing is registered to answer the key.
        QVERIFY(!m_hotkeys->press(Qt::Key_Z, Qt::ShiftModifier));
        QVERIFY(m_firstFrameAction);
        // Plays the first frame: only now is Shift+Z registered.
        m_firstFrameAction();
        QCOMPARE(m_hotkeys->registrations.size(), 1);
        const HotKey key = m_hotkeys->registrations.first().hotKey;
        QCOMPARE(key.key, Qt::Key_Z);
        QCOMPARE(key.kind, HotKey::KeyKind::Logical);
        QCOMPARE(key.modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
        QVERIFY(key.systemWide);
        // The registration's identifier parses as a random (version 4) UUID.
        QCOMPARE(QUuid::fromString(key.identifier).version(), QUuid::Random);
        QVERIFY(m_hotkeys->press(Qt::Key_Z, Qt::ShiftModifier));
        QCOMPARE(m_pushToTalkPresses, 1);

        // The guard runs from step 8 on.
        m_window->bounds = QRect(40, 50, 700, 900);
        m_clock->advance(100);
        QCOMPARE(m_window->bounds, QRect(40, 50, 800, 900));
    }

    void missingRuntimeEndsAtStepFour()
    {
        // Without a runtime version the sequence stops with the exact error text.
        m_webView->version.reset();
        QCOMPARE(runSequence(), QStringLiteral("❌ WebView2 Runtime not found. Please install it from Microsoft."));
        // Nothing after the version check ran: no environment, no window calls.
        QCOMPARE(m_journal, (QStringList{QStringLiteral("clearLog"), QStringLiteral("cloud.initialize"),
                                         QStringLiteral("webview.runtimeVersion")}));
        QVERIFY(!appWebViewEnvironment());
        // No guard either: nothing touches the window later.
        m_clock->advance(1000);
        QCOMPARE(m_journal.size(), 3);
    }

    void failingAwaitedStepEndsTheSequence_data()
    {
        // Each row names the step made to fail, the journal entry it must end on, and a fragment
        // the error text must hold.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("lastCall");
        QTest::addColumn<QString>("errorFragment");
        QTest::newRow("cloud") << "cloud" << "cloud.initialize" << "project options rejected";
        QTest::newRow("environment") << "environment" << "webview.createEnvironment" << "browser data folder";
        QTest::newRow("window initialise") << "initialize" << "window.initialize" << "initialize refused";
        QTest::newRow("minimum size") << "setMinimumSize" << "window.setMinimumSize" << "setMinimumSize refused";
        QTest::newRow("resizable") << "setResizable" << "window.setResizable" << "setResizable refused";
        QTest::newRow("hotkeys") << "unregisterAll" << "hotkeys.unregisterAll" << "unregister refused";
    }
    void failingAwaitedStepEndsTheSequence()
    {
        QFETCH(QString, failing);
        QFETCH(QString, lastCall);
        QFETCH(QString, errorFragment);
        // Each row turns on one failure; the flags for the other services stay false.
        m_cloud->fail = failing == QLatin1String("cloud");
        m_webView->failEnvironment = failing == QLatin1String("environment");
        m_hotkeys->failUnregisterAll = failing == QLatin1String("unregisterAll");
        m_window->failing.insert(failing);

        const QString error = runSequence();
        QVERIFY2(error.startsWith(QStringLiteral("❌ ")) && error.contains(errorFragment), qPrintable(error));
        // The failing call is the last entry, so no later step started.
        QCOMPARE(m_journal.last(), lastCall);
        QVERIFY(!m_journal.contains(QStringLiteral("screenTree")));
        QVERIFY(!m_journal.contains(QStringLiteral("crewChief.detached")));
        // No first-frame action was queued, so Shift+Z would never be registered.
        QVERIFY(!m_firstFrameAction);
    }

    void failedShiftZRegistrationIsReportedAndStartUpGoesOn()
    {
        // Collects what the sequence prints for this test's scope.
        ConsoleCapture console;
        // The sequence itself still succeeds, because registration happens only in the first-frame
        // action.
        m_hotkeys->failRegistrations = true;
        QCOMPARE(runSequence(), QString());
        QVERIFY(m_firstFrameAction);
        m_firstFrameAction();
        const QString line = QStringLiteral("❌ Shift+Z registration failed: the key combination is already taken by another program");
        QVERIFY2(console.lines().contains(line), qPrintable(console.lines().join(QLatin1Char('\n'))));
        QVERIFY2(logText().contains(line), qPrintable(logText()));
        // Besides the console and the log, the failure reaches the user as a snack message.
        QVERIFY(shownSnackMessages().contains(
            QStringLiteral("Push-to-Talk Unavailable ⚠️ — Shift+Z could not be registered: the key combination is already taken by another program.")));
    }

    // The program's wiring: services from the registry, the real root screen in a real window,
    // and Shift+Z registered once the window has drawn its first frame.
    void runAppStartsTheRootAndRegistersShiftZAfterTheFirstFrame()
    {
        auto& registry = PlatformRegistry::instance();
        // runApp reads its services from the registry, so the fakes are registered under the same
        // keys.
        registry.registerService(QString::fromLatin1(service::kCloudCore), m_cloud);
        registry.registerService(QString::fromLatin1(service::kWebView), m_webView);
        registry.registerService(QString::fromLatin1(service::kWindowManager), m_window);
        registry.registerService(QString::fromLatin1(service::kHotkeys), m_hotkeys);
        // Points the support folder into the temporary directory; unset at the end so later tests
        // see no override.
        qputenv("GRIDHAWK_APP_SUPPORT_DIR", supportFolder().toUtf8());

        QQmlEngine engine;
        QQuickWindow window;
        window.resize(800, 600);
        EngineContext context{&engine, &window, {}};
        // runApp succeeds and leaves exactly the splash page on the navigator, before the window
        // is shown.
        QVERIFY(runApp(context));
        QCOMPARE(navigatorKey().depth(), 1);
        QVERIFY(navigatorKey().currentPage());
        QCOMPARE(navigatorKey().currentPage()->objectName(), QStringLiteral("splashPage"));
        QVERIFY(m_hotkeys->registrations.isEmpty());

        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.show();
        // Waits up to 10 s for the first swapped frame; the registration follows it, so it is
        // awaited with QTRY.
        QVERIFY(frames.wait(10000));
        QTRY_COMPARE(m_hotkeys->registrations.size(), 1);
        QCOMPARE(m_hotkeys->registrations.first().hotKey.key, Qt::Key_Z);
        window.hide();
        qunsetenv("GRIDHAWK_APP_SUPPORT_DIR");
    }

    void runAppWithoutRuntimeReportsAndBuildsNoScreen()
    {
        auto& registry = PlatformRegistry::instance();
        registry.registerService(QString::fromLatin1(service::kCloudCore), m_cloud);
        registry.registerService(QString::fromLatin1(service::kWebView), m_webView);
        registry.registerService(QString::fromLatin1(service::kWindowManager), m_window);
        registry.registerService(QString::fromLatin1(service::kHotkeys), m_hotkeys);
        // No runtime, so runApp must fail before building any screen.
        m_webView->version.reset();
        ConsoleCapture console;
        QQmlEngine engine;
        QQuickWindow window;
        EngineContext context{&engine, &window, {}};
        QVERIFY(!runApp(context));
        // Exactly one console line, the runtime message, and nothing else.
        QCOMPARE(console.lines(), QStringList{QStringLiteral("❌ WebView2 Runtime not found. Please install it from Microsoft.")});
        // An empty content item shows the root screen was never built into the window.
        QVERIFY(window.contentItem()->childItems().isEmpty());
        // The failure comes before the window manager is asked for anything.
        QVERIFY(!m_journal.contains(QStringLiteral("window.initialize")));
    }
};

QTEST_MAIN(TestStartupSequence)
#include "tst_startup_sequence.moc"
