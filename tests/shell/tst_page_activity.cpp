// What runs for the screen only while it can be seen: the real dashboard on a real navigator, covered
// by another page, and in a minimised or hidden window. "Running" is everything that wakes the app
// for drawing: Qt Quick animations, QML timers, stepped clocks and animated images.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/navigator.h"
#include "app/shell/page_activity.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/navigator_root_qml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

constexpr char kCoverPageQml[] = R"(
import QtQuick
Rectangle { objectName: "coverPage"; color: "navy" }
)";

// The objects of an item's tree that wake the app to draw, by class and nearest object name.
QStringList runningUnder(QQuickItem* root)
{
    QList<QObject*> objects{root};
    objects << root->findChildren<QObject*>();
    QStringList running;
    for (QObject* o : std::as_const(objects)) {
        bool runs = false;
        if (o->inherits("QQuickAbstractAnimation") || o->inherits("QQmlTimer") || o->inherits("gridhawk::SteppedClock"))
            runs = o->property("running").toBool() && !o->property("paused").toBool();
        else if (o->inherits("QQuickAnimatedImage"))
            runs = o->property("playing").toBool() && !o->property("paused").toBool();
        if (!runs)
            continue;
        QObject* named = o;
        while (named && named->objectName().isEmpty())
            named = named->parent();
        running << QStringLiteral("%1 in %2").arg(QString::fromLatin1(o->metaObject()->className()),
                                                  named ? named->objectName() : QStringLiteral("?"));
    }
    running.sort();
    return running;
}

}  // namespace

class TestPageActivity : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CloudFixture> m_cloud;
    AppConfig m_config;
    QTemporaryDir m_dir;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_root;

    QQuickItem* dashboard() const
    {
        return m_root->findChild<QQuickItem*>(QStringLiteral("dashboardPage"));
    }
    QObject* dashboardObject(const char* name) const
    {
        return dashboard() ? dashboard()->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
    }
    // The dashboard's ticker and motto: what it draws on its own, with nobody touching it.
    QStringList dashboardDrawing() const
    {
        return {QStringLiteral("gridhawk::SteppedClock in mottoClock"), QStringLiteral("gridhawk::SteppedClock in tickerClock")};
    }
    void pushCoverPage()
    {
        const QString file = m_dir.filePath(QStringLiteral("CoverPage.qml"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(kCoverPageQml);
        out.close();
        Navigator::instance().push(QUrl::fromLocalFile(file));
        QTRY_COMPARE(Navigator::instance().depth(), 2);
    }

private Q_SLOTS:
    void initTestCase()
    {
        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        setAppConfig(&m_config);
        registerAllQmlTypes();
        m_cloud = std::make_unique<CloudFixture>();
        // One engine for the run: the navigator is a singleton instance of one engine.
        m_engine = std::make_unique<QQmlEngine>();
    }

    void init()
    {
        m_window = std::make_unique<QQuickWindow>();
        QString error;
        m_root = showNavigatorRoot(*m_engine, *m_window, QSize(800, 600), &error);
        QVERIFY2(m_root, qPrintable(error));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        Navigator::instance().push(QUrl(QStringLiteral("qrc:/qml/shell/DashboardPage.qml")));
        QTRY_VERIFY(dashboard());
        QTRY_COMPARE(runningUnder(dashboard()), dashboardDrawing());
    }

    void cleanup()
    {
        m_root.reset();
        Navigator::instance().attach(nullptr);
        m_window.reset();
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        m_cloud.reset();
        PlatformRegistry::instance().clear();
        setAppConfig(nullptr);
    }

    // From the moment a page is pushed over it the dashboard draws nothing; back on top, its ticker
    // and motto run again, the ticker from the start of a pass.
    void coveredDashboardRunsNothing()
    {
        auto* ticker = dashboard()->findChild<QQuickItem*>(QStringLiteral("raceTicker"));
        QVERIFY(ticker);
        pushCoverPage();
        QCOMPARE(runningUnder(dashboard()), QStringList());
        QVERIFY(!qmlAttachedPropertiesObject<PageActivity>(ticker)->property("active").toBool());
        // Once the push has ended, the navigator hides the page below: still nothing runs.
        QTRY_VERIFY(!dashboard()->isVisible());
        QCOMPARE(runningUnder(dashboard()), QStringList());

        Navigator::instance().pop();
        QTRY_COMPARE(Navigator::instance().depth(), 1);
        QCOMPARE(runningUnder(dashboard()), dashboardDrawing());
        QCOMPARE(ticker->property("scrollX").toReal(), 20.0);
        QVERIFY(ticker->property("moving").toBool());
    }

    void windowOutOfSightRunsNothing_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("minimised") << true;
        QTest::newRow("hidden") << false;
    }
    void windowOutOfSightRunsNothing()
    {
        QFETCH(bool, minimise);
        if (minimise) {
            m_window->showMinimized();
            QTRY_COMPARE(m_window->visibility(), QWindow::Minimized);
        } else {
            m_window->hide();
        }
        QTRY_COMPARE(runningUnder(dashboard()), QStringList());
        // The navigator's root too: nothing of the window runs.
        QCOMPARE(runningUnder(qobject_cast<QQuickItem*>(m_root.get())), QStringList());

        m_window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_COMPARE(runningUnder(dashboard()), dashboardDrawing());
    }

    // The telemetry page over the dashboard (as the dashboard's telemetry button opens it): only the
    // tips line's sweep runs, and nothing once the window is minimised.
    void telemetryPageOverTheDashboard()
    {
        Navigator::instance().push(QUrl(QStringLiteral("qrc:/qml/telemetry/TelemetryPage.qml")),
                                   {{QStringLiteral("autoOpen"), false}});
        QTRY_COMPARE(Navigator::instance().depth(), 2);
        auto* page = m_root->findChild<QQuickItem*>(QStringLiteral("telemetryPage"));
        QVERIFY(page);
        QTRY_COMPARE(runningUnder(page), QStringList{QStringLiteral("QQmlTimer in tipsSweep")});
        QCOMPARE(runningUnder(dashboard()), QStringList());

        m_window->showMinimized();
        QTRY_COMPARE(m_window->visibility(), QWindow::Minimized);
        QTRY_COMPARE(runningUnder(qobject_cast<QQuickItem*>(m_root.get())), QStringList());
        m_window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_COMPARE(runningUnder(page), QStringList{QStringLiteral("QQmlTimer in tipsSweep")});
    }

    // The dashboard's notice belongs to the dashboard: hidden from the moment another page covers
    // it, drawn again when the dashboard is back on top.
    void dashboardNoticeStaysWithItsPage()
    {
        auto* state = dashboard()->property("pageState").value<QObject*>();
        QVERIFY(state);
        // The website button has no address in this configuration: its notice shows.
        QMetaObject::invokeMethod(state, "open", Q_ARG(QString, QStringLiteral("website")));
        auto* notice = dashboard()->findChild<QQuickItem*>(QStringLiteral("noticeBar"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        const QString text = notice->property("text").toString();
        QVERIFY(!text.isEmpty());

        pushCoverPage();
        QVERIFY(!notice->isVisible());
        // Once the push has ended, the picture: the cover page where the bar was.
        QTRY_VERIFY(!dashboard()->isVisible());
        const QImage covered = m_window->grabWindow();
        if (const QString shots = qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR"); !shots.isEmpty())
            covered.save(shots + QStringLiteral("/dashboard_notice_covered.png"));
        // The cover page is navy everywhere, where the bar was too.
        const QPointF where = notice->mapToScene(QPointF(notice->width() / 2, notice->height() / 2));
        QCOMPARE(covered.pixelColor((where * m_window->devicePixelRatio()).toPoint()), QColor(QStringLiteral("navy")));

        Navigator::instance().pop();
        QTRY_COMPARE(Navigator::instance().depth(), 1);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->property("text").toString(), text);
    }

    // A page with nothing around it (no navigator) follows its visibility and its window only.
    void itemOutsideANavigator()
    {
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Gridhawk 1.0\nItem { property bool active: PageActivity.active }",
                          QUrl(QStringLiteral("qrc:/test/Loose.qml")));
        std::unique_ptr<QObject> object(component.create());
        auto* item = qobject_cast<QQuickItem*>(object.get());
        QVERIFY2(item, qPrintable(component.errorString()));
        QVERIFY(!item->property("active").toBool());  // in no window yet
        item->setParentItem(m_window->contentItem());
        QVERIFY(item->property("active").toBool());
        item->setVisible(false);
        QVERIFY(!item->property("active").toBool());
        item->setVisible(true);
        QVERIFY(item->property("active").toBool());
        item->setParentItem(nullptr);
        QVERIFY(!item->property("active").toBool());
    }
};

QTEST_MAIN(TestPageActivity)
#include "tst_page_activity.moc"
