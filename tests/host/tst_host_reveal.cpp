// The main window is shown fully transparent and made opaque only at the first frame that shows
// the app's screen: the frames drawn before the app has put its root item on the window are empty,
// and a window manager would frame them as an empty window.

#include "host/host_window.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace gridhawk;

class TestHostReveal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void revealedAtTheFirstFrameWithTheScreen()
    {
        QQuickWindow window;
        window.resize(320, 200);
        int frames = 0;
        connect(&window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        host::revealAtFirstFrame(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Empty frames come and go: the window stays transparent.
        QTRY_VERIFY(frames >= 1);
        const int empty = frames;
        window.update();
        QTRY_VERIFY(frames > empty);
        QCoreApplication::processEvents();
        QCOMPARE(window.opacity(), 0.0);

        QQuickItem screen;
        screen.setSize(window.size());
        screen.setParentItem(window.contentItem());
        QTRY_COMPARE(window.opacity(), 1.0);
        QVERIFY(frames > empty + 1);
    }

    // A screen that joined before the window was shown is revealed with its first frame.
    void screenAlreadyThere()
    {
        QQuickWindow window;
        window.resize(320, 200);
        QQuickItem screen;
        screen.setParentItem(window.contentItem());
        host::revealAtFirstFrame(window);
        QCOMPARE(window.opacity(), 0.0);
        QTRY_COMPARE(window.opacity(), 1.0);
    }
};

QTEST_MAIN(TestHostReveal)
#include "tst_host_reveal.moc"
