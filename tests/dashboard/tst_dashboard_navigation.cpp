/*
 * Checks the dashboard's navigation table and its update-version rules as plain functions, with no
 * window or page. dashboardNavigation() lists the entries, findNavigationEntry() looks one up by
 * id, and resolveNavigation() turns an entry plus an AppConfig into a NavigationTarget, asking an
 * optional callback whether a QML page is present. The web-link rows here all resolve to the
 * in-app web view page and carry the configured address and title as properties, while plain page
 * entries pass through unchanged when their page exists. parseVersion() and decideUpdate() decide
 * which version texts are accepted and when a stored release counts as newer than the running one.
 */
#include "app/shell/dashboard/dashboard_navigation.h"
#include "app/shell/dashboard/update_check.h"
#include "platform/core/app_config.h"

#include <QSet>
#include <QtTest>

using namespace gridhawk;

class TestDashboardNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableIdsAreUnique()
    {
        // Ids are collected as they go, so a repeated id fails with that id in the message; every
        // entry must also point into qrc:/qml/ and name what builds its page, since that name goes
        // into the "not available" text.
        QSet<QString> ids;
        for (const NavigationEntry& entry : dashboardNavigation()) {
            QVERIFY2(!ids.contains(entry.id), qPrintable(entry.id));
            ids.insert(entry.id);
            QVERIFY(entry.page.startsWith(QLatin1String("qrc:/qml/")));
            QVERIFY(!entry.builtBy.isEmpty());
        }
        // Lookup returns a pointer: non-null for a known id and null for an unknown one, which the
        // second check relies on.
        QVERIFY(findNavigationEntry(QStringLiteral("telemetryCard")));
        QVERIFY(!findNavigationEntry(QStringLiteral("nothing")));
    }

    void telemetryCardsOpenTheTelemetryPage()
    {
        // Two different controls resolve to the same page, so ids are not one-to-one with pages.
        for (const char* id : {"telemetryCard", "testimonialSpeed"})
            QCOMPARE(findNavigationEntry(QString::fromLatin1(id))->page, QStringLiteral("qrc:/qml/telemetry/TelemetryPage.qml"));
    }

    void appHasPageLooksInTheResources()
    {
        // The dashboard itself is part of the app; a page that nobody built is not.
        QVERIFY(appHasPage(QStringLiteral("qrc:/qml/shell/DashboardPage.qml")));
        // A qrc path that is not in the resources gives false rather than an error.
        QVERIFY(!appHasPage(QStringLiteral("qrc:/qml/shell/NoSuchPage.qml")));
    }

    void helpIconOpensTheSupportPage()
    {
        // Called with no availability callback and an empty AppConfig: the help entry needs no
        // configuration, so it is available with no properties, and its reason is printed if it is
        // not.
        const NavigationTarget target = resolveNavigation(*findNavigationEntry(QStringLiteral("help")), AppConfig());
        QVERIFY2(target.available, qPrintable(target.reason));
        QCOMPARE(target.page, QUrl(QStringLiteral("qrc:/qml/account/SupportChatPage.qml")));
        QVERIFY(target.properties.isEmpty());
    }

    // pagePresent is the callback's answer; reasonOrAddress holds the user-facing reason when the
    // target is unavailable and otherwise the address expected in the tradingPaintsLink property;
    // logDetail is the text meant for the log, empty when there is nothing to log.
    void webPages_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QVariantMap>("config");
        QTest::addColumn<bool>("pagePresent");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("reasonOrAddress");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("logDetail");

        // The configured value has blanks on both sides; the expected address is the trimmed text.
        QTest::newRow("configured") << "facebook" << QVariantMap{{"dashboard.facebookUrl", " https://fb.example.test/gridhawk "}} << true
                                    << true << "https://fb.example.test/gridhawk" << "Gridhawk Facebook" << "";
        // For a missing address the user only reads "not set up"; the configuration key appears
        // only in logDetail.
        QTest::newRow("not configured") << "discord" << QVariantMap() << true << false
                                        << "Discord: this link is not set up." << ""
                                        << "Discord: no web address is configured (dashboard.discordUrl).";
        // An address with a scheme other than http or https gets the same user text as a missing
        // one, with a log detail that says why.
        QTest::newRow("not a web address") << "website" << QVariantMap{{"dashboard.websiteUrl", "file:///etc/passwd"}} << true << false
                                           << "Gridhawk Website: this link is not set up." << ""
                                           << "Gridhawk Website: the configured dashboard.websiteUrl is not an http or https address.";
        // A valid address does not help when the web view page is absent: page availability
        // decides first, and nothing goes to the log.
        QTest::newRow("web page not built") << "website" << QVariantMap{{"dashboard.websiteUrl", "https://x.example.test"}} << false
                                            << false << "Gridhawk Website is not available (the embedded web page is missing from this installation)."
                                            << "" << "";
        QTest::newRow("partner title configured")
            << "partner2Logo" << QVariantMap{{"dashboard.partner2.url", "https://p2.example.test"}, {"dashboard.partner2.title", "Rig Works"}}
            << true << true << "https://p2.example.test" << "Rig Works" << "";
        // With no title key the title falls back to "Partner"; this entry reads the partner1 keys.
        QTest::newRow("partner title missing") << "partnerBanner" << QVariantMap{{"dashboard.partner1.url", "https://p1.example.test"}}
                                               << true << true << "https://p1.example.test" << "Partner" << "";
    }
    void webPages()
    {
        QFETCH(QString, id);
        QFETCH(QVariantMap, config);
        QFETCH(bool, pagePresent);
        QFETCH(bool, available);
        QFETCH(QString, reasonOrAddress);
        QFETCH(QString, title);
        QFETCH(QString, logDetail);
        // Every key of the row's map is copied into a fresh AppConfig.
        AppConfig appConfig;
        for (auto it = config.cbegin(); it != config.cend(); ++it)
            appConfig.set(it.key(), it.value());
        const NavigationEntry* entry = findNavigationEntry(id);
        QVERIFY(entry);
        // Every page the callback is asked about is recorded; each row must ask exactly once, for
        // the web view page, even when the link itself is not set up.
        QStringList asked;
        const NavigationTarget target = resolveNavigation(*entry, appConfig, [&](const QString& page) {
            asked << page;
            return pagePresent;
        });
        QCOMPARE(asked, QStringList({QStringLiteral("qrc:/qml/shell/InAppWebViewPage.qml")}));
        QCOMPARE(target.available, available);
        QCOMPARE(target.logDetail, logDetail);
        // For an unavailable target only the reason is compared; page and properties are left
        // unchecked.
        if (!available) {
            QCOMPARE(target.reason, reasonOrAddress);
            return;
        }
        QCOMPARE(target.page, QUrl(QStringLiteral("qrc:/qml/shell/InAppWebViewPage.qml")));
        // The address travels in a property named tradingPaintsLink, next to the title.
        QCOMPARE(target.properties.value(QStringLiteral("tradingPaintsLink")).toString(), reasonOrAddress);
        QCOMPARE(target.properties.value(QStringLiteral("title")).toString(), title);
    }

    // Each Page-kind entry is resolved twice: with every page missing the reason is built from
    // label and builtBy, so a label "Sim Shop" with builtBy "the sim marketplace" gives "Sim Shop
    // is not available (the sim marketplace is missing from this installation)."; with every page
    // present the target is the entry's own page with no properties.
    void pagesOfLaterWorkSayTheyAreNotAvailable()
    {
        AppConfig config;
        for (const NavigationEntry& entry : dashboardNavigation()) {
            if (entry.kind != NavigationEntry::Kind::Page)
                continue;
            const NavigationTarget missing = resolveNavigation(entry, config, [](const QString&) { return false; });
            QVERIFY(!missing.available);
            QCOMPARE(missing.reason, entry.label + QStringLiteral(" is not available (") + entry.builtBy + QStringLiteral(" is missing from this installation)."));
            const NavigationTarget present = resolveNavigation(entry, config, [](const QString&) { return true; });
            QVERIFY(present.available);
            QCOMPARE(present.page, QUrl(entry.page));
            QVERIFY(present.properties.isEmpty());
        }
    }

    // Accepted forms are dotted numbers with an optional leading v, text after a blank such as the
    // label's mark, and a - or + suffix that follows the numbers; text before the version, empty
    // parts, letters glued to a number and an empty string are rejected.
    void versionParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four parts") << "1.5.5.2" << true;
        QTest::newRow("leading v") << "v2.0" << true;
        QTest::newRow("label text") << "v1.5.5.2 ☁️" << true;
        QTest::newRow("the label's mark alone") << " ☁️" << false;
        QTest::newRow("the mark before the version") << "☁️ v1.5.5.2" << false;
        QTest::newRow("loading") << "Loading..." << false;
        QTest::newRow("empty part") << "1..2" << false;
        QTest::newRow("pre-release suffix") << "1.6.0-beta" << true;
        QTest::newRow("build suffix") << "v2.0+build.7" << true;
        QTest::newRow("suffix sign alone") << "1.6.0-" << false;
        QTest::newRow("suffix without numbers") << "-beta" << false;
        QTest::newRow("letters without a sign") << "1.6.0beta" << false;
        // A part too large for its number type makes the whole text invalid.
        QTest::newRow("huge part") << "1.9999999999999999999999" << false;
        QTest::newRow("empty") << "" << false;
    }
    void versionParts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(parseVersion(text).has_value(), valid);
    }

    // Versions compare by their numbers: a suffix neither breaks the check nor counts as newer
    // (or older) than the same numbers without it.
    void versionOrder_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("offered");
        QTest::newRow("1.6.0-beta over 1.5.5.2") << "1.6.0-beta" << "1.5.5.2" << true;
        QTest::newRow("1.6.0-beta over 1.6.0") << "1.6.0-beta" << "1.6.0" << false;
        QTest::newRow("1.6.0 over 1.6.0-beta") << "1.6.0" << "1.6.0-beta" << false;
        QTest::newRow("1.6.1-rc1 over 1.6.0") << "1.6.1-rc1" << "1.6.0" << true;
        QTest::newRow("1.5.5.1-hotfix over 1.5.5.2") << "1.5.5.1-hotfix" << "1.5.5.2" << false;
        QTest::newRow("1.5.10+build3 over 1.5.5.2") << "1.5.10+build3" << "1.5.5.2" << true;
        // Every part counts, the longer version's last ones too.
        QTest::newRow("1.6.0.1 over 1.6.0") << "1.6.0.1" << "1.6.0" << true;
        QTest::newRow("1.6.0 over 1.6.0.1") << "1.6.0" << "1.6.0.1" << false;
        QTest::newRow("1.6.0.0 over 1.6") << "1.6.0.0" << "1.6" << false;
        // The version label's text parses to 1.6.0, which is newer than 1.5.5.2.
        QTest::newRow("the label of 1.6.0 over 1.5.5.2") << "v1.6.0 ☁️" << "1.5.5.2" << true;
        QTest::newRow("the label of 1.5.5.2 over 1.5.5.2") << "v1.5.5.2 ☁️" << "1.5.5.2" << false;
    }
    void versionOrder()
    {
        QFETCH(QString, latest);
        QFETCH(QString, running);
        QFETCH(bool, offered);
        // A minimal release document with both fields present, so only the version texts decide
        // the verdict.
        const QVariantMap document{{QStringLiteral("latest_version"), latest},
                                   {QStringLiteral("download_url"), QStringLiteral("https://example.test/setup.exe")}};
        const UpdateDecision decision = decideUpdate(true, document, running);
        // The verdict is UpdateAvailable exactly when the latest numbers exceed the running ones,
        // and the offer keeps latest_version as stored, label mark included.
        QCOMPARE(decision.verdict, offered ? UpdateVerdict::UpdateAvailable : UpdateVerdict::UpToDate);
        QCOMPARE(decision.offer.latestVersion, latest);
    }
};

QTEST_MAIN(TestDashboardNavigation)
#include "tst_dashboard_navigation.moc"
