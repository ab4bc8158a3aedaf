// The embedded web page in a real Qt WebEngine view under X11: a local page loads to 100 %
// in the shared environment, its events are logged, a failing address keeps the page open, and
// closing gives the window back.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/in_app_web_view_page_state.h"
#include "app/shell/navigator.h"
#include "platform/registry/platform_registry.h"
#include "platform/webview/web_view_service.h"
#include "tests/support/fake_window_manager.h"
#include "tests/support/manual_clock.h"
#include "platform/window/window_manager.h"
#include "tests/support/run_task.h"

#include <QGuiApplication>
#include <QHttpServer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QTcpServer>
#include <QtTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// The inline script writes one console line, which the first test waits for in the log.
const char kPage[] = R"(<!doctype html><html><head><title>Paints</title></head>
<body style="background:#123"><h1>Gridhawk test page</h1>
<script>console.log("hello from the page");</script></body></html>)";

// Replaces its own address with another of over 1,000 characters as soon as it runs.
const char kAddressLoopPage[] = R"(<!doctype html><html><body><script>
const n = Number(new URLSearchParams(location.search).get("n") || 0);
location.replace("/loop?n=" + (n + 1) + "&pad=" + "a".repeat(1000 + (n % 4) * 500));
</script></body></html>)";

// A port on which nothing listens.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free port; closing it right away leaves a port
    // expected to refuse connections, though another program could take it in between.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The text after the first "] " of each line, keeping any later "] " inside the message; empty
// parts, such as after the final newline, are skipped.
QStringList logMessages()
{
    QFile file(GridhawkLogger::fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        messages << line.section(QStringLiteral("] "), 1);
    return messages;
}

// Prefix matching serves lines whose end varies, such as a loop counter or an error code and
// message.
bool logHasLineStartingWith(const QString& prefix)
{
    const QStringList messages = logMessages();
    return std::any_of(messages.cbegin(), messages.cend(), [&](const QString& m) { return m.startsWith(prefix); });
}

// Every text shown by the item's tree.
QStringList shownTexts(QQuickItem* item)
{
    QStringList texts;
    const QVariant text = item->property("text");
    // A Qt Quick item reports itself invisible when any ancestor is hidden, so text in hidden
    // parts is left out even though the recursion still visits them.
    if (text.isValid() && item->isVisible())
        texts << text.toString();
    for (QQuickItem* child : item->childItems())
        texts << shownTexts(child);
    return texts;
}

}  // namespace

class TestInAppWebViewPage : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    // Serves the plain page at "/" and the looping page at "/loop" on a port chosen at start.
    QHttpServer m_server;
    quint16 m_port = 0;
    // Held by pointer so cleanupTestCase can destroy it, and its QML objects with it, before the
    // web view environment is cleared.
    std::unique_ptr<QQmlEngine> m_engine;
    // Takes the window manager's place; its fullScreen flag shows whether a page holds the window.
    FakeWindowManager m_window;
    QtWebEngineService m_webView;
    // Created once in initTestCase and shared by every page, as the first test's profile check
    // shows.
    WebViewEnvironment* m_environment = nullptr;

    // On a load failure or a non-item result, prints the component's errors and returns null;
    // otherwise the caller owns the page, and resetting the pointer is how tests close it.
    std::unique_ptr<QQuickItem> openPage(QQuickWindow& window, const QString& address)
    {
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qml/shell/InAppWebViewPage.qml")));
        QObject* object = component.createWithInitialProperties(
            {{QStringLiteral("tradingPaintsLink"), address}, {QStringLiteral("title"), QStringLiteral("Hidden Title 42")}});
        auto* page = qobject_cast<QQuickItem*>(object);
        if (!page) {
            qWarning() << component.errorString();
            delete object;
            return nullptr;
        }
        // Parenting into the window's content item is what shows the page; the size is set by hand
        // because nothing anchors it.
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(window.width(), window.height()));
        return std::unique_ptr<QQuickItem>(page);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without a usable WebEngine runtime, the whole class is skipped before anything is set
        // up.
        if (!QtWebEngineService::runtimeProblem().isEmpty())
            QSKIP(qPrintable(QtWebEngineService::runtimeProblem()));
        QVERIFY(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        // The log file and the web view's data folder both land in the temporary directory.
        QDir::setCurrent(m_dir.path());
        registerAllQmlTypes();
        m_server.route(QStringLiteral("/"), [] { return QHttpServerResponse("text/html", QByteArray(kPage)); });
        m_server.route(QStringLiteral("/loop"), [] { return QHttpServerResponse("text/html", QByteArray(kAddressLoopPage)); });
        // Port 0 asks for any free port; a result of 0 means listening failed.
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_port != 0);
        // Pages reach the window manager through the registry, so the fake must be registered
        // before any page opens.
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowManager), &m_window);

        QVERIFY(runTask(m_webView.runtimeVersion()).has_value());
        // The user-data folder passed here is the storage path the first test checks.
        m_environment = runTask(m_webView.createEnvironment(m_dir.filePath(QStringLiteral("webview2_userdata")), this));
        setAppWebViewEnvironment(m_environment);
        m_engine = std::make_unique<QQmlEngine>();
    }
    void cleanupTestCase()
    {
        // Destroying the engine first removes the QML objects while the environment and registry
        // they use still exist.
        m_engine.reset();
        setAppWebViewEnvironment(nullptr);
        PlatformRegistry::instance().clear();
        QDir::setCurrent(m_previousDir);
    }

    void localPageLoadsToOneHundredPercent()
    {
        QQuickWindow window;
        window.resize(800, 600);
        const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
        std::unique_ptr<QQuickItem> page = openPage(window, address);
        QVERIFY(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* state = page->property("pageState").value<InAppWebViewPageState*>();
        QVERIFY(state);
        auto* bar = page->findChild<QQuickItem*>(QStringLiteral("progressBar"));
        QVERIFY(bar);
        // Opening the page asks for full screen by itself, before the load ends.
        QTRY_VERIFY(m_window.fullScreen);

        // The first WebEngine start can be slow, hence a minute's wait for progress 1.0.
        QTRY_COMPARE_WITH_TIMEOUT(state->loadProgress(), 1.0, 60000);
        QVERIFY(!bar->isVisible());
        // Console lines arrive asynchronously after the load, so they are awaited separately.
        QTRY_VERIFY_WITH_TIMEOUT(logMessages().contains(QStringLiteral("Console log from WebView: hello from the page")), 20000);
        const QStringList log = logMessages();
        QVERIFY(log.contains(QStringLiteral("InAppWebViewPage opened: ") + address));
        QVERIFY(log.contains(QStringLiteral("WebView created")));
        QVERIFY(log.contains(QStringLiteral("WebView load started: ") + address));
        QVERIFY(log.contains(QStringLiteral("WebView progress: 100%")));
        QVERIFY(log.contains(QStringLiteral("WebView load completed: ") + address));

        // The page runs in the shared environment, which keeps its data in its folder.
        auto* view = page->findChild<QObject*>(QStringLiteral("webView"));
        QVERIFY(view);
        auto* profile = qobject_cast<QQuickWebEngineProfile*>(view->property("profile").value<QObject*>());
        QVERIFY(profile);
        // The page uses the very profile of the shared environment, storing in the folder given at
        // creation and not off the record, so its data is kept on disk.
        QCOMPARE(profile, m_environment->profile());
        QCOMPARE(profile->persistentStoragePath(), m_dir.filePath(QStringLiteral("webview2_userdata")));
        QVERIFY(!profile->isOffTheRecord());

        // The title given as an initial property must not be displayed anywhere in the page.
        QVERIFY(!shownTexts(page.get()).contains(QStringLiteral("Hidden Title 42")));

        // The close button logs and asks the navigator to close the page; closing gives the
        // window back.
        auto* close = page->findChild<QObject*>(QStringLiteral("closeButton"));
        QVERIFY(close);
        // Emitting the button's clicked signal acts as a press without any mouse input.
        QVERIFY(QMetaObject::invokeMethod(close, "clicked"));
        QVERIFY(logMessages().contains(QStringLiteral("User closed WebView via FAB")));
        // Destroying the page is what hands the window back; the fake was never maximised, so the
        // log says "unmaximized".
        page.reset();
        QTRY_VERIFY(!m_window.fullScreen);
        QVERIFY(logMessages().contains(QStringLiteral("Restored unmaximized window")));
    }

    // As the other pages open it: pushed on the root's navigator, closed by its button, with the
    // real window manager on a maximised window.
    void openedAndClosedThroughTheNavigator()
    {
        // A default manual clock does not advance, so nothing time-driven moves under the page.
        ManualClock clock;  // keeps the splash under the page still
        setAppClock(&clock);
        auto restoreClock = qScopeGuard([] { setAppClock(nullptr); });
        QQuickWindow window;
        window.resize(900, 700);
        // A real window manager on this window replaces the fake, so full-screen and maximised
        // states are the window's own; the guard re-registers the fake for the remaining tests.
        QtWindowManager realWindowManager(&window);
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowManager), &realWindowManager);
        auto restoreFake = qScopeGuard([this] {
            PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowManager), &m_window);
        });
        QQmlComponent rootComponent(m_engine.get(), QUrl(QStringLiteral("qrc:/qml/shell/GridhawkApp.qml")));
        std::unique_ptr<QObject> root(rootComponent.create());
        QVERIFY2(root, qPrintable(rootComponent.errorString()));
        qobject_cast<QQuickItem*>(root.get())->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Maximising after exposure lets the page record wasMaximized and restore it afterwards.
        window.setWindowStates(Qt::WindowMaximized);

        const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
        navigatorKey().push(QUrl(QStringLiteral("qrc:/qml/shell/InAppWebViewPage.qml")),
                            {{QStringLiteral("tradingPaintsLink"), address}, {QStringLiteral("title"), QStringLiteral("Paints")}});
        // Depth 2 is the app's first page plus the pushed web page.
        QTRY_COMPARE(navigatorKey().depth(), 2);
        QQuickItem* page = navigatorKey().currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("inAppWebViewPage"));
        auto* state = page->property("pageState").value<InAppWebViewPageState*>();
        QTRY_VERIFY(window.windowStates() & Qt::WindowFullScreen);
        QVERIFY(state->wasMaximized());
        QTRY_COMPARE_WITH_TIMEOUT(state->loadProgress(), 1.0, 60000);
        QVERIFY(logMessages().contains(QStringLiteral("InAppWebViewPage opened: ") + address));

        QVERIFY(QMetaObject::invokeMethod(page->findChild<QObject*>(QStringLiteral("closeButton")), "clicked"));
        // Depth back at 1 shows the close button popped the page through the navigator.
        QTRY_COMPARE(navigatorKey().depth(), 1);
        QTRY_VERIFY(!(window.windowStates() & Qt::WindowFullScreen));
        // Leaving full screen must land back on a maximised window, not a normal one.
        QVERIFY(window.windowStates() & Qt::WindowMaximized);
        QTRY_VERIFY(logMessages().contains(QStringLiteral("Restored maximized window")));
        window.hide();
        root.reset();
        // Detaching the navigator keeps later tests from pushing onto the root destroyed just
        // before.
        navigatorKey().attach(nullptr);
    }

    // A page that replaces its address in a loop with ones over 500 characters: the addresses
    // are logged cut to 500 characters, and no line of the log grows with them.
    void addressLoopIsLoggedCut()
    {
        // Opening write-only truncates the file, so only this test's lines are read.
        QFile(GridhawkLogger::fileName()).open(QIODevice::WriteOnly);  // a fresh, empty log
        QQuickWindow window;
        window.resize(800, 600);
        std::unique_ptr<QQuickItem> page = openPage(window, QStringLiteral("http://127.0.0.1:%1/loop").arg(m_port));
        QVERIFY(page);
        window.show();
        const QString replaced = QStringLiteral("WebView load completed: http://127.0.0.1:%1/loop?n=").arg(m_port);
        // A completed load of an address containing "n=" shows the page has replaced itself at
        // least once.
        QTRY_VERIFY_WITH_TIMEOUT(logHasLineStartingWith(replaced), 60000);
        page.reset();
        const QStringList log = logMessages();
        for (const QString& message : log) {
            // Each replaced address runs over 1,000 characters; cut to 500 plus a short prefix and
            // a count suffix, a line stays under 600.
            QVERIFY2(message.size() < 600, qPrintable(message.left(200)));
            if (message.startsWith(replaced))
                QVERIFY2(message.contains(QStringLiteral("… (")) && message.endsWith(QStringLiteral(" more characters)")), qPrintable(message));
        }
        // Closing still gives the window back after the loop.
        QTRY_VERIFY(!m_window.fullScreen);
    }

    void failingAddressKeepsThePageOpen()
    {
        QQuickWindow window;
        window.resize(800, 600);
        // Nothing listens on this port, so the load fails with a connection error.
        const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
        std::unique_ptr<QQuickItem> page = openPage(window, address);
        QVERIFY(page);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(logHasLineStartingWith(QStringLiteral("WebView load error: ") + address + QStringLiteral(" (code: ")),
                                 60000);
        // A failed load leaves the page shown and the window full screen, for the user to close
        // it.
        QVERIFY(page->isVisible());
        QVERIFY(m_window.fullScreen);
        page.reset();
        QTRY_VERIFY(!m_window.fullScreen);
    }
};

int main(int argc, char** argv)
{
    // Qt WebEngine has to be set up before the application object, as the host does.
    QtWebEngineQuick::initialize();
    // A GUI application rather than a core one, as the tests open windows.
    QGuiApplication app(argc, argv);
    TestInAppWebViewPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_in_app_web_view_page.moc"
