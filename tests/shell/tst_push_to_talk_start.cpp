// Push-to-talk as the program wires it: the real start-up in a real window on a real X server,
// Shift+Z grabbed on the root window and pressed through XTEST, and a real ffmpeg recording (its
// lavfi sine source as the microphone).

#include "app/crew_chief/crew_chief_globals.h"
#include "app/crew_chief/crew_chief_page_state.h"
#include "app/crew_chief/mic_overlay.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/app_main.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/navigator.h"
#include "platform/hotkeys/x11_hotkey_service.h"
#include "platform/recording/audio_recorder.h"
#include "platform/registry/platform_registry.h"
#include "platform/window/window_manager.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/fake_web_view_service.h"
#include "tests/support/key_press_counter.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"

#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

class TestPushToTalkStart : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    static void press(const QString& keys)
    {
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
    }

    // Presents one frame now, without returning to the event loop: the notice of its swap stays
    // queued behind the frames before it.
    static bool presentFrameNow(QQuickWindow& window)
    {
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.update();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window, &request);
        return swapped.size() == 1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!X11HotkeyService::isSupported())
            QSKIP("needs an X11 display (the suite runs under Xvfb)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("needs xdotool and ffmpeg");
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        qputenv("GRIDHAWK_APP_SUPPORT_DIR", m_dir.filePath(QStringLiteral("support")).toUtf8());
        registerAllQmlTypes();
    }

    // Frames swapped before the first notice of a swap is handled register Shift+Z once, and a
    // press keeps the "Listening..." box up for the whole recording.
    void shiftZRegisteredOnceKeepsTheBoxUpWhileRecording()
    {
        // The splash page stands still: the detached crew chief state stays the one in use.
        ManualClock clock;
        setAppClock(&clock);
        MemorySettingsStore settings;
        setSettingsStore(&settings);
        settings.setString(CrewChiefPageState::selectedMicKey(), QStringLiteral("sine=frequency=440"));
        CloudFixture cloud;
        cloud.signUp(QStringLiteral("driver@example.com"));
        auto cleanup = qScopeGuard([] {
            PlatformRegistry::instance().clear();
            setSettingsStore(nullptr);
            setAppClock(nullptr);
            Globals::instance().setCrewChiefEnabled(false);
        });

        QQmlEngine engine;
        QQuickWindow window;
        window.resize(800, 600);
        QObject services;
        auto& registry = PlatformRegistry::instance();
        registry.registerService(QString::fromLatin1(service::kWebView), new FakeWebViewService(&services));
        registry.registerService(QString::fromLatin1(service::kWindowManager), new QtWindowManager(&window, &services));
        auto* hotkeys = new X11HotkeyService(&services);
        registry.registerService(QString::fromLatin1(service::kHotkeys), hotkeys);
        RecorderSettings lavfi;
        lavfi.program = QStringLiteral("ffmpeg");
        lavfi.inputFormat = QStringLiteral("lavfi");
        lavfi.listParser = RecorderSettings::ListParser::Lines;
        registry.registerService(QString::fromLatin1(service::kAudioRecording), new FfmpegAudioRecorder(lavfi, &services));

        // The window is on screen and has drawn before the app queues its after-first-frame step.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        EngineContext context{&engine, &window, {}};
        QVERIFY(runApp(context));
        QVERIFY(navigatorKey().currentPage());
        QVERIFY(hotkeys->registeredIdentifiers().isEmpty());
        for (int frame = 0; frame < 3; ++frame)
            QVERIFY2(presentFrameNow(window), "the window did not present a frame");
        QTRY_COMPARE(hotkeys->registeredIdentifiers().size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(hotkeys->registeredIdentifiers().size(), 1);

        Globals::instance().setCrewChiefEnabled(true);
        QPointer<CrewChiefPageState> state = crewChiefState();
        QVERIFY(state);
        bool boxUpWhenRecordingEnded = false;
        bool wasListening = false;
        connect(state, &CrewChiefPageState::screenUpdated, this, [&] {
            if (wasListening && !state->isListening)
                boxUpWhenRecordingEnded = MicOverlay::instance().isShown();
            wasListening = state->isListening;
        });

        press(QStringLiteral("shift+z"));
        QTRY_VERIFY(state->isListening);
        QVERIFY(MicOverlay::instance().isShown());
        const QImage listening = window.grabWindow();
        if (const QString shots = qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR"); !shots.isEmpty())
            listening.save(shots + QStringLiteral("/push_to_talk_listening.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!state->isListening, 20000);
        QVERIFY2(boxUpWhenRecordingEnded, "the box was gone before the recording ended");
        QTRY_VERIFY_WITH_TIMEOUT(!state->isVoiceCommandRunning(), 20000);
        QTRY_VERIFY(!MicOverlay::instance().isShown());

        // Held down while the server repeats it, Shift+Z is one press: one box, one command.
        const int boxes = MicOverlay::instance().insertions();
        KeyPressCounter counter(hotkeys->keyCodeFor(HotKey::logical(Qt::Key_Z, Qt::ShiftModifier)));
        KeyPressCounter::switchAutoRepeat(true);
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("shift+z")}), 0);
        auto letGo = qScopeGuard([] {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift+z")});
        });
        QTRY_VERIFY_WITH_TIMEOUT(counter.presses >= 6, 15000);
        letGo.dismiss();
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift+z")}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isVoiceCommandRunning() && !MicOverlay::instance().isShown(), 20000);
        QCOMPARE(MicOverlay::instance().insertions(), boxes + 1);
        QFile log(GridhawkLogger::fileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).count(QStringLiteral("🎙️ Starting voice command...")), 2);
        window.hide();
    }
};

QTEST_MAIN(TestPushToTalkStart)
#include "tst_push_to_talk_start.moc"
