// A configuration file that cannot be used is said once per run: on the console, in the log and in
// a notification bar over the real screen tree, with the file's path, the parser's error and where
// it stopped; the program goes on with defaults.

#include "app/qml_registration.h"
#include "app/shell/config_notice.h"
#include "app/shell/global_snackbar.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/navigator.h"
#include "platform/core/app_config.h"
#include "tests/support/console_capture.h"
#include "tests/support/navigator_root_qml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

// Each test runs the real notice code against a navigator root shown in a view, then checks three
// outputs: captured console lines, lines of the log file in the working directory, and the texts
// of the notification bars.
class TestConfigNotice : public QObject {
    Q_OBJECT
private:
    // Created once in initTestCase and kept for every test, so bars outlive a test; init empties
    // them again.
    std::unique_ptr<QQuickView> m_view;
    // Made the current directory for the whole run; writeConfig and logLines both work inside it.
    QTemporaryDir m_work;
    QString m_previousDir;

    QStringList barTexts() const
    {
        // Pending deferred deletions are delivered first, so items already released with
        // deleteLater are not counted among the bars.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList texts;
        for (QQuickItem* bar : NotificationBars::instance().bars()) {
            // A bar with empty text counts as showing nothing.
            if (const QString text = bar->property("text").toString(); !text.isEmpty())
                texts << text;
        }
        return texts;
    }
    QStringList logLines() const
    {
        QFile log(m_work.filePath(GridhawkLogger::fileName()));
        // A missing log gives an empty list, which is the state init sets up by removing the file.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline, so one written line counts
        // as one.
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString writeConfig(const QByteArray& content) const
    {
        // Always the same name, truncated each time, so each test replaces what an earlier one
        // wrote; an empty path is returned when it cannot be opened.
        QFile file(m_work.filePath(QStringLiteral("gridhawk.json")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(content);
        return file.fileName();
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerAllQmlTypes();
        // The previous directory is kept so cleanupTestCase can restore it after the temporary one
        // served the run.
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_work.path());
        m_view = std::make_unique<QQuickView>();
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(m_view->engine());
        component.setData(kNavigatorRootQml, QUrl(QStringLiteral("qrc:/test/Root.qml")));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        // The instance already checked for null is handed over, so the view shows it instead of
        // creating another.
        m_view->setContent(QUrl(), &component, item);
        m_view->resize(1000, 400);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // The root must have become the navigator's overlay parent; otherwise the test case stops
        // here.
        QVERIFY(Navigator::instance().overlayParent() == item);
    }
    void cleanupTestCase()
    {
        // The navigator is detached before the view deletes the root it points to.
        Navigator::instance().attach(nullptr);
        m_view.reset();
        QDir::setCurrent(m_previousDir);
    }
    void init()
    {
        // Every test starts with no bars, no memory of messages already shown and no log file;
        // without forgetting shown messages, the once-per-run rule would silence a test's first
        // report.
        NotificationBars::instance().clearAll(true);
        forgetShownSnackMessagesForTests();
        QFile::remove(m_work.filePath(GridhawkLogger::fileName()));
    }

    void truncatedFileIsSaidOnceEverywhere()
    {
        // The file ends inside the string "gh: it is 65 bytes long, and its fourth line has 26
        // characters, so column 27 and byte 65 both point just past the last character.
        const QString path = writeConfig("{\n  \"cloud\": {\n    \"backend\": \"parse\",\n    \"parse\": {\"appId\": \"gh");
        AppConfig config;
        // Loading fails, yet the object stays usable on defaults, as the last check shows.
        QVERIFY(!config.loadFile(path));
        const QString said = QStringLiteral("⚠️ Configuration %1 is broken: unterminated string at line 4, column 27 "
                                            "(byte 65). Running on defaults.")
                                 .arg(QDir::toNativeSeparators(path));
        // Capture starts after loading, so only what the report itself prints is caught.
        ConsoleCapture console;
        reportConfigurationProblem(config);
        QCOMPARE(console.lines(), QStringList{said});
        const QStringList log = logLines();
        QCOMPARE(log.size(), 1);
        // Each log line has a prefix ending in "] "; only the part after it is compared.
        QVERIFY2(log.first().endsWith(QStringLiteral("] ") + said), qPrintable(log.first()));
        QCOMPARE(barTexts(), QStringList{said});
        // Screenshots are taken only when this variable names a directory.
        if (const QString dir = qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QTest::qWait(400);
            m_view->grabWindow().save(dir + QStringLiteral("/config_broken_notice.png"));
        }

        // Once per run: a second report says nothing more anywhere.
        console.clear();
        // A second report must leave the console, the log and the bar exactly as they were.
        reportConfigurationProblem(config);
        QCOMPARE(console.lines(), QStringList());
        QCOMPARE(logLines().size(), 1);
        QCOMPARE(barTexts(), QStringList{said});
        // The program goes on with defaults.
        QVERIFY(!config.contains(QStringLiteral("cloud.backend")));
    }

    // The notice stays until the user closes it: the first seconds of the run lie under the
    // splash. What another caller shows on the bar meanwhile waits behind it, and goes by itself.
    void noticeStaysUntilClosed()
    {
        const QString path = writeConfig("{\n  \"a\": 1,\n  \"b\": tru\n}\n");
        AppConfig config;
        QVERIFY(!config.loadFile(path));
        QVERIFY2(config.loadError().contains(QStringLiteral("illegal value at line 3, column 8 (byte 19)")),
                 qPrintable(config.loadError()));
        reportConfigurationProblem(config);
        // Should several bars carry this name, the last one found is used.
        QQuickItem* bar = nullptr;
        for (QQuickItem* each : NotificationBars::instance().bars())
            if (each->objectName() == QStringLiteral("globalSnackbar"))
                bar = each;
        QVERIFY(bar);
        auto* timer = bar->findChild<QObject*>(QStringLiteral("notificationTimer"));
        auto* close = bar->findChild<QQuickItem*>(QStringLiteral("notificationClose"));
        QVERIFY(timer && close);
        QCOMPARE(barTexts(), QStringList{config.loadError()});
        // A stopped timer means the notice does not close by itself.
        QVERIFY2(!timer->property("running").toBool(), "the notice has no time of its own");
        QVERIFY(close->isVisible());
        if (const QString dir = qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QTest::qWait(400);
            m_view->grabWindow().save(dir + QStringLiteral("/config_notice_until_closed.png"));
        }

        // A direct show on the bar while the notice is up leaves the notice's text in place.
        QMetaObject::invokeMethod(bar, "show", Q_ARG(QVariant, QStringLiteral("later")), Q_ARG(QVariant, QString()),
                                  Q_ARG(QVariant, 0), Q_ARG(QVariant, true));
        QCOMPARE(barTexts(), QStringList{config.loadError()});
        // A new text for the whole app empties every bar, but not of a notice the user must close.
        const QString global = QStringLiteral("Login Required 🔐 — Please log in to use voice commands.");
        showGlobalSnackbar(global);
        QCOMPARE(barTexts(), QStringList{config.loadError()});

        // The close button is clicked at its centre in scene coordinates, as a user would click
        // it.
        const QPointF centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre.toPoint());
        // The text "later" is gone, cleared by the global text, which now shows with a running
        // timer and no close button.
        QCOMPARE(barTexts(), QStringList{global});
        QVERIFY(timer->property("running").toBool());
        QVERIFY(!close->isVisible());
    }

    // A notice the user must close that is still waiting behind another one keeps its place when a
    // new text for the whole app empties the bars: each is shown in turn as the one before it is
    // closed, and the new text comes last.
    void waitingNoticeSurvivesANewGlobalText()
    {
        const QString first = QStringLiteral("⚠️ Configuration gridhawk.json is broken. Running on defaults.");
        const QString waiting = QStringLiteral("⚠️ Shift+Z could not be registered.");
        const QString global = QStringLiteral("Crew Chief Disabled ⚠️ — Enable it in settings before talking to Corvin.");
        // Both notices must be closed by hand; the second waits in the bar's queue, which the
        // queue size of 1 confirms.
        showGlobalSnackbar(first, QColor(0xFF, 0x52, 0x52), SnackbarLife::UntilClosed);
        showGlobalSnackbar(waiting, QColor(0xFF, 0x52, 0x52), SnackbarLife::UntilClosed);
        QQuickItem* bar = nullptr;
        for (QQuickItem* each : NotificationBars::instance().bars())
            if (each->objectName() == QStringLiteral("globalSnackbar"))
                bar = each;
        QVERIFY(bar);
        QCOMPARE(barTexts(), QStringList{first});
        QCOMPARE(bar->property("queue").toList().size(), 1);

        // The global text may not push aside either the shown notice or the waiting one.
        showGlobalSnackbar(global);
        QCOMPARE(barTexts(), QStringList{first});
        auto* close = bar->findChild<QQuickItem*>(QStringLiteral("notificationClose"));
        QVERIFY(close);
        // Each close reveals the next in order; QTRY waits because the close button may appear
        // only once the next text is up.
        for (const QString& next : {waiting, global}) {
            QTRY_VERIFY(close->isVisible());
            const QPointF centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
            QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre.toPoint());
            QCOMPARE(barTexts(), QStringList{next});
        }
        // The global text, shown last, has no close button.
        QVERIFY2(!close->isVisible(), "the global text goes by itself");
    }

    void usableOrMissingFileSaysNothing_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("good file") << QByteArray("{\"cloud\": {\"backend\": \"local\"}}");
    }
    void usableOrMissingFileSaysNothing()
    {
        QFETCH(QByteArray, content);
        // Clears any file an earlier test left, so the "no file" row really has none.
        QFile::remove(m_work.filePath(QStringLiteral("gridhawk.json")));
        const QString path = content.isEmpty() ? m_work.filePath(QStringLiteral("gridhawk.json")) : writeConfig(content);
        AppConfig config;
        // A missing file counts as a successful load, just like a good one, so the report must
        // stay silent.
        QVERIFY(config.loadFile(path));
        ConsoleCapture console;
        reportConfigurationProblem(config);
        QCOMPARE(console.lines(), QStringList());
        QCOMPARE(logLines(), QStringList());
        QCOMPARE(barTexts(), QStringList());
    }
};

QTEST_MAIN(TestConfigNotice)
#include "tst_config_notice.moc"
