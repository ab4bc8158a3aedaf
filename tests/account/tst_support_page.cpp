// The support page's state against the embedded local cloud back end: the two report dialogs'
// submit (blank fields, success, refusals, a second tap while writing) and the page's links,
// e-mail and Discord texts from configuration.

#include "app/account/support_chat_page_state.h"
#include "app/account/support_report.h"
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/navigator.h"
#include "platform/cloud/local/local_value_codec.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/console_capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"

#include <QCoro/QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;
using support::ReportKind;

namespace {

// The fixture's documents with every add held until `release()`: a report stays "being written"
// for as long as a test needs. Everything else goes straight through.
class HeldDocuments : public cloud::CloudDocuments {
    Q_OBJECT
public:
    // Keeps a reference to `real` without owning it, so the wrapped documents must outlive this
    // object; here the fixture holds them until cleanup.
    explicit HeldDocuments(cloud::CloudDocuments& real) : m_real(real) {}
    // Count of adds currently suspended before reaching the real store. One held submit makes it
    // 1, and a second tap that started another write would make it 2.
    int waiting = 0;
    // Emitting `released` resumes every add that is suspended at that moment together. An add that
    // begins afterwards waits for the next call.
    void release() { Q_EMIT released(); }

    // The reads, writes other than add, and watches return the real store's tasks and streams
    // unchanged, so only adds are held.
    QCoro::Task<cloud::DocumentSnapshot> get(const QString& path) override { return m_real.get(path); }
    QCoro::Task<> set(const QString& path, const QVariantMap& data, bool merge) override { return m_real.set(path, data, merge); }
    QCoro::Task<> update(const QString& path, const QVariantMap& data) override { return m_real.update(path, data); }
    QCoro::Task<> remove(const QString& path) override { return m_real.remove(path); }
    QCoro::Task<QString> add(const QString& collection, const QVariantMap& data) override
    {
        ++waiting;
        // Suspends until `released` fires. Only `release()` emits it, so an add that is never
        // released never completes and never writes.
        co_await qCoro(this, &HeldDocuments::released);
        --waiting;
        // The real add starts only after the release, so `stored()` finds no document while the
        // write is held.
        auto add = m_real.add(collection, data);
        const QString id = co_await std::move(add);
        co_return id;
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> query(const cloud::Query& query) override { return m_real.query(query); }
    cloud::CloudStream* watchQuery(const cloud::Query& query, QObject* parent) override { return m_real.watchQuery(query, parent); }
    cloud::CloudStream* watchDocument(const QString& path, QObject* parent) override { return m_real.watchDocument(path, parent); }

Q_SIGNALS:
    void released();

private:
    cloud::CloudDocuments& m_real;
};

// Builds a string of `count` 'x' characters for hitting the field limits exactly. For example,
// `repeated(100)` is a 100-character name and `repeated(101)` is one past it.
QString repeated(int count)
{
    return QString(count, QLatin1Char('x'));
}

}  // namespace

class TestSupportPage : public QObject {
    Q_OBJECT
private:
    // Each test runs with this directory as the current one: init switches into it and cleanup
    // restores `m_previousDir`.
    QTemporaryDir m_dir;
    QString m_previousDir;
    // Fixed at 18:30 UTC on the set date and passed to the fixture. Because it never advances
    // here, a stored timestamp must equal `now()` exactly.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<CloudFixture> m_cloud;
    std::unique_ptr<AppConfig> m_config;

    // Reports as stored, read past the access rules (clients cannot read them back).
    QList<QVariantMap> stored(const QString& collection)
    {
        // Queries the fixture's database directly with the collection bound as a parameter. A
        // failed exec returns an empty list instead of failing the test.
        QSqlQuery query(m_cloud->backend().database());
        query.prepare(QStringLiteral("SELECT data FROM documents WHERE collection = ?"));
        query.addBindValue(collection);
        QList<QVariantMap> documents;
        if (!query.exec())
            return documents;
        while (query.next())
            documents << cloud::local::decodeDocument(query.value(0).toString());
        return documents;
    }
    static QStringList logMessages()
    {
        // Reads the whole log file that init truncated. An unopenable file gives an empty list,
        // and SkipEmptyParts drops the empty piece after the trailing newline.
        QFile file(GridhawkLogger::fileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static SupportReportForm* formOf(SupportChatPageState& page, ReportKind kind)
    {
        // Any kind other than BugReport selects the feature request form.
        return kind == ReportKind::BugReport ? page.bugReport() : page.featureRequest();
    }
    static void fill(SupportReportForm* form, const QString& name, const QString& title, const QString& message)
    {
        form->setName(name);
        form->setTitle(title);
        form->setMessage(message);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        // Because the log is truncated before every test, `logMessages()` only sees lines written
        // during the current test.
        QFile(GridhawkLogger::fileName()).open(QIODevice::WriteOnly);  // a fresh, empty log
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 6, 1), QTime(18, 30), Qt::UTC));
        // The fixture is built after the clock it uses, and the configuration is installed
        // globally last, before any page is constructed.
        m_cloud = std::make_unique<CloudFixture>(m_clock.get());
        m_config = std::make_unique<AppConfig>();
        setAppConfig(m_config.get());
    }
    void cleanup()
    {
        // Runs roughly in reverse of init. Detaching the Navigator matters because `links()`
        // attaches a QML item that is destroyed when that test returns.
        setAppConfig(nullptr);
        m_cloud.reset();
        PlatformRegistry::instance().clear();
        Navigator::instance().attach(nullptr);
        QDir::setCurrent(m_previousDir);
    }

    // --- report dialogs --------------------------------------------------------------------

    void blankFieldsWriteNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("bug, all empty") << int(ReportKind::BugReport) << "" << "" << "";
        // Whitespace-only text counts as blank: tabs and spaces in the name, spaces in the title,
        // and only newlines in the details.
        QTest::newRow("bug, blank name") << int(ReportKind::BugReport) << " \t " << "Crash" << "It crashed";
        QTest::newRow("bug, blank title") << int(ReportKind::BugReport) << "Ada" << "   " << "It crashed";
        QTest::newRow("feature, blank details") << int(ReportKind::FeatureRequest) << "Ada" << "Dark mode" << "\n \n";
    }
    void blankFieldsWriteNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, message);
        SupportChatPageState page;
        SupportReportForm* form = formOf(page, ReportKind(kind));
        QSignalSpy notices(&page, &SupportChatPageState::notify);
        QSignalSpy closes(form, &SupportReportForm::closeRequested);
        fill(form, name, title, message);
        // The submit task is awaited here, so every check below sees the finished outcome.
        runTask(form->handleSubmitTask());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Please fill in all fields."));
        QCOMPARE(closes.size(), 0);
        QVERIFY(!form->submitting());
        QCOMPARE(form->name(), name);  // the dialog stays open with its texts
        // Both collections are checked, so a blank form must write to neither its own collection
        // nor the other one.
        QVERIFY(stored(QStringLiteral("bug_reports")).isEmpty());
        QVERIFY(stored(QStringLiteral("feature_requests")).isEmpty());
    }

    // Signed out, as a report needs no account; the fields at their exact limits are accepted.
    void reportIsStoredAndTheDialogCloses_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("notice");
        // Leading and trailing whitespace is padded onto every field to show that the stored
        // values are trimmed. For example, "  Ada Racer " is expected as "Ada Racer".
        QTest::newRow("bug report") << int(ReportKind::BugReport) << "bug_reports" << "  Ada Racer " << "\tCrash on start "
                                    << "\n It crashes.\nEvery time. \n" << "Bug report submitted successfully!";
        QTest::newRow("feature request") << int(ReportKind::FeatureRequest) << "feature_requests" << " Cy" << "Dark mode  "
                                         << " Please " << "Feature request submitted successfully!";
        // The limits 100, 200 and 5000 are accepted here, while the next test's rows at 101, 201
        // and 5001 are refused.
        QTest::newRow("bug report at every limit") << int(ReportKind::BugReport) << "bug_reports" << repeated(100) << repeated(200)
                                                   << repeated(5000) << "Bug report submitted successfully!";
        // 100 as the back ends count: the conjunct is one character, the emoji after it another.
        QTest::newRow("bug report name ending in a conjunct and emoji")
            << int(ReportKind::BugReport) << "bug_reports" << QString(98, u'a') + QStringLiteral("क्😀") << "Title"
            << "Text" << "Bug report submitted successfully!";
    }
    void reportIsStoredAndTheDialogCloses()
    {
        QFETCH(int, kind);
        QFETCH(QString, collection);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, notice);
        // Signing out first shows the write succeeds without any signed-in user.
        m_cloud->signOut();
        SupportChatPageState page;
        SupportReportForm* form = formOf(page, ReportKind(kind));
        QSignalSpy notices(&page, &SupportChatPageState::notify);
        QSignalSpy closes(form, &SupportReportForm::closeRequested);
        fill(form, name, title, message);
        runTask(form->handleSubmitTask());

        const QList<QVariantMap> reports = stored(collection);
        QCOMPARE(reports.size(), 1);
        const QVariantMap report = reports.first();
        // The map's keys come back sorted, and the comparison must match exactly, so any extra or
        // missing field fails the test.
        QCOMPARE(report.keys(), QStringList({"message", "name", "timestamp", "title"}));
        QCOMPARE(report.value("name").toString(), name.trimmed());
        QCOMPARE(report.value("title").toString(), title.trimmed());
        // Trimming only strips the ends. "\n It crashes.\nEvery time. \n" is stored as "It
        // crashes.\nEvery time." with the inner newline kept.
        QCOMPARE(report.value("message").toString(), message.trimmed());
        QCOMPARE(report.value("timestamp").toDateTime(), m_clock->now());  // the back end's time
        // The other kind's collection must stay empty, so a bug report never lands among feature
        // requests or the reverse.
        QVERIFY(stored(collection == QLatin1String("bug_reports") ? QStringLiteral("feature_requests") : QStringLiteral("bug_reports")).isEmpty());

        QCOMPARE(closes.size(), 1);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), notice);
        QVERIFY(!form->submitting());
        // After success the form clears all three fields, unlike the blank and refused cases,
        // which keep them.
        QVERIFY(form->name().isEmpty() && form->title().isEmpty() && form->message().isEmpty());
    }

    // A refused write keeps the dialog open with its texts; the refusal reaches the console.
    void refusedReportKeepsTheTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("titleLength");
        QTest::addColumn<int>("messageLength");
        QTest::addColumn<QString>("notice");
        // Each row is one character over a single limit, with the other two fields kept short. The
        // refusal must therefore come from that one field.
        QTest::newRow("bug, name 101") << int(ReportKind::BugReport) << 101 << 5 << 5 << "Error submitting bug report.";
        QTest::newRow("bug, title 201") << int(ReportKind::BugReport) << 5 << 201 << 5 << "Error submitting bug report.";
        QTest::newRow("feature, message 5001") << int(ReportKind::FeatureRequest) << 5 << 5 << 5001 << "Error submitting request.";
    }
    void refusedReportKeepsTheTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, nameLength);
        QFETCH(int, titleLength);
        QFETCH(int, messageLength);
        QFETCH(QString, notice);
        ConsoleCapture console;
        SupportChatPageState page;
        SupportReportForm* form = formOf(page, ReportKind(kind));
        QSignalSpy notices(&page, &SupportChatPageState::notify);
        QSignalSpy closes(form, &SupportReportForm::closeRequested);
        fill(form, repeated(nameLength), repeated(titleLength), repeated(messageLength));
        runTask(form->handleSubmitTask());

        QVERIFY(stored(QStringLiteral("bug_reports")).isEmpty());
        QVERIFY(stored(QStringLiteral("feature_requests")).isEmpty());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), notice);
        QCOMPARE(closes.size(), 0);
        QVERIFY(!form->submitting());
        QCOMPARE(form->name(), repeated(nameLength));
        QCOMPARE(form->title(), repeated(titleLength));
        QCOMPARE(form->message(), repeated(messageLength));
        // Exactly one console line is expected. Its prefix names the permission-denied code, and
        // the full line is printed if the check fails.
        QCOMPARE(console.lines().size(), 1);
        QVERIFY2(console.lines().first().startsWith(QStringLiteral("❌ Error: permission-denied")), qPrintable(console.lines().first()));
    }

    void unreachableBackEndKeepsTheTexts()
    {
        ConsoleCapture console;
        // Closing the fixture's database before the page exists makes the write fail without any
        // access rule involved. The notice is the same one a refused write shows.
        m_cloud->backend().database().close();
        SupportChatPageState page;
        QSignalSpy notices(&page, &SupportChatPageState::notify);
        fill(page.featureRequest(), QStringLiteral("Ada"), QStringLiteral("Wet tyres"), QStringLiteral("Please"));
        runTask(page.featureRequest()->handleSubmitTask());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Error submitting request."));
        QCOMPARE(page.featureRequest()->title(), QStringLiteral("Wet tyres"));
        QVERIFY(!page.featureRequest()->submitting());
        // Only the prefix is checked; the rest of the line is not compared.
        QVERIFY(console.contains(QStringLiteral("❌ Error: ")));
    }

    // One tap, one report: while the first write is held, a second tap adds nothing.
    void secondTapWhileWritingStoresNothingMore()
    {
        HeldDocuments held(m_cloud->documents());
        // The wrapper is registered under the cloud documents key. `held.waiting` reaching 1 below
        // shows that the form's write went through it.
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kCloudDocuments), &held);
        SupportChatPageState page;
        SupportReportForm* form = page.bugReport();
        QSignalSpy closes(form, &SupportReportForm::closeRequested);
        fill(form, QStringLiteral("Ada"), QStringLiteral("Crash"), QStringLiteral("Twice?"));

        // Starts the submit without awaiting it. The write is now suspended in the held add, and
        // the form reports `submitting` in the meantime.
        form->handleSubmit();
        QVERIFY(form->submitting());
        QCOMPARE(held.waiting, 1);
        // A second tap while submitting leaves `waiting` at 1, so it started no second add.
        form->handleSubmit();
        QCOMPARE(held.waiting, 1);

        held.release();
        // Polls the event loop until the resumed write finishes and the form leaves its submitting
        // state.
        QTRY_VERIFY(!form->submitting());
        QCOMPARE(closes.size(), 1);
        // One document for two taps, and one close request.
        QCOMPARE(stored(QStringLiteral("bug_reports")).size(), 1);
    }

    void eachOpeningStartsEmpty()
    {
        SupportChatPageState page;
        QSignalSpy opened(&page, &SupportChatPageState::featureRequestRequested);
        fill(page.featureRequest(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
        // The fields are filled before the modal is opened. Opening must clear them and emit
        // `featureRequestRequested` exactly once.
        page.showFeatureRequestModal();
        QCOMPARE(opened.size(), 1);
        QVERIFY(page.featureRequest()->name().isEmpty() && page.featureRequest()->title().isEmpty()
                && page.featureRequest()->message().isEmpty());
    }

    // --- links and configuration -----------------------------------------------------------

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("address");  // pushed, or "" when a notice is shown
        QTest::addColumn<QString>("titleOrNotice");
        // The website value is padded with spaces, and the pushed address is expected trimmed.
        QTest::newRow("website") << "website" << "dashboard.websiteUrl" << " https://gridhawk.example.test/ "
                                 << "https://gridhawk.example.test/" << "Gridhawk Support 💬";
        QTest::newRow("facebook") << "facebook" << "dashboard.facebookUrl" << "https://fb.example.test/gh" << "https://fb.example.test/gh"
                                  << "Gridhawk on Facebook";
        QTest::newRow("instagram") << "instagram" << "dashboard.instagramUrl" << "https://ig.example.test/gh"
                                   << "https://ig.example.test/gh" << "Follow us on Instagram";
        QTest::newRow("discord") << "discord" << "dashboard.discordUrl" << "https://discord.example.test/inv"
                                 << "https://discord.example.test/inv" << "Join Us on Discord";
        // Empty and whitespace-only values both count as missing. A value with a non-web scheme
        // gets a separate "not set up correctly" notice and is not pushed.
        QTest::newRow("website missing") << "website" << "dashboard.websiteUrl" << "" << ""
                                         << "Our website's address is not set up in this installation.";
        QTest::newRow("discord missing") << "discord" << "dashboard.discordUrl" << "  " << ""
                                         << "Our Discord invite is not set up in this installation.";
        QTest::newRow("facebook not a web address") << "facebook" << "dashboard.facebookUrl" << "file:///etc/passwd" << ""
                                                    << "Our Facebook page is not set up correctly in this installation.";
    }
    void links()
    {
        QFETCH(QString, link);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, address);
        QFETCH(QString, titleOrNotice);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // A QML Item whose `pushPage` appends each call's page URL and properties to `pushed`. The
        // test reads back exactly what the Navigator pushed.
        component.setData("import QtQuick\nItem { property var pushed: []\n"
                          "  function pushPage(page, properties) { pushed.push({page: String(page), properties: properties}) } }",
                          QUrl());
        std::unique_ptr<QObject> stack(component.create());
        QVERIFY2(stack, qPrintable(component.errorString()));
        Navigator::instance().attach(qobject_cast<QQuickItem*>(stack.get()));
        m_config->set(key, value);

        SupportChatPageState page;
        QSignalSpy notices(&page, &SupportChatPageState::notify);
        // `linkAvailable` must be true exactly for the rows that expect an address to be pushed.
        QCOMPARE(page.linkAvailable(link), !address.isEmpty());
        // Maps each link name to its open method. The "website" link is opened through
        // `openTidioChat`.
        const QHash<QString, void (SupportChatPageState::*)()> actions = {
            {"website", &SupportChatPageState::openTidioChat},
            {"facebook", &SupportChatPageState::openFacebook},
            {"instagram", &SupportChatPageState::openInstagram},
            {"discord", &SupportChatPageState::openDiscord},
        };
        (page.*actions.value(link))();
        const QVariantList pushed = stack->property("pushed").toList();
        if (address.isEmpty()) {
            QVERIFY(pushed.isEmpty());
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.at(0).at(0).toString(), titleOrNotice);
            // The user-facing notice must not contain the configuration key; the key must appear
            // only in the log.
            QVERIFY(!titleOrNotice.contains(key));
            QVERIFY2(logMessages().join('\n').contains(key), qPrintable(logMessages().join('\n')));
            return;
        }
        QCOMPARE(notices.size(), 0);
        QCOMPARE(pushed.size(), 1);
        const QVariantMap push = pushed.first().toMap();
        // A successful link pushes the in-app web view page once, with the address in
        // `tradingPaintsLink` and the row's title.
        QCOMPARE(push.value("page").toString(), QStringLiteral("qrc:/qml/shell/InAppWebViewPage.qml"));
        const QVariantMap properties = push.value("properties").toMap();
        QCOMPARE(properties.value("tradingPaintsLink").toString(), address);
        QCOMPARE(properties.value("title").toString(), titleOrNotice);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("intro");
        QTest::addColumn<QString>("tip");
        // The intro is this fixed text with two trailing spaces, followed by the trimmed e-mail or
        // the not-set-up note, and then the emoji.
        const QString need = QStringLiteral("Need help? You can submit a support ticket using our chat feature on the website. "
                                            "Our team will get back to you as soon as possible!  ");
        QTest::newRow("configured") << " help@gridhawk.example.test " << "gridhawk_racing" << need + "help@gridhawk.example.test 🚀"
                                    << "Add us on Discord @gridhawk_racing";
        QTest::newRow("missing") << "" << "" << need + "(Our support e-mail address is not set up.) 🚀"
                                 << "Our Discord handle is not set up.";
    }
    void texts()
    {
        QFETCH(QString, email);
        QFETCH(QString, handle);
        QFETCH(QString, intro);
        QFETCH(QString, tip);
        // The "missing" row leaves both keys unset rather than setting them to empty strings.
        if (!email.isEmpty())
            m_config->set(QStringLiteral("site.supportEmail"), email);
        if (!handle.isEmpty())
            m_config->set(QStringLiteral("dashboard.discordHandle"), handle);
        SupportChatPageState page;
        QCOMPARE(page.introText(), intro);
        QCOMPARE(page.discordTip(), tip);
        // After `open()`, each key appears in the log only when its value is missing. A configured
        // value must log nothing about its key.
        page.open();
        const QString log = logMessages().join('\n');
        QCOMPARE(log.contains(QStringLiteral("site.supportEmail")), email.isEmpty());
        QCOMPARE(log.contains(QStringLiteral("dashboard.discordHandle")), handle.isEmpty());
    }
};

QTEST_MAIN(TestSupportPage)
#include "tst_support_page.moc"
