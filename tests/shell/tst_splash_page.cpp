// The splash page: its four timed steps with driven time, its hand-over to the dashboard, and
// the screen itself. Set GRIDHAWK_SCREENSHOT_DIR to keep a picture of each step.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/navigator.h"
#include "app/shell/splash_page_state.h"
#include "host/host_window.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// Stands in for the root's StackView and records what the navigator asks of it.
const char kRecordingNavigator[] = R"(
import QtQuick
Item {
    property var replaced: []
    property int depth: 1
    function replacePage(page, properties) { replaced.push(String(page)) }
    function pushPage(page, properties) {}
    function popPage() {}
}
)";

const char kDashboardStandIn[] = R"(
import QtQuick
Rectangle { objectName: "dashboardStandIn"; color: "darkslategrey" }
)";

}  // namespace

class TestSplashPage : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<MemorySettingsStore> m_settings;
    QTemporaryDir m_dir;
    // One engine for the whole run: the app's singletons belong to the first engine that uses them.
    std::unique_ptr<QQmlEngine> m_engine;

    void screenshot(QQuickWindow& window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(400);  // lets the bar's 300 ms animation finish in the picture
        QDir().mkpath(folder);
        QVERIFY(window.grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    static QStringList texts()
    {
        return {QStringLiteral("Checking Crew Chief…"), QStringLiteral("Checking Telemetry…"),
                QStringLiteral("Loading Settings…"), QStringLiteral("Starting Engines…")};
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerAllQmlTypes();
        m_engine = std::make_unique<QQmlEngine>();
        setAssetsDir(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets"));
    }
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        setAppClock(m_clock.get());
        m_settings = std::make_unique<MemorySettingsStore>();
        setSettingsStore(m_settings.get());
    }
    void cleanup()
    {
        navigatorKey().attach(nullptr);
        setAppClock(nullptr);
        setSettingsStore(nullptr);
        PlatformRegistry::instance().clear();
    }

    // The page as the program has it: on a window the host shows transparent and reveals at its
    // first frame, while the app is still loading. Step 1 is what that frame shows, and each text
    // lasts 800 ms from the moment it is on screen, however long the loading took.
    void fourStepsFromTheFirstVisibleFrameThenTheDashboard()
    {
        QCOMPARE(SplashPageState::loadSteps().size(), 4);
        for (const LoadStep& step : SplashPageState::loadSteps())
            QCOMPARE(step.durationMs, 800);

        QQmlEngine& engine = *m_engine;
        QQmlComponent navigatorComponent(&engine);
        navigatorComponent.setData(kRecordingNavigator, QUrl());
        std::unique_ptr<QObject> navigator(navigatorComponent.create());
        QVERIFY2(navigator, qPrintable(navigatorComponent.errorString()));
        navigatorKey().attach(qobject_cast<QQuickItem*>(navigator.get()));

        QQuickWindow window;
        window.resize(800, 600);
        host::revealAtFirstFrame(window);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/shell/SplashPage.qml")));
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        auto* pageItem = qobject_cast<QQuickItem*>(page.get());
        pageItem->setSize(window.size());
        pageItem->setParentItem(window.contentItem());
        auto* state = page->property("pageState").value<SplashPageState*>();
        QVERIFY(state);
        auto* stepText = page->findChild<QQuickItem*>(QStringLiteral("stepText"));
        QVERIFY(stepText);
        QCOMPARE(stepText->property("font").value<QFont>().family(), QStringLiteral("Courier"));
        QCOMPARE(stepText->property("font").value<QFont>().pixelSize(), 18);

        // The rest of the start-up takes its time before the first frame: the steps wait.
        m_clock->advance(2000);
        QString textWhenSeen;
        connect(&window, &QWindow::opacityChanged, this, [&] {
            if (window.opacity() > 0.0 && textWhenSeen.isEmpty())
                textWhenSeen = stepText->property("text").toString();
        });
        QTRY_COMPARE(window.opacity(), 1.0);
        QCOMPARE(textWhenSeen, texts()[0]);
        // The first step's time starts with what the user sees.
        QTRY_COMPARE(m_clock->activeTimerCount(), 1);

        const auto replaced = [&] { return navigator->property("replaced").toStringList(); };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(state->stepText(), texts()[i]);
            QCOMPARE(stepText->property("text").toString(), texts()[i]);
            QCOMPARE(state->progress(), (i + 1) / 4.0);
            m_clock->advance(799);
            QCOMPARE(state->stepText(), texts()[i]);
            QVERIFY(replaced().isEmpty());
            m_clock->advance(1);
        }
        // 3.2 s after the first frame.
        QCOMPARE(replaced(), QStringList{QString::fromLatin1(kDashboardPageUrl)});
        m_clock->advance(5000);
        QCOMPARE(replaced().size(), 1);
        pageItem->setParentItem(nullptr);
    }

    // A window that stays transparent after its first frame (the host reveals it later): the
    // frames drawn meanwhile are seen by nobody, so the first step's 800 ms run from the reveal.
    void firstStepCountsFromTheRevealOfATransparentWindow()
    {
        QQmlEngine& engine = *m_engine;
        QQmlComponent navigatorComponent(&engine);
        navigatorComponent.setData(kRecordingNavigator, QUrl());
        std::unique_ptr<QObject> navigator(navigatorComponent.create());
        QVERIFY2(navigator, qPrintable(navigatorComponent.errorString()));
        navigatorKey().attach(qobject_cast<QQuickItem*>(navigator.get()));
        const auto replaced = [&] { return navigator->property("replaced").toStringList(); };

        QQuickWindow window;
        window.resize(800, 600);
        window.create();
        window.setOpacity(0.0);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/shell/SplashPage.qml")));
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        auto* pageItem = qobject_cast<QQuickItem*>(page.get());
        pageItem->setSize(window.size());
        pageItem->setParentItem(window.contentItem());
        auto* state = page->property("pageState").value<SplashPageState*>();
        QVERIFY(state);
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.show();
        QTRY_VERIFY(frames.count() >= 1);
        window.update();
        QTRY_VERIFY(frames.count() >= 2);  // the page's frames are drawn, transparent

        QCOMPARE(m_clock->activeTimerCount(), 0);
        m_clock->advance(5000);
        QCOMPARE(state->stepText(), texts()[0]);
        QVERIFY(replaced().isEmpty());

        window.setOpacity(1.0);
        QTRY_COMPARE(m_clock->activeTimerCount(), 1);
        m_clock->advance(799);
        QCOMPARE(state->stepText(), texts()[0]);
        m_clock->advance(1);
        QCOMPARE(state->stepText(), texts()[1]);
        pageItem->setParentItem(nullptr);
    }

    // In the real root: the splash is replaced for good, and the bar fills to (width - 64) x progress.
    void rootShowsTheStepsAndCannotGoBackToTheSplash()
    {
        QVERIFY(m_dir.isValid());
        const QString standIn = m_dir.filePath(QStringLiteral("DashboardStandIn.qml"));
        QFile file(standIn);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kDashboardStandIn);
        file.close();

        CloudFixture cloud;  // the root records the launch
        QQmlEngine& engine = *m_engine;
        QQuickWindow window;
        window.resize(800, 600);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/shell/GridhawkApp.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* rootItem = qobject_cast<QQuickItem*>(root.get());
        rootItem->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QQuickItem* splash = navigatorKey().currentPage();
        QVERIFY(splash);
        QCOMPARE(splash->objectName(), QStringLiteral("splashPage"));
        auto* state = splash->property("pageState").value<SplashPageState*>();
        state->setNextPage(QUrl::fromLocalFile(standIn));
        auto* fill = splash->findChild<QQuickItem*>(QStringLiteral("progressFill"));
        QVERIFY(fill);

        // The steps' time runs once the first frame is on screen.
        QTRY_VERIFY(m_clock->activeTimerCount() > 0);
        for (int i = 0; i < 4; ++i) {
            QTRY_COMPARE(fill->width(), (800 - 64) * (i + 1) / 4.0);
            screenshot(window, QStringLiteral("splash_step_%1").arg(i + 1));
            m_clock->advance(800);
        }
        QTRY_COMPARE(navigatorKey().currentPage()->objectName(), QStringLiteral("dashboardStandIn"));
        QCOMPARE(navigatorKey().depth(), 1);
        screenshot(window, QStringLiteral("splash_next_page"));

        navigatorKey().pop();
        QTest::qWait(50);
        QCOMPARE(navigatorKey().depth(), 1);
        QCOMPARE(navigatorKey().currentPage()->objectName(), QStringLiteral("dashboardStandIn"));
        window.hide();
        root.reset();
        engine.collectGarbage();
    }
    void cleanupTestCase() { m_engine.reset(); }
};

QTEST_MAIN(TestSplashPage)
#include "tst_splash_page.moc"
