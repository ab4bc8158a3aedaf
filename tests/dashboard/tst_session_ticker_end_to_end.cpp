// From the race to the dashboard, with real parts: the replay sender feeds a telemetry page over
// UDP, a signed-in driver enters and leaves race mode, the session lands in the local cloud back
// end, and the next sign-in event puts it in the dashboard's ticker. Writes
// <build>/screenshots/dashboard_ticker_after_race.png for a person to look at.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/telemetry/race_mode_controller.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/await_task.h"
#include "tests/support/bound_udp_port.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/fake_display_service.h"
#include "tests/support/fake_window_manager.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == name)
            return item;
        pending << item->childItems();
    }
    return nullptr;
}

}  // namespace

class TestSessionTickerEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void raceThenSignInShowsTheSession()
    {
        QTemporaryDir dir;
        const QString previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        auto restoreDir = qScopeGuard([&] { QDir::setCurrent(previousDir); });
        QVERIFY(QFile::copy(QStringLiteral(GRIDHAWK_SOURCE_DIR "/tools/replay_sender.py"),
                            dir.filePath(QStringLiteral("iracing_telemetry.py"))));

        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        AppConfig config;
        setAppConfig(&config);
        registerAllQmlTypes();
        CloudFixture cloud;
        FakeWindowManager window;
        FakeDisplayService displays;
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowManager), &window);
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kDisplays), &displays);
        auto cleanup = qScopeGuard([] {
            PlatformRegistry::instance().clear();
            setAppConfig(nullptr);
        });
        const cloud::CloudUser racer = cloud.signUp(QStringLiteral("racer@example.com"));

        // The replay sender on ports of this test only: the page's listener binds a port the
        // system chooses before the sender starts, and the crew feed goes to a port this test
        // holds (nothing listens to it here, and no other test can bind it meanwhile).
        BoundUdpPort crewPort;
        QVERIFY(crewPort.isValid());
        qputenv("GRIDHAWK_REPLAY_CREW_PORT", QByteArray::number(crewPort.port()));
        qputenv("GRIDHAWK_REPLAY_RATE", "60");
        TelemetryConfig telemetry;
        telemetry.interpreter = TelemetryConfig::defaultInterpreter();
        telemetry.script = TelemetryConfig::defaultScript();
        telemetry.bindAddress = QStringLiteral("127.0.0.1");
        telemetry.overlayPort = 0;
        telemetry.geolocationUrl = QStringLiteral("http://127.0.0.1:9");
        {
            TelemetryPageState page(telemetry);
            awaitTask(page.startListeningToTelemetry());
            QVERIFY(page.listenerRunning());
            qputenv("GRIDHAWK_REPLAY_OVERLAY_PORT", QByteArray::number(page.boundOverlayPort()));
            page.open();
            QTRY_COMPARE_WITH_TIMEOUT(page.trackName, QStringLiteral("Road Atlanta"), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(page.bestLapTime > 0 || page.position > 0, 30000);

            RaceModeController& race = RaceModeController::of(page);
            race.enterPressed();
            QTRY_VERIFY(page.raceMode);
            QTRY_VERIFY(!race.transitionRunning());
            race.exitPressed();
            QTRY_VERIFY(!page.raceMode);
            QVERIFY(page.telemetryScriptRunning());

            cloud::Query sessions;
            sessions.collectionPath = QStringLiteral("users/%1/sessions").arg(racer.uid);
            QTRY_COMPARE(awaitTask(cloud.documents().query(sessions)).size(), 1);
            const QVariantMap stored = awaitTask(cloud.documents().query(sessions)).first().data;
            QCOMPARE(stored.value(QStringLiteral("trackName")).toString(), QStringLiteral("Road Atlanta"));
            QCOMPARE(stored.value(QStringLiteral("driverName")).toString(), QStringLiteral("Sam Rivera"));
            page.close();
        }

        // The dashboard, started while the racer is signed out.
        cloud.signOut();
        QQmlEngine engine;
        QQuickWindow view;
        view.resize(1280, 720);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/shell/DashboardPage.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* dashboard = qobject_cast<QQuickItem*>(object.get());
        dashboard->setParentItem(view.contentItem());
        dashboard->setSize(QSizeF(1280, 720));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem* tickerText = findItem(dashboard, QStringLiteral("tickerText"));
        QVERIFY(tickerText);
        QCOMPARE(tickerText->property("text").toString(),
                 QStringLiteral("🏁 Please enter a practice or race session to get started."));

        cloud.signInAs(QStringLiteral("racer@example.com"));
        QTRY_VERIFY(tickerText->property("text").toString().startsWith(QStringLiteral("🏁 Road Atlanta • ")));
        const QString line = tickerText->property("text").toString();
        QVERIFY2(line.contains(QStringLiteral(" • 👤 Sam Rivera • 📍 Pos: ")), qPrintable(line));
        QCOMPARE(line.split(QStringLiteral(" • ")).size(), 17);

        // Scrolling: the text moves left of where it started.
        QQuickItem* ticker = findItem(dashboard, QStringLiteral("raceTicker"));
        QVERIFY(ticker);
        QTRY_VERIFY(ticker->property("scrollX").toReal() < 15);

        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        const QString folder = QStringLiteral(GRIDHAWK_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        QVERIFY(image.save(QDir(folder).filePath(QStringLiteral("dashboard_ticker_after_race.png"))));
    }
};

QTEST_MAIN(TestSessionTickerEndToEnd)
#include "tst_session_ticker_end_to_end.moc"
