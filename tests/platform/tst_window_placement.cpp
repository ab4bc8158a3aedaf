// Where the main window goes on its screen: centred on the work area, and never larger than it,
// even when the scaled window asks for more than the screen has (a scale of 2 on a 1600 x 900
// screen leaves 800 x 450 logical pixels for an 800 x 600 window, on 1280 x 720 only 640 x 360).
// The window tests run on a display of their own with a window manager, so the window has a real
// frame; CTest runs them on both screens.

#include "host/host_window.h"
#include "platform/registry/platform_registry.h"
#include "platform/window/window_frame.h"
#include "platform/window/window_manager.h"
#include "tests/support/run_task.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

QRect workAreaUnderPointer()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
}

}  // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT
private:
    // Waits for the window manager's frame, then checks that the whole window, frame included,
    // lies on the work area (so a notification bar at its bottom edge is seen), that it is as
    // large as the area lets it be, and that its minimum size leaves the user room to resize it.
    void checkOnScreen(QQuickWindow& window, QSize wanted)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        [&] { QTRY_VERIFY(window.frameMargins().top() > 0); }();
        const QRect area = workAreaUnderPointer();
        // The scenario this guards: the window does not fit the screen.
        QVERIFY2(area.height() < wanted.height(), qPrintable(QStringLiteral("work area %1 x %2").arg(area.width()).arg(area.height())));
        const auto describe = [&] {
            const QRect frame = window.frameGeometry();
            return QStringLiteral("frame (%1, %2, %3 x %4), work area (%5, %6, %7 x %8), minimum %9 x %10")
                .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())
                .arg(window.minimumWidth()).arg(window.minimumHeight());
        };
        QTRY_VERIFY2(area.contains(window.frameGeometry()), qPrintable(describe()));
        const QSize room = area.size().shrunkBy(window.frameMargins());
        QCOMPARE(window.size(), wanted.boundedTo(room));
        QVERIFY2(window.minimumWidth() <= room.width() && window.minimumHeight() <= room.height(), qPrintable(describe()));
    }

private Q_SLOTS:
    void centredTopLeft_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("fits: centred") << QRect(0, 0, 1920, 1080) << QSize(800, 600) << QPoint(560, 240);
        QTest::newRow("fits exactly") << QRect(0, 0, 800, 600) << QSize(800, 600) << QPoint(0, 0);
        QTest::newRow("panel on top: centred below it") << QRect(0, 40, 1920, 1040) << QSize(800, 600) << QPoint(560, 260);
        QTest::newRow("too tall: top edge") << QRect(0, 0, 800, 450) << QSize(800, 600) << QPoint(0, 0);
        QTest::newRow("too tall under a panel") << QRect(0, 30, 1000, 420) << QSize(800, 600) << QPoint(100, 30);
        QTest::newRow("too wide on the second screen") << QRect(1920, 0, 640, 1080) << QSize(800, 600) << QPoint(1920, 240);
    }
    void centredTopLeft()
    {
        QFETCH(QRect, workArea);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QCOMPARE(WindowFrameService::centredTopLeft(workArea, size), expected);
    }

    void fittedSize_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("expected");
        const QMargins titleBar(1, 22, 1, 1);
        QTest::newRow("fits") << QSize(800, 600) << QRect(0, 0, 1920, 1040) << titleBar << QSize(800, 600);
        QTest::newRow("fits exactly with its frame") << QSize(798, 577) << QRect(0, 0, 800, 600) << titleBar << QSize(798, 577);
        QTest::newRow("1600 x 900 at 2: too tall") << QSize(800, 600) << QRect(0, 0, 800, 450) << titleBar << QSize(798, 427);
        QTest::newRow("1280 x 720 at 2: too wide and tall") << QSize(800, 600) << QRect(0, 0, 640, 360) << titleBar << QSize(638, 337);
        QTest::newRow("frame not known yet") << QSize(1280, 720) << QRect(0, 30, 800, 420) << QMargins() << QSize(800, 420);
        QTest::newRow("no room at all") << QSize(800, 600) << QRect(0, 0, 0, 0) << titleBar << QSize(1, 1);
    }
    void fittedSize()
    {
        QFETCH(QSize, wanted);
        QFETCH(QRect, workArea);
        QFETCH(QMargins, frame);
        QFETCH(QSize, expected);
        QCOMPARE(WindowFrameService::fittedSize(wanted, workArea, frame), expected);
    }

    // The app's window set-up: 800 x 600, centred, then shown.
    void startUpWindowStaysOnScreen()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 display with a window manager (run_on_own_display.sh)");
        QQuickWindow window;
        window.setGeometry(10, 10, 1280, 720);
        QtWindowManager manager(&window);
        runTask(manager.setMinimumSize(QSize(800, 600)));
        WindowOptions options;
        options.size = QSize(800, 600);
        options.center = true;
        options.titleBarStyle = TitleBarStyle::Normal;
        runTask(manager.waitUntilReadyToShow(options, [&]() -> QCoro::Task<> { co_await manager.show(); }));
        checkOnScreen(window, QSize(800, 600));
    }

    // The host's first placement of the main window, before the app sizes it.
    void hostWindowStaysOnScreen()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 display with a window manager (run_on_own_display.sh)");
        WindowFrameService frame;
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowFrame), &frame);
        QQuickWindow window;
        // As the host registers it: the window manager service watches the window from the start.
        QtWindowManager manager(&window);
        host::prepareMainWindow(window);
        window.show();
        checkOnScreen(window, host::kMainWindowSize);
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowFrame), nullptr);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
