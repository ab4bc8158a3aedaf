// The window manager and display service on a real window of a real X server (Xvfb): Qt's window
// flags, what X11 sees of them (window properties read with xprop, clicks sent with xdotool),
// and the ready-to-show order.

#include "platform/displays/display_service.h"
#include "platform/window/window_manager.h"
#include "tests/support/run_task.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>
#include <xcb/xcb.h>

#include <cstring>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// What X11 holds in one property of the window.
QString xProperty(QWindow& window, const QString& name)
{
    // Runs xprop and blocks for up to 5 seconds; if xprop is missing, fails or times out, callers
    // get an empty or partial string rather than an error, so checks on it fail instead of
    // aborting.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()), name});
    xprop.waitForFinished(5000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

// The decorations field of the window's Motif hints (flags, functions, decorations, ...): 0 is
// a window without frame and title bar. -1 when the hints say nothing about decorations.
int motifDecorations(QWindow& window)
{
    // xprop prints the property as "NAME(TYPE) = f0, f1, f2, ...". Everything after the first '='
    // is split on commas and each field is read as hexadecimal. When the property is absent there
    // is no '=' and no fields, which gives -1.
    const QString text = xProperty(window, QStringLiteral("_MOTIF_WM_HINTS"));
    const QStringList fields = text.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Bit 0x2 of the flags field says the decorations field is set. Without it the third field
    // means nothing, so -1 is returned.
    if (fields.size() < 3 || !(fields[0].trimmed().toInt(nullptr, 16) & 0x2))
        return -1;
    return fields[2].trimmed().toInt(nullptr, 16);
}

// Keeps every event name in arrival order. The tests only ask whether a name is present, so
// repeated or reordered events do not matter.
class EventRecorder : public WindowListener {
public:
    QStringList events;
    void onWindowEvent(const QString& name) override { events << name; }
};

class PressCounter : public QObject {
public:
    int presses = 0;
    // Counts presses on the object it filters. It returns false so the event still reaches the
    // window and its behaviour is unchanged.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

}  // namespace

class TestWindowManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Every test below talks to X11 through xprop, xcb or xdotool, so the whole case is
        // skipped on any other platform.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 display (the suite runs under Xvfb)");
    }

    void framelessAndTitleBarReachTheXWindow()
    {
        QQuickWindow window;
        window.resize(640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QtWindowManager manager(&window);
        // The hints of the decorated window are kept so the last step can show that lifting both
        // settings restores exactly these hints, not just some nonzero decorations.
        const QString decorated = xProperty(window, QStringLiteral("_MOTIF_WM_HINTS"));

        runTask(manager.setFrameless(true));
        QVERIFY(window.flags() & Qt::FramelessWindowHint);
        QVERIFY(window.isVisible());
        // X properties change only after Qt's requests reach the server, so the check polls until
        // the value appears or the timeout passes.
        QTRY_COMPARE(motifDecorations(window), 0);

        // A hidden title bar keeps the window without frame after frameless is lifted.
        runTask(manager.setTitleBarStyle(TitleBarStyle::Hidden));
        runTask(manager.setFrameless(false));
        QVERIFY(window.flags() & Qt::FramelessWindowHint);
        runTask(manager.setTitleBarStyle(TitleBarStyle::Normal));
        QVERIFY(!(window.flags() & Qt::FramelessWindowHint));
        QTRY_VERIFY(motifDecorations(window) != 0);
        QCOMPARE(xProperty(window, QStringLiteral("_MOTIF_WM_HINTS")), decorated);
    }

    void stateAsksReachTheUnmappedXWindow()
    {
        // Without a window manager on Xvfb, only an unmapped window's own property shows the
        // states it asks for.
        QQuickWindow window;
        window.resize(640, 480);
        // create() makes the native window without mapping it. With no window manager, Qt writes
        // an unmapped window's requested states straight into its _NET_WM_STATE property, which
        // xprop can read.
        window.create();
        QtWindowManager manager(&window);
        runTask(manager.setSkipTaskbar(true));
        QVERIFY(manager.skipsTaskbar());
        QVERIFY(xProperty(window, QStringLiteral("_NET_WM_STATE")).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
        runTask(manager.setAlwaysOnTop(true));
        QVERIFY(window.flags() & Qt::WindowStaysOnTopHint);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString states = xProperty(window, QStringLiteral("_NET_WM_STATE"));
        QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(states));

        runTask(manager.setAlwaysOnTop(false));
        QVERIFY(!(window.flags() & Qt::WindowStaysOnTopHint));
        // Hiding unmaps the window again, so the following change to skip-taskbar is written to
        // the property and the check below can see it.
        window.hide();
        runTask(manager.setSkipTaskbar(false));
        QVERIFY(!xProperty(window, QStringLiteral("_NET_WM_STATE")).contains(QStringLiteral("SKIP_TASKBAR")));
    }

    // A mapped window asks the window manager; the test plays the window manager (Xvfb has none)
    // and reads the request.
    void mappedWindowAsksTheWindowManagerToSkipTheTaskbar()
    {
        QQuickWindow window;
        window.resize(320, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A second X connection stands in for the missing window manager. It must receive the
        // client messages Qt sends to the root window for a mapped window.
        xcb_connection_t* wm = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(wm));
        auto disconnect = qScopeGuard([wm] { xcb_disconnect(wm); });
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(wm)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Selecting substructure redirect on the root succeeds for only one client at a time, so
        // this check also fails if a real window manager is already running.
        QVERIFY(!xcb_request_check(wm, xcb_change_window_attributes_checked(wm, root, XCB_CW_EVENT_MASK, &mask)));
        const auto atom = [wm](const char* name) {
            // Interns an atom by name and frees the reply. It yields 0 if no reply arrives, and
            // then no message can match.
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(wm, xcb_intern_atom(wm, 0, uint16_t(strlen(name)), name), nullptr);
            const xcb_atom_t a = reply ? reply->atom : 0;
            free(reply);
            return a;
        };
        const xcb_atom_t netWmState = atom("_NET_WM_STATE");
        const xcb_atom_t skip = atom("_NET_WM_STATE_SKIP_TASKBAR");

        QtWindowManager manager(&window);
        runTask(manager.setSkipTaskbar(true));
        bool asked = false;
        QDeadlineTimer deadline(5000);
        while (!asked && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            while (xcb_generic_event_t* event = xcb_poll_for_event(wm)) {
                // The top bit of response_type marks events sent by another client with SendEvent,
                // and client messages arrive that way. It is masked off before comparing.
                if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    asked = asked
                        || (message->type == netWmState && message->window == xcb_window_t(window.winId())
                            && message->data.data32[0] == 1 && message->data.data32[1] == skip);
                }
                // xcb allocates each event with malloc, and the caller must free it.
                free(event);
            }
        }
        QVERIFY(asked);
    }

    void ignoredMouseEventsPassThroughTheWindow()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
        // A window underneath receives the clicks that pass through the one on top.
        QQuickWindow below;
        below.setGeometry(50, 50, 500, 400);
        below.show();
        QVERIFY(QTest::qWaitForWindowExposed(&below));
        PressCounter belowCounter;
        below.installEventFilter(&belowCounter);
        QQuickWindow window;
        window.setGeometry(100, 100, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PressCounter counter;
        window.installEventFilter(&counter);
        QtWindowManager manager(&window);
        // Moves the pointer to the centre of the window in screen coordinates and presses button
        // 1. QProcess::execute waits for xdotool to exit before the presses are counted.
        const auto click = [&] {
            // A flag change may re-create the native window; click only once it is back on top.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.raise();
            QCoreApplication::processEvents();
            const QPoint centre = window.geometry().center();
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()),
                                                         QString::number(centre.y()), QStringLiteral("click"),
                                                         QStringLiteral("1")});
        };

        click();
        QTRY_COMPARE(counter.presses, 1);
        QCOMPARE(belowCounter.presses, 0);

        // The input-transparent flag is what lets X deliver the click to the window below.
        runTask(manager.setIgnoreMouseEvents(true, true));
        QVERIFY(window.flags() & Qt::WindowTransparentForInput);
        click();
        QTRY_COMPARE(belowCounter.presses, 1);  // the click goes to what lies under the window
        // The top window's count stays at 1, so the click was delivered only below.
        QCOMPARE(counter.presses, 1);

        runTask(manager.setIgnoreMouseEvents(false, false));
        click();
        QTRY_COMPARE(counter.presses, 2);
    }

    void boundsSizesAndStates()
    {
        QQuickWindow window;
        window.setGeometry(50, 60, 900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QtWindowManager manager(&window);
        EventRecorder recorder;
        manager.addListener(&recorder);

        QCOMPARE(runTask(manager.getBounds()), QRect(50, 60, 900, 700));
        runTask(manager.setBounds(QRect(70, 80, 1000, 650), false));
        // Geometry changes take effect when X confirms them, so the bounds are polled. The resize
        // event reaches listeners on that same path.
        QTRY_COMPARE(runTask(manager.getBounds()), QRect(70, 80, 1000, 650));
        QTRY_VERIFY(recorder.events.contains(QStringLiteral("resize")));

        runTask(manager.setMinimumSize(QSize(800, 600)));
        QCOMPARE(window.minimumSize(), QSize(800, 600));
        runTask(manager.setResizable(false));
        // A window that is not resizable has its maximum pinned to its current size.
        QCOMPARE(window.maximumSize(), window.size());
        runTask(manager.setResizable(true));
        QCOMPARE(window.minimumSize(), QSize(800, 600));
        // Making it resizable again keeps the 800 x 600 minimum and lifts the maximum to a very
        // large bound rather than to a fixed number.
        QVERIFY(window.maximumSize().width() > 10000);

        runTask(manager.maximize());
        QVERIFY(runTask(manager.isMaximized()));
        runTask(manager.setFullScreen(true));
        QVERIFY(runTask(manager.isFullScreen()));
        // Leaving full screen returns to the maximized state it was entered from, not to the
        // normal state.
        runTask(manager.setFullScreen(false));
        QVERIFY(!runTask(manager.isFullScreen()));
        QVERIFY(runTask(manager.isMaximized()));
        runTask(manager.unmaximize());
        QVERIFY(!runTask(manager.isMaximized()));
        QVERIFY(recorder.events.contains(QStringLiteral("enter-full-screen")));
        QVERIFY(recorder.events.contains(QStringLiteral("leave-full-screen")));
        QVERIFY(recorder.events.contains(QStringLiteral("maximize")));

        runTask(manager.setBackgroundColor(Qt::transparent));
        QCOMPARE(window.color(), QColor(Qt::transparent));

        // A listener still registered tells when the removed one would have heard the resize.
        EventRecorder stillListening;
        manager.addListener(&stillListening);
        // The listener list keeps working after a removal, and the removed recorder gets nothing
        // from the resize that follows.
        manager.removeListener(&recorder);
        recorder.events.clear();
        runTask(manager.setBounds(QRect(70, 80, 1100, 650), false));
        QTRY_VERIFY(stillListening.events.contains(QStringLiteral("resize")));
        QVERIFY(recorder.events.isEmpty());
        manager.removeListener(&stillListening);
    }

    void readyToShowAppliesItsOptionsThenRunsTheCallback()
    {
        QQuickWindow window;
        window.setGeometry(10, 10, 1280, 720);
        // The window starts maximized and unshown, so the checks below show that the options
        // cleared the maximized state and set the size before the callback showed the window.
        window.setWindowStates(Qt::WindowMaximized);
        QtWindowManager manager(&window);
        QStringList order;
        WindowOptions options;
        options.size = QSize(800, 600);
        options.center = true;
        options.backgroundColor = Qt::black;
        options.titleBarStyle = TitleBarStyle::Normal;
        // runTask returns only after the callback's own task has finished, so the title and
        // visibility are already set when checked. The single "ready" entry shows the callback ran
        // once.
        runTask(manager.waitUntilReadyToShow(options, [&]() -> QCoro::Task<> {
            order << QStringLiteral("ready");
            co_await manager.setTitle(QStringLiteral("Gridhawk Pro (iRacing)"));
            co_await manager.show();
            co_await manager.focus();
        }));
        QCOMPARE(order, QStringList{QStringLiteral("ready")});
        QVERIFY(!(window.windowStates() & Qt::WindowMaximized));
        QCOMPARE(window.size(), QSize(800, 600));
        QCOMPARE(window.color(), QColor(Qt::black));
        QCOMPARE(window.title(), QStringLiteral("Gridhawk Pro (iRacing)"));
        QVERIFY(window.isVisible());
        // Centring uses the work area of the screen under the pointer, or the primary screen's.
        // For example, a 1920 x 1080 area at (0, 0) puts an 800 x 600 window at (560, 240).
        const QRect area = QGuiApplication::screenAt(QCursor::pos()) ? QGuiApplication::screenAt(QCursor::pos())->availableGeometry()
                                                                     : QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window.position(), QPoint(area.x() + (area.width() - 800) / 2, area.y() + (area.height() - 600) / 2));
    }

    void displaysAreTheScreens()
    {
        QtDisplayService service;
        const QList<DisplayInfo> displays = runTask(service.allDisplays());
        QCOMPARE(displays.size(), QGuiApplication::screens().size());
        QScreen* primary = QGuiApplication::primaryScreen();
        // The first display reported is the primary screen: its full geometry and its work area
        // are both checked.
        QCOMPARE(displays.first().visibleBounds, primary->geometry());
        QCOMPARE(displays.first().workArea, primary->availableGeometry());
        // This size is fixed by how the suite starts Xvfb, so this check holds only on that
        // display.
        QCOMPARE(displays.first().visibleBounds.size(), QSize(1920, 1080));  // the suite's Xvfb screen
    }
};

QTEST_MAIN(TestWindowManager)
#include "tst_window_manager.moc"
