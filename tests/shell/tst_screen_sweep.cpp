// Every screen of the program on a real window at its start size (800 x 600), as a user sees it:
// the app's own root and theme, each page pushed on its navigator, each of its dialogs and popup
// lists opened in turn. On each screen every text shown must stand out from what is behind it,
// be drawn as written and lie on the window; the program's fixed texts must be there character for
// character; and no control may be covered by another drawn above it. The pictures are kept in
// <build>/screen_sweep/ (the path is printed).

#include "app/account/account_page_state.h"
#include "app/crew_chief/crew_chief_globals.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/app_main.h"
#include "app/shell/navigator.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/cloud_fixture.h"
#include "platform/credentials/credential_store.h"
#include "platform/device/device_id.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/fake_device_id.h"
#include "tests/support/fake_display_service.h"
#include "tests/support/fake_file_selection.h"
#include "tests/support/fake_hotkey_service.h"
#include "tests/support/fake_share_service.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/fake_window_manager.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/screen_sweep.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The program's fixed texts, as written, by screen (a page, or a page's dialog by its object name).
const QHash<QString, QStringList>& fixedTexts()
{
    static const QHash<QString, QStringList> texts{
        {u"splash"_s, {u"Checking Crew Chief…"_s}},
    };
    return texts;
}

// What is meant to be faint, or is not judged by its pixels, and why.
QList<SweepException> exceptions()
{
    return {
        {u"a placeholder is drawn faint until the user types"_s,
         [](QQuickItem* text, const QString&) { return text->inherits("QQuickPlaceholderText"); }},
        {u"a disabled control is drawn faint to say it cannot be used"_s,
         [](QQuickItem* text, const QString&) { return !text->isEnabled(); }},
    };
}

QQuickItem* popupItemOf(QObject* popup)
{
    auto* item = popup->property("contentItem").value<QQuickItem*>();
    while (item && !item->inherits("QQuickPopupItem"))
        item = item->parentItem();
    return item;
}

QString popupName(QObject* popup)
{
    if (!popup->objectName().isEmpty())
        return popup->objectName();
    // A popup list of a combo box is named after its box.
    for (QObject* o = popup->parent(); o; o = o->parent()) {
        if (!o->objectName().isEmpty())
            return o->objectName() + u"_popup"_s;
    }
    return u"popup"_s;
}

}  // namespace

class TestScreenSweep : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    ManualClock m_clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    MemorySettingsStore m_settings;
    AppConfig m_config;
    std::unique_ptr<CloudFixture> m_cloud;
    FakeFileSelection m_files;
    FakeShareService m_share;
    FakeUrlLauncher m_launcher;
    FakeWindowManager m_windows;
    FakeDisplayService m_displays;
    FakeHotkeyService m_hotkeys;
    FakeAudioRecorder m_recorder;
    FakeCredentialStore m_credentials;
    FakeDeviceIdSource m_device{u"machine-a"_s};
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<ScreenSweep> m_sweep;
    QStringList m_failures;

    static QQuickItem* currentPage() { return Navigator::instance().currentPage(); }
    static bool navigating() { return Navigator::instance().stackView()->property("busy").toBool(); }
    void push(const QString& url, const QVariantMap& properties = {})
    {
        const int depth = Navigator::instance().depth();
        Navigator::instance().push(QUrl(url), properties);
        QTRY_COMPARE(Navigator::instance().depth(), depth + 1);
        QTRY_VERIFY(!navigating());
    }
    void pop()
    {
        const int depth = Navigator::instance().depth();
        Navigator::instance().pop();
        QTRY_COMPARE(Navigator::instance().depth(), depth - 1);
        QTRY_VERIFY(!navigating());
    }

    void sweep(const QString& name, const QList<QQuickItem*>& roots)
    {
        m_failures << m_sweep->check(name, roots, fixedTexts().value(name));
    }
    // The page on top, then each of its dialogs and popup lists opened alone.
    void sweepPage(const QString& name, const QStringList& skipPopups = {})
    {
        QQuickItem* page = currentPage();
        QVERIFY(page);
        sweep(name, {page});
        const QList<QObject*> objects = page->findChildren<QObject*>();
        for (QObject* popup : objects) {
            if (!popup->inherits("QQuickPopup") || popup->inherits("QQuickToolTip"))
                continue;
            // A dialog of a part that is never shown (the dashboard's hidden crew chief page)
            // cannot be opened by anyone.
            auto* parent = popup->property("parent").value<QQuickItem*>();
            if (parent && !parent->isVisible())
                continue;
            const QString popupId = popupName(popup);
            if (skipPopups.contains(popupId))
                continue;
            sweepPopup(name + u"."_s + popupId, popup);
        }
    }
    void sweepPopup(const QString& name, QObject* popup)
    {
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY2(popup->property("opened").toBool(), qPrintable(name));
        QQuickItem* item = popupItemOf(popup);
        QVERIFY2(item, qPrintable(name));
        sweep(name, {item});
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY2(!popup->property("visible").toBool(), qPrintable(name));
    }
    // A signed-in user with a profile document.
    cloud::CloudUser signIn(const QString& email, const QString& first, const QString& last)
    {
        cloud::CloudUser user;
        try {
            user = m_cloud->signInAs(email);
        } catch (const cloud::CloudError&) {
            user = m_cloud->signUp(email);
        }
        m_cloud->seed(u"users/"_s + user.uid, {{u"firstName"_s, first}, {u"lastName"_s, last},
                                               {u"avatar"_s, QUrl::fromLocalFile(u"" GRIDHAWK_SOURCE_DIR "/assets/avatar1.png"_s).toString()}});
        // Signed in again, so that the pages read the profile as it now is.
        m_cloud->signOut();
        return m_cloud->signInAs(email);
    }
    QStringList pictures(int count, const QString& prefix)
    {
        QStringList urls;
        for (int i = 0; i < count; ++i) {
            QImage image(320, 200, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 70 + 20) % 360, 180, 200));
            const QString path = m_dir.filePath(u"%1%2.png"_s.arg(prefix).arg(i));
            image.save(path);
            urls << QUrl::fromLocalFile(path).toString();
        }
        return urls;
    }
    QString addCommunityItem(const QString& collection, QVariantMap data)
    {
        data.insert(u"userId"_s, m_cloud->auth().currentUser()->uid);
        data.insert(u"timestamp"_s, cloud::FieldValue::serverTimestamp());
        data.insert(u"imageUrls"_s, pictures(2, collection));
        m_clock.advance(60 * 1000);
        return awaitTask(m_cloud->documents().add(collection, data));
    }
    // The open popup of the page on top with that object name.
    static QObject* popupOf(const QString& name)
    {
        for (QObject* o : currentPage()->findChildren<QObject*>(name)) {
            if (o->inherits("QQuickPopup"))
                return o;
        }
        return nullptr;
    }
    static void openPopup(QObject* popup)
    {
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
    }
    static void closePopup(QObject* popup)
    {
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY(!popup->property("visible").toBool());
    }
    // How many lines of its font a multi-line field shows: its own box, or the scrolling area it
    // lies in.
    static double visibleLines(QQuickItem* field)
    {
        qreal height = field->height();
        // A field that is a scrolling area's content: field, its content item, its flickable.
        QQuickItem* area = field->parentItem() && field->parentItem()->parentItem() ? field->parentItem()->parentItem()->parentItem() : nullptr;
        if (area && area->inherits("QQuickScrollView"))
            height = area->height();
        height -= field->property("topPadding").toReal() + field->property("bottomPadding").toReal();
        return height / QFontMetricsF(field->property("font").value<QFont>()).lineSpacing();
    }
    // A dialog's field (or column) spans the dialog's content area: it neither runs past the
    // dialog's edge nor leaves part of it empty.
    void checkFillsDialog(const QString& dialogName, const QString& childName)
    {
        QObject* dialog = popupOf(dialogName);
        QVERIFY2(dialog, qPrintable(dialogName));
        openPopup(dialog);
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        auto* child = dialog->findChild<QQuickItem*>(childName);
        QVERIFY2(child, qPrintable(childName));
        const QRectF area = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        const QRectF box = child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
        QVERIFY2(qAbs(box.left() - area.left()) <= 1 && qAbs(box.right() - area.right()) <= 1,
                 qPrintable(u"%1 in %2: %3..%4, content %5..%6"_s.arg(childName, dialogName).arg(box.left()).arg(box.right())
                                .arg(area.left()).arg(area.right())));
        closePopup(dialog);
    }
    // Multi-line fields are as many lines high as they are meant to be.
    void checkLines(const QString& dialogName, const QString& fieldName, int lines)
    {
        QObject* dialog = popupOf(dialogName);
        QVERIFY2(dialog, qPrintable(dialogName));
        openPopup(dialog);
        auto* field = dialog->findChild<QQuickItem*>(fieldName);
        QVERIFY2(field, qPrintable(fieldName));
        const double shown = visibleLines(field);
        QVERIFY2(shown >= lines - 0.05 && shown < lines + 0.5,
                 qPrintable(u"%1 in %2 shows %3 lines, not %4"_s.arg(fieldName, dialogName).arg(shown, 0, 'f', 2).arg(lines)));
        closePopup(dialog);
    }
    void verifyNoFailures()
    {
        const QStringList failures = std::exchange(m_failures, {});
        // QtTest cuts long messages: each fault on a line of its own first.
        for (const QString& failure : failures)
            qWarning().noquote() << failure;
        QVERIFY2(failures.isEmpty(), qPrintable(u"\n"_s + failures.join(u'\n')));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QQuickStyle::setStyle(u"Material"_s);
        setAssetsDir(u"" GRIDHAWK_BINARY_DIR "/data/app_assets"_s);
        setSettingsStore(&m_settings);
        setAppConfig(&m_config);
        setAppClock(&m_clock);
        m_config.set(u"site.supportEmail"_s, u"support@example.com"_s);
        m_config.set(u"dashboard.partnerLine"_s, u"Proud partners: Apex Rigs & Slipstream Sim"_s);
        m_config.set(u"dashboard.testimonial"_s, u"“The overlays are clean and my frame rate did not move.” — a league driver"_s);
        m_config.set(u"dashboard.footer"_s, u"Gridhawk is an independent companion app."_s);
        m_config.set(u"dashboard.discordHandle"_s, u"gridhawk"_s);
        for (const char* key : {"websiteUrl", "facebookUrl", "instagramUrl", "discordUrl", "simulatorUrl"})
            m_config.set(u"dashboard."_s + QLatin1String(key), u"https://example.com/"_s + QLatin1String(key));
        m_config.set(u"community.defaultAvatarUrl"_s, QUrl::fromLocalFile(u"" GRIDHAWK_SOURCE_DIR "/assets/avatar1.png"_s).toString());
        setCredentialStore(&m_credentials);
        setDeviceIdSource(&m_device);
        registerAllQmlTypes();

        m_cloud = std::make_unique<CloudFixture>(&m_clock);
        auto& registry = PlatformRegistry::instance();
        registry.registerService(QString::fromLatin1(service::kFileSelection), &m_files);
        registry.registerService(QString::fromLatin1(service::kShare), &m_share);
        registry.registerService(QString::fromLatin1(service::kUrlLauncher), &m_launcher);
        registry.registerService(QString::fromLatin1(service::kWindowManager), &m_windows);
        registry.registerService(QString::fromLatin1(service::kDisplays), &m_displays);
        registry.registerService(QString::fromLatin1(service::kHotkeys), &m_hotkeys);
        m_recorder.devices = {u"Yeti Stereo Microphone"_s, u"Headset Microphone (Arctis 7 Chat)"_s};
        registry.registerService(QString::fromLatin1(service::kAudioRecording), &m_recorder);

        // The program's root on the program's window size, as start-up builds it.
        m_engine = std::make_unique<QQmlEngine>();
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(800, 600);
        m_window->setColor(Qt::black);
        startScreenTree(*m_engine, *m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_sweep = std::make_unique<ScreenSweep>(*m_window, u"" GRIDHAWK_BINARY_DIR "/screen_sweep"_s);
        m_sweep->setExceptions(exceptions());
        qInfo().noquote() << "screenshots in" << m_sweep->screenshotDir();
    }

    void cleanupTestCase()
    {
        m_sweep.reset();
        m_window.reset();
        m_engine.reset();
        Navigator::instance().attach(nullptr);
        m_cloud.reset();
        PlatformRegistry::instance().clear();
        setAppClock(nullptr);
        setAppConfig(nullptr);
        setSettingsStore(nullptr);
        setCredentialStore(nullptr);
        setDeviceIdSource(nullptr);
    }

    // The splash's steps, then the dashboard it hands over to, signed out.
    void splashAndDashboard()
    {
        QTRY_VERIFY(currentPage());
        QCOMPARE(currentPage()->objectName(), u"splashPage"_s);
        sweep(u"splash"_s, {currentPage()});
        for (int i = 0; i < 4; ++i)
            m_clock.advance(800);
        QTRY_COMPARE(currentPage()->objectName(), u"dashboardPage"_s);
        QTRY_VERIFY(!navigating());
        sweepPage(u"dashboard"_s);
        verifyNoFailures();
    }

    // The dashboard's header with long names at the start size: the name gives way, no control
    // lies over another.
    void dashboardWithLongNames_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("29 characters") << u"Maximilian-Alexander"_s << u"Hartmann"_s;
        QTest::newRow("55 characters") << u"Bartholomew-Maximilian Alexander"_s << u"Featherstonehaugh-Smit"_s;
    }
    void dashboardWithLongNames()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QCOMPARE(currentPage()->objectName(), u"dashboardPage"_s);
        signIn(u"long.name@example.com"_s, first, last);
        auto* label = currentPage()->findChild<QQuickItem*>(u"accountLabel"_s);
        QVERIFY(label);
        QTRY_COMPARE(label->property("text").toString(), first + u" "_s + last);
        sweep(u"dashboard_name_%1"_s.arg((first + u" "_s + last).size()), {currentPage()});
        m_cloud->signOut();
        verifyNoFailures();
    }

    void accountPage()
    {
        push(u"qrc:/qml/account/AccountPage.qml"_s);
        auto* state = currentPage()->property("accountState").value<AccountPageState*>();
        QVERIFY(state);
        sweepPage(u"account_sign_up"_s);
        state->toggleMode();
        sweep(u"account_sign_in"_s, {currentPage()});
        signIn(u"ada@example.com"_s, u"Ada"_s, u"Racer"_s);
        QTRY_VERIFY(state->profileLoaded());
        sweepPage(u"account_profile"_s);
        checkFillsDialog(u"passwordDialog"_s, u"newPasswordField"_s);
        checkFillsDialog(u"resetDialog"_s, u"resetEmailField"_s);
        m_cloud->signOut();
        pop();
        verifyNoFailures();
    }

    // The telemetry page with every overlay shown, laid out and in race mode, with its dialogs,
    // menus and the promo editor.
    void telemetryPage()
    {
        auto* state = new TelemetryPageState(isolatedTelemetryConfig(), m_window.get());
        push(u"qrc:/qml/telemetry/TelemetryPage.qml"_s, {{u"pageState"_s, QVariant::fromValue<QObject*>(state)}, {u"autoOpen"_s, false}});
        QObject* layout = currentPage()->property("layout").value<QObject*>();
        QVERIFY(layout);
        for (const QString& key : layout->property("menuKeys").toStringList())
            QMetaObject::invokeMethod(layout, "setOverlayVisible", Q_ARG(QString, key), Q_ARG(bool, true));
        sweepPage(u"telemetry_layout"_s);
        checkLines(u"promoEditorDialog"_s, u"promoDescriptionField"_s, 3);
        state->setProperty("raceMode", true);
        sweep(u"telemetry_race"_s, {currentPage()});
        state->setProperty("raceMode", false);
        pop();
        verifyNoFailures();
    }

    void crewChiefPage()
    {
        push(u"qrc:/qml/crew_chief/CrewChiefPage.qml"_s);
        sweepPage(u"crew_chief"_s);
        pop();
        verifyNoFailures();
    }

    void supportPage()
    {
        push(u"qrc:/qml/account/SupportChatPage.qml"_s);
        sweepPage(u"support"_s);
        checkLines(u"bugReportDialog"_s, u"reportMessageField"_s, 4);
        checkLines(u"featureRequestDialog"_s, u"reportMessageField"_s, 4);
        pop();
        verifyNoFailures();
    }

    // The marketplace and the paint showcase with items of two users, signed in, with their forms,
    // dialogs, category lists and an item's comments.
    void communityPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QVariantMap>("item");
        QTest::newRow("marketplace") << u"qrc:/qml/account/SimMarketplacePage.qml"_s << u"marketplace"_s
                                     << QVariantMap{{u"title"_s, u"Racing seat, barely used"_s}, {u"price"_s, u"180"_s},
                                                    {u"location"_s, u"Austin, TX 73301, USA"_s}, {u"contactEmail"_s, u"bob@example.com"_s},
                                                    {u"contactPhone"_s, u"5125550100"_s}, {u"category"_s, u"Seat"_s},
                                                    {u"description"_s, u"Fits most GT rigs."_s}};
        QTest::newRow("paint_showcase") << u"qrc:/qml/account/PaintShopPage.qml"_s << u"paint_submissions"_s
                                        << QVariantMap{{u"title"_s, u"Blue lightning helmet"_s}, {u"link"_s, u"https://paints.example/1"_s},
                                                       {u"category"_s, u"Racing Helmets"_s}, {u"description"_s, u"Matte finish"_s}};
    }
    void communityPages()
    {
        QFETCH(QString, page);
        QFETCH(QString, collection);
        QFETCH(QVariantMap, item);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        signIn(u"bob@example.com"_s, u"Bob"_s, u"Builder"_s);
        const QString id = addCommunityItem(collection, item);
        awaitTask(m_cloud->documents().add(collection + u"/"_s + id + u"/comments"_s,
                                           {{u"text"_s, u"Does it fit a GT rig?"_s}, {u"userId"_s, m_cloud->auth().currentUser()->uid},
                                            {u"timestamp"_s, cloud::FieldValue::serverTimestamp()}}));
        signIn(u"ada@example.com"_s, u"Ada"_s, u"Racer"_s);
        push(page);
        sweepPage(name, {u"commentsDialog"_s});
        if (collection == u"marketplace"_s)
            checkLines(u"listingFormDialog"_s, u"descriptionInput"_s, 4);
        else
            checkLines(u"paintFormDialog"_s, u"descriptionInput"_s, 3);
        QObject* comments = currentPage()->property("commentsDialog").value<QObject*>();
        QVERIFY(comments);
        QMetaObject::invokeMethod(comments, "openFor", Q_ARG(QVariant, collection), Q_ARG(QVariant, id));
        QTRY_VERIFY(comments->property("opened").toBool());
        QTRY_COMPARE(comments->property("state").value<QObject*>()->property("comments").toList().size(), 1);
        sweep(name + u".commentsDialog"_s, {popupItemOf(comments)});
        QMetaObject::invokeMethod(comments, "close");
        m_cloud->signOut();
        pop();
        verifyNoFailures();
    }

    void webPage()
    {
        const QString file = m_dir.filePath(u"page.html"_s);
        QFile html(file);
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.write("<html><body style='background:#fff;font:24px sans-serif'><h1>Ticket support</h1></body></html>");
        html.close();
        push(u"qrc:/qml/shell/InAppWebViewPage.qml"_s,
             {{u"tradingPaintsLink"_s, QUrl::fromLocalFile(file).toString()}, {u"title"_s, u"Gridhawk Website"_s}});
        QObject* state = currentPage()->property("pageState").value<QObject*>();
        QTRY_VERIFY_WITH_TIMEOUT(state->property("loadProgress").toDouble() >= 1.0, 20000);
        sweepPage(u"web_page"_s);
        pop();
        verifyNoFailures();
    }
};

int main(int argc, char** argv)
{
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    TestScreenSweep test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_sweep.moc"
