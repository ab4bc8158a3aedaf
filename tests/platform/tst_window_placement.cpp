// Where the main window goes on its screen: centred on the work area, but never with its title bar
// or controls off the screen, even when the scaled window is larger than the screen (a scale of 2
// on a 1600 x 900 screen leaves 800 x 450 logical pixels for an 800 x 600 window). The window
// tests run on a display of their own with a window manager, so the window has a real frame.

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
    // Waits for the window manager's frame, then checks that the whole frame's top-left corner and
    // title bar lie on the work area and that the window kept its size.
    void checkOnScreen(QQuickWindow& window, QSize size)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        [&] { QTRY_VERIFY(window.frameMargins().top() > 0); }();
        const QRect area = workAreaUnderPointer();
        // The scenario this guards: the window does not fit the screen.
        QVERIFY2(area.height() < size.height(), qPrintable(QStringLiteral("work area %1 x %2").arg(area.width()).arg(area.height())));
        QTRY_VERIFY2(window.frameGeometry().top() >= area.top() && window.frameGeometry().left() >= area.left(),
                     qPrintable(QStringLiteral("frame at (%1, %2), work area at (%3, %4)")
                                    .arg(window.frameGeometry().x()).arg(window.frameGeometry().y()).arg(area.x()).arg(area.y())));
        QCOMPARE(window.size(), size);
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
        host::prepareMainWindow(window);
        window.show();
        checkOnScreen(window, host::kMainWindowSize);
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowFrame), nullptr);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
