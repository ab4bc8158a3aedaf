// The embedded web page's state: full screen while open, the window given back as it was, the
// leave ordered after the enter, and the log lines of the browser's events.

#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/in_app_web_view_page_state.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/fake_window_manager.h"
#include "tests/support/manual_clock.h"

#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

class TestInAppWebViewPageState : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    std::unique_ptr<FakeWindowManager> m_window;
    QStringList m_journal;
    std::unique_ptr<ManualClock> m_clock;

    // The log's messages, without their time stamps.
    static QStringList logMessages()
    {
        QFile file(GridhawkLogger::fileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList messages;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            messages << line.section(QStringLiteral("] "), 1);
        return messages;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        QFile(GridhawkLogger::fileName()).open(QIODevice::WriteOnly);  // a fresh, empty log
        m_journal.clear();
        m_clock = std::make_unique<ManualClock>();
        setAppClock(m_clock.get());
        m_window = std::make_unique<FakeWindowManager>();
        m_window->journal = &m_journal;
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowManager), m_window.get());
    }
    void cleanup()
    {
        PlatformRegistry::instance().clear();
        m_window.reset();
        setAppClock(nullptr);
        m_clock.reset();
        QDir::setCurrent(m_previousDir);
    }

    void fullScreenRoundTrip_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QString>("restoredLine");
        QTest::newRow("from a maximised window") << true << "Restored maximized window";
        QTest::newRow("from a normal window") << false << "Restored unmaximized window";
    }
    void fullScreenRoundTrip()
    {
        QFETCH(bool, maximized);
        QFETCH(QString, restoredLine);
        m_window->maximized = maximized;
        auto state = std::make_unique<InAppWebViewPageState>();
        state->setTradingPaintsLink(QStringLiteral("https://example.org/paints"));
        state->pageStarted();
        QTRY_VERIFY(m_window->fullScreen);
        QCOMPARE(state->wasMaximized(), maximized);
        QVERIFY(logMessages().contains(QStringLiteral("Entered fullscreen mode (wasMaximized=%1)")
                                           .arg(maximized ? QStringLiteral("true") : QStringLiteral("false"))));

        state->pageClosed();
        state.reset();  // the page is gone while the window is given back
        QTRY_VERIFY(!m_window->fullScreen);
        QTRY_VERIFY(logMessages().contains(restoredLine));
        QCOMPARE(m_window->maximized, maximized);
    }

    // Closing the page while full screen is still being entered must not leave it on.
    void closedBeforeFullScreenWasEntered()
    {
        m_window->held.insert(QStringLiteral("isMaximized"));
        auto state = std::make_unique<InAppWebViewPageState>();
        state->pageStarted();
        state->pageClosed();
        state.reset();
        QCoreApplication::processEvents();
        QCOMPARE(m_journal, QStringList{QStringLiteral("window.isMaximized")});

        m_window->release(QStringLiteral("isMaximized"));
        QTRY_COMPARE(m_journal.size(), 4);
        QCOMPARE(m_journal, (QStringList{QStringLiteral("window.isMaximized"), QStringLiteral("window.setFullScreen"),
                                         QStringLiteral("window.setFullScreen"), QStringLiteral("window.unmaximize")}));
        QVERIFY(!m_window->fullScreen);
    }

    void windowFailuresAreLoggedOnly_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("fullScreenWhileOpen");
        QTest::newRow("maximised state unreadable") << "isMaximized" << "Error in _enterFullscreen: isMaximized refused" << false;
        QTest::newRow("restore refused") << "unmaximize" << "Error in _exitFullscreen: unmaximize refused" << true;
    }
    void windowFailuresAreLoggedOnly()
    {
        QFETCH(QString, failing);
        QFETCH(QString, line);
        QFETCH(bool, fullScreenWhileOpen);
        m_window->failing.insert(failing);
        m_window->maximized = false;
        InAppWebViewPageState state;
        state.pageStarted();
        QCoreApplication::processEvents();
        QCOMPARE(m_window->fullScreen, fullScreenWhileOpen);
        QVERIFY(!state.wasMaximized());
        state.pageClosed();
        QTRY_VERIFY(logMessages().contains(line));
        QVERIFY(!m_window->fullScreen);
    }

    void browserEventsAreLogged()
    {
        InAppWebViewPageState state;
        const QUrl address(QStringLiteral("https://example.org/a"));
        QCOMPARE(state.loadProgress(), 0.0);
        state.webViewCreated();
        state.loadStarted(address);
        state.progressChanged(40);
        QCOMPARE(state.loadProgress(), 0.4);
        state.consoleMessage(QStringLiteral("hello %1"));
        state.loadFailed(address, -105, QStringLiteral("Name not resolved"));
        state.progressChanged(100);
        QCOMPARE(state.loadProgress(), 1.0);
        state.loadFinished(address);
        state.closedByUser();
        const QStringList expected{
            QStringLiteral("WebView created"),
            QStringLiteral("WebView load started: https://example.org/a"),
            QStringLiteral("WebView progress: 40%"),
            QStringLiteral("Console log from WebView: hello %1"),
            QStringLiteral("WebView load error: https://example.org/a (code: -105, message: Name not resolved)"),
            QStringLiteral("WebView progress: 100%"),
            QStringLiteral("WebView load completed: https://example.org/a"),
            QStringLiteral("User closed WebView via FAB"),
        };
        // Redraw lines come in between; the event lines keep their order.
        QStringList events = logMessages();
        events.removeIf([](const QString& m) { return m.startsWith(QStringLiteral("InAppWebViewPage build")); });
        QCOMPARE(events, expected);
    }

    // A page that floods its console: the first 20 lines of each second are logged, one line
    // then tells how many were dropped, and the next second logs again.
    void consoleFloodIsBounded()
    {
        InAppWebViewPageState state;
        for (int i = 0; i < 2000; ++i)
            state.consoleMessage(QStringLiteral("flood %1").arg(i));
        const QString prefix = QStringLiteral("Console log from WebView: ");
        QStringList expected;
        for (int i = 0; i < 20; ++i)
            expected << prefix + QStringLiteral("flood %1").arg(i);
        QCOMPARE(logMessages(), expected);
        m_clock->advance(999);
        QCOMPARE(logMessages().size(), 20);
        m_clock->advance(1);
        expected << prefix + QStringLiteral("1980 more lines dropped (over 20 a second)");
        QCOMPARE(logMessages(), expected);
        state.consoleMessage(QStringLiteral("after the flood"));
        m_clock->advance(1000);  // nothing dropped: no count line
        expected << prefix + QStringLiteral("after the flood");
        QCOMPARE(logMessages(), expected);
    }

    // The second is counted from its first line: later lines do not move its end.
    void consoleSecondIsNotRestartedByEachLine()
    {
        InAppWebViewPageState state;
        for (int i = 0; i < 25; ++i)
            state.consoleMessage(QStringLiteral("flood %1").arg(i));
        m_clock->advance(500);
        state.consoleMessage(QStringLiteral("half a second later"));
        m_clock->advance(500);
        const QStringList logged = logMessages();
        QCOMPARE(logged.size(), 21);
        QCOMPARE(logged.at(19), QStringLiteral("Console log from WebView: flood 19"));
        QCOMPARE(logged.last(), QStringLiteral("Console log from WebView: 6 more lines dropped (over 20 a second)"));
    }

    // The addresses a page goes to are cut as console lines are, and a page that replaces its
    // address in a loop is bounded as a flooding console is, on a count of its own.
    void navigationIsBounded()
    {
        InAppWebViewPageState state;
        const QString longPath = QStringLiteral("https://example.org/") + QString(1500000, u'a');
        state.loadStarted(QUrl(longPath));
        const QString cut = longPath.left(500) + QStringLiteral("… (1499520 more characters)");
        QCOMPARE(logMessages(), QStringList{QStringLiteral("WebView load started: ") + cut});
        for (int i = 0; i < 30; ++i) {
            state.loadFinished(QUrl(longPath));
            state.loadFailed(QUrl(longPath), -3, QStringLiteral("Aborted"));
        }
        state.consoleMessage(QStringLiteral("still logged"));
        QStringList logged = logMessages();
        QCOMPARE(logged.size(), 21);
        QCOMPARE(logged.at(1), QStringLiteral("WebView load completed: ") + cut);
        QCOMPARE(logged.at(2), QStringLiteral("WebView load error: ") + longPath.left(500) + QStringLiteral("… (1499549 more characters)"));
        QCOMPARE(logged.last(), QStringLiteral("Console log from WebView: still logged"));
        m_clock->advance(1000);
        QCOMPARE(logMessages().last(), QStringLiteral("WebView navigation: 41 more lines dropped (over 20 a second)"));
    }

    // An ordinary load reports its progress in many steps, each a progress line and a build
    // line, all within a second: the whole load is logged, its end included. Progress that
    // floods is bounded on a count of its own and leaves the addresses' count untouched.
    void anOrdinaryLoadIsLoggedWhole()
    {
        InAppWebViewPageState state;
        const QUrl address(QStringLiteral("http://127.0.0.1:8080/"));
        state.loadStarted(address);
        for (int percent = 0; percent <= 100; percent += 10)
            state.progressChanged(percent);
        state.loadFinished(address);
        // The start, eleven progress lines, a build line for each of the ten changes, the end.
        QStringList logged = logMessages();
        QCOMPARE(logged.size(), 1 + 11 + 10 + 1);
        QCOMPARE(logged.first(), QStringLiteral("WebView load started: http://127.0.0.1:8080/"));
        QVERIFY(logged.contains(QStringLiteral("WebView progress: 100%")));
        QVERIFY(logged.contains(QStringLiteral("InAppWebViewPage build (progress 100%)")));
        QCOMPARE(logged.last(), QStringLiteral("WebView load completed: http://127.0.0.1:8080/"));

        for (int i = 0; i < 300; ++i)
            state.progressChanged(i % 2 ? 40 : 60);
        state.loadFinished(address);
        logged = logMessages();
        // 600 progress lines (each step a change), of which the rest of the second's 250 are kept.
        QCOMPARE(logged.size(), 23 + (250 - 21) + 1);
        QCOMPARE(logged.last(), QStringLiteral("WebView load completed: http://127.0.0.1:8080/"));
        m_clock->advance(1000);
        QCOMPARE(logMessages().last(), QStringLiteral("WebView progress: 371 more lines dropped (over 250 a second)"));
    }

    // A long message keeps its first 500 characters, whole, and says how many were cut; a
    // message of exactly 500 is kept as it is.
    void consoleLineIsBounded_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        const QString emoji = QStringLiteral("क्😀");
        QTest::newRow("at the limit") << QString(500, u'x') << QString(500, u'x');
        QTest::newRow("one over") << QString(501, u'x') << QString(500, u'x') + QStringLiteral("… (1 more characters)");
        QTest::newRow("emoji at the cut") << QString(499, u'x') + emoji + emoji << QString(499, u'x') + QStringLiteral("क्") + QStringLiteral("… (3 more characters)");
        QTest::newRow("a megabyte") << QString(1000000, u'y') << QString(500, u'y') + QStringLiteral("… (999500 more characters)");
    }
    void consoleLineIsBounded()
    {
        QFETCH(QString, message);
        QFETCH(QString, logged);
        InAppWebViewPageState state;
        state.consoleMessage(message);
        QCOMPARE(logMessages(), QStringList{QStringLiteral("Console log from WebView: ") + logged});
    }
};

QTEST_GUILESS_MAIN(TestInAppWebViewPageState)
#include "tst_in_app_web_view_page_state.moc"
