// The point-of-view panel on the real telemetry page: labels and placeholder, its own drag with
// the layout's rules, and the player in a real Qt WebEngine view showing the video fixture's
// embeddable player page. Writes <build>/screenshots/pov_overlay_fixture.png for a person to
// look at.

#include "app/globals.h"
#include "app/overlays/overlay_layout.h"
#include "app/qml_registration.h"
#include "app/telemetry/pov_video_lookup.h"
#include "app/telemetry/pov_video_state.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/app_config.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/overlay_record_builder.h"
#include "tests/support/video_fixture_server.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUdpSocket>
#include <QtTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// Breadth-first walk over visual children, starting with root itself, that returns every item with
// that object name in the order they are met.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == name)
            found << item;
        pending << item->childItems();
    }
    return found;
}

}  // namespace

// Keeps one engine and one 1920x1080 window for the whole run and builds a new telemetry page
// before each test, so each test starts from a cleared store, default offsets and only the
// point-of-view overlay visible.
class TestPovOverlay : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    AppConfig m_config;
    MemorySettingsStore m_store;
    std::unique_ptr<VideoFixtureServer> m_server;
    std::unique_ptr<PovVideoLookup> m_lookup;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_page = nullptr;

    // Both accessors read the page's QML properties, so they need m_page to have been created in
    // init.
    TelemetryPageState* pageState() const { return qobject_cast<TelemetryPageState*>(m_page->property("pageState").value<QObject*>()); }
    OverlayLayout* layout() const { return qobject_cast<OverlayLayout*>(m_page->property("layout").value<QObject*>()); }
    // Searches the whole window rather than the page and returns the first match, or nullptr if
    // there is none.
    QQuickItem* item(const char* name) const
    {
        const QList<QQuickItem*> found = itemsNamed(m_window->contentItem(), QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Any files the app writes relative to the working directory end up in the temporary
        // directory.
        QDir::setCurrent(m_dir.path());
        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        // Names a script that does not exist, so opening the page starts no real telemetry source.
        m_config.set(QStringLiteral("telemetry.script"), QStringLiteral("no_such_script.py"));
        {
            // A free port of this test's own, never the product's.
            QUdpSocket probe;
            // Binding to port 0 lets the system choose a free port; the socket closes at the end
            // of the block, so the page can then bind that port itself.
            QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
            m_config.set(QStringLiteral("feeds.overlayPort"), int(probe.localPort()));
        }
        m_config.set(QStringLiteral("telemetry.geolocationUrl"), QStringLiteral("http://127.0.0.1:9"));
        setAppConfig(&m_config);
        setSettingsStore(&m_store);
        registerAllQmlTypes();
        m_server = std::make_unique<VideoFixtureServer>();
        // listen returns the port it got, and 0 means it failed.
        QVERIFY(m_server->listen() != 0);
        // The lookup talks only to the local fixture server, for its API and for its embeddable
        // player pages.
        m_lookup = std::make_unique<PovVideoLookup>(
            PovVideoServiceConfig{m_server->baseUrl(), m_server->apiKey(), m_server->embedBaseUrl()});
        setPovVideoLookup(m_lookup.get());
        // One engine for the whole run: the page's QML singletons live as long as it does.
        m_engine = std::make_unique<QQmlEngine>();
        m_window = std::make_unique<QQuickWindow>();
        // The window must be shown and exposed before any mouse events or grabWindow are used.
        m_window->resize(1920, 1080);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanupTestCase()
    {
        // Tear-down runs in the reverse order of setup, and the globals are cleared last so
        // nothing reads a freed object.
        m_window.reset();
        m_engine.reset();
        setPovVideoLookup(nullptr);
        setSettingsStore(nullptr);
        setAppConfig(nullptr);
    }
    void init()
    {
        // Clears stored settings so the page loads with nothing stored.
        m_store.clear();
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qml/telemetry/TelemetryPage.qml")));
        // autoOpen is false so the page stays closed until a test calls open.
        QObject* object = component.createWithInitialProperties({{QStringLiteral("autoOpen"), false}});
        QVERIFY2(object, qPrintable(component.errorString()));
        m_page = qobject_cast<QQuickItem*>(object);
        // The QObject parent and the visual parent are set separately; the second one is what puts
        // the page in the window's scene.
        m_page->setParent(m_window.get());
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(QSizeF(1920, 1080));
        QVERIFY(pageState());
        QVERIFY(layout());
        // Shows only the point-of-view overlay, so no other panel covers the one being dragged or
        // captured.
        for (const QString& key : layout()->menuKeys())
            layout()->setOverlayVisible(key, key == QLatin1String("YouTubePOV"));
        layout()->resetAllOverlaysToDefault();
        // Polls until the panel exists, because it only appears after event processing.
        QTRY_VERIFY(item("youTubePovOverlay"));
    }
    void cleanup()
    {
        // Guards against init having failed before m_page was set.
        if (!m_page)
            return;
        // The page state is closed before the page is deleted, so the player and its view are
        // released first.
        if (TelemetryPageState* state = pageState())
            state->close();
        delete m_page;
        m_page = nullptr;
    }

    void labelsAndPlaceholder_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("label");
        // An empty track name shows the text "Unknown Track".
        QTest::newRow("empty name") << QString() << QStringLiteral("Unknown Track");
        QTest::newRow("named") << QStringLiteral("Road Atlanta") << QStringLiteral("Road Atlanta");
    }
    void labelsAndPlaceholder()
    {
        QFETCH(QString, track);
        QFETCH(QString, label);
        pageState()->trackName = track;
        pageState()->rebuild();
        QQuickItem* panel = item("youTubePovOverlay");
        QCOMPARE(panel->width(), 360.0);
        QCOMPARE(panel->height(), 220.0);
        QCOMPARE(item("povTrackLabel")->property("text").toString(), label);
        QQuickItem* placeholder = item("povPlaceholder");
        QVERIFY(placeholder->isVisible());
        QCOMPARE(placeholder->property("text").toString(), QStringLiteral("No POV video loaded for this track."));
        // There is no video yet, so the placeholder is shown and no web view exists.
        QVERIFY(itemsNamed(m_window->contentItem(), QStringLiteral("povWebView")).isEmpty());
    }

    void drag_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<bool>("saved");
        // Snapped: 1012/50 = 20.24 gives 1000 and 537/50 = 10.74 gives 550. With snapping off, the
        // whole-pixel move stays at (1012, 537).
        QTest::newRow("snap") << false << true << QPointF(1000, 550) << true;
        QTest::newRow("snapping off") << false << false << QPointF(1012, 537) << true;
        QTest::newRow("locked") << true << true << QPointF(960, 540) << false;
    }
    void drag()
    {
        QFETCH(bool, locked);
        QFETCH(bool, snapping);
        QFETCH(QPointF, offset);
        QFETCH(bool, saved);
        if (locked)
            layout()->toggleLock();
        if (!snapping)
            layout()->toggleSnapping();
        // Only writes caused by the drag are checked.
        m_store.writtenKeys.clear();
        QQuickItem* panel = item("youTubePovOverlay");
        QQuickItem* slot = item("overlay_YouTubePOV");
        // The overlay slot starts at the default offset that init set.
        QCOMPARE(slot->position(), QPointF(960, 540));

        // Grab the panel by its title and drag it by (52, -3): to (1012, 537) before snapping.
        const QPoint from = panel->mapToScene(QPointF(120, 30)).toPoint();
        const QPoint by(52, -3);
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, from);
        // Moves in eight steps; the last step ends exactly at the full (52, -3).
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(m_window.get(), from + by * step / 8);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, from + by);

        // Polls, because the new offset arrives after the mouse events are handled; the layout,
        // the page state and the slot must then all agree.
        QTRY_COMPARE(layout()->offsets().value(QStringLiteral("YouTubePOV")).toPointF(), offset);
        QCOMPARE(pageState()->youTubePovOffset, offset);
        QCOMPARE(slot->position(), offset);
        if (!saved) {
            QCOMPARE(m_store.writtenKeys, QStringList());
            return;
        }
        // Polls because the save may come after the offset update.
        QTRY_COMPARE(m_store.getDouble(QStringLiteral("youtube_overlay_x")), std::optional<double>(offset.x()));
        QCOMPARE(m_store.getDouble(QStringLiteral("youtube_overlay_y")), std::optional<double>(offset.y()));
    }

    void playerShowsTheFixturePlayer()
    {
        TelemetryPageState* state = pageState();
        state->open();
        // The record sets field 4 to the track name; the test then expects the lookup to find the
        // fixture's video.
        state->handleOverlayDatagram(OverlayRecordBuilder().set(4, QStringLiteral("Road Atlanta")).build());
        PovVideoState& pov = PovVideoState::of(*state);
        QTRY_VERIFY(pov.povController());
        QPointer<PovPlayerController> controller = pov.povController();
        QCOMPARE(controller->videoId(), QStringLiteral("fixtureVid01"));
        // Our page loads the fixture's player, which reports ready; the nudge then starts it.
        QTRY_VERIFY_WITH_TIMEOUT(controller->isReady(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(controller->isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(controller->position() > 0, 10000);
        // The fixture server counts how many times its player page was requested.
        QCOMPARE(m_server->embedCount(), 1);
        QVERIFY(!item("povPlaceholder")->isVisible());
        QCOMPARE(itemsNamed(m_window->contentItem(), QStringLiteral("povWebView")).size(), 1);

        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        const QString folder = QStringLiteral(GRIDHAWK_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        const QRectF panel = item("youTubePovOverlay")->mapRectToScene(QRectF(0, 0, 360, 220));
        // Crops a 40-pixel margin around the panel, and the check fails if the file cannot be
        // saved.
        QVERIFY(image.copy(panel.toRect().adjusted(-40, -40, 40, 40)).save(QDir(folder).filePath(QStringLiteral("pov_overlay_fixture.png"))));
        // The fixture's page is drawn in the panel: its blue stripes fill the middle of the picture.
        const QPoint middle = item("povScreen")->mapToScene(QPointF(20, 10)).toPoint();
        // Reads one pixel inside the screen area, which must be strongly blue and low in red.
        const QColor inside = image.pixelColor(middle);
        QVERIFY2(inside.blue() > 150 && inside.red() < 80, qPrintable(inside.name()));

        // Each new track replaces the player; only one view is ever alive.
        QList<QPointer<PovPlayerController>> made{controller};
        for (const QString& track : {QStringLiteral("Lime Rock Park"), QStringLiteral("Sebring"), QStringLiteral("Spa")}) {
            state->handleOverlayDatagram(OverlayRecordBuilder().set(4, track).build());
            // Each new track must make a controller that is not one of those seen before.
            QTRY_VERIFY(pov.povController() && !made.contains(pov.povController()));
            made << pov.povController();
            QTRY_COMPARE(itemsNamed(m_window->contentItem(), QStringLiteral("povWebView")).size(), 1);
            // As on a real track change, the player has loaded before the next one replaces it: Qt
            // 6.4's web view can crash when it is deleted while its page is still navigating.
            QTRY_VERIFY_WITH_TIMEOUT(made.last() && made.last()->isReady(), 30000);
        }
        // The three earlier players have all been deleted; only the last one is still alive.
        QTRY_VERIFY(!made.at(0) && !made.at(1) && !made.at(2));

        // Closing the page releases the last one and its view.
        state->close();
        // After close, the last controller and its web view are gone and the placeholder is shown
        // again.
        QTRY_VERIFY(!made.last());
        QTRY_VERIFY(itemsNamed(m_window->contentItem(), QStringLiteral("povWebView")).isEmpty());
        QVERIFY(item("povPlaceholder")->isVisible());
    }
};

int main(int argc, char** argv)
{
    // Called before the application object is made, because Qt WebEngine needs it then; this is
    // why the test has its own main.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestPovOverlay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pov_overlay.moc"
