// One telemetry page at a time, through the real navigation: the telemetry page's crew chief chip
// opens the crew chief page, whose "Race Mode" returns to the telemetry page that is open, with
// its feed still bound and read.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/navigator.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/fake_window_manager.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/navigator_root_qml.h"
#include "tests/support/overlay_record_builder.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUdpSocket>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

// Drives the real navigator root in a shown window, so the pages, their buttons and the telemetry
// feed run as they do in the program, with time moved only by the manual clock.
class TestSingleTelemetryPage : public QObject {
    Q_OBJECT
private:
    // Becomes the current directory in initTestCase, so relative paths the app uses resolve into a
    // folder that is removed with the test.
    QTemporaryDir m_dir;
    AppConfig m_config;
    ManualClock m_clock;
    MemorySettingsStore m_settings;
    // Held by pointer so it is built only after the clock and config are installed, and destroyed
    // in cleanupTestCase before they are removed.
    std::unique_ptr<CloudFixture> m_cloud;
    FakeWindowManager m_windowManager;

    static void click(QQuickItem* page, const char* button)
    {
        // A null page gives a null control, so QVERIFY2 fails with the button's object name as the
        // message instead of crashing.
        QObject* control = page ? page->findChild<QObject*>(QString::fromLatin1(button)) : nullptr;
        QVERIFY2(control, button);
        // Invoking the clicked signal acts like a user's click; QVERIFY fails if the found object
        // has no such signal.
        QVERIFY(QMetaObject::invokeMethod(control, "clicked"));
    }

    static TelemetryPageState* stateOf(QQuickItem* page)
    {
        // Gives null for a null page or when the page's pageState property does not hold a
        // TelemetryPageState.
        return page ? page->property("pageState").value<TelemetryPageState*>() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        // A page that reaches nothing outside the test: no script, a port the system picks.
        m_config.set(QStringLiteral("telemetry.script"), QStringLiteral("no_such_script.py"));
        // Port 0 lets the system choose free ports; the test reads the bound overlay port back
        // from the page state.
        m_config.set(QStringLiteral("feeds.overlayPort"), 0);
        m_config.set(QStringLiteral("feeds.crewPort"), 0);
        // Points the geolocation lookup at the local machine, so no request leaves it.
        m_config.set(QStringLiteral("telemetry.geolocationUrl"), QStringLiteral("http://127.0.0.1:9"));
        setAppConfig(&m_config);
        setAppClock(&m_clock);
        setSettingsStore(&m_settings);
        registerAllQmlTypes();
        m_cloud = std::make_unique<CloudFixture>(&m_clock);
        m_cloud->signUp(QStringLiteral("driver@example.com"));
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowManager), &m_windowManager);
    }
    void cleanupTestCase()
    {
        // The cloud fixture was built with the clock, so it goes before the globals are cleared.
        m_cloud.reset();
        PlatformRegistry::instance().clear();
        setSettingsStore(nullptr);
        setAppClock(nullptr);
        setAppConfig(nullptr);
    }

    void raceModeFromTheCrewChiefPageReturnsToTheOpenTelemetryPage()
    {
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(1280, 720);
        QString error;
        std::unique_ptr<QQuickItem> root = makeNavigatorRoot(engine, window, &error);
        QVERIFY2(root, qPrintable(error));
        // Detaches the navigator from the root before the root is destroyed, also when a failed
        // check returns early.
        auto detach = qScopeGuard([&] {
            Navigator::instance().attach(nullptr);
            root.reset();
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // As the dashboard opens it.
        Navigator& navigator = Navigator::instance();
        navigator.push(QUrl(QStringLiteral("qrc:/qml/telemetry/TelemetryPage.qml")));
        QTRY_COMPARE(navigator.depth(), 1);
        // A QPointer, so the later checks can tell whether this page still exists.
        QPointer<QQuickItem> telemetry = navigator.currentPage();
        QCOMPARE(telemetry->objectName(), QStringLiteral("telemetryPage"));
        TelemetryPageState* state = stateOf(telemetry);
        QVERIFY(state);
        // Moves the manual clock on so the page's timed start-up can run; the listener is then
        // awaited with QTRY.
        m_clock.advance(600);
        QTRY_VERIFY(state->listenerRunning());
        const quint16 port = state->boundOverlayPort();
        // A non-zero port shows the socket is really bound.
        QVERIFY(port != 0);

        click(telemetry, "crewChiefButton");
        QTRY_COMPARE(navigator.depth(), 2);
        QPointer<QQuickItem> crewChief = navigator.currentPage();
        QCOMPARE(crewChief->objectName(), QStringLiteral("crewChiefPage"));
        click(crewChief, "raceModeButton");

        // Back on the one telemetry page: the crew chief page is closed, nothing new was opened.
        QTRY_COMPARE(navigator.depth(), 1);
        // The same object that was pushed first, not a new telemetry page.
        QCOMPARE(navigator.currentPage(), telemetry.data());
        // The popped crew chief page is deleted, which nulls the QPointer.
        QTRY_VERIFY(crewChief.isNull());
        // Moves time on again so that any page a timer would open exists before the count.
        m_clock.advance(600);
        // Exactly one page state under the root: no second telemetry page was built.
        QCOMPARE(root->findChildren<TelemetryPageState*>().size(), 1);

        // Its feed is still bound and read.
        QVERIFY(state->listenerRunning());
        QCOMPARE(state->boundOverlayPort(), port);
        const qint64 before = state->overlayDatagramCount();
        QUdpSocket sender;
        sender.writeDatagram(OverlayRecordBuilder().build(), QHostAddress::LocalHost, port);
        // One datagram more shows the listener on the unchanged port still reads.
        QTRY_COMPARE(state->overlayDatagramCount(), before + 1);
        window.hide();
    }
};

QTEST_MAIN(TestSingleTelemetryPage)
#include "tst_single_telemetry_page.moc"
