// Race mode over the game on a real X server: a window of a known colour stands in for the game
// beneath the app's window (made as the host makes it), and the screen is read back after race
// mode has been entered. Run by run_on_own_display.sh on a display of its own, once with a
// compositing manager (the colour shows around the overlays) and once without (the page says so).

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/telemetry/race_mode_controller.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"
#include "host/host_window.h"
#include "platform/cloud/cloud.h"
#include "platform/displays/display_service.h"
#include "platform/registry/platform_registry.h"
#include "platform/window/window_manager.h"
#include "platform/window/x11_window_state.h"
#include "tests/support/fake_hotkey_service.h"
#include "tests/support/fake_user_cloud.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/race_mode_services.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QScreen>
#include <QtTest>

using namespace gridhawk;

namespace {

const QColor kGameColour(255, 0, 255);

// Stands in for the game: one colour over the whole screen.
class GameWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), kGameColour); }
};

bool isGameColour(QRgb pixel)
{
    const QColor c(pixel);
    return qAbs(c.red() - kGameColour.red()) < 8 && qAbs(c.green() - kGameColour.green()) < 8
        && qAbs(c.blue() - kGameColour.blue()) < 8;
}

}  // namespace

class TestRaceModeTransparency : public QObject {
    Q_OBJECT
private:
    testing::MemorySettingsStore m_store;

private Q_SLOTS:
    void raceModeShowsTheGameWhereNoOverlayIs()
    {
        if (!x11::isAvailable())
            QSKIP("needs an X server");
        const bool expectCompositor = qEnvironmentVariable("GRIDHAWK_EXPECT_COMPOSITOR") == QLatin1String("1");
        // The compositing manager announces itself once it has started.
        if (expectCompositor)
            QTRY_VERIFY(x11::compositorRunning());
        else
            QVERIFY(!x11::compositorRunning());
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        setSettingsStore(&m_store);
        registerAllQmlTypes();

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        GameWindow game;
        game.setGeometry(screen);
        game.show();
        QVERIFY(QTest::qWaitForWindowExposed(&game));

        QQuickWindow window;  // asks for the alpha channel through the default format, as the host's does
        QVERIFY(window.format().alphaBufferSize() >= 8);
        window.setColor(Qt::black);
        window.setGeometry(100, 100, 1280, 720);
        QtWindowManager manager(&window);
        QtDisplayService displays;
        testing::FakeHotkeyService hotkeys;
        testing::FakeUserAuth auth;
        auth.user = testing::signedInRacer();
        testing::installRaceMode(manager, displays, hotkeys, auth);

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Item { objectName: 'gridhawkApp'; property Item background: Rectangle { color: 'black' }\n"
                          "  property alias page: loader.item\n"
                          "  Loader { id: loader; anchors.fill: parent\n"
                          "    Component.onCompleted: setSource('qrc:/qml/telemetry/TelemetryPage.qml', { autoOpen: false }) } }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* rootItem = qobject_cast<QQuickItem*>(root.get());
        rootItem->setParentItem(window.contentItem());
        auto* page = root->property("page").value<QQuickItem*>();
        QVERIFY(page);
        rootItem->setSize(window.size());
        QObject::connect(&window, &QQuickWindow::widthChanged, rootItem, [&] { rootItem->setSize(window.size()); });
        QObject::connect(&window, &QQuickWindow::heightChanged, rootItem, [&] { rootItem->setSize(window.size()); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* state = page->property("pageState").value<TelemetryPageState*>();
        QVERIFY(state);
        QObject* layout = page->property("layout").value<QObject*>();
        QVERIFY(QMetaObject::invokeMethod(layout, "setOverlayVisible", Q_ARG(QString, QStringLiteral("Speed")), Q_ARG(bool, true)));
        QSignalSpy notices(state, &TelemetryPageState::snackBarRequested);
        RaceModeController::of(*state).enterPressed();
        QTRY_VERIFY(state->raceMode);
        // The window manager places the full-screen window in its own time, which on a loaded
        // machine (the whole suite at once) has taken longer than the default five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(window.windowStates() & Qt::WindowFullScreen, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), screen, 30000);

        // The compositor paints asynchronously: wait until the screen settles on the new frame.
        QImage shot;
        const QPoint empty(screen.width() / 2, screen.height() * 3 / 4);  // below the overlays' default places
        const auto readScreen = [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return !shot.isNull();
        };
        if (expectCompositor) {
            // The overlays and the exit button are drawn over the game.
            QQuickItem* exit = page->findChild<QQuickItem*>(QStringLiteral("exitRaceModeButton"));
            QVERIFY(exit && exit->isVisible());
            const QPoint exitCentre = exit->mapToScene(QPointF(exit->width() / 2, exit->height() / 2)).toPoint();
            QTRY_VERIFY_WITH_TIMEOUT(readScreen() && isGameColour(shot.pixel(empty)) && !isGameColour(shot.pixel(exitCentre)),
                                     10000);
            int overlayPixels = 0;
            for (int y = 0; y < screen.height(); y += 4)
                for (int x = 0; x < screen.width(); x += 4)
                    overlayPixels += isGameColour(shot.pixel(x, y)) ? 0 : 1;
            QVERIFY2(overlayPixels > 200, qPrintable(QString::number(overlayPixels)));
            QCOMPARE(notices.count(), 0);
        } else {
            QTRY_VERIFY(notices.count() == 1);
            QVERIFY(notices.first().first().toString().contains(QLatin1String("no compositing window manager")));
            QTRY_COMPARE(page->property("snackText").toString(), notices.first().first().toString());
        }
        if (!qEnvironmentVariableIsEmpty("GRIDHAWK_SCREENSHOT_DIR") && readScreen())
            shot.save(QDir(qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR"))
                          .filePath(expectCompositor ? QStringLiteral("race_mode_composited.png") : QStringLiteral("race_mode_no_compositor.png")));

        root.reset();
        telemetryPageHooks() = TelemetryPageHooks{};
        PlatformRegistry::instance().clear();
        setSettingsStore(nullptr);
    }
};

int main(int argc, char** argv)
{
    gridhawk::host::requestAlphaChannel();
    QGuiApplication app(argc, argv);
    TestRaceModeTransparency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_race_mode_transparency.moc"
