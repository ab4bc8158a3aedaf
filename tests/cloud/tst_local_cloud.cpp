// What the local back end adds to the contract: where its data lives, the reset-mail outbox,
// hashed passwords, reopening, the host's choice of back end, and surviving a killed writer.

#include "platform/cloud/cloud_services.h"
#include "platform/cloud/local/local_cloud_auth.h"
#include "platform/cloud/local/local_cloud_backend.h"
#include "platform/cloud/local/local_reset_page.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/await_task.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/console_capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/reset_page_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace gridhawk;
using namespace gridhawk::cloud;
using testing::awaitTask;

namespace {

// When the binary is started with this flag and a folder, main runs the writer child instead of
// the tests. killedWriterLosesAtMostTheWriteInFlight starts its own executable this way.
const QString kBurstFlag = QStringLiteral("--write-burst");
constexpr int kPayloadSize = 4096;

// Each payload is 4096 copies of one letter, chosen by the index modulo 26: index 0 gives 'a' and
// index 27 gives 'b'. A reopened document can therefore be checked byte for byte against its
// index.
QString payloadFor(qint64 i)
{
    return QString(kPayloadSize, QChar(u'a' + int(i % 26)));
}

// Runs the task to the end and returns the CloudError's text, or a null QString if the task
// succeeds. Any other exception passes through, so callers check the result with contains() or
// isEmpty().
template <typename T>
QString failureOf(QCoro::Task<T>&& task)
{
    try {
        awaitTask(std::move(task));
    } catch (const CloudError& error) {
        return error.text();
    }
    return {};
}

// The reset code of the newest mail in the outbox: the code its link carries.
QString newestResetCode(const QString& outboxDir)
{
    return testing::ResetPageClient::codeOf(testing::ResetPageClient::linkInNewestMail(outboxDir));
}

// Returns -1 when the query fails or yields no row, so a broken count cannot match a real one by
// chance.
int indexCount(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Keeps the hash iteration count at 1000 so sign-ups in tests stay fast. The real default, checked
// in passwordsAreStoredOnlyAsSlowHashes, is 600000.
local::LocalCloudOptions optionsFor(const QString& dir, Clock* clock = nullptr)
{
    local::LocalCloudOptions options;
    options.dataDir = dir;
    options.clock = clock;
    options.passwordIterations = 1000;
    return options;
}

// The child of killedWriterLosesAtMostTheWriteInFlight: signs up and writes one session
// document after another, saying on stdout which write has committed, until it is killed.
int runWriteBurst(const QString& dir)
{
    // The child opens the same folder on every round. A session left signed in by an earlier round
    // is reused, so every round writes under the same user.
    local::LocalCloudBackend backend(optionsFor(dir));
    backend.open();
    const CloudUser user = backend.auth()->currentUser() ? *backend.auth()->currentUser()
                                                         : awaitTask(backend.auth()->createUser(QStringLiteral("burst@example.com"), QStringLiteral("burst-pass-1")));
    const QString sessions = QStringLiteral("users/") + user.uid + QStringLiteral("/sessions");
    // Numbering continues from the number of documents already stored, so a new round goes on
    // where the killed one stopped. Each id is padded to 8 digits (42 becomes 00000042) so that
    // sorting ids as text gives numeric order.
    qint64 next = awaitTask(backend.documents()->query({sessions, {}, {}, {}, 0})).size();
    // The loop never ends on its own; the child stops only when the parent kills it.
    for (;; ++next) {
        awaitTask(backend.documents()->set(sessions + QStringLiteral("/%1").arg(next, 8, 10, QLatin1Char('0')),
                                           {{QStringLiteral("i"), next}, {QStringLiteral("payload"), payloadFor(next)}}));
        // The line is printed only after set has returned, so each number the parent reads belongs
        // to a committed write. The flush makes the line reach the parent before a kill can
        // arrive.
        std::printf("committed %lld\n", static_cast<long long>(next));
        std::fflush(stdout);
    }
}

}  // namespace

class TestLocalCloud : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Before initialize, calls fail with "not initialised". Afterwards the folder holds the
    // database, storage and outbox, and a stored file's download URL is a file URL under storage/.
    void dataLivesInItsFolder()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("cloud"));
        local::LocalCloudBackend backend(optionsFor(data));
        QVERIFY(!backend.core()->isInitialized());
        QVERIFY(failureOf(backend.documents()->get(QStringLiteral("app_settings/windows"))).contains(QLatin1String("not initialised")));
        awaitTask(backend.core()->initialize({}));
        QVERIFY(backend.core()->isInitialized());
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/cloud.sqlite")));
        QVERIFY(QFileInfo(data + QStringLiteral("/storage")).isDir());
        QVERIFY(QFileInfo(data + QStringLiteral("/outbox")).isDir());

        const CloudUser user = awaitTask(backend.auth()->createUser(QStringLiteral("a@example.com"), QStringLiteral("pass-word-1")));
        const QString avatar = QStringLiteral("avatars/") + user.uid + QStringLiteral(".jpg");
        const QByteArray jpeg("\xff\xd8\xff\xe0JFIF", 8);
        awaitTask(backend.storage()->putBytes(avatar, jpeg));
        const QUrl url = awaitTask(backend.storage()->downloadUrl(avatar));
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        // The URL must be the exact path under the data folder, not only some local file.
        QCOMPARE(url.toLocalFile(), QDir(data).filePath(QStringLiteral("storage/") + avatar));
        QFile file(url.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), jpeg);
    }

    void databaseUsesWriteAheadLog()
    {
        testing::CloudFixture cloud;
        cloud.signUp(QStringLiteral("a@example.com"));
        // Uses a separately named connection so it cannot clash with the back end's own connection
        // to the same file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal-check"));
        db.setDatabaseName(cloud.backend().databasePath());
        QVERIFY(db.open());
        {
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("wal"));
        }
        // The handle is closed and dropped before removeDatabase, because Qt warns while a
        // QSqlDatabase still refers to the connection.
        db.close();
        db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("wal-check"));
    }

    void passwordsAreStoredOnlyAsSlowHashes()
    {
        QTemporaryDir dir;
        const QString password = QStringLiteral("Plain-Text-Password-42");
        {
            local::LocalCloudOptions options = optionsFor(dir.path());
            // Uses a count other than the helper's 1000, so the stored iterations column is shown
            // to record the count actually used for this account.
            options.passwordIterations = 20000;
            local::LocalCloudBackend backend(options);
            backend.open();
            awaitTask(backend.auth()->createUser(QStringLiteral("a@example.com"), password));
            QSqlQuery query(backend.database());
            QVERIFY(query.exec(QStringLiteral("SELECT hash, salt, iterations FROM accounts")) && query.next());
            // The account row holds a 32-byte hash and a 16-byte salt.
            QCOMPARE(query.value(0).toByteArray().size(), 32);
            QCOMPARE(query.value(1).toByteArray().size(), 16);
            QCOMPARE(query.value(2).toInt(), 20000);
        }
        // Neither the database nor its log holds the password in any common encoding.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY2(!bytes.contains(password.toUtf8()), qPrintable(name));
            QVERIFY2(!bytes.contains(QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)), qPrintable(name));
        }
        // This default is the count that optionsFor lowers for the tests.
        QCOMPARE(local::LocalCloudOptions{}.passwordIterations, 600000);
    }

    void passwordResetMailGoesToTheOutbox()
    {
        testing::ManualClock clock;
        testing::CloudFixture cloud(&clock);
        // The account is created with mixed case and the reset is asked for in lower case. It
        // still finds the account, and the mail's file name uses the lower-case address.
        cloud.signUp(QStringLiteral("Racer@Example.com"));
        cloud.signOut();
        // An unknown address completes without error and writes no mail, so the call gives no sign
        // of whether an account exists.
        awaitTask(cloud.auth().sendPasswordResetEmail(QStringLiteral("ghost@example.com")));
        QDir outbox(cloud.backend().outboxDir());
        QCOMPARE(outbox.entryList(QDir::Files).size(), 0);  // no mail for an address without account

        awaitTask(cloud.auth().sendPasswordResetEmail(QStringLiteral("racer@example.com")));
        const QStringList mails = outbox.entryList(QDir::Files);
        QCOMPARE(mails.size(), 1);
        QVERIFY2(mails[0].endsWith(QLatin1String("_password-reset_racer@example.com.eml")), qPrintable(mails[0]));
        QFile file(outbox.filePath(mails[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString mail = QString::fromUtf8(file.readAll());
        QVERIFY(mail.startsWith(QLatin1String("To: racer@example.com\r\n")));
        // The link leads to this back end's reset page, which listens on loopback from now on.
        const QUrl link = testing::ResetPageClient::linkInNewestMail(outbox.path());
        QCOMPARE(link.port(), int(cloud.backend().resetPage().port()));
        QVERIFY(mail.contains(link.toString()));
        const QString code = testing::ResetPageClient::codeOf(link);
        // The code carried by the link is 32 characters long.
        QCOMPARE(code.size(), 32);

        auto* auth = cloud.backend().localAuth();
        // The order matters. A wrong code and a weak password are both refused without spending
        // the real code. The valid call then sets the password, and after that the same code is
        // refused.
        QVERIFY(failureOf(auth->confirmPasswordReset(QStringLiteral("wrong"), QStringLiteral("new-pass-1"))).contains(QLatin1String("invalid-action-code")));
        QVERIFY(failureOf(auth->confirmPasswordReset(code, QStringLiteral("x"))).contains(QLatin1String("weak-password")));
        awaitTask(auth->confirmPasswordReset(code, QStringLiteral("new-pass-1")));
        QVERIFY(failureOf(auth->confirmPasswordReset(code, QStringLiteral("new-pass-2"))).contains(QLatin1String("invalid-action-code")));
        QVERIFY(failureOf(cloud.auth().signIn(QStringLiteral("racer@example.com"), testing::CloudFixture::kPassword)).contains(QLatin1String("invalid-credential")));
        awaitTask(cloud.auth().signIn(QStringLiteral("racer@example.com"), QStringLiteral("new-pass-1")));

        // A code older than an hour no longer works.
        awaitTask(cloud.auth().sendPasswordResetEmail(QStringLiteral("racer@example.com")));
        // Sixty-one minutes is past the one-hour life of the code sent just before.
        clock.advance(61 * 60 * 1000);
        QStringList all = outbox.entryList(QDir::Files, QDir::Name);
        // The outbox now holds two mails: the first reset and this one. newestResetCode reads the
        // second.
        QCOMPARE(all.size(), 2);
        const QString late = newestResetCode(outbox.path());
        QVERIFY(!late.isEmpty());
        QVERIFY(failureOf(auth->confirmPasswordReset(late, QStringLiteral("new-pass-3"))).contains(QLatin1String("invalid-action-code")));
    }

    // The mail's link opens a page of this back end that sets the new password once. What the
    // page refuses leaves the code working and the old password in place; what it shows of the
    // account is escaped.
    void resetPageRefusesWithoutSpendingTheCode_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("host");
        // Rows that give a null code use the mail's own code. The empty strings in the password
        // and shown columns are not null, and an empty "shown" matches any body.
        QTest::addColumn<QString>("code");  // null: the mail's
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        const QString invalid = QStringLiteral("This reset link does not work");
        // A request carrying a foreign Host header is refused with 400 whether it is a GET or a
        // POST.
        QTest::newRow("page under another host name") << "get" << QByteArray("attacker.example") << QString() << "" << "" << 400 << "";
        QTest::newRow("form under another host name")
            << "post" << QByteArray("attacker.example") << QString() << "new-pass-1" << "new-pass-1" << 400 << "";
        QTest::newRow("code with markup") << "get" << QByteArray() << "<script>alert(1)</script>" << "" << "" << 400 << invalid;
        QTest::newRow("unknown code") << "get" << QByteArray() << QString(32, QLatin1Char('A')) << "" << "" << 400 << invalid;
        QTest::newRow("unknown code sent") << "post" << QByteArray() << QString(32, QLatin1Char('A')) << "new-pass-1" << "new-pass-1"
                                           << 400 << invalid;
        QTest::newRow("passwords differ") << "post" << QByteArray() << QString() << "new-pass-1" << "new-pass-2" << 400
                                          << "The two passwords differ.";
        // Five characters is one short of the six-character minimum shown in the message.
        QTest::newRow("five characters") << "post" << QByteArray() << QString() << "12345" << "12345" << 400
                                         << "Choose a password of at least 6 characters.";
    }
    void resetPageRefusesWithoutSpendingTheCode()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, host);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(int, status);
        QFETCH(QString, shown);
        testing::ManualClock clock;
        testing::CloudFixture cloud(&clock);
        const QString email = QStringLiteral("<i>racer</i>@example.com");
        cloud.signUp(email);
        cloud.signOut();
        awaitTask(cloud.auth().sendPasswordResetEmail(email));
        const QUrl link = testing::ResetPageClient::linkInNewestMail(cloud.backend().outboxDir());
        QVERIFY(link.isValid());
        QUrl asked = link;
        // Only rows with a non-null code replace the query. The code is percent-encoded so that
        // markup arrives as sent.
        if (!code.isNull())
            asked.setQuery(QStringLiteral("code=") + QString::fromLatin1(QUrl::toPercentEncoding(code)));

        testing::ResetPageClient browser;
        // A GET asks for the possibly altered URL. A POST goes to the mail's link, with the row's
        // code, passwords and host given separately.
        const testing::PageReply reply = method == QLatin1String("get") ? browser.get(asked, host)
                                                                         : browser.submit(link, password, repeat, code, host);
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.body.contains(shown), qPrintable(reply.body));
        QVERIFY(!reply.body.contains(QLatin1String("<script>")));

        // The mail's link still shows its form, with the account's address escaped.
        const testing::PageReply form = browser.get(link);
        // After every refusal the original link must still show its form, which proves the code
        // was not spent.
        QCOMPARE(form.status, 200);
        QVERIFY2(form.body.contains(QLatin1String("&lt;i&gt;racer&lt;/i&gt;@example.com")), qPrintable(form.body));
        QVERIFY(!form.body.contains(QLatin1String("<i>racer")));
        // The page's Content-Security-Policy allows nothing by default.
        QVERIFY(form.contentSecurityPolicy.contains("default-src 'none'"));
        // The old password still works, so the refused request changed nothing.
        awaitTask(cloud.auth().signIn(email, testing::CloudFixture::kPassword));
    }

    // A password with blanks and "+" arrives as typed; the code then works no more, and the
    // signed-in session of the account ends as a hosted back end ends it.
    void resetPageSetsThePasswordOnce()
    {
        testing::ManualClock clock;
        testing::CloudFixture cloud(&clock);
        cloud.signUp(QStringLiteral("racer@example.com"));
        awaitTask(cloud.auth().sendPasswordResetEmail(QStringLiteral("racer@example.com")));
        const QUrl link = testing::ResetPageClient::linkInNewestMail(cloud.backend().outboxDir());
        testing::ResetPageClient browser;
        // Blanks, '+' and a non-ASCII letter are the characters that form encoding rewrites.
        // Signing in with exactly this string proves the page decoded them correctly.
        const QString typed = QStringLiteral("new pass+1 ü");
        const testing::PageReply done = browser.submit(link, typed, typed);
        QCOMPARE(done.status, 200);
        QVERIFY2(done.body.contains(QLatin1String("Password changed")), qPrintable(done.body));
        // A successful reset ends the account's current signed-in session.
        QVERIFY(!cloud.auth().currentUser());
        QVERIFY(failureOf(cloud.auth().signIn(QStringLiteral("racer@example.com"), testing::CloudFixture::kPassword))
                    .contains(QLatin1String("invalid-credential")));
        awaitTask(cloud.auth().signIn(QStringLiteral("racer@example.com"), typed));

        // A second submit with the same link is refused, and afterwards the link's page itself
        // answers 400.
        const testing::PageReply again = browser.submit(link, QStringLiteral("thief-pass-1"), QStringLiteral("thief-pass-1"));
        QCOMPARE(again.status, 400);
        QVERIFY(again.body.contains(QLatin1String("This reset link does not work")));
        QCOMPARE(browser.get(link).status, 400);
        // Signing out and in again with the typed password shows that the refused submit changed
        // nothing.
        cloud.signOut();
        awaitTask(cloud.auth().signIn(QStringLiteral("racer@example.com"), typed));
    }

    // The page listens only while a mailed code can be used, on the port of the last run so that
    // a mail written before a restart still leads to it; the code expires after an hour.
    void resetLinkOutlivesARestartAndExpires()
    {
        QTemporaryDir dir;
        testing::ManualClock clock;
        QUrl link;
        {
            // The reset page does not listen after open. It starts listening only once a reset
            // mail has gone out.
            local::LocalCloudBackend backend(optionsFor(dir.path(), &clock));
            backend.open();
            QVERIFY(!backend.resetPage().isListening());
            awaitTask(backend.auth()->createUser(QStringLiteral("racer@example.com"), QStringLiteral("old-pass-1")));
            awaitTask(backend.auth()->sendPasswordResetEmail(QStringLiteral("racer@example.com")));
            QVERIFY(backend.resetPage().isListening());
            link = testing::ResetPageClient::linkInNewestMail(backend.outboxDir());
        }
        testing::ResetPageClient browser;
        // The client reports status 0 when nothing answers at the link's port.
        QCOMPARE(browser.get(link).status, 0);  // nobody listens while the program is closed

        local::LocalCloudBackend reopened(optionsFor(dir.path(), &clock));
        reopened.open();
        // The reopened back end listens again on the port recorded by the last run, because a code
        // is still valid.
        QCOMPARE(int(reopened.resetPage().port()), link.port());
        QCOMPARE(browser.get(link).status, 200);
        // One millisecond past the hour, the code no longer works for either showing the form or
        // submitting it.
        clock.advance(60 * 60 * 1000 + 1);
        const testing::PageReply late = browser.get(link);
        QCOMPARE(late.status, 400);
        QVERIFY(late.body.contains(QLatin1String("This reset link does not work")));
        QCOMPARE(browser.submit(link, QStringLiteral("new-pass-1"), QStringLiteral("new-pass-1")).status, 400);
        // The expired code changed nothing: the old password still signs in.
        awaitTask(reopened.auth()->signIn(QStringLiteral("racer@example.com"), QStringLiteral("old-pass-1")));

        // With no code left to use, the next start does not listen.
        local::LocalCloudBackend third(optionsFor(dir.path(), &clock));
        third.open();
        QVERIFY(!third.resetPage().isListening());
    }

    // A browser that leaves while the new password is being hashed (with the program's real
    // number of rounds) changes nothing but the password: the page answers the next request.
    void browserLeavingDuringTheResetHarmsNothing()
    {
        QTemporaryDir dir;
        local::LocalCloudOptions options = optionsFor(dir.path());
        // Uses the real 600000 rounds so the hash takes long enough for the browser to leave while
        // it runs.
        options.passwordIterations = local::LocalCloudOptions{}.passwordIterations;
        local::LocalCloudBackend backend(options);
        backend.open();
        awaitTask(backend.auth()->createUser(QStringLiteral("racer@example.com"), QStringLiteral("old-pass-1")));
        awaitTask(backend.auth()->signOut());
        awaitTask(backend.auth()->sendPasswordResetEmail(QStringLiteral("racer@example.com")));
        const QUrl link = testing::ResetPageClient::linkInNewestMail(backend.outboxDir());
        const QString code = testing::ResetPageClient::codeOf(link);
        testing::ResetPageClient browser;
        QUrl target = link;
        // The query is stripped because the code travels in the form body of this POST.
        target.setQuery(QString());
        QNetworkRequest request(target);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        // The POST is sent directly through the client's network access so the reply can be
        // aborted while it is still in flight.
        QNetworkReply* left = browser.network().post(request, "code=" + code.toLatin1() + "&password=new-pass-1&repeat=new-pass-1");
        // The code is spent as the hashing starts; the browser goes before the answer.
        QTRY_VERIFY(!backend.localAuth()->emailForResetCode(code));
        // The reply has not finished yet, so the abort below happens before the page has answered.
        QVERIFY(!left->isFinished());
        left->abort();
        delete left;
        // The page still answers the next request, with 400 because the code is spent.
        QCOMPARE(browser.get(link).status, 400);
        // Sign-in succeeds once the hash finishes and the new password is stored. This can take
        // several seconds, hence the 30-second limit.
        QTRY_VERIFY_WITH_TIMEOUT(
            failureOf(backend.auth()->signIn(QStringLiteral("racer@example.com"), QStringLiteral("new-pass-1"))).isEmpty(), 30000);
    }

    // Setting a password, by a reset code or by a change, voids every code still out.
    void newPasswordVoidsOutstandingResetCodes()
    {
        testing::ManualClock clock;
        testing::CloudFixture cloud(&clock);
        cloud.signUp(QStringLiteral("racer@example.com"));
        cloud.signOut();
        auto* auth = cloud.backend().localAuth();
        const QString outbox = cloud.backend().outboxDir();
        awaitTask(cloud.auth().sendPasswordResetEmail(QStringLiteral("racer@example.com")));
        const QString first = newestResetCode(outbox);
        clock.advance(1000);
        awaitTask(cloud.auth().sendPasswordResetEmail(QStringLiteral("racer@example.com")));
        const QString second = newestResetCode(outbox);
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
        // Spending the second code voids the first, even though the first has not expired.
        awaitTask(auth->confirmPasswordReset(second, QStringLiteral("new-pass-1")));
        QVERIFY(failureOf(auth->confirmPasswordReset(first, QStringLiteral("old-thief-1"))).contains(QLatin1String("invalid-action-code")));

        clock.advance(1000);
        awaitTask(cloud.auth().sendPasswordResetEmail(QStringLiteral("racer@example.com")));
        const QString third = newestResetCode(outbox);
        QVERIFY(third != second);
        // A password change by a signed-in user voids the third code in the same way.
        cloud.signInAs(QStringLiteral("racer@example.com"), QStringLiteral("new-pass-1"));
        awaitTask(cloud.auth().updatePassword(QStringLiteral("new-pass-2")));
        QVERIFY(failureOf(auth->confirmPasswordReset(third, QStringLiteral("old-thief-2"))).contains(QLatin1String("invalid-action-code")));
        cloud.signOut();
        awaitTask(cloud.auth().signIn(QStringLiteral("racer@example.com"), QStringLiteral("new-pass-2")));
    }

    // Queries never add schema: only the fields the program orders by have indexes, and an
    // index left by an older version for any other field goes at the next open.
    void queriesCreateNoIndexes()
    {
        QTemporaryDir dir;
        testing::ManualClock clock;
        {
            local::LocalCloudBackend backend(optionsFor(dir.path(), &clock));
            backend.open();
            // The number of indexes right after open is the baseline, and no query may raise it.
            const int atOpen = indexCount(backend.database());
            const QString uid = awaitTask(backend.auth()->createUser(QStringLiteral("a@example.com"), QStringLiteral("pass-word-1"))).uid;
            const QString sessions = QStringLiteral("users/") + uid + QStringLiteral("/sessions");
            awaitTask(backend.documents()->set(sessions + QStringLiteral("/s1"), {{QStringLiteral("f3"), 1}, {QStringLiteral("timestamp"), clock.now()}}));
            // Forty queries, each ordered by a different field f0 to f39, including fields that no
            // document has.
            for (int i = 0; i < 40; ++i)
                awaitTask(backend.documents()->query({sessions, {}, {}, QStringLiteral("f%1").arg(i), 0}));
            awaitTask(backend.auth()->signOut());
            // A signed-out query on world_chat_messages, ordered by a field that is not there,
            // must succeed (awaitTask would throw otherwise) and add no index either.
            awaitTask(backend.documents()->query({QStringLiteral("world_chat_messages"), {}, {}, QStringLiteral("made-up"), 0}));
            QCOMPARE(indexCount(backend.database()), atOpen);

            // The feeds' order has its index.
            QSqlQuery plan(backend.database());
            // orderKeyFor gives the SQL expression the back end orders by for that field. The
            // detail text is column 3 of SQLite's EXPLAIN QUERY PLAN rows, and it must name a
            // documents_order_ index.
            QVERIFY(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT path FROM documents WHERE collection = 'x' ORDER BY %1 DESC")
                                  .arg(backend.orderKeyFor(QStringLiteral("$.\"timestamp\"")))));
            QString details;
            while (plan.next())
                details += plan.value(3).toString() + QLatin1Char('\n');
            QVERIFY2(details.contains(QLatin1String("documents_order_")), qPrintable(details));

            QSqlQuery stray(backend.database());
            // A stray index with the same name prefix but on other columns. The count confirms
            // that it exists before the back end is closed.
            QVERIFY(stray.exec(QStringLiteral("CREATE INDEX documents_order_0123456789abcdef ON documents (collection, id, path)")));
            QCOMPARE(indexCount(backend.database()), atOpen + 1);
        }
        local::LocalCloudBackend again(optionsFor(dir.path(), &clock));
        again.open();
        QSqlQuery names(again.database());
        // After reopening, the stray index must be gone.
        QVERIFY(names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'documents_order_0123456789abcdef'")));
        QVERIFY(!names.next());
    }

    void sessionAndDocumentsSurviveReopening()
    {
        QTemporaryDir dir;
        testing::ManualClock clock;
        QString uid;
        {
            local::LocalCloudBackend backend(optionsFor(dir.path(), &clock));
            backend.open();
            uid = awaitTask(backend.auth()->createUser(QStringLiteral("a@example.com"), QStringLiteral("pass-word-1"))).uid;
            awaitTask(backend.documents()->set(QStringLiteral("users/") + uid, {{QStringLiteral("n"), 1.0}}));
        }
        // Six minutes pass while the back end is closed.
        clock.advance(6 * 60 * 1000);
        local::LocalCloudBackend again(optionsFor(dir.path(), &clock));
        again.open();
        QVERIFY(again.auth()->currentUser());
        QCOMPARE(again.auth()->currentUser()->uid, uid);
        // The restored sign-in keeps its time: it is too old for a password change now.
        QVERIFY(failureOf(again.auth()->updatePassword(QStringLiteral("pass-word-2"))).contains(QLatin1String("requires-recent-login")));
        const QVariant n = awaitTask(again.documents()->get(QStringLiteral("users/") + uid)).data.value(QStringLiteral("n"));
        // The 1.0 written earlier reads back as a double, so reopening keeps the value's type.
        QCOMPARE(n.metaType().id(), int(QMetaType::Double));
    }

    void unreadableDatabaseIsAClearError()
    {
        QTemporaryDir dir;
        QFile junk(dir.filePath(QStringLiteral("cloud.sqlite")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 8192 bytes that do not form a SQLite database.
        junk.write(QByteArray(8192, '\x5a'));
        junk.close();
        local::LocalCloudBackend backend(optionsFor(dir.path()));
        const QString error = failureOf(backend.core()->initialize({}));
        // initialize fails with an error starting with "unavailable:", and the back end stays
        // closed rather than half open.
        QVERIFY2(error.startsWith(QLatin1String("unavailable:")), qPrintable(error));
        QVERIFY(!backend.isOpen());
    }

    void hostSharesOneBackEndChosenByConfiguration()
    {
        QTemporaryDir dir;
        AppConfig config;
        // The data folder is taken from the cloud.localDataDir setting.
        config.set(QStringLiteral("cloud.localDataDir"), dir.filePath(QStringLiteral("elsewhere")));
        QObject owner;
        const CloudServices first = sharedCloudServices(&owner, config);
        const CloudServices second = sharedCloudServices(&owner, config);
        QVERIFY(first.core && first.auth && first.documents && first.storage);
        // Two calls with the same owner and configuration return the same objects. Matching
        // parents show that one back end serves all four interfaces.
        QCOMPARE(first.documents, second.documents);
        QCOMPARE(first.auth, second.auth);
        QCOMPARE(first.documents->parent(), first.auth->parent());  // one back end behind all four
        awaitTask(first.core->initialize({}));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere/cloud.sqlite"))));

        testing::ConsoleCapture console;
        AppConfig other;
        // When the named back end cannot be used, sharedCloudServices still returns services and
        // writes a message to the console.
        other.set(QStringLiteral("cloud.backend"), QStringLiteral("hosted"));
        other.set(QStringLiteral("cloud.localDataDir"), dir.filePath(QStringLiteral("other")));
        QObject otherOwner;
        QVERIFY(sharedCloudServices(&otherOwner, other).documents);
        QVERIFY(console.contains(QStringLiteral("Cloud back end \"hosted\" is not available")));
    }

    // Ordering builds an index whose expression names the field in SQL text: a field name with an
    // apostrophe must order correctly and change nothing else.
    void orderByAFieldNameWithAnApostrophe()
    {
        testing::CloudFixture cloud;
        const QString uid = cloud.signUp(QStringLiteral("a@example.com")).uid;
        const QString laps = QStringLiteral("users/") + uid + QStringLiteral("/sessions");
        // The field name contains apostrophes and SQL text. Ordering by it builds an index
        // expression from the name, so the name must be quoted correctly for this to work.
        const QString field = QStringLiteral("driver's best'); DROP TABLE documents; --");
        for (int i = 0; i < 3; ++i)
            awaitTask(cloud.documents().set(laps + QStringLiteral("/l%1").arg(i), {{field, i}}));
        // With a limit of 2 the results are l2 and then l1, the largest values first, so ordering
        // by this field is descending.
        const auto docs = awaitTask(cloud.documents().query({laps, {}, {}, field, 2}));
        QCOMPARE(docs.size(), 2);
        QCOMPARE(docs[0].id, QStringLiteral("l2"));
        QCOMPARE(docs[1].id, QStringLiteral("l1"));
        // An unordered, unlimited query still finds all three documents, so the table is intact.
        QCOMPARE(awaitTask(cloud.documents().query({laps, {}, {}, {}, 0})).size(), 3);
    }

    void streamOutlivingItsBackEndFailsCleanly()
    {
        QObject page;
        QStringList errors;
        {
            testing::CloudFixture cloud;
            // The stream's parent is page, which outlives the fixture. The back end is destroyed
            // at the end of the block, before the stream delivers anything.
            CloudStream* stream = cloud.documents().watchDocument(QStringLiteral("app_settings/windows"), &page);
            QObject::connect(stream, &CloudStream::failed, &page, [&](const QString& error) { errors << error; });
        }  // the back end goes before the stream's first delivery
        // failed must be emitted exactly once, with a "shut down" message, and only after control
        // returns to the event loop.
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QLatin1String("shut down")));
    }

    // Hashing runs on a worker: the event loop keeps turning, and a back end shut down before the
    // hash returns makes the sign-up fail instead of touching freed memory.
    void signUpWhileTheBackEndShutsDown()
    {
        QTemporaryDir dir;
        local::LocalCloudOptions options = optionsFor(dir.path());
        // 300000 rounds keep the hash busy long enough for the timer to tick and for the back end
        // to be deleted mid-hash.
        options.passwordIterations = 300000;
        // Created with new so that it can be deleted while the sign-up task is still pending.
        auto* backend = new local::LocalCloudBackend(options);
        backend->open();
        QCoro::Task<CloudUser> signUp = backend->auth()->createUser(QStringLiteral("a@example.com"), QStringLiteral("pass-word-1"));
        int turns = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start(1);
        // Three ticks of a 1 ms timer show that the event loop keeps running while the hash is
        // computed.
        QTRY_VERIFY(turns >= 3);  // the loop runs while the hash is computed
        // The sign-up has not completed yet at this point.
        QVERIFY(!backend->auth()->currentUser());
        delete backend;
        QString error;
        try {
            // Awaiting the task after the delete must raise a "shut down" error.
            awaitTask(std::move(signUp));
        } catch (const CloudError& e) {
            error = e.text();
        }
        QVERIFY2(error.contains(QLatin1String("shut down")), qPrintable(error));
    }

    void fixtureRegistersAndWithdrawsItsServices()
    {
        auto& registry = PlatformRegistry::instance();
        {
            testing::CloudFixture cloud;
            // While the fixture lives, the registry hands out the fixture's own four interfaces
            // under their service names.
            QCOMPARE(registry.get<CloudDocuments>(QString::fromLatin1(service::kCloudDocuments)), &cloud.documents());
            QCOMPARE(registry.get<CloudAuth>(QString::fromLatin1(service::kCloudAuth)), &cloud.auth());
            QCOMPARE(registry.get<CloudCore>(QString::fromLatin1(service::kCloudCore)), &cloud.core());
            QCOMPARE(registry.get<CloudStorage>(QString::fromLatin1(service::kCloudStorage)), &cloud.storage());
            QVERIFY(cloud.core().isInitialized());
        }
        // Destroying the fixture withdraws its services from the registry.
        QVERIFY(!registry.service(QString::fromLatin1(service::kCloudDocuments)));
        QVERIFY(!registry.service(QString::fromLatin1(service::kCloudAuth)));
    }

    void killedWriterLosesAtMostTheWriteInFlight()
    {
        QTemporaryDir dir;
        // The highest index the child has reported as committed, or -1 before any. Indexes start
        // at 0, so acknowledged + 1 documents are expected.
        qint64 acknowledged = -1;
        // Three rounds reuse the same folder, each killing a new child and checking what survived.
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {kBurstFlag, dir.path()});
            QVERIFY(child.waitForStarted());
            // Let it commit a varying number of writes, then kill it mid-burst.
            const qint64 target = acknowledged + 40 + 37 * round;
            QByteArray output;
            while (acknowledged < target) {
                QVERIFY2(child.waitForReadyRead(30000), "the writer stopped writing");
                output += child.readAllStandardOutput();
                // The whole output is split again on every read. qMax keeps the highest index
                // seen, so lines that are parsed again do no harm.
                const auto lines = output.split('\n');
                for (const QByteArray& line : lines) {
                    if (line.startsWith("committed "))
                        acknowledged = qMax(acknowledged, line.mid(10).toLongLong());
                }
            }
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            // Lines that arrived just before the kill can still raise acknowledged.
            output += child.readAllStandardOutput();
            for (const QByteArray& line : output.split('\n')) {
                if (line.startsWith("committed "))
                    acknowledged = qMax(acknowledged, line.mid(10).toLongLong());
            }

            // The database is whole, every acknowledged write is there, intact; at most the one
            // write in flight when the kill came may be there too.
            local::LocalCloudBackend backend(optionsFor(dir.path()));
            backend.open();
            {
                QSqlQuery check(backend.database());
                // SQLite's integrity check must report "ok" for the reopened database.
                QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
                QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
            }
            // The child's session survived the kill, so the next round's child signs in as the
            // same user.
            QVERIFY(backend.auth()->currentUser());
            const QString sessions = QStringLiteral("users/") + backend.auth()->currentUser()->uid + QStringLiteral("/sessions");
            const auto docs = awaitTask(backend.documents()->query({sessions, {}, {}, {}, 0}));
            // Every acknowledged write must be present, plus at most the one write that was in
            // flight when the kill came.
            QVERIFY2(docs.size() == acknowledged + 1 || docs.size() == acknowledged + 2,
                     qPrintable(QStringLiteral("%1 documents after %2 acknowledged writes").arg(docs.size()).arg(acknowledged + 1)));
            // Document i must hold index i and its full payload, so the list has no gaps,
            // reordering or torn writes.
            for (qsizetype i = 0; i < docs.size(); ++i) {
                QCOMPARE(docs[i].data.value(QStringLiteral("i")).toLongLong(), qint64(i));
                QCOMPARE(docs[i].data.value(QStringLiteral("payload")).toString(), payloadFor(i));
            }
            // The next round's target counts from what is actually stored, just as the next child
            // numbers its writes from the stored count.
            acknowledged = docs.size() - 1;
        }
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // With the burst flag and a folder, the process becomes the writer child and never reaches the
    // tests.
    if (argc >= 3 && QString::fromLocal8Bit(argv[1]) == kBurstFlag)
        return runWriteBurst(QString::fromLocal8Bit(argv[2]));
    TestLocalCloud test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_local_cloud.moc"
