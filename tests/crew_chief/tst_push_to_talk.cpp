// The Shift+Z handler over a real screen tree: the navigator's root, the microphone box and the
// once-per-run global notification.

#include "app/crew_chief/mic_overlay.h"
#include "app/qml_registration.h"
#include "app/shell/global_snackbar.h"
#include "app/shell/navigator.h"
#include "app/shell/push_to_talk.h"
#include "app/shell/startup_hooks.h"
#include "tests/crew_chief/crew_chief_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_audio_recorder.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQmlContext>
#include <QQuickView>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// A StackView whose pushPage, replacePage and popPage functions are what the navigator drives once
// init attaches it by the object name "stack"; popPage never pops the initial item, so the depth
// stays at least one.
const QByteArray kRoot = R"(
import QtQuick
import QtQuick.Controls
import Gridhawk 1.0
Item {
    width: 800; height: 600
    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        function pushPage(page, properties) { return stack.push(page, properties) }
        function replacePage(page, properties) { return stack.replace(null, page, properties) }
        function popPage() { if (stack.depth > 1) stack.pop() }
        initialItem: Item {}
    }
}
)";

// A modal dialog centred on the window overlay, so the bar and microphone tests can check that
// they draw above its dimming.
const QByteArray kDialog = R"(
import QtQuick
import QtQuick.Controls
Dialog { modal: true; width: 300; height: 200; anchors.centerIn: Overlay.overlay; title: "Open dialog" }
)";

// The exact notice texts: noticesShowOncePerRun compares both the bar's text and the
// shownSnackMessages entry against them.
const QString kLoginNotice = QStringLiteral("Login Required 🔐 — Please log in to use voice commands.");
const QString kDisabledNotice = QStringLiteral("Crew Chief Disabled ⚠️ — Enable it in settings before talking to Corvin.");

}  // namespace

// One QQuickView and engine live for the whole run, while the fixture, the recorder's
// registration, the navigator attachment and the crew chief state are renewed in init and undone
// in cleanup for each test.
class TestPushToTalk : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CrewChiefFixture> f;
    std::unique_ptr<QQuickView> view;
    // The fake recorder is re-registered in each init; its recordedPaths count how many recordings
    // a test started.
    FakeAudioRecorder recorder;
    // A new state is made in each init and handed to setCrewChiefState, so handlePushToTalk works
    // on it.
    CrewChiefPageState* state = nullptr;

    QQuickItem* root() const { return view->rootObject(); }
    // The notification bars with a message on screen.
    QList<QQuickItem*> bars() const
    {
        // Bars with an empty text are skipped, so a cleared bar never counts as one on screen.
        QList<QQuickItem*> found;
        for (QQuickItem* bar : NotificationBars::instance().bars()) {
            if (!bar->property("text").toString().isEmpty())
                found << bar;
        }
        return found;
    }
    QStringList barTexts()
    {
        // Deferred deletions are flushed first, so bars already scheduled for deletion are not
        // read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList texts;
        for (QQuickItem* bar : bars())
            texts << bar->property("text").toString();
        return texts;
    }
    // Looks for the overlay item under the root, so it is true only while the box is inserted in
    // the screen tree, unlike MicOverlay::isShown.
    bool boxShown() const { return root()->findChild<QQuickItem*>(QStringLiteral("micOverlay")) != nullptr; }

    // Opens a modal dialog over the screen tree, as a page's info dialog is.
    std::unique_ptr<QObject> openDialog()
    {
        // The dialog is made in the root's QML context and given the root as its visual parent so
        // it opens inside this window; on a QML error the message is logged and an empty pointer
        // returned, which every caller checks.
        QQmlComponent component(view->engine());
        component.setData(kDialog, QUrl(QStringLiteral("qrc:/test/Dialog.qml")));
        std::unique_ptr<QObject> dialog(component.create(qmlContext(root())));
        if (!dialog) {
            qWarning().noquote() << component.errorString();
            return dialog;
        }
        dialog->setParent(root());
        dialog->setProperty("parent", QVariant::fromValue(root()));
        QMetaObject::invokeMethod(dialog.get(), "open");
        return dialog;
    }

    // A page's own bar, as a page declares it, in the navigator's first page.
    QQuickItem* makePageBar()
    {
        // The current page is the StackView's initial item; the bar gets it as ownerPage and as
        // both QObject and visual parent, and callers delete it through a scope guard; a failed
        // creation returns null.
        auto* page = Navigator::instance().currentPage();
        QQmlComponent component(view->engine(), QUrl(QStringLiteral("qrc:/qml/shell/NotificationBar.qml")));
        auto* bar = qobject_cast<QQuickItem*>(component.createWithInitialProperties({{QStringLiteral("ownerPage"), QVariant::fromValue(page)}},
                                                                                   qmlContext(page)));
        if (bar) {
            bar->setParent(page);
            bar->setParentItem(page);
        }
        return bar;
    }

private Q_SLOTS:
    // One engine for the whole run: the app's singletons belong to a single engine.
    void initTestCase()
    {
        // Types are registered before any QML is compiled, and kRoot is built by hand and given to
        // setContent, so the view shows it without loading a URL.
        registerAllQmlTypes();
        view = std::make_unique<QQuickView>();
        // Sizing the root to the view and the view to 800x600 matches the root's own size, so
        // scene and window coordinates agree.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(view->engine());
        component.setData(kRoot, QUrl(QStringLiteral("qrc:/test/Root.qml")));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        view->setContent(QUrl(), &component, item);
        view->resize(800, 600);
    }
    // The view, and with it the engine and its singletons, is destroyed only after every test has
    // run.
    void cleanupTestCase() { view.reset(); }
    void init()
    {
        f = std::make_unique<CrewChiefFixture>();
        // Recordings finish at once unless a test holds them, and the path list starts empty so
        // counts start at zero.
        recorder.holdRecordings = false;
        recorder.recordedPaths.clear();
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kAudioRecording), &recorder);
        // A microphone name is stored so commands get past the check for a chosen microphone.
        f->settings.setString(CrewChiefPageState::selectedMicKey(), QStringLiteral("Yeti"));
        // Once-per-run notices are forgotten so each test can see them again.
        forgetShownSnackMessagesForTests();
        Navigator::instance().attach(root()->findChild<QQuickItem*>(QStringLiteral("stack")));
        // A fresh state is set in use for the test.
        state = new CrewChiefPageState();
        setCrewChiefState(state);
    }
    void cleanup()
    {
        // The box is hidden, every bar is cleared and deletions are flushed, so the next test
        // starts with no text on screen; the navigator is detached before the fixture goes.
        MicOverlay::instance().hide();
        for (QQuickItem* bar : NotificationBars::instance().bars())
            QMetaObject::invokeMethod(bar, "clear");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Navigator::instance().attach(nullptr);
        f.reset();
    }

    // With no navigator, a press prints exactly one console line and starts no recording.
    void withoutANavigatorNothingHappens()
    {
        Navigator::instance().attach(nullptr);
        ConsoleCapture console;
        awaitTask(handlePushToTalk());
        QCOMPARE(console.lines(), QStringList{QStringLiteral("❌ No navigator context.")});
        QCOMPARE(recorder.recordedPaths.size(), 0);
    }

    // Both rows turn the crew chief off, yet the signed-out row expects the login notice, so the
    // sign-in check is made before the enabled check.
    void noticesShowOncePerRun_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("notice");
        QTest::newRow("signed out") << false << kLoginNotice;
        QTest::newRow("crew chief off") << true << kDisabledNotice;
    }
    void noticesShowOncePerRun()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, notice);
        if (signedIn)
            f->signIn(QStringLiteral("u1"));
        else
            f->auth.user.reset();
        Globals::instance().setCrewChiefEnabled(false);
        awaitTask(handlePushToTalk());
        QCOMPARE(barTexts(), QStringList{notice});
        QVERIFY(shownSnackMessages().contains(notice));
        // Later presses show nothing at all, even once the bar has gone.
        QMetaObject::invokeMethod(bars().first(), "clear");
        awaitTask(handlePushToTalk());
        QCOMPARE(barTexts(), QStringList());
        QVERIFY(!boxShown());
        QCOMPARE(recorder.recordedPaths.size(), 0);
    }

    void aNewTextReplacesTheBarOnScreen()
    {
        // The same text twice leaves one bar with that text; a different text replaces it and
        // takes the colour given.
        showGlobalSnackbar(QStringLiteral("first"));
        QCOMPARE(barTexts(), QStringList{QStringLiteral("first")});
        showGlobalSnackbar(QStringLiteral("first"));
        QCOMPARE(barTexts(), QStringList{QStringLiteral("first")});
        showGlobalSnackbar(QStringLiteral("second"), QColor(Qt::darkGreen));
        QCOMPARE(barTexts(), QStringList{QStringLiteral("second")});
        QCOMPARE(bars().first()->property("color").value<QColor>(), QColor(Qt::darkGreen));
    }

    // Without Shift+Z the user is told on the console, in the log and on screen, once per run;
    // a start-up notice already on screen (an unusable configuration file) is not pushed away.
    void pushToTalkUnavailableIsSaidEverywhere()
    {
        ConsoleCapture console;
        showGlobalSnackbar(QStringLiteral("config notice"));
        const QString why = QStringLiteral("the key combination is already taken by another program");
        // The first report queues its notice behind the config notice; the second adds nothing,
        // since the queue stays at one.
        reportPushToTalkUnavailable(why);
        reportPushToTalkUnavailable(why);
        QCOMPARE(barTexts(), QStringList{QStringLiteral("config notice")});
        QCOMPARE(bars().first()->property("queue").toList().size(), 1);
        // "next" moves the queued notice onto the screen and leaves the queue empty.
        QMetaObject::invokeMethod(bars().first(), "next");
        QCOMPARE(barTexts(), QStringList{pushToTalkUnavailableNotice(why)});
        QCOMPARE(barTexts().first(), QStringLiteral("Push-to-Talk Unavailable ⚠️ — Shift+Z could not be registered: ") + why
                                         + QLatin1Char('.'));
        QCOMPARE(bars().first()->property("queue").toList().size(), 0);
        // The same failure line must reach both the console and the fixture's log.
        const QString line = QStringLiteral("❌ Shift+Z registration failed: ") + why;
        QVERIFY(console.lines().contains(line));
        QVERIFY(f->logged(line));
    }

    // A new text drops every bar's message, on screen or waiting: the pages' own bars too.
    void aNewTextEmptiesEveryBar()
    {
        // A QPointer is used so the guard's delete does nothing if the bar is already gone.
        QPointer<QQuickItem> pageBar = makePageBar();
        QVERIFY(pageBar);
        auto removeBar = qScopeGuard([&] { delete pageBar; });
        // Two shows on the same bar: the first goes on screen and the second waits in its queue.
        QMetaObject::invokeMethod(pageBar, "show", Q_ARG(QVariant, QStringLiteral("page one")), Q_ARG(QVariant, QVariant()),
                                  Q_ARG(QVariant, 0), Q_ARG(QVariant, false));
        QMetaObject::invokeMethod(pageBar, "show", Q_ARG(QVariant, QStringLiteral("page two")), Q_ARG(QVariant, QVariant()),
                                  Q_ARG(QVariant, 0), Q_ARG(QVariant, false));
        QCOMPARE(barTexts(), QStringList{QStringLiteral("page one")});
        QCOMPARE(pageBar->property("queue").toList().size(), 1);

        // The global text clears the page bar's text and its queue alike.
        showGlobalSnackbar(QStringLiteral("global"));
        QCOMPARE(barTexts(), QStringList{QStringLiteral("global")});
        QCOMPARE(pageBar->property("text").toString(), QString());
        QCOMPARE(pageBar->property("queue").toList().size(), 0);
    }

    // Bars are drawn above an open dialog and its dimming, in their own colour.
    void barsShowAboveAnOpenDialog_data()
    {
        QTest::addColumn<bool>("global");
        QTest::newRow("the global bar") << true;
        QTest::newRow("a page's bar") << false;
    }
    void barsShowAboveAnOpenDialog()
    {
        QFETCH(bool, global);
        // The window must be exposed for grabWindow to hold real pixels.
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        std::unique_ptr<QObject> dialog = openDialog();
        QVERIFY(dialog);
        // The test waits until the dialog has opened, so its dimming is drawn before any bar
        // appears.
        QTRY_VERIFY(dialog->property("opened").toBool());

        // The bar's colour, read back from the grabbed picture further down.
        const QColor colour(QStringLiteral("#2E7D32"));
        QPointer<QQuickItem> pageBar;
        auto removeBar = qScopeGuard([&] { delete pageBar; });
        QQuickItem* bar = nullptr;
        if (global) {
            showGlobalSnackbar(QStringLiteral("above the dialog"), colour);
            QCOMPARE(bars().size(), 1);
            bar = bars().first();
        } else {
            pageBar = makePageBar();
            QVERIFY(pageBar);
            QMetaObject::invokeMethod(pageBar, "show", Q_ARG(QVariant, QStringLiteral("above the dialog")),
                                      Q_ARG(QVariant, colour), Q_ARG(QVariant, 0), Q_ARG(QVariant, true));
            bar = pageBar;
        }
        QTRY_VERIFY(bar->isVisible());
        const QImage picture = view->grabWindow();
        if (const QString shots = qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR"); !shots.isEmpty())
            picture.save(shots + (global ? QStringLiteral("/global_bar_over_dialog.png") : QStringLiteral("/page_bar_over_dialog.png")));
        // The sample point is 4 px inside the bar's left edge at half its height, scaled to device
        // pixels because the grab is in device pixels; at a ratio of 2, scene point (4, 20)
        // becomes pixel (8, 40).
        const QPointF inBar = bar->mapToScene(QPointF(4, bar->height() / 2));
        const QColor seen = picture.pixelColor((inBar * view->devicePixelRatio()).toPoint());
        // Each channel may differ by at most 3; a bar drawn under the dialog's dimming would read
        // darker and fail.
        QVERIFY2(qAbs(seen.red() - colour.red()) <= 3 && qAbs(seen.green() - colour.green()) <= 3
                     && qAbs(seen.blue() - colour.blue()) <= 3,
                 qPrintable(QStringLiteral("the bar is drawn as %1").arg(seen.name())));
        // The dialog is closed and the view hidden for the tests that follow.
        QMetaObject::invokeMethod(dialog.get(), "close");
        view->hide();
    }

    // "Listening..." is drawn above an open modal dialog and its dimming, where the dialog lies.
    void theBoxShowsAboveAnOpenDialog()
    {
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        std::unique_ptr<QObject> dialog = openDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The guard runs on every exit, including a failed check, and hides the box, closes the
        // dialog and hides the view.
        auto closeAll = qScopeGuard([&] {
            MicOverlay::instance().hide();
            QMetaObject::invokeMethod(dialog.get(), "close");
            view->hide();
        });
        // This picture is taken before the box shows and is compared pixel by pixel with the one
        // taken after.
        const QImage before = view->grabWindow();

        MicOverlay::instance().show();
        QVERIFY(MicOverlay::instance().isShown());
        auto* text = MicOverlay::instance().item()->findChild<QQuickItem*>(QStringLiteral("micOverlayText"));
        QVERIFY(text);
        // The dialog's background item stands for its drawn area; the text must lie inside it so
        // the compared pixels are over the dialog.
        auto* dialogItem = dialog->property("background").value<QQuickItem*>();
        const QRectF textArea = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        QVERIFY2(dialogItem->mapRectToScene(QRectF(0, 0, dialogItem->width(), dialogItem->height())).contains(textArea),
                 "the text lies where the dialog is drawn");
        const QImage after = view->grabWindow();
        if (const QString shots = qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR"); !shots.isEmpty())
            after.save(shots + QStringLiteral("/listening_over_dialog.png"));

        // The text's ink changed the picture where the dialog lies.
        const QRect pixels = QRectF(textArea.topLeft() * view->devicePixelRatio(), textArea.size() * view->devicePixelRatio())
                                 .toAlignedRect();
        // The text's scene rectangle is scaled to device pixels and widened to whole pixels; a
        // pixel counts when its summed channel change is over 120, so (200,200,200) to
        // (255,255,255) counts with 165, and more than 40 such pixels are required.
        int changed = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QColor a = before.pixelColor(x, y);
                const QColor b = after.pixelColor(x, y);
                if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 120)
                    ++changed;
            }
        }
        QVERIFY2(changed > 40, qPrintable(QStringLiteral("%1 pixels of \"Listening...\" are seen").arg(changed)));
    }

    // Recordings are held open and the first press is not awaited, so the box, the listening flag
    // and exactly one overlay insertion can be checked while the command runs.
    void theBoxShowsWhileTheCommandRuns()
    {
        f->signIn(QStringLiteral("u1"));
        Globals::instance().setCrewChiefEnabled(true);
        recorder.holdRecordings = true;
        const int inserted = MicOverlay::instance().insertions();
        auto press = handlePushToTalk();
        QVERIFY(boxShown());
        QVERIFY(state->isListening);
        QCOMPARE(MicOverlay::instance().insertions(), inserted + 1);

        // A second press during the recording starts nothing and takes the box away at once.
        awaitTask(handlePushToTalk());
        QTRY_VERIFY(!boxShown());
        // Still listening with one recording: the second press did not start another.
        QVERIFY(state->isListening);
        QCOMPARE(recorder.recordedPaths.size(), 1);

        // A press once the recording is over, while the first command transcribes, starts a
        // second one and shows the box; the first command's end takes the box away.
        f->server.setDelayMs(300);
        // The server's 300 ms delay keeps the first command in transcription long enough for the
        // next press; finishing the recording sends that transcription request.
        recorder.finishRecordings();
        QTRY_COMPARE(f->requestCount(QStringLiteral("/v1/audio/transcriptions")), 1);
        QVERIFY(!state->isListening);
        QVERIFY(!press.isReady());
        auto secondPress = handlePushToTalk();
        QVERIFY(boxShown());
        QVERIFY(state->isListening);
        QCOMPARE(recorder.recordedPaths.size(), 2);
        QTRY_VERIFY(press.isReady());
        // One chat request once the first press is ready shows that the first command finished
        // while the second recording was still open.
        QCOMPARE(f->requestCount(QStringLiteral("/v1/chat/completions")), 1);
        QTRY_VERIFY(!boxShown());
        QVERIFY(state->isListening);  // the second recording goes on
        QVERIFY(!secondPress.isReady());

        // Finishing the second recording ends the second command: still two recordings, two chats,
        // the box gone and no command running.
        recorder.finishRecordings();
        QTRY_VERIFY(secondPress.isReady());
        QCOMPARE(recorder.recordedPaths.size(), 2);
        QCOMPARE(f->requestCount(QStringLiteral("/v1/chat/completions")), 2);
        QVERIFY(!MicOverlay::instance().isShown());
        QVERIFY(!state->isVoiceCommandRunning());
    }

    void theBoxGoesWhenTheCommandFails()
    {
        f->signIn(QStringLiteral("u1"));
        Globals::instance().setCrewChiefEnabled(true);
        // The recorder fails on start with this text; it is cleared straight after the press so it
        // does not affect anything else in the test.
        recorder.startFailure = QStringLiteral("ffmpeg could not start");
        awaitTask(handlePushToTalk());
        recorder.startFailure.clear();
        QVERIFY(f->logged(QStringLiteral("⚠️ Error during voice command: ffmpeg could not start")));
        QTRY_VERIFY(!boxShown());
        QVERIFY(!state->isListening);
    }

    void aClosedPageStateStartsNothing()
    {
        f->signIn(QStringLiteral("u1"));
        Globals::instance().setCrewChiefEnabled(true);
        // Opening and then closing the page leaves a closed state, and a press on it records
        // nothing.
        state->openPage();
        state->closePage();
        awaitTask(handlePushToTalk());
        QCOMPARE(recorder.recordedPaths.size(), 0);
        QTRY_VERIFY(!boxShown());
    }

    void shiftZRunsTheHandler()
    {
        // The start-up hook is this handler: a press through it runs a command.
        f->signIn(QStringLiteral("u1"));
        Globals::instance().setCrewChiefEnabled(true);
        // The handler is not awaited, so each check waits for the command to finish on its own.
        runPushToTalkHandler();
        QTRY_COMPARE(recorder.recordedPaths.size(), 1);
        QTRY_VERIFY(!state->isVoiceCommandRunning());
        QTRY_VERIFY(!boxShown());
    }

    void micOverlayShowsOneBox()
    {
        MicOverlay& box = MicOverlay::instance();
        // Hiding before any show does nothing.
        box.hide();  // without a show: nothing to do
        QVERIFY(!box.isShown());
        const int inserted = box.insertions();
        ConsoleCapture console;
        // Two shows insert the box once and print the success line once.
        box.show();
        box.show();
        QCOMPARE(box.insertions(), inserted + 1);
        QCOMPARE(console.lines(), QStringList{QStringLiteral("✅ Mic overlay shown.")});
        QCOMPARE(box.item()->findChild<QQuickItem*>(QStringLiteral("micOverlayText"))->property("text").toString(),
                 QStringLiteral("Listening..."));
        box.hide();
        QTRY_VERIFY(!boxShown());

        // With no navigator there is nowhere to insert the box, so show fails and says so on the
        // console.
        Navigator::instance().attach(nullptr);
        box.show();
        QVERIFY(!box.isShown());
        QVERIFY(console.lines().contains(QStringLiteral("❌ No overlay available.")));
    }
};

QTEST_MAIN(TestPushToTalk)
#include "tst_push_to_talk.moc"
