// The dashboard's screen: loads the real page with fake services, checks what it shows and writes a
// screenshot to <build>/screenshots/ for a person to look at.

#include "app/crew_chief/crew_chief_globals.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/dashboard_page_state.h"
#include "app/shell/gridhawk_logger.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/fake_user_cloud.h"
#include "tests/support/manual_clock.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

// All slots share one page created in initTestCase and run in their declared order, so later slots
// see what earlier ones left behind: the crew chief enabled, user u1 signed in, the version
// already checked.
class TestDashboardPage : public QObject {
    Q_OBJECT
private:
    // The fakes are members so they outlive the page; they are registered by address in
    // PlatformRegistry and the registry is cleared in cleanupTestCase.
    FakeUserAuth m_auth;
    FakeUserDocuments m_documents;
    AppConfig m_config;
    // The engine creates the page and the window shows it; the window is reset before the engine.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // The page gets the window as its QObject parent, so destroying the window destroys the page
    // as well.
    QQuickItem* m_page = nullptr;

    template <typename T = QQuickItem>
    T* find(const char* name) const
    {
        // Searches the page's QObject children by objectName; callers use the result directly, so
        // the name must exist in the page.
        return m_page->findChild<T*>(QString::fromLatin1(name));
    }
    void click(QQuickItem* item)
    {
        QVERIFY(item);
        // QTest::mouseClick on the window takes window positions, so the item's centre is mapped
        // to scene coordinates first.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    QQuickItem* popupItem(const char* name) const
    {
        // Dialog contents are shown in the window's overlay; look through every item of the window.
        const QString wanted = QString::fromLatin1(name);
        // Starts at the root item above contentItem when there is one, because dialog contents sit
        // in the overlay outside contentItem; the search is breadth-first and returns the first
        // item with that name.
        QList<QQuickItem*> pending{m_window->contentItem()->parentItem() ? m_window->contentItem()->parentItem() : m_window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item->objectName() == wanted)
                return item;
            pending << item->childItems();
        }
        return nullptr;
    }
    // The QML page exposes its state as a property; it is handed back as a plain QObject, so tests
    // reach its methods through invokeMethod.
    QObject* pageState() const { return m_page->property("pageState").value<QObject*>(); }

    void saveScreenshot(const QString& name)
    {
        // grabWindow needs a window that is on screen, so exposure is awaited first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        // GRIDHAWK_BINARY_DIR is a compile-time path; mkpath creates the folder when it is
        // missing.
        const QString folder = QStringLiteral(GRIDHAWK_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        QVERIFY(image.save(QDir(folder).filePath(name)));
        // The page draws its images and texts: far more than a handful of colours.
        QSet<QRgb> colours;
        // Every seventh pixel in both directions is sampled, 183 × 103 = 18,849 samples for 1280 ×
        // 720, and more than 200 distinct colours must appear, so a blank or barely drawn frame
        // fails.
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 200, qPrintable(QString::number(colours.size())));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The assets folder and QML types are set up before any page is created, so the page can
        // load its images and components.
        setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        registerAllQmlTypes();
        auto& registry = PlatformRegistry::instance();
        registry.registerService(QString::fromLatin1(service::kCloudAuth), &m_auth);
        registry.registerService(QString::fromLatin1(service::kCloudDocuments), &m_documents);
        // The configuration has no website address on purpose; the notice screenshot relies on
        // that.
        m_config.set(QStringLiteral("dashboard.partnerLine"), QStringLiteral("Proud partners: Apex Rigs & Slipstream Sim"));
        m_config.set(QStringLiteral("dashboard.testimonial"),
                     QStringLiteral("“The overlays are clean and my frame rate did not move. Best tool on my rig.” — a league driver"));
        m_config.set(QStringLiteral("dashboard.footer"), QStringLiteral("Gridhawk is an independent companion app."));
        m_config.set(QStringLiteral("dashboard.discordHandle"), QStringLiteral("gridhawk_crew"));
        setAppConfig(&m_config);
        // The user document for u1 is read when that user signs in later in
        // chipAndAccountFollowTheState.
        m_documents.documents.insert(QStringLiteral("users/u1"), {{QStringLiteral("firstName"), QStringLiteral("Ada")},
                                                                  {QStringLiteral("lastName"), QStringLiteral("Lovelace")}});

        m_engine = std::make_unique<QQmlEngine>();
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 720);
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qml/shell/DashboardPage.qml")));
        QObject* object = component.create();
        QVERIFY2(object, qPrintable(component.errorString()));
        m_page = qobject_cast<QQuickItem*>(object);
        QVERIFY(m_page);
        // Both parents are needed: the QObject parent governs lifetime, the parent item makes the
        // page drawn inside the window.
        m_page->setParent(m_window.get());
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(QSizeF(1280, 720));
        m_window->show();
    }
    void cleanupTestCase()
    {
        // The window goes first because it owns the page, then the engine that built it; the
        // registry, config and crew chief flag are reset because they are process-wide and were
        // changed by these tests.
        m_window.reset();
        m_engine.reset();
        PlatformRegistry::instance().clear();
        setAppConfig(nullptr);
        Globals::instance().setCrewChiefEnabled(false);
    }

    void showsVersionAndSignedOutAccount()
    {
        // The version label fills in after the page's start, so it is polled rather than read
        // once.
        QTRY_COMPARE(find("versionLabel")->property("text").toString(), QStringLiteral("v1.5.5.2 ☁️"));
        QCOMPARE(find("accountLabel")->property("text").toString(), QStringLiteral("Register / Login ☑️"));
        QCOMPARE(find("footer")->property("text").toString(), QStringLiteral("Gridhawk is an independent companion app."));
    }

    void controlsOfBuiltPagesAreAvailable()
    {
        // Pages that are built open; the marketplace and the paint shop are.
        QVERIFY(find("telemetryCard")->property("available").toBool());
        QVERIFY(find("crewChiefChip")->property("available").toBool());
        QVERIFY(find("crewChiefCard")->property("available").toBool());
        QQuickItem* card = find("paintShopCard");
        QVERIFY(card->property("available").toBool());
        // Besides the property, the card itself must be drawn at full opacity.
        QVERIFY(card->opacity() >= 0.99);
        QVERIFY(find("simShopButton")->property("available").toBool());
        QVERIFY(find("simShopButton")->opacity() >= 0.99);
    }

    void hiddenCrewChiefPageHoldsTheStateInUse()
    {
        // Never shown, it keeps a mounted crew chief state in `crewChiefState` with the dashboard.
        QQuickItem* hidden = find("hiddenCrewChiefPage");
        QVERIFY(!hidden->isVisible());
        // The hidden item's item property holds the loaded page, whose crewState must be the very
        // object returned by crewChiefState().
        auto* page = hidden->property("item").value<QQuickItem*>();
        QVERIFY(page);
        auto* state = page->property("crewState").value<CrewChiefPageState*>();
        QVERIFY(state);
        QCOMPARE(crewChiefState(), state);
        QVERIFY(state->isMounted());
        QVERIFY(state->isPageOpen());
    }

    // Without configuration the page names no configuration key anywhere a user can read it (texts,
    // tooltips, the notice of a link that is not set up); the keys go to the log.
    void unconfiguredPageShowsNoConfigurationKey()
    {
        // A separate page is built against an empty config, leaving the shared page and its config
        // untouched.
        AppConfig empty;
        setAppConfig(&empty);
        // The log is cleared so the key search below sees only what this page wrote.
        GridhawkLogger::clearLog();
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qml/shell/DashboardPage.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* page = qobject_cast<QQuickItem*>(object.get());
        // This page has no QObject parent; the unique_ptr owns it.
        page->setParentItem(m_window->contentItem());
        page->setSize(QSizeF(1280, 720));
        auto* state = page->findChild<DashboardPageState*>();
        QVERIFY(state);
        // Opening an unconfigured link produces the notice whose text is checked with the rest.
        state->open(QStringLiteral("instagram"));
        QCOMPARE(state->noticeText(), QStringLiteral("Gridhawk Instagram: this link is not set up."));

        QStringList shown;
        // Every non-empty text, tip and title of the page and all its QObject descendants is
        // gathered; more than 20 shows the search reached the page's contents.
        QList<QObject*> objects = page->findChildren<QObject*>();
        objects.append(page);
        for (QObject* o : std::as_const(objects)) {
            for (const char* property : {"text", "tip", "title"}) {
                const QString value = o->property(property).toString();
                if (!value.isEmpty())
                    shown << value;
            }
        }
        QVERIFY(shown.size() > 20);
        for (const QString& text : std::as_const(shown)) {
            // "configured" is refused as well, since it appears in the log details that must stay
            // out of sight.
            QVERIFY2(!text.contains(QLatin1String("dashboard.")) && !text.contains(QLatin1String("configured")),
                     qPrintable(text));
        }
        // The page is destroyed before the shared config is restored and before the empty config
        // goes out of scope.
        object.reset();
        setAppConfig(&m_config);

        QFile log(GridhawkLogger::fileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        // Each missing key must reach the log, including instagramUrl from the link opened above.
        for (const char* key : {"dashboard.partnerLine", "dashboard.testimonial", "dashboard.footer", "dashboard.instagramUrl"})
            QVERIFY2(logged.contains(QLatin1String(key)), key);
    }

    // Runs before anyone signs in, so the picture is of the signed-out page.
    void screenshotSignedOut() { saveScreenshot(QStringLiteral("dashboard_signed_out.png")); }

    void chipAndAccountFollowTheState()
    {
        QQuickItem* chip = find("crewChiefChip");
        QCOMPARE(chip->property("text").toString(), QStringLiteral("AI Crew Chief Disabled"));
        // The global flag reaches the chip at once; the text is compared with no waiting.
        Globals::instance().setCrewChiefEnabled(true);
        QCOMPARE(chip->property("text").toString(), QStringLiteral("AI Crew Chief Enabled"));
        QCOMPARE(chip->property("fill").value<QColor>(), QColor(QStringLiteral("#1B5E20")));

        m_auth.signInAs(QStringLiteral("u1"));
        // The name arrives from the users/u1 read after sign-in, so it is polled.
        QTRY_COMPARE(find("accountLabel")->property("text").toString(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(find("accountLabel")->property("color").value<QColor>(), QColor(QStringLiteral("#F44336")));
    }

    void screenshotSignedInWithNotice()
    {
        // The website button has no address in this configuration: its notice shows.
        QMetaObject::invokeMethod(pageState(), "open", Q_ARG(QString, QStringLiteral("website")));
        // The notice bar opens after the call returns, so its opened property is polled.
        QObject* notice = m_page->findChild<QObject*>(QStringLiteral("noticeBar"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->property("opened").toBool());
        saveScreenshot(QStringLiteral("dashboard_signed_in.png"));
    }

    void screenshotOfTheLowerPart()
    {
        QObject* scroller = m_page->findChild<QObject*>(QStringLiteral("dashboardScroller"));
        // The largest scroll position is contentHeight minus the view's height; it must be
        // positive, or the page has no lower part to photograph.
        const double bottom = scroller->property("contentHeight").toDouble() - scroller->property("height").toDouble();
        QVERIFY(bottom > 0);
        scroller->setProperty("contentY", bottom);
        saveScreenshot(QStringLiteral("dashboard_lower.png"));
        QVERIFY(find("footer")->isVisible());
        // Scrolled back to the top so later screenshots start there.
        scroller->setProperty("contentY", 0);
    }

    void welcomeDialogShowsTheTexts()
    {
        QObject* dialog = m_page->findChild<QObject*>(QStringLiteral("welcomeDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Welcome to Gridhawk 🚀"));
        QMetaObject::invokeMethod(dialog, "open");
        // The dialog opens after the call, so opened is polled before taking the picture.
        QTRY_VERIFY(dialog->property("opened").toBool());
        saveScreenshot(QStringLiteral("dashboard_welcome.png"));
        QMetaObject::invokeMethod(dialog, "close");
        // The dialog must be fully closed before the next slot opens another.
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    void exitDialogAsksFirst()
    {
        QObject* dialog = m_page->findChild<QObject*>(QStringLiteral("exitDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Exit Gridhawk 🔌"));
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        saveScreenshot(QStringLiteral("dashboard_exit.png"));
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    // The view forwards taps: the version label checks again, the power icon asks first and only
    // the dialog's Exit ends the app, the info icon opens the welcome texts.
    void tapsReachTheState()
    {
        QList<int> quits;
        // The quitter records exit codes instead of ending the test process; it is cleared at the
        // end of the slot.
        DashboardPageState::setAppQuitter([&](int code) { quits << code; });
        // Reads are counted from this point, so the tap on the version label must add exactly one
        // read of the release document.
        const qsizetype reads = m_documents.reads.count(QStringLiteral("app_settings/windows"));
        click(find("versionLabel"));
        QTRY_COMPARE(m_documents.reads.count(QStringLiteral("app_settings/windows")), reads + 1);

        QObject* exitDialog = m_page->findChild<QObject*>(QStringLiteral("exitDialog"));
        click(find("powerButton"));
        QTRY_VERIFY(exitDialog->property("opened").toBool());
        // The power icon only opens the dialog; no quit may have been recorded yet.
        QVERIFY(quits.isEmpty());
        // The confirm button lives in the overlay, so it is found through popupItem rather than
        // find.
        click(popupItem("exitConfirmButton"));
        // The exit code 0 is recorded at once, before the dialog has finished closing.
        QCOMPARE(quits, QList<int>({0}));
        QTRY_VERIFY(!exitDialog->property("visible").toBool());

        QObject* welcome = m_page->findChild<QObject*>(QStringLiteral("welcomeDialog"));
        click(find("infoButton"));
        QTRY_VERIFY(welcome->property("opened").toBool());
        click(popupItem("letsRaceButton"));
        QTRY_VERIFY(!welcome->property("visible").toBool());
        DashboardPageState::setAppQuitter({});
    }

    void updateDialogOpensFromTheState()
    {
        // A newer release than the running one, with a changelog, so checkForUpdates opens the
        // update dialog.
        m_documents.documents.insert(QStringLiteral("app_settings/windows"),
                                     {{QStringLiteral("latest_version"), QStringLiteral("1.6.0")},
                                      {QStringLiteral("download_url"), QStringLiteral("https://example.test/setup.exe")},
                                      {QStringLiteral("changelog"), QStringLiteral("New fuel overlay.\nFaster start-up.")}});
        QMetaObject::invokeMethod(pageState(), "checkForUpdates");
        QObject* dialog = m_page->findChild<QObject*>(QStringLiteral("updateDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        saveScreenshot(QStringLiteral("dashboard_update.png"));
        QMetaObject::invokeMethod(dialog, "close");
        // Closing the dialog from the view must also clear the state's updateDialogOpen, keeping
        // both in step.
        QTRY_VERIFY(!pageState()->property("updateDialogOpen").toBool());
    }
};

QTEST_MAIN(TestDashboardPage)
#include "tst_dashboard_page.moc"
