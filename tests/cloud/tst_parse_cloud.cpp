// The hosted back end under faults and scaled out: real server processes on loopback, stopped,
// restarted and spread over several processes joined by Redis.

#include "platform/cloud/parse/parse_cloud_backend.h"
#include "platform/cloud/parse/parse_live_client.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/manual_clock.h"
#include "tests/support/parse_server_fixture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

using namespace gridhawk;
using namespace gridhawk::cloud;

namespace {

using Docs = QList<DocumentSnapshot>;
const QString kPassword = QStringLiteral("first-pass-1");
const QString kChat = QStringLiteral("world_chat_messages");

QStringList ids(const Docs& docs)
{
    QStringList out;
    for (const auto& doc : docs)
        out << doc.id;
    return out;
}

template <typename T>
QString failureOf(QCoro::Task<T>&& task)
{
    try {
        testing::awaitTask(std::move(task));
    } catch (const CloudError& error) {
        return error.text();
    }
    return {};
}

// One program's back end, signed in as `email`.
struct Client {
    Client(const parse::ParseCloudOptions& base, const QString& email) : backend(withCredentials(base, &credentials))
    {
        testing::awaitTask(backend.core()->initialize({}));
        uid = testing::awaitTask(backend.auth()->createUser(email, kPassword)).uid;
    }
    static parse::ParseCloudOptions withCredentials(parse::ParseCloudOptions options, CredentialStore* store)
    {
        options.credentials = store;
        return options;
    }
    QVariantMap message(const QString& text, qint64 t) const
    {
        return {{QStringLiteral("userId"), uid}, {QStringLiteral("message"), text}, {QStringLiteral("timestamp"), QDateTime::fromMSecsSinceEpoch(t)}};
    }
    testing::FakeCredentialStore credentials;
    parse::ParseCloudBackend backend;
    QString uid;
};

}  // namespace

class ParseCloudTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void liveQueryOutlivesAServerRestart();
    void changeThroughOneInstanceReachesAListenerOfAnother();
    void sessionSurvivesAProgramRestartInTheCredentialStore();
    void signInLimitsReachTheUserByName();
    void aDeviceThatSignedInPassesOthersWaits();
    void aNewPasswordGivesTheDeviceANewKey();
    void aSessionEndedOnTheServerEndsInTheProgram();
    void aSubscriptionRefusedForTheSessionBeforeANewPasswordSubscribesAgain();
    void aRequestRefusedForTheSessionBeforeANewPasswordKeepsTheSignIn();
    void aSignOutRefusedForAnEndedSessionIsOneSignOut();
};

void ParseCloudTest::liveQueryOutlivesAServerRestart()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.start();
    Client alice(server.clientOptions(), QStringLiteral("alice@example.com"));
    CloudDocuments& docs = *alice.backend.documents();
    testing::awaitTask(docs.set(kChat + QStringLiteral("/m1"), alice.message(QStringLiteral("one"), 1000)));

    QObject owner;
    CloudStream* stream = docs.watchQuery({kChat, {}, {}, QStringLiteral("timestamp"), 10}, &owner);
    QList<Docs> seen;
    QStringList errors;
    connect(stream, &CloudStream::changed, &owner, [&](const Docs& result) { seen.append(result); });
    connect(stream, &CloudStream::failed, &owner, [&](const QString& error) { errors.append(error); });
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(alice.backend.live()->isConnected(), 20000);

    server.stop(0);
    QTRY_VERIFY_WITH_TIMEOUT(!alice.backend.live()->isConnected(), 20000);
    // A write while the server is down fails with a clear error, and nothing of it is stored.
    const QString error = failureOf(docs.set(kChat + QStringLiteral("/lost"), alice.message(QStringLiteral("lost"), 1500)));
    QVERIFY2(error.startsWith(QLatin1String("unavailable: ")), qPrintable(error));

    server.restart(0);
    QTRY_VERIFY_WITH_TIMEOUT(alice.backend.live()->isConnected(), 30000);
    testing::awaitTask(docs.set(kChat + QStringLiteral("/m2"), alice.message(QStringLiteral("two"), 2000)));
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 20000);
    QCOMPARE(ids(seen[1]), (QStringList{QStringLiteral("m2"), QStringLiteral("m1")}));
    // The new subscription's read found nothing new: nothing was delivered twice.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(seen.size(), 2);
    QVERIFY(errors.isEmpty());
    QVERIFY(!testing::awaitTask(docs.get(kChat + QStringLiteral("/lost"))).exists);
}

void ParseCloudTest::changeThroughOneInstanceReachesAListenerOfAnother()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    const QString redis = server.startRedis();
    const int first = server.start(testing::ParseServerFixture::Role::Api, redis);
    const int second = server.start(testing::ParseServerFixture::Role::Api, redis);
    const int live = server.start(testing::ParseServerFixture::Role::LiveQuery, redis, server.serverUrl(first).toString());

    Client alice(server.clientOptions(first, live), QStringLiteral("alice@example.com"));
    Client bob(server.clientOptions(second, live), QStringLiteral("bob@example.com"));
    QObject owner;
    CloudStream* stream = alice.backend.documents()->watchQuery({kChat, {}, {}, QStringLiteral("timestamp"), 10}, &owner);
    QList<Docs> seen;
    connect(stream, &CloudStream::changed, &owner, [&](const Docs& result) { seen.append(result); });
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 20000);
    QVERIFY(seen[0].isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(alice.backend.live()->isConnected(), 20000);

    testing::awaitTask(bob.backend.documents()->set(kChat + QStringLiteral("/b1"), bob.message(QStringLiteral("hi from bob"), 1000)));
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 20000);
    QCOMPARE(ids(seen[1]), QStringList{QStringLiteral("b1")});
    QCOMPARE(seen[1][0].data.value(QStringLiteral("message")), QVariant(QStringLiteral("hi from bob")));
}

void ParseCloudTest::sessionSurvivesAProgramRestartInTheCredentialStore()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.start();
    testing::FakeCredentialStore store;
    parse::ParseCloudOptions options = server.clientOptions();
    options.credentials = &store;
    QString uid;
    {
        parse::ParseCloudBackend first(options);
        testing::awaitTask(first.core()->initialize({}));
        uid = testing::awaitTask(first.auth()->createUser(QStringLiteral("alice@example.com"), kPassword)).uid;
    }
    QCOMPARE(store.entries.size(), 1);
    parse::ParseCloudBackend second(options);
    testing::awaitTask(second.core()->initialize({}));
    QVERIFY(second.auth()->currentUser());
    QCOMPARE(second.auth()->currentUser()->uid, uid);
    QCOMPARE(second.auth()->currentUser()->email, QStringLiteral("alice@example.com"));

    testing::awaitTask(second.auth()->signOut());
    QVERIFY(store.entries.isEmpty());
    // A token the server no longer knows is dropped at the next start.
    store.entries.insert(options.credentialKey, QStringLiteral("r:not-a-session"));
    parse::ParseCloudBackend third(options);
    testing::awaitTask(third.core()->initialize({}));
    QVERIFY(!third.auth()->currentUser());
    QVERIFY(store.entries.isEmpty());
}

// What the program shows when the server's sign-in limits refuse: their own reason, not a wrong
// password, so the user stops retrying the right one.
void ParseCloudTest::signInLimitsReachTheUserByName()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.setServerSetting(QStringLiteral("GRIDHAWK_LOCKOUT_THRESHOLD"), QStringLiteral("2"));
    server.setServerSetting(QStringLiteral("GRIDHAWK_SIGNIN_ADDRESS_LIMIT"), QStringLiteral("4"));
    server.start();
    Client alice(server.clientOptions(), QStringLiteral("alice@example.com"));
    CloudAuth& auth = *alice.backend.auth();
    testing::awaitTask(auth.signOut());
    const QString email = QStringLiteral("alice@example.com");

    for (int i = 0; i < 2; ++i)
        QCOMPARE(failureOf(auth.signIn(email, QStringLiteral("guess-pass-1"))),
                 QStringLiteral("invalid-credential: the e-mail address or the password is wrong"));
    QCOMPARE(failureOf(auth.signIn(email, kPassword)), QStringLiteral("too-many-requests: too many failed sign-ins; try again in 15 minutes, or reset the password by e-mail to sign in now"));
    QVERIFY(!auth.currentUser());
    // The fourth attempt from this address was the last one it had.
    QCOMPARE(failureOf(auth.signIn(QStringLiteral("bob@example.com"), kPassword)),
             QStringLiteral("invalid-credential: the e-mail address or the password is wrong"));
    QCOMPARE(failureOf(auth.signIn(QStringLiteral("bob@example.com"), kPassword)),
             QStringLiteral("too-many-requests: too many sign-in attempts from this address; try again later"));
}

// Someone at the same address guesses the account's password: the program that signed in to the
// account before shows its device key, kept in the credential store past a sign-out, and signs in
// at once; a program without one waits.
void ParseCloudTest::aDeviceThatSignedInPassesOthersWaits()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.setServerSetting(QStringLiteral("GRIDHAWK_LOCKOUT_THRESHOLD"), QStringLiteral("2"));
    server.start();
    const QString email = QStringLiteral("alice@example.com");
    Client alice(server.clientOptions(), email);
    CloudAuth& auth = *alice.backend.auth();
    testing::awaitTask(auth.signOut());
    testing::awaitTask(auth.signIn(email, kPassword));
    testing::awaitTask(auth.signOut());
    const QStringList kept = alice.credentials.entries.keys();
    QCOMPARE(kept.size(), 1);
    QVERIFY2(kept.first().startsWith(QLatin1String("cloud.parse.deviceKey.")), qPrintable(kept.first()));

    testing::FakeCredentialStore strangerStore;
    parse::ParseCloudBackend stranger(Client::withCredentials(server.clientOptions(), &strangerStore));
    testing::awaitTask(stranger.core()->initialize({}));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(failureOf(stranger.auth()->signIn(email, QStringLiteral("guess-pass-1"))),
                 QStringLiteral("invalid-credential: the e-mail address or the password is wrong"));
    QCOMPARE(failureOf(stranger.auth()->signIn(email, kPassword)),
             QStringLiteral("too-many-requests: too many failed sign-ins; try again in 15 minutes, or reset the password by e-mail to sign in now"));

    const QString key = alice.credentials.entries.value(kept.first());
    const QString refused = failureOf(auth.signIn(email, kPassword));
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    QCOMPARE(auth.currentUser()->uid, alice.uid);
    // The key stays the device's: the server gives the one shown back.
    QCOMPARE(alice.credentials.entries.value(kept.first()), key);
}

// A new password ends the device's key: the program's next sign-in shows the ended key, is given
// a new one and keeps it in the old one's place; the sign-in after that keeps it.
void ParseCloudTest::aNewPasswordGivesTheDeviceANewKey()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.start();
    const QString email = QStringLiteral("alice@example.com");
    const QString newPassword = QStringLiteral("second-pass-2");
    Client alice(server.clientOptions(), email);
    CloudAuth& auth = *alice.backend.auth();
    testing::awaitTask(auth.signOut());
    testing::awaitTask(auth.signIn(email, kPassword));
    testing::awaitTask(auth.updatePassword(newPassword));
    testing::awaitTask(auth.signOut());
    const QStringList kept = alice.credentials.entries.keys();
    QCOMPARE(kept.size(), 1);
    const QString ended = alice.credentials.entries.value(kept.first());
    QVERIFY(!ended.isEmpty());

    testing::awaitTask(auth.signIn(email, newPassword));
    testing::awaitTask(auth.signOut());
    QCOMPARE(alice.credentials.entries.keys(), kept);
    const QString renewed = alice.credentials.entries.value(kept.first());
    QVERIFY2(!renewed.isEmpty() && renewed != ended, qPrintable(renewed));
    testing::awaitTask(auth.signIn(email, newPassword));
    QCOMPARE(alice.credentials.entries.value(kept.first()), renewed);
}

// A session ended behind the program's back (here the administrator removes it, as a sign-out
// elsewhere or an expiry would) is refused by LiveQuery when the program subscribes again after an
// outage. The program then ends it as a sign-out does: nobody is signed in, the kept token is
// forgotten, and live queries go on without it.
void ParseCloudTest::aSessionEndedOnTheServerEndsInTheProgram()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.start();
    Client alice(server.clientOptions(), QStringLiteral("alice@example.com"));
    QCOMPARE(alice.credentials.entries.size(), 1);
    QObject owner;
    CloudStream* stream = alice.backend.documents()->watchQuery({kChat, {}, {}, QStringLiteral("timestamp"), 10}, &owner);
    QList<Docs> seen;
    connect(stream, &CloudStream::changed, &owner, [&](const Docs& result) { seen.append(result); });
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(alice.backend.live()->isConnected(), 20000);
    QList<std::optional<CloudUser>> states;
    connect(alice.backend.auth(), &CloudAuth::authStateChanged, &owner, [&](const std::optional<CloudUser>& user) { states.append(user); });

    const QString where = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("{\"user\":{\"__type\":\"Pointer\",\"className\":\"_User\",\"objectId\":\"%1\"}}").arg(alice.uid)));
    const QJsonArray sessions = server.requestAsAdmin("GET", QStringLiteral("/sessions?where=") + where).value(QStringLiteral("results")).toArray();
    QCOMPARE(sessions.size(), 1);
    server.requestAsAdmin("DELETE", QStringLiteral("/sessions/") + sessions.first().toObject().value(QStringLiteral("objectId")).toString());
    server.restart(0);

    QTRY_VERIFY_WITH_TIMEOUT(!alice.backend.auth()->currentUser(), 30000);
    QCOMPARE(states.size(), 1);
    QVERIFY(!states.first());
    QVERIFY(alice.credentials.entries.isEmpty());
    Client bob(server.clientOptions(), QStringLiteral("bob@example.com"));
    testing::awaitTask(bob.backend.documents()->set(kChat + QStringLiteral("/b1"), bob.message(QStringLiteral("hi from bob"), 1000)));
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 20000);
    QCOMPARE(ids(seen[1]), QStringList{QStringLiteral("b1")});
}

// A new password ends the session a subscription was just sent with: the server refuses it after
// the program has taken the new session from the same change. That refusal speaks of the older
// session only: the subscription is made again with the new one and the user stays signed in.
void ParseCloudTest::aSubscriptionRefusedForTheSessionBeforeANewPasswordSubscribesAgain()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.start();
    // The server's time follows this clock, so that LiveQuery's trust in the old session (a few
    // seconds) has run out when the subscription reaches it.
    testing::ManualClock clock(QDateTime::currentDateTime());
    parse::ParseCloudOptions options = server.clientOptions();
    options.clock = &clock;
    options.sendClockToTestServer = true;
    Client alice(options, QStringLiteral("alice@example.com"));
    Client bob(options, QStringLiteral("bob@example.com"));
    QObject owner;
    CloudDocuments& docs = *alice.backend.documents();
    docs.watchQuery({kChat, {}, {}, QStringLiteral("timestamp"), 10}, &owner);
    QTRY_VERIFY_WITH_TIMEOUT(alice.backend.live()->isConnected(), 20000);
    QList<std::optional<CloudUser>> states;
    connect(alice.backend.auth(), &CloudAuth::authStateChanged, &owner, [&](const std::optional<CloudUser>& user) { states.append(user); });
    clock.advance(60000);

    // The subscription leaves with the old session while the new password is on its way. Until
    // the program has the new session, only posted events are handled: the answer to the change
    // comes that way, while the subscription waits in its socket for the event loop.
    const QString oldToken = alice.backend.sessionToken();
    QCoro::Task<> change = alice.backend.auth()->updatePassword(QStringLiteral("second-pass-2"));
    CloudStream* stream = docs.watchQuery({kChat, {}, {}, QStringLiteral("timestamp"), 10}, &owner);
    QList<Docs> seen;
    connect(stream, &CloudStream::changed, &owner, [&](const Docs& result) { seen.append(result); });
    QDeadlineTimer deadline(20000);
    while (alice.backend.sessionToken() == oldToken && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents();
        QThread::yieldCurrentThread();
    }
    QVERIFY2(alice.backend.sessionToken() != oldToken, "the new password's session did not arrive");
    testing::awaitTask(std::move(change));

    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 20000);
    testing::awaitTask(bob.backend.documents()->set(kChat + QStringLiteral("/b1"), bob.message(QStringLiteral("hi from bob"), 1000)));
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 20000);
    QCOMPARE(ids(seen[1]), QStringList{QStringLiteral("b1")});
    QVERIFY(alice.backend.auth()->currentUser());
    QVERIFY(states.isEmpty());
    QCOMPARE(alice.credentials.entries.value(alice.backend.options().credentialKey), alice.backend.sessionToken());
}

// A request that left with the session before a new password is refused (209) when its answer
// comes after the program has the new session: that refusal speaks of the older session, and the
// user stays signed in with the new one.
void ParseCloudTest::aRequestRefusedForTheSessionBeforeANewPasswordKeepsTheSignIn()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.start();
    // The server's time follows this clock, so that no trust it keeps in the old session is left.
    testing::ManualClock clock(QDateTime::currentDateTime());
    parse::ParseCloudOptions options = server.clientOptions();
    options.clock = &clock;
    options.sendClockToTestServer = true;
    Client alice(options, QStringLiteral("alice@example.com"));
    const QString oldToken = alice.backend.sessionToken();
    testing::awaitTask(alice.backend.auth()->updatePassword(QStringLiteral("second-pass-2")));
    const QString newToken = alice.backend.sessionToken();
    QVERIFY(newToken != oldToken);
    clock.advance(60000);
    QObject owner;
    QList<std::optional<CloudUser>> states;
    connect(alice.backend.auth(), &CloudAuth::authStateChanged, &owner, [&](const std::optional<CloudUser>& user) { states.append(user); });
    QSignalSpy ended(&alice.backend, &parse::ParseCloudBackend::sessionEnded);

    // Sent with the old session (the request leaves at once); the answer comes with the new one in place.
    alice.backend.setSessionToken(oldToken);
    QCoro::Task<QJsonObject> sent = alice.backend.request("POST", QStringLiteral("/functions/gh_session"), {});
    alice.backend.setSessionToken(newToken);
    QCOMPARE(failureOf(std::move(sent)), QStringLiteral("unauthenticated: the sign-in has ended; sign in again"));

    QCOMPARE(ended.count(), 0);
    QVERIFY(states.isEmpty());
    QVERIFY(alice.backend.auth()->currentUser());
    QCOMPARE(alice.backend.sessionToken(), newToken);
    QCOMPARE(alice.credentials.entries.value(alice.backend.options().credentialKey), newToken);
    QCOMPARE(failureOf(alice.backend.call(QStringLiteral("gh_session"), {})), QString());
}

// A sign-out whose session the server has already ended (its row removed) is refused with 209:
// the sign-out has what it asked for. It is one sign-out, not also an ended sign-in.
void ParseCloudTest::aSignOutRefusedForAnEndedSessionIsOneSignOut()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.start();
    Client alice(server.clientOptions(), QStringLiteral("alice@example.com"));
    QObject owner;
    QList<std::optional<CloudUser>> states;
    connect(alice.backend.auth(), &CloudAuth::authStateChanged, &owner, [&](const std::optional<CloudUser>& user) { states.append(user); });
    QSignalSpy ended(&alice.backend, &parse::ParseCloudBackend::sessionEnded);

    const QString where = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("{\"user\":{\"__type\":\"Pointer\",\"className\":\"_User\",\"objectId\":\"%1\"}}").arg(alice.uid)));
    const QJsonArray sessions = server.requestAsAdmin("GET", QStringLiteral("/sessions?where=") + where).value(QStringLiteral("results")).toArray();
    QCOMPARE(sessions.size(), 1);
    server.requestAsAdmin("DELETE", QStringLiteral("/sessions/") + sessions.first().toObject().value(QStringLiteral("objectId")).toString());

    testing::awaitTask(alice.backend.auth()->signOut());
    QCOMPARE(ended.count(), 0);
    QCOMPARE(states.size(), 1);
    QVERIFY(!states.first());
    QVERIFY(!alice.backend.auth()->currentUser());
    QVERIFY(alice.credentials.entries.isEmpty());
}

QTEST_GUILESS_MAIN(ParseCloudTest)
#include "tst_parse_cloud.moc"
