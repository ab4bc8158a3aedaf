/*
 * Runs one shared suite of checks against a cloud back end that a factory builds anew for each
 * test, on a manual clock. The suite covers sign-in, the document store, queries and live streams,
 * access rules, form limits and file storage. Each test drives the target's auth(), documents()
 * and storage() through blocking awaits and reads failures as the CloudError text, whose code
 * prefix it compares. Data-driven tests pair a _data function that adds rows with a body that
 * fetches them. Rule tests first call prepareCommunity to build Alice's data, then run one case
 * from a static list as Bob or signed out.
 */
#include "tests/cloud/cloud_contract.h"

#include "tests/support/await_task.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace gridhawk::cloud::contract {

namespace {

// The one password every test account signs up with. Its twelve characters pass the weak-password
// check that "12345" and five emoji fail.
const QString kPassword = QStringLiteral("first-pass-1");
// How long a live delivery may take before a wait fails: they arrive within a second, but the
// shared server is slow on a machine busy with builds, and a wait ends as soon as it arrives.
constexpr int kLiveDeliveryMs = 20000;
using Docs = QList<DocumentSnapshot>;

// Blocks until the task finishes and returns what testing::awaitTask gives for it. A failed task
// comes out of this call as an exception, so only failureOf can look at a failure without ending
// the test.
template <typename T>
T await(QCoro::Task<T>&& task)
{
    return testing::awaitTask(std::move(task));
}

// The text of the CloudError the task fails with; empty when it succeeds.
template <typename T>
QString failureOf(QCoro::Task<T>&& task)
{
    // Only CloudError is caught. Any other exception still ends the test, so a crash in the target
    // is never mistaken for an expected refusal.
    try {
        testing::awaitTask(std::move(task));
    } catch (const CloudError& error) {
        return error.text();
    }
    // An empty text means success. Tests compare against QString() or call isEmpty() to require
    // that a call succeeded.
    return {};
}

// Wraps a number as qint64 rather than int. Several checks compare stored kinds, and QVariant(1)
// would otherwise carry the int kind.
QVariant i64(qint64 v) { return QVariant::fromValue<qint64>(v); }

// What a download address leads to, read as its users read it: a file address from the disk,
// a web address over HTTP (redirects followed).
QByteArray contentAt(const QUrl& url)
{
    // A file address is read straight from disk. A missing or unreadable file turns into a marker
    // text, so a comparison with real content fails and shows why.
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    // The manager lives only for this call and is destroyed after the reply is deleted below, so
    // no reply outlives it.
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    // The spy is attached before the isFinished check, so a reply that finishes between the two is
    // neither missed nor waited on for twenty seconds.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(20000))
        return QByteArray("<no answer>");
    // A transport error gives a marker instead of a partial body, so a failing download never
    // looks like the expected bytes.
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray("<failed>");
    // The reply is deleted by hand because nothing else owns it once the spy and manager go.
    delete reply;
    return body;
}

// Keeps the documents' order, so a comparison against an expected list checks ordering as well as
// membership.
QStringList ids(const Docs& docs)
{
    QStringList out;
    for (const auto& doc : docs)
        out << doc.id;
    return out;
}

// Every delivery of a stream, in order.
struct Deliveries {
    // Both connections use the stream as their context object, so deleting the stream cuts them.
    // The lambdas capture this, so the struct must outlive every delivery the stream still makes.
    explicit Deliveries(CloudStream* stream)
    {
        QObject::connect(stream, &CloudStream::changed, stream, [this](const Docs& docs) { results.append(docs); });
        QObject::connect(stream, &CloudStream::failed, stream, [this](const QString& error) { errors.append(error); });
    }
    // One entry per changed signal. A document watch delivers a list of one snapshot; a query
    // watch delivers the full result each time.
    QList<Docs> results;
    // Error texts from the failed signal. Tests that expect no failure check that this stays
    // empty.
    QStringList errors;
};

// A timestamp a given number of milliseconds after the epoch, so queries and stored values can use
// small, easily ordered times such as 1000 and 2000.
QDateTime millis(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// The first bytes of the kinds of file the program uploads, and `size` bytes in all.
QByteArray fileOf(const QByteArray& head, qsizetype size = 0)
{
    // Pads with 'x' until the result holds size bytes. A size of zero or anything below the head's
    // length leaves the head unchanged; for example, fileOf(kPdf, kMaxFileBytes) gives 10,485,760
    // bytes.
    QByteArray bytes = head;
    if (size > bytes.size())
        bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}
// Used as upload content. kJpeg is also the content of every file the access rule tests prepare or
// upload.
const QByteArray kJpeg("\xff\xd8\xff\xe0\x00\x10JFIF", 10);
const QByteArray kPng("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16);
const QByteArray kGif("GIF89a\x01\x00\x01\x00", 10);
const QByteArray kPdf("%PDF-1.4\n");
// 10 × 1024 × 1024 = 10,485,760 bytes, the largest upload the rows expect to be stored.
constexpr qsizetype kMaxFileBytes = 10 * 1024 * 1024;

}  // namespace

// Each test function, and each row of a data-driven one, starts with a fresh clock and target, so
// no account or document carries over.
void CloudContractTest::init()
{
    // The manual clock starts at one fixed time. Tests move it only with advance(), so comparisons
    // with now() are exact.
    m_clock = std::make_unique<testing::ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    // The factory receives the clock by reference. Server timestamps and sign-in times therefore
    // come from this clock, as the comparisons with m_clock->now() rely on.
    m_target = m_factory(*m_clock);
    // Uids from an earlier prepareCommunity are cleared, so a test that did not prepare the
    // community sees empty ids.
    m_alice.clear();
    m_bob.clear();
}

void CloudContractTest::cleanup()
{
    // The target goes before the clock because it was built from a reference to it.
    m_target.reset();
    m_clock.reset();
}

CloudUser CloudContractTest::signUp(const QString& email)
{
    // The sign-out comes first because createUser leaves the new user signed in. Calling signUp
    // twice therefore ends with the second account signed in.
    if (m_target->auth().currentUser())
        await(m_target->auth().signOut());
    return await(m_target->auth().createUser(email, kPassword));
}

// --- authentication -------------------------------------------------------------------------

void CloudContractTest::authStateStreamAndSignInCycle()
{
    // Records every auth state delivered while the local context object lives; the watch ends with
    // this function.
    CloudAuth& auth = m_target->auth();
    QList<std::optional<CloudUser>> states;
    QObject context;
    auth.watchAuthState(&context, [&](const std::optional<CloudUser>& user) { states.append(user); });
    // The first delivery is the state at subscription time, which is signed out on a fresh target.
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 1, kLiveDeliveryMs);
    QVERIFY(!states[0].has_value());

    // The address is padded and mixed-case. The expected uid and lowercase address show the target
    // trims and lowercases it before storing.
    const CloudUser created = await(auth.createUser(QStringLiteral("  Alice@Example.com "), kPassword));
    QVERIFY(!created.uid.isEmpty());
    QCOMPARE(created.email, QStringLiteral("alice@example.com"));
    // A new account counts as signed in at the clock's time. recentLoginRule measures elapsed time
    // from this value.
    QCOMPARE(created.signedInAt, m_clock->now());
    QCOMPARE(auth.currentUser()->uid, created.uid);

    await(auth.signOut());
    QVERIFY(!auth.currentUser());
    const CloudUser again = await(auth.signIn(QStringLiteral("alice@example.com"), kPassword));
    QCOMPARE(again.uid, created.uid);

    // The three later states come from createUser, signOut and signIn, in that order, after the
    // initial signed-out delivery.
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 4, kLiveDeliveryMs);
    QCOMPARE(states[1]->uid, created.uid);
    QVERIFY(!states[2].has_value());
    QCOMPARE(states[3]->uid, created.uid);
}

void CloudContractTest::authFailures_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    // The first two rows collide with the account authFailures creates before each row. The second
    // shows that addresses are compared without regard to case.
    QTest::newRow("sign-up twice") << "createUser" << "alice@example.com" << "other-pass-1" << "email-already-in-use";
    QTest::newRow("sign-up, other case") << "createUser" << "ALICE@example.com" << "other-pass-1" << "email-already-in-use";
    QTest::newRow("sign-up, not an e-mail") << "createUser" << "alice.example.com" << kPassword << "invalid-email";
    // Five characters is below the accepted length; kPassword's twelve is above it.
    QTest::newRow("sign-up, short password") << "createUser" << "new@example.com" << "12345" << "weak-password";
    // Five characters in ten UTF-16 units: lengths are counted in characters.
    QTest::newRow("sign-up, five emoji") << "createUser" << "new@example.com" << QStringLiteral("🏁").repeated(5) << "weak-password";
    // A wrong password and an unknown address give the same code, so the answer does not reveal
    // which addresses have accounts.
    QTest::newRow("sign-in, wrong password") << "signIn" << "alice@example.com" << "wrong-pass-1" << "invalid-credential";
    QTest::newRow("sign-in, unknown e-mail") << "signIn" << "nobody@example.com" << kPassword << "invalid-credential";
    QTest::newRow("sign-in, empty e-mail") << "signIn" << "" << kPassword << "invalid-email";
    // Only the e-mail column matters for the reset operation; the password column stays empty.
    QTest::newRow("reset mail, not an e-mail") << "reset" << "alice" << "" << "invalid-email";
}

void CloudContractTest::authFailures()
{
    QFETCH(QString, operation);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    // Each row starts with Alice's account present and nobody signed in, so the duplicate-address
    // rows have something to collide with.
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    await(m_target->auth().signOut());

    CloudAuth& auth = m_target->auth();
    // Any operation name other than createUser and signIn goes to the password reset mail.
    const QString error = operation == QLatin1String("createUser") ? failureOf(auth.createUser(email, password))
                          : operation == QLatin1String("signIn")   ? failureOf(auth.signIn(email, password))
                                                                   : failureOf(auth.sendPasswordResetEmail(email));
    // The expected code only needs to appear somewhere in the error text; the failing text is
    // printed when it does not.
    QVERIFY2(error.contains(expected), qPrintable(error));
    QVERIFY(!auth.currentUser());
    // Alice's account is untouched by the failure.
    QCOMPARE(await(auth.signIn(QStringLiteral("alice@example.com"), kPassword)).uid, alice.uid);
}

// The boundary is five minutes after sign-in, inclusive. At 300,000 ms the operation runs; at
// 300,001 ms it is refused with requires-recent-login.
void CloudContractTest::recentLoginRule_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("refused");
    // Every operation that needs a fresh sign-in gets the same four ages, so they all share one
    // boundary.
    for (const char* op : {"updatePassword", "deleteUser", "checkRecentLogin"}) {
        QTest::addRow("%s, just signed in", op) << op << qint64(0) << false;
        QTest::addRow("%s, at five minutes", op) << op << qint64(5 * 60 * 1000) << false;
        QTest::addRow("%s, after five minutes", op) << op << qint64(5 * 60 * 1000 + 1) << true;
        QTest::addRow("%s, a day later", op) << op << qint64(24 * 3600 * 1000) << true;
    }
}

void CloudContractTest::recentLoginRule()
{
    QFETCH(QString, operation);
    QFETCH(qint64, ageMs);
    QFETCH(bool, refused);
    CloudAuth& auth = m_target->auth();
    signUp(QStringLiteral("alice@example.com"));
    // Moving the manual clock ages the sign-in without waiting. The target reads elapsed time from
    // this clock.
    m_clock->advance(ageMs);

    // Any operation name other than the two checked goes to deleteUser. A refused call can be
    // repeated by calling attempt again.
    auto attempt = [&] {
        if (operation == QLatin1String("updatePassword"))
            return failureOf(auth.updatePassword(QStringLiteral("second-pass-2")));
        if (operation == QLatin1String("checkRecentLogin"))
            return failureOf(auth.checkRecentLogin());
        return failureOf(auth.deleteUser());
    };
    const QString error = attempt();
    // An accepted operation ends the row. For deleteUser this leaves nobody signed in, so nothing
    // more is checked.
    if (!refused) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        return;
    }
    QVERIFY2(error.contains(QLatin1String("requires-recent-login")), qPrintable(error));
    QVERIFY(auth.currentUser());  // the refusal signs nobody out
    // Signing in again makes the operation possible.
    await(auth.reauthenticate(kPassword));
    // Reauthentication resets the sign-in time to now, which puts the age back at zero and inside
    // the five-minute window.
    QCOMPARE(auth.currentUser()->signedInAt, m_clock->now());
    const QString retry = attempt();
    QVERIFY2(retry.isEmpty(), qPrintable(retry));
}

void CloudContractTest::passwordChangeAndDeletion()
{
    CloudAuth& auth = m_target->auth();
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    // A weak new password is refused with the same code as at sign-up, before anything changes.
    QVERIFY(failureOf(auth.updatePassword(QStringLiteral("short"))).contains(QLatin1String("weak-password")));
    // A wrong password during reauthentication gives the same code as a wrong password at sign-in.
    QVERIFY(failureOf(auth.reauthenticate(QStringLiteral("not-the-password"))).contains(QLatin1String("invalid-credential")));
    await(auth.updatePassword(QStringLiteral("second-pass-2")));
    QCOMPARE(auth.currentUser()->uid, alice.uid);  // still signed in
    await(auth.signOut());
    // After the change the old password no longer works and the new one does.
    QVERIFY(failureOf(auth.signIn(QStringLiteral("alice@example.com"), kPassword)).contains(QLatin1String("invalid-credential")));
    await(auth.signIn(QStringLiteral("alice@example.com"), QStringLiteral("second-pass-2")));

    // The account's documents stay; only the account goes, and its user is signed out.
    await(m_target->documents().set(QStringLiteral("users/") + alice.uid, {{QStringLiteral("firstName"), QStringLiteral("Alice")}}));
    // Alice signed up on this clock and it has not moved, so the delete falls within the
    // recent-login window.
    await(auth.deleteUser());
    QVERIFY(!auth.currentUser());
    QVERIFY(failureOf(auth.signIn(QStringLiteral("alice@example.com"), QStringLiteral("second-pass-2"))).contains(QLatin1String("invalid-credential")));
    // Reading a document with nobody signed in still works here, and the deleted user's document
    // is still there.
    QVERIFY(await(m_target->documents().get(QStringLiteral("users/") + alice.uid)).exists);
    // The address is free again.
    QVERIFY(await(auth.createUser(QStringLiteral("alice@example.com"), kPassword)).uid != alice.uid);

    await(auth.signOut());
    // With nobody signed in, both operations fail with no-current-user rather than a sign-in or
    // permission code.
    QVERIFY(failureOf(auth.updatePassword(QStringLiteral("third-pass-3"))).contains(QLatin1String("no-current-user")));
    QVERIFY(failureOf(auth.deleteUser()).contains(QLatin1String("no-current-user")));
}

void CloudContractTest::passwordResetMail()
{
    signUp(QStringLiteral("alice@example.com"));
    await(m_target->auth().signOut());
    // Known and unknown addresses both succeed: the answer tells nobody which addresses exist.
    QCOMPARE(failureOf(m_target->auth().sendPasswordResetEmail(QStringLiteral("alice@example.com"))), QString());
    QCOMPARE(failureOf(m_target->auth().sendPasswordResetEmail(QStringLiteral("ghost@example.com"))), QString());
    // Sending the mail does not sign anyone in.
    QVERIFY(!m_target->auth().currentUser());
}

// --- documents ------------------------------------------------------------------------------

void CloudContractTest::documentLifecycle()
{
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    CloudDocuments& docs = m_target->documents();
    const QString path = QStringLiteral("users/") + alice.uid;

    // A missing document still reports its id, which is the last path segment, and its full path.
    // It has no data.
    DocumentSnapshot missing = await(docs.get(path));
    QVERIFY(!missing.exists);
    QCOMPARE(missing.id, alice.uid);
    QCOMPARE(missing.path, path);
    QVERIFY(missing.data.isEmpty());

    await(docs.set(path, {{QStringLiteral("firstName"), QStringLiteral("Alice")}, {QStringLiteral("phone"), QStringLiteral("555")}}));
    // A merged set adds lastName and keeps the two fields written before.
    await(docs.set(path, {{QStringLiteral("lastName"), QStringLiteral("Smith")}}, true));
    QCOMPARE(await(docs.get(path)).data, (QVariantMap{{QStringLiteral("firstName"), QStringLiteral("Alice")},
                                                      {QStringLiteral("phone"), QStringLiteral("555")},
                                                      {QStringLiteral("lastName"), QStringLiteral("Smith")}}));
    // An update changes only the named field. The next two checks show phone changed while the
    // document keeps its three fields.
    await(docs.update(path, {{QStringLiteral("phone"), QStringLiteral("777")}}));
    QCOMPARE(await(docs.get(path)).data.value(QStringLiteral("phone")), QVariant(QStringLiteral("777")));
    QCOMPARE(await(docs.get(path)).data.size(), 3);
    // A plain set replaces the whole document.
    await(docs.set(path, {{QStringLiteral("avatar"), QString()}}));
    QCOMPARE(await(docs.get(path)).data, (QVariantMap{{QStringLiteral("avatar"), QString()}}));

    // add stores under a new id in the collection and returns that id.
    const QString id = await(docs.add(path + QStringLiteral("/sessions"), {{QStringLiteral("trackName"), QStringLiteral("Spa")}}));
    QVERIFY(!id.isEmpty());
    const DocumentSnapshot added = await(docs.get(path + QStringLiteral("/sessions/") + id));
    QVERIFY(added.exists);
    QCOMPARE(added.data.value(QStringLiteral("trackName")), QVariant(QStringLiteral("Spa")));
    // A second add, even with no data, gets a different id.
    QVERIFY(await(docs.add(path + QStringLiteral("/sessions"), {})) != id);

    // Removing the only document of a sub-collection leaves its parent document in place, as the
    // last check shows.
    await(docs.remove(path + QStringLiteral("/sessions/") + id));
    QVERIFY(!await(docs.get(path + QStringLiteral("/sessions/") + id)).exists);
    await(docs.remove(path + QStringLiteral("/sessions/") + id));  // deleting what is gone is harmless
    // The parent document is independent of its sub-collection.
    QVERIFY(await(docs.get(path)).exists);
}

void CloudContractTest::writeFailures_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariantMap>("data");
    QTest::addColumn<QString>("expected");
    const QVariantMap some{{QStringLiteral("a"), 1}};
    // "$me" is replaced by the signed-in user's uid in writeFailures, so the rows can name Alice's
    // own documents before her uid exists.
    QTest::newRow("update a missing document") << "update" << "users/$me/sessions/none" << some << "not-found";
    // A single segment names a collection, so it cannot be the target of set.
    QTest::newRow("collection path for a document") << "set" << "users" << some << "invalid-argument";
    // Two segments name a document, so add, which needs a collection, refuses it.
    QTest::newRow("document path for a collection") << "add" << "users/$me" << some << "invalid-argument";
    QTest::newRow("empty segment") << "set" << "users//x" << some << "invalid-argument";
    // A ".." segment is refused even for a read.
    QTest::newRow("dot-dot segment") << "get" << "users/$me/sessions/.." << some << "invalid-argument";
    QTest::newRow("leading slash") << "get" << "/users/$me" << some << "invalid-argument";
    // Byte arrays are not a kind the store accepts as a field value.
    QTest::newRow("bytes value") << "set" << "users/$me" << QVariantMap{{QStringLiteral("b"), QByteArray("x")}} << "invalid-argument";
    // A not-a-number real is refused rather than stored.
    QTest::newRow("not-a-number value") << "set" << "users/$me" << QVariantMap{{QStringLiteral("n"), qQNaN()}} << "invalid-argument";
    // A server timestamp is accepted as a field (fieldValues uses one) but not as a list element.
    QTest::newRow("field value inside an array")
        << "set" << "users/$me" << QVariantMap{{QStringLiteral("l"), QVariantList{FieldValue::serverTimestamp()}}} << "invalid-argument";
    // A double quote inside a field name is refused.
    QTest::newRow("quote in a field name") << "set" << "users/$me" << QVariantMap{{QStringLiteral("a\"b"), 1}} << "invalid-argument";
    // A lone UTF-16 surrogate cannot be stored faithfully: two ids would meet in one document.
    const QString high(QChar(0xD800));
    const QString low(QChar(0xDC00));
    // The full expected text is the code, a description of where the surrogate is, and this
    // ending. Rows that give the whole message check the location wording as well as the code.
    const QString partnerless = QStringLiteral(" holds a UTF-16 surrogate without its partner");
    QTest::newRow("lone high surrogate in an id") << "set" << "users/$me/sessions/a" + high << some
                                                  << "invalid-argument: the path" + partnerless;
    QTest::newRow("lone low surrogate in an id") << "set" << "users/$me/sessions/a" + low << some << "invalid-argument: the path" + partnerless;
    // A high surrogate directly before a "/" also has no partner, because the separator is not a
    // low surrogate.
    QTest::newRow("surrogate before a separator") << "set" << "users/$me/sessions/" + high + "/laps/x" << some << "invalid-argument";
    // A low surrogate followed by a high one is two lone halves, not a pair, so the path is
    // refused even for a read.
    QTest::newRow("reversed surrogates in an id") << "get" << "users/$me/sessions/" + low + high << some << "invalid-argument";
    QTest::newRow("lone surrogate in a field name") << "set" << "users/$me" << QVariantMap{{"a" + high, 1}}
                                                    << "invalid-argument: a field name" + partnerless;
    QTest::newRow("lone surrogate in a map key") << "set" << "users/$me" << QVariantMap{{QStringLiteral("m"), QVariantMap{{low, 1}}}}
                                                 << "invalid-argument: a key of a map in \"m\"" + partnerless;
    // Nor in a value: stored, the half emoji would come back as a replacement character.
    const QString halfEmoji = QStringLiteral("क्") + QStringLiteral("😀").left(1);
    QTest::newRow("lone surrogate in a text") << "set" << "users/$me" << QVariantMap{{QStringLiteral("name"), halfEmoji}}
                                                << "invalid-argument: field \"name\"" + partnerless;
    QTest::newRow("lone surrogate in an added text") << "add" << "users/$me/sessions" << QVariantMap{{QStringLiteral("t"), low + "a"}} << "invalid-argument";
    // The message names the list element by index: the second entry is field "l[1]".
    QTest::newRow("lone surrogate in a list") << "set" << "users/$me"
                                              << QVariantMap{{QStringLiteral("l"), QVariantList{QStringLiteral("ok"), halfEmoji}}}
                                              << "invalid-argument: field \"l[1]\"" + partnerless;
    QTest::newRow("lone surrogate in a map value")
        << "set" << "users/$me" << QVariantMap{{QStringLiteral("m"), QVariantMap{{QStringLiteral("k"), high}}}} << "invalid-argument";
}

void CloudContractTest::incrementStaysInRange_data()
{
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<QVariant>("step");
    QTest::addColumn<QVariant>("result");  // invalid: refused with invalid-argument
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // max − 1 + 1 lands exactly on the largest qint64 and is stored as an integer.
    QTest::newRow("up to the largest integer") << i64(max - 1) << i64(1) << i64(max);
    // max + 1 would overflow qint64, so the update is refused and the field keeps max.
    QTest::newRow("past the largest integer") << i64(max) << i64(1) << QVariant();
    QTest::newRow("down to the smallest integer") << i64(min + 1) << i64(-1) << i64(min);
    QTest::newRow("past the smallest integer") << i64(min) << i64(-1) << QVariant();
    // 2 + (max − 1) is max + 1, so a small start with a large step overflows too.
    QTest::newRow("a large step past the limit") << i64(2) << i64(max - 1) << QVariant();
    // 1.7e308 + 1.7e308 = 3.4e308, which is beyond the largest double, so the sum is refused
    // rather than stored as infinity.
    QTest::newRow("a real past the largest real") << QVariant(1.7e308) << QVariant(1.7e308) << QVariant();
    // A real step turns the sum into a real. max converted to double rounds up to 2^63, and adding
    // 1.0 leaves 2^63, the value expected here.
    QTest::newRow("a real step on a large integer") << i64(max) << QVariant(1.0) << QVariant(9223372036854775808.0);
}

void CloudContractTest::incrementStaysInRange()
{
    QFETCH(QVariant, start);
    QFETCH(QVariant, step);
    QFETCH(QVariant, result);
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    CloudDocuments& docs = m_target->documents();
    const QString path = QStringLiteral("users/") + alice.uid;
    // A plain set of the start value, so its stored kind is exactly the kind the row gave.
    await(docs.set(path, {{QStringLiteral("n"), start}}));
    // The step's kind decides which increment is built; a Double step makes a real increment.
    const QVariant increment = step.metaType().id() == QMetaType::Double ? FieldValue::increment(step.toDouble())
                                                                          : FieldValue::increment(step.toLongLong());
    // A refused update is caught here rather than ending the test, so the stored value can be
    // checked afterwards.
    const QString error = failureOf(docs.update(path, {{QStringLiteral("n"), increment}}));
    const QVariant stored = await(docs.get(path)).data.value(QStringLiteral("n"));
    if (!result.isValid()) {
        QVERIFY2(error.startsWith(QLatin1String("invalid-argument")), qPrintable(error));
        // Kind and value are both checked, because qint64 max and a double of nearly the same size
        // would compare close.
        QCOMPARE(stored.metaType().id(), start.metaType().id());
        QCOMPARE(stored, start);  // the failed increment changed nothing
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(stored.metaType().id(), result.metaType().id());
    QCOMPARE(stored, result);
}

void CloudContractTest::writeFailures()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(QVariantMap, data);
    QFETCH(QString, expected);
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    // Replaces the placeholder with Alice's uid; rows without "$me" are left as written.
    path.replace(QLatin1String("$me"), alice.uid);
    const QString mine = QStringLiteral("users/") + alice.uid;
    // A known document that each refused write must leave untouched, checked after the call.
    await(m_target->documents().set(mine, {{QStringLiteral("keep"), true}}));

    CloudDocuments& docs = m_target->documents();
    // Any operation name other than update, set and add is a read. For reads, the data column is
    // ignored.
    const QString error = operation == QLatin1String("update") ? failureOf(docs.update(path, data))
                          : operation == QLatin1String("set")  ? failureOf(docs.set(path, data))
                          : operation == QLatin1String("add")  ? failureOf(docs.add(path, data))
                                                               : failureOf(docs.get(path));
    // The error must begin with the expected text. Rows that give a full message therefore pin its
    // wording as well as its code.
    QVERIFY2(error.startsWith(expected), qPrintable(error));
    // A failed write leaves what was stored.
    QCOMPARE(await(docs.get(mine)).data, (QVariantMap{{QStringLiteral("keep"), true}}));
}

void CloudContractTest::valueKindsRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("kind");
    // The same integer as the listing's rank, beyond 2^53, goes in and must come back unchanged as
    // a 64-bit integer.
    QTest::newRow("integer") << QVariant::fromValue<qint64>(9007199254740993LL) << int(QMetaType::LongLong);
    // An int goes in, and the expected kind shows it comes back as a 64-bit integer.
    QTest::newRow("int widens to integer") << QVariant(42) << int(QMetaType::LongLong);
    QTest::newRow("negative integer") << i64(-7) << int(QMetaType::LongLong);
    // A real with no fraction comes back as a real and is not turned into an integer.
    QTest::newRow("real 1.0 stays real") << QVariant(1.0) << int(QMetaType::Double);
    QTest::newRow("real") << QVariant(-0.125) << int(QMetaType::Double);
    QTest::newRow("bool") << QVariant(false) << int(QMetaType::Bool);
    QTest::newRow("text with emoji") << QVariant(QStringLiteral("🏁 “quoted” — $ts")) << int(QMetaType::QString);
    // A null QString comes back with the text kind; the QVariant comparison below treats it as
    // equal to the empty text returned.
    QTest::newRow("empty text") << QVariant(QString()) << int(QMetaType::QString);
    QTest::newRow("timestamp") << QVariant(millis(1767225600123)) << int(QMetaType::QDateTime);
    // A null comes back with the Nullptr kind, and only that kind is compared.
    QTest::newRow("null") << QVariant::fromValue(nullptr) << int(QMetaType::Nullptr);
    // Each element keeps its own kind; valueKindsRoundTrip checks the integer, the real and the
    // null element separately.
    QTest::newRow("array of kinds") << QVariant(QVariantList{i64(1), 1.5, QStringLiteral("x"), true, QVariant::fromValue(nullptr)})
                                    << int(QMetaType::QVariantList);
    // A map key beginning with "$" comes back as an ordinary key, and the nested real stays a
    // real.
    QTest::newRow("map with a tag-like key")
        << QVariant(QVariantMap{{QStringLiteral("$ts"), i64(5)}, {QStringLiteral("inner"), QVariantMap{{QStringLiteral("r"), 2.0}}}})
        << int(QMetaType::QVariantMap);
}

void CloudContractTest::valueKindsRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    const QString path = QStringLiteral("users/") + alice.uid;
    await(m_target->documents().set(path, {{QStringLiteral("v"), value}}));
    const QVariant back = await(m_target->documents().get(path)).data.value(QStringLiteral("v"));
    // The kind is compared first, so a value that is equal after conversion but has the wrong kind
    // still fails.
    QCOMPARE(back.metaType().id(), kind);
    // Integers are compared as qint64 because an int row's input and its 64-bit result differ in
    // kind.
    if (kind == QMetaType::LongLong)
        QCOMPARE(back.toLongLong(), value.toLongLong());
    else if (kind != QMetaType::Nullptr)
        QCOMPARE(back, value);
    // A QVariantList comparison can pass across kinds, so the kinds of the elements are checked
    // one by one.
    if (kind == QMetaType::QVariantList) {
        const QVariantList list = back.toList();
        QCOMPARE(list[0].metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(list[1].metaType().id(), int(QMetaType::Double));
        QCOMPARE(list[4].metaType().id(), int(QMetaType::Nullptr));
    }
    // A nested real must stay a real inside a map too.
    if (kind == QMetaType::QVariantMap)
        QCOMPARE(back.toMap().value(QStringLiteral("inner")).toMap().value(QStringLiteral("r")).metaType().id(), int(QMetaType::Double));
}

void CloudContractTest::fieldValues()
{
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    CloudDocuments& docs = m_target->documents();
    const QString path = QStringLiteral("users/") + alice.uid;
    // The starting document: "gone" to delete, a real for an integer increment, and a one-element
    // list.
    await(docs.set(path, {{QStringLiteral("gone"), 1}, {QStringLiteral("real"), 1.5}, {QStringLiteral("tags"), QVariantList{QStringLiteral("a")}}}));

    // From the state above: count is missing, so the increment makes 1; 1.5 + 1 = 2.5 stays a
    // real; union of [a] with b and a gives [a, b]; gone is removed; at takes the clock's time.
    await(docs.update(path, {{QStringLiteral("count"), FieldValue::increment(qint64(1))},
                             {QStringLiteral("real"), FieldValue::increment(qint64(1))},
                             {QStringLiteral("tags"), FieldValue::arrayUnion({QStringLiteral("b"), QStringLiteral("a")})},
                             {QStringLiteral("gone"), FieldValue::deleteField()},
                             {QStringLiteral("at"), FieldValue::serverTimestamp()}}));
    QVariantMap data = await(docs.get(path)).data;
    QCOMPARE(data.value(QStringLiteral("count")).metaType().id(), int(QMetaType::LongLong));
    QCOMPARE(data.value(QStringLiteral("count")).toLongLong(), 1);  // increment on a missing field
    QCOMPARE(data.value(QStringLiteral("real")), QVariant(2.5));
    // arrayUnion appends only elements not already present, in argument order, so the existing "a"
    // is not added again.
    QCOMPARE(data.value(QStringLiteral("tags")).toList(), (QVariantList{QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(!data.contains(QStringLiteral("gone")));
    QCOMPARE(data.value(QStringLiteral("at")).toDateTime(), m_clock->now());

    // Moving the clock by 1.5 s shows that the server timestamp follows the clock's new time, not
    // the first write's.
    m_clock->advance(1500);
    await(docs.update(path, {{QStringLiteral("count"), FieldValue::increment(qint64(1))},
                             {QStringLiteral("tags"), FieldValue::arrayUnion({QStringLiteral("b")})},
                             {QStringLiteral("at"), FieldValue::serverTimestamp()}}));
    data = await(docs.get(path)).data;
    // 1 + 1 = 2, still an integer. The union with "b" changes nothing because "b" is already
    // there.
    QCOMPARE(data.value(QStringLiteral("count")).toLongLong(), 2);
    QCOMPARE(data.value(QStringLiteral("tags")).toList(), (QVariantList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(data.value(QStringLiteral("at")).toDateTime(), m_clock->now());

    // Removing "a" and the absent "zz" leaves [b]. arrayRemove on the missing "none" creates an
    // empty list. Adding a real 0.5 to the integer 2 gives 2.5.
    await(docs.update(path, {{QStringLiteral("tags"), FieldValue::arrayRemove({QStringLiteral("a"), QStringLiteral("zz")})},
                             {QStringLiteral("none"), FieldValue::arrayRemove({QStringLiteral("a")})},
                             {QStringLiteral("count"), FieldValue::increment(0.5)}}));
    data = await(docs.get(path)).data;
    QCOMPARE(data.value(QStringLiteral("tags")).toList(), (QVariantList{QStringLiteral("b")}));
    QCOMPARE(data.value(QStringLiteral("none")).toList(), QVariantList{});
    QCOMPARE(data.value(QStringLiteral("count")), QVariant(2.5));

    // Field values in a merged set work on the stored document too; a new document starts empty.
    await(docs.set(path + QStringLiteral("/sessions/s"), {{QStringLiteral("n"), FieldValue::increment(qint64(3))}}, true));
    // The first merged set starts from an empty new document, 0 + 3 = 3; the second adds 3 more,
    // so 6 is stored.
    await(docs.set(path + QStringLiteral("/sessions/s"), {{QStringLiteral("n"), FieldValue::increment(qint64(3))}}, true));
    QCOMPARE(await(docs.get(path + QStringLiteral("/sessions/s"))).data.value(QStringLiteral("n")).toLongLong(), 6);
}

void CloudContractTest::documentSizeIsBounded_data()
{
    QTest::addColumn<qsizetype>("characters");
    QTest::addColumn<bool>("stored");
    // The stored form of a document adds a little to its text; a megabyte of text still fits 1 MiB.
    QTest::newRow("a megabyte of text") << qsizetype(1000 * 1000) << true;
    // 1024 × 1024 + 1 = 1,048,577 characters is refused, while the 1,000,000-character row still
    // fits.
    QTest::newRow("past 1 MiB of text") << qsizetype(1024 * 1024 + 1) << false;
    QTest::newRow("25 MB of text") << qsizetype(25 * 1000 * 1000) << false;
}

void CloudContractTest::documentSizeIsBounded()
{
    QFETCH(qsizetype, characters);
    QFETCH(bool, stored);
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    CloudDocuments& docs = m_target->documents();
    const QString path = QStringLiteral("users/") + alice.uid + QStringLiteral("/sessions/s1");
    // A small document is stored first, so the merge below grows an existing document, and a
    // refusal must leave it as it was.
    await(docs.set(path, {{QStringLiteral("notes"), QStringLiteral("short")}}));
    // Latin-1 letters are one UTF-16 unit each, so the character count and the text's size are the
    // same number.
    const QString text(characters, QLatin1Char('n'));
    // Growing a document by a merge counts the whole document, not only the request.
    const QString error = failureOf(docs.set(path, {{QStringLiteral("more"), text}}, true));
    const QVariantMap data = await(docs.get(path)).data;
    if (stored) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The whole stored text comes back, character for character.
        QCOMPARE(data.value(QStringLiteral("more")).toString().size(), characters);
        return;
    }
    QVERIFY2(error.startsWith(QLatin1String("invalid-argument")), qPrintable(error));
    // A refused merge leaves only the original field; neither the large text nor anything else was
    // added.
    QCOMPARE(data, (QVariantMap{{QStringLiteral("notes"), QStringLiteral("short")}}));
}

// --- queries and streams --------------------------------------------------------------------

void CloudContractTest::queries_data()
{
    // An empty whereField means no filter, an empty orderBy orders by id, and a limit of 0 means
    // no limit, as the rows show.
    QTest::addColumn<QString>("whereField");
    QTest::addColumn<QVariant>("whereEquals");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    // Documents: a (track Spa, t=1000), b (Spa, t=3000), c (Monza, t=2000), d (Spa, no t),
    // e (track 1 as a number, t=4000).
    QTest::newRow("whole collection, by id") << "" << QVariant() << "" << 0 << QStringList{"a", "b", "c", "d", "e"};
    // Ordering by t is descending, e at 4000 down to a at 1000. d, which has no t, is left out.
    QTest::newRow("order descending, no t left out") << "" << QVariant() << "t" << 0 << QStringList{"e", "b", "c", "a"};
    QTest::newRow("order with limit") << "" << QVariant() << "t" << 2 << QStringList{"e", "b"};
    // The largest int as a limit gives the same rows as no limit.
    QTest::newRow("the largest limit") << "" << QVariant() << "t" << std::numeric_limits<int>::max() << QStringList{"e", "b", "c", "a"};
    QTest::newRow("equality, order, limit") << "track" << QVariant(QStringLiteral("Spa")) << "t" << 1 << QStringList{"b"};
    QTest::newRow("equality only") << "track" << QVariant(QStringLiteral("Spa")) << "" << 0 << QStringList{"a", "b", "d"};
    // The text "1" does not match e's numeric track, so equality compares kinds as well as values.
    QTest::newRow("text does not match a number") << "track" << QVariant(QStringLiteral("1")) << "" << 0 << QStringList{};
    // An int 1 finds e's numeric track.
    QTest::newRow("number matches a number") << "track" << QVariant(1) << "" << 0 << QStringList{"e"};
    QTest::newRow("equality on a timestamp") << "t" << QVariant(millis(2000)) << "" << 0 << QStringList{"c"};
    // b's flag is the integer 1, so only a's true matches a boolean true.
    QTest::newRow("equality on a bool") << "flag" << QVariant(true) << "" << 0 << QStringList{"a"};
    QTest::newRow("no match") << "track" << QVariant(QStringLiteral("Suzuka")) << "t" << 10 << QStringList{};
    // Field names starting with "$" are found by the names they were written with.
    QTest::newRow("equality on a $ field") << "$n" << QVariant(2) << "" << 0 << QStringList{"e"};
    // Only a, c and e have a field named exactly "$n". Ordered descending, 3, 2, 1 gives a, e, c;
    // b's "n" and d's "$$n" are different names.
    QTest::newRow("order by a $ field") << "" << QVariant() << "$n" << 0 << QStringList{"a", "e", "c"};
}

void CloudContractTest::queries()
{
    QFETCH(QString, whereField);
    QFETCH(QVariant, whereEquals);
    QFETCH(QString, orderBy);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    const QString sessions = QStringLiteral("users/") + alice.uid + QStringLiteral("/sessions");
    CloudDocuments& docs = m_target->documents();
    // Writes one document of the sessions collection by id; every row stores the same five.
    auto put = [&](const QString& id, const QVariantMap& data) { await(docs.set(sessions + QLatin1Char('/') + id, data)); };
    put(QStringLiteral("a"), {{QStringLiteral("track"), QStringLiteral("Spa")}, {QStringLiteral("t"), millis(1000)}, {QStringLiteral("flag"), true},
                              {QStringLiteral("$n"), 3}});
    put(QStringLiteral("b"), {{QStringLiteral("track"), QStringLiteral("Spa")}, {QStringLiteral("t"), millis(3000)}, {QStringLiteral("flag"), 1},
                              {QStringLiteral("n"), 2}});
    put(QStringLiteral("c"), {{QStringLiteral("track"), QStringLiteral("Monza")}, {QStringLiteral("t"), millis(2000)}, {QStringLiteral("$n"), 1}});
    // d has no t and no "$n"; it exists to be left out of ordered results and to hold the "$$n"
    // name.
    put(QStringLiteral("d"), {{QStringLiteral("track"), QStringLiteral("Spa")}, {QStringLiteral("$$n"), 2}});
    // e's track is the number 1, not text, for the kind checks in the equality rows.
    put(QStringLiteral("e"), {{QStringLiteral("track"), 1}, {QStringLiteral("t"), millis(4000)}, {QStringLiteral("$n"), 2}});
    // Another user's collection of the same name is not part of the result.
    await(docs.set(QStringLiteral("users/") + alice.uid + QStringLiteral("/other/a"), {{QStringLiteral("t"), millis(9000)}}));

    // The fields are, in order, collection, filter field, filter value, order field and limit.
    Query query{sessions, whereField, whereEquals, orderBy, limit};
    const Docs result = await(docs.query(query));
    QCOMPARE(ids(result), expected);
    for (const auto& doc : result) {
        QVERIFY(doc.exists);
        // Every result has its full path: the collection plus its id.
        QCOMPARE(doc.path, sessions + QLatin1Char('/') + doc.id);
    }
}

void CloudContractTest::liveQueryFollowsChanges()
{
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    CloudDocuments& docs = m_target->documents();
    // A top-level collection, not one under a user, which the query below reads as Alice.
    const QString chat = QStringLiteral("world_chat_messages");
    auto message = [&](const QString& text, qint64 t) {
        return QVariantMap{{QStringLiteral("userId"), alice.uid}, {QStringLiteral("message"), text}, {QStringLiteral("timestamp"), millis(t)}};
    };
    await(docs.set(chat + QStringLiteral("/m1"), message(QStringLiteral("one"), 1000)));

    QObject owner;
    // Ordered by timestamp and limited to 2, so the newest two messages make up the result.
    CloudStream* stream = docs.watchQuery({chat, {}, {}, QStringLiteral("timestamp"), 2}, &owner);
    Deliveries seen(stream);
    // The first delivery is the state at subscription time, before any write below.
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 1, kLiveDeliveryMs);
    QCOMPARE(ids(seen.results[0]), QStringList{QStringLiteral("m1")});

    await(docs.set(chat + QStringLiteral("/m2"), message(QStringLiteral("two"), 2000)));  // add
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 2, kLiveDeliveryMs);
    // The newest message comes first because the order is descending.
    QCOMPARE(ids(seen.results[1]), (QStringList{QStringLiteral("m2"), QStringLiteral("m1")}));

    await(docs.update(chat + QStringLiteral("/m1"), {{QStringLiteral("message"), QStringLiteral("edited")}}));  // change
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 3, kLiveDeliveryMs);
    // A change to a field that is not part of the order still redelivers the whole result; m1 is
    // the second entry.
    QCOMPARE(seen.results[2][1].data.value(QStringLiteral("message")), QVariant(QStringLiteral("edited")));

    await(docs.remove(chat + QStringLiteral("/m2")));  // delete
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 4, kLiveDeliveryMs);
    // After m2 is removed the result shrinks to m1 alone; nothing older exists to fill the place.
    QCOMPARE(ids(seen.results[3]), QStringList{QStringLiteral("m1")});
    QVERIFY(seen.errors.isEmpty());

    // Cancelled: later writes reach nobody and nothing breaks.
    int afterCancel = 0;
    // Connected before the delete, so any signal the stream still emitted would be counted.
    QObject::connect(stream, &CloudStream::changed, &owner, [&] { ++afterCancel; });
    // Deleting the stream ends the subscription. It also cuts the Deliveries connections, whose
    // context is the stream.
    delete stream;
    await(docs.set(chat + QStringLiteral("/m3"), message(QStringLiteral("three"), 3000)));
    // Two passes through the event loop give any queued delivery a chance to arrive before the
    // count is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(afterCancel, 0);
    // The write made after the delete did land: m3 and m1 now make up the top two.
    QCOMPARE(await(docs.query({chat, {}, {}, QStringLiteral("timestamp"), 2})).size(), 2);
}

void CloudContractTest::liveQueryIgnoresChangesOutsideItsResult()
{
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    CloudDocuments& docs = m_target->documents();
    const QString base = QStringLiteral("users/") + alice.uid;
    // "new" has the larger t, so it alone is the result of the limit-1 descending query below.
    await(docs.set(base + QStringLiteral("/sessions/new"), {{QStringLiteral("t"), i64(10)}}));
    await(docs.set(base + QStringLiteral("/sessions/old"), {{QStringLiteral("t"), i64(1)}}));

    QObject owner;
    // The stream pointer is not kept; the watch ends when owner goes at the end of the function.
    Deliveries seen(docs.watchQuery({base + QStringLiteral("/sessions"), {}, {}, QStringLiteral("t"), 1}, &owner));
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 1, kLiveDeliveryMs);
    // Below the limit, in another collection, or in the parent document: the result stays the same.
    await(docs.update(base + QStringLiteral("/sessions/old"), {{QStringLiteral("note"), QStringLiteral("x")}}));
    await(docs.set(base + QStringLiteral("/laps/x"), {{QStringLiteral("t"), i64(99)}}));
    await(docs.set(base, {{QStringLiteral("firstName"), QStringLiteral("A")}}));
    // A change that does reach the result is delivered, and only it.
    await(docs.update(base + QStringLiteral("/sessions/new"), {{QStringLiteral("note"), QStringLiteral("y")}}));
    // The change to the one document in the result is the second delivery.
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 2, kLiveDeliveryMs);
    // The extra pass through the event loop lets any delivery from the three earlier writes
    // surface. The count must still be 2.
    QCoreApplication::processEvents();
    QCOMPARE(seen.results.size(), 2);
    QCOMPARE(seen.results[1][0].data.value(QStringLiteral("note")), QVariant(QStringLiteral("y")));
}

void CloudContractTest::liveDocument()
{
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    CloudDocuments& docs = m_target->documents();
    const QString path = QStringLiteral("users/") + alice.uid;
    QObject owner;
    // Watching a document that does not exist yet still gives a first delivery.
    Deliveries seen(docs.watchDocument(path, &owner));
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 1, kLiveDeliveryMs);
    // A document watch delivers a list of exactly one snapshot, even for a missing document.
    QCOMPARE(seen.results[0].size(), 1);
    QVERIFY(!seen.results[0][0].exists);

    await(docs.set(path, {{QStringLiteral("firstName"), QStringLiteral("Alice")}}));
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 2, kLiveDeliveryMs);
    // Creating the document is delivered as an existing snapshot whose id is the uid.
    QVERIFY(seen.results[1][0].exists);
    QCOMPARE(seen.results[1][0].id, alice.uid);
    await(docs.update(path, {{QStringLiteral("firstName"), QStringLiteral("Alicia")}}));
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 3, kLiveDeliveryMs);
    QCOMPARE(seen.results[2][0].data.value(QStringLiteral("firstName")), QVariant(QStringLiteral("Alicia")));
    await(docs.remove(path));
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 4, kLiveDeliveryMs);
    // Removal is delivered as a snapshot that no longer exists, not as an empty list.
    QVERIFY(!seen.results[3][0].exists);
}

void CloudContractTest::streamEventsComeAfterTheCommit()
{
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    CloudDocuments& docs = m_target->documents();
    const QString path = QStringLiteral("users/") + alice.uid;
    QObject owner;
    // Nothing is connected to the stream yet, so a synchronous delivery at this point would be
    // lost.
    CloudStream* stream = docs.watchDocument(path, &owner);
    // Subscribing delivers nothing synchronously: the caller can connect first.
    Deliveries seen(stream);
    // No delivery has arrived at this point, even for the initial state.
    QCOMPARE(seen.results.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 1, kLiveDeliveryMs);

    // The handler reads the store: the write it is told about is already committed.
    QVariant readInHandler;
    // The handler reads the store inside the delivery, to show the write is already visible there.
    QObject::connect(stream, &CloudStream::changed, &owner, [&](const Docs&) {
        readInHandler = await(docs.get(path)).data.value(QStringLiteral("lap"));
    });
    await(docs.set(path, {{QStringLiteral("lap"), i64(7)}}));
    QCOMPARE(seen.results.size(), 1);  // not from inside the write
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 2, kLiveDeliveryMs);
    // The handler saw the value just written, 7.
    QCOMPARE(readInHandler.toLongLong(), 7);
}

// --- access rules ---------------------------------------------------------------------------

namespace {

// Holds what each rule case needs. The target is a reference, so a context lives only within the
// test that builds it.
struct RuleContext {
    CloudTarget& target;
    QString alice;  // owner of everything prepared
    QString bob;    // a signed-in stranger
    QDateTime now;  // the back end's clock
};

using RuleAction = std::function<QCoro::Task<>(RuleContext&)>;

// One named access case. Its name becomes the data row's name, and its action builds the task to
// run.
struct RuleCase {
    const char* name;
    bool signedOut;  // run with nobody signed in instead of as bob
    RuleAction action;
};

// GCC 12 mishandles temporaries inside a co_await expression, so the helpers only build tasks
// and the one coroutine below awaits a task held in a variable.
template <typename T>
QCoro::Task<> discard(QCoro::Task<T> task)
{
    // Awaits the task and drops its result, so any task can become the QCoro::Task<> a RuleAction
    // returns. A failure still propagates.
    co_await std::move(task);
}
// Returns the store's task without awaiting it, so this is not itself a coroutine; the caller
// awaits it.
QCoro::Task<> setDoc(CloudTarget& t, const QString& path, const QVariantMap& data, bool merge = false)
{
    return t.documents().set(path, data, merge);
}
QCoro::Task<> updateDoc(CloudTarget& t, const QString& path, const QVariantMap& data)
{
    return t.documents().update(path, data);
}
QCoro::Task<> removeDoc(CloudTarget& t, const QString& path)
{
    return t.documents().remove(path);
}
QCoro::Task<> addDoc(CloudTarget& t, const QString& path, const QVariantMap& data)
{
    return discard(t.documents().add(path, data));
}
QCoro::Task<> getDoc(CloudTarget& t, const QString& path)
{
    return discard(t.documents().get(path));
}
QCoro::Task<> queryDocs(CloudTarget& t, const QString& path)
{
    // A query with no filter, id order and no limit over the whole collection.
    const Query query{path, {}, {}, {}, 0};
    return discard(t.documents().query(query));
}
QCoro::Task<> queryWhere(CloudTarget& t, const QString& path, const QString& field, const QVariant& equals)
{
    const Query query{path, field, equals, {}, 0};
    return discard(t.documents().query(query));
}
QCoro::Task<> queryOrdered(CloudTarget& t, const QString& path, const QString& field)
{
    const Query query{path, {}, {}, field, 0};
    return discard(t.documents().query(query));
}
QCoro::Task<> putBytes(CloudTarget& t, const QString& path)
{
    return t.storage().putBytes(path, kJpeg);
}
QCoro::Task<> removeFile(CloudTarget& t, const QString& path)
{
    return t.storage().remove(path);
}
QCoro::Task<> urlOf(CloudTarget& t, const QString& path)
{
    return discard(t.storage().downloadUrl(path));
}
// Runs two steps one after the other.
QCoro::Task<> both(std::function<QCoro::Task<>()> first, std::function<QCoro::Task<>()> second)
{
    // Each step is created only after the one before it finishes. That ordering lets later steps
    // depend on earlier ones, such as showing an account number after claiming it. A failure in
    // the first step skips the second.
    QCoro::Task<> one = first();
    co_await std::move(one);
    QCoro::Task<> two = second();
    co_await std::move(two);
}

// The minimal content of a chat message or comment: the writer's uid and a text.
QVariantMap by(const QString& uid, const QString& text = QStringLiteral("hi"))
{
    return {{QStringLiteral("userId"), uid}, {QStringLiteral("text"), text}};
}

// The prefix of a user's document path.
const QString U = QStringLiteral("users/");

// Alice's listing: an integer beyond 2^53 and a small one, whose kinds a like must not change.
QVariantMap preparedListing(const QString& alice)
{
    // Carol, in the likes, has no account. The two integers check that a like leaves other fields'
    // kinds as they were.
    return {{QStringLiteral("userId"), alice}, {QStringLiteral("title"), QStringLiteral("rig")},
            {QStringLiteral("likes"), QVariantList{QStringLiteral("carol")}},
            {QStringLiteral("rank"), i64(9007199254740993LL)}, {QStringLiteral("stock"), i64(5)}};
}

QVariantMap launchRecord(const QVariant& count)
{
    // A device launch record as anonymous devices write it: a server time and the given count,
    // written with a merge in the cases.
    return {{QStringLiteral("deviceId"), QStringLiteral("dev-1")}, {QStringLiteral("lastLaunch"), FieldValue::serverTimestamp()},
            {QStringLiteral("launchCount"), count}, {QStringLiteral("platform"), QStringLiteral("windows")}};
}

QVariantMap launchRecordWith(const QString& field, const QVariant& value)
{
    // Starts from a valid record with an increment of one, so the one replaced field is the only
    // thing a case varies.
    QVariantMap record = launchRecord(FieldValue::increment(qint64(1)));
    record.insert(field, value);
    return record;
}

// Alice's listing as prepared, with one change.
QVariantMap listingWith(const RuleContext& c, const QString& field, const QVariant& value)
{
    // The prepared listing with one field added or replaced, for writes that restate the whole
    // listing.
    QVariantMap listing = preparedListing(c.alice);
    listing.insert(field, value);
    return listing;
}

QCoro::Task<> signInAlice(CloudTarget& t)
{
    // The account and password are the ones prepareCommunity used for Alice.
    return discard(t.auth().signIn(QStringLiteral("alice@example.com"), kPassword));
}

// Runs `action` as Alice, the owner of everything prepared.
QCoro::Task<> asAlice(RuleContext& c, std::function<QCoro::Task<>()> action)
{
    // Signs in as Alice and then runs the action. The lambda holds a reference to c, so c must
    // live until the returned task finishes.
    return both([&c] { return signInAlice(c.target); }, std::move(action));
}

// A text of `count` characters as users count them; of every ten, the last two are emoji: a
// chequered flag, then a country flag (two code points), a family (five) or a rainbow flag (four),
// so neither UTF-16 units nor code points add up to it, and a flag follows an emoji.
QString textOf(int count)
{
    // For example, textOf(10) is eight "a", the chequered flag and the country flag. That is 10
    // characters as users count them, but 11 code points and 14 UTF-16 units.
    static const QString second[] = {QStringLiteral("🇩🇪"), QStringLiteral("👨‍👩‍👧"), QStringLiteral("🏳️‍🌈")};
    QString text;
    for (int i = 0; i < count; ++i) {
        // The second emoji cycles through the three kinds every ten characters, so longer texts
        // mix all three.
        if (i % 10 == 8)
            text += QStringLiteral("🏁");
        else if (i % 10 == 9)
            text += second[(i / 10) % 3];
        else
            text += QLatin1Char('a');
    }
    return text;
}

// A bug report or feature request with each text at its own length and a server timestamp.
QVariantMap report(int nameLength, int titleLength, int messageLength)
{
    return {{QStringLiteral("name"), textOf(nameLength)}, {QStringLiteral("title"), textOf(titleLength)},
            {QStringLiteral("message"), textOf(messageLength)}, {QStringLiteral("timestamp"), FieldValue::serverTimestamp()}};
}

// A chat message by the given uid, with an empty gif address and a server timestamp.
QVariantMap chatMessage(const QString& uid, int length)
{
    return {{QStringLiteral("message"), textOf(length)}, {QStringLiteral("gifUrl"), QString()}, {QStringLiteral("userId"), uid},
            {QStringLiteral("username"), QStringLiteral("Bob")}, {QStringLiteral("timestamp"), FieldValue::serverTimestamp()}};
}

// A listing of Bob's that expires `ms` after the back end's time.
QVariantMap listingExpiringIn(const RuleContext& c, qint64 ms)
{
    // The expiry is measured from the back end's time carried in the context, not the local system
    // time.
    return {{QStringLiteral("userId"), c.bob}, {QStringLiteral("title"), QStringLiteral("pedals")},
            {QStringLiteral("timestamp"), FieldValue::serverTimestamp()}, {QStringLiteral("expireAt"), c.now.addMSecs(ms)}};
}

// 30 × 24 × 3600 × 1000 + 60,000 = 2,592,060,000 ms, the longest lifetime a new listing may have.
constexpr qint64 kListingLifeMs = 30LL * 24 * 3600 * 1000 + 60 * 1000;  // 30 days and a minute

// A like as the program sends it: only the caller's uid added to likes.
QVariantMap likeBy(const QString& uid)
{
    return {{QStringLiteral("likes"), FieldValue::arrayUnion({uid})}};
}

const QList<RuleCase>& refusedCases()
{
    // Built once and kept for the program's life, so the indices addRuleRows stores in the data
    // rows still name the same cases when accessRefused runs.
    static const QList<RuleCase> cases = {
        {"set another user's document", false, [](RuleContext& c) { return setDoc(c.target, U + c.alice, {{"firstName", "X"}}); }},
        {"update another user's document", false, [](RuleContext& c) { return updateDoc(c.target, U + c.alice, {{"firstName", "X"}}); }},
        {"delete another user's document", false, [](RuleContext& c) { return removeDoc(c.target, U + c.alice); }},
        {"create a user document while signed out", true, [](RuleContext& c) { return setDoc(c.target, U + c.alice + "x", {{"a", 1}}); }},
        {"add to another user's sessions", false, [](RuleContext& c) { return addDoc(c.target, U + c.alice + "/sessions", {{"a", 1}}); }},
        {"delete another user's session", false, [](RuleContext& c) { return removeDoc(c.target, U + c.alice + "/sessions/s1"); }},
        {"read another user's session", false, [](RuleContext& c) { return getDoc(c.target, U + c.alice + "/sessions/s1"); }},
        {"query another user's sessions", false, [](RuleContext& c) { return queryDocs(c.target, U + c.alice + "/sessions"); }},
        {"query a user's sessions signed out", true, [](RuleContext& c) { return queryDocs(c.target, U + c.alice + "/sessions"); }},
        {"chat message in another's name", false, [](RuleContext& c) { return addDoc(c.target, "world_chat_messages", by(c.alice)); }},
        {"chat message without userId", false, [](RuleContext& c) { return addDoc(c.target, "world_chat_messages", {{"text", "x"}}); }},
        {"chat message signed out", true, [](RuleContext& c) { return addDoc(c.target, "world_chat_messages", by(QString())); }},
        {"edit another's chat message", false, [](RuleContext& c) { return updateDoc(c.target, "world_chat_messages/m1", {{"text", "x"}}); }},
        {"delete another's chat message", false, [](RuleContext& c) { return removeDoc(c.target, "world_chat_messages/m1"); }},
        {"overwrite another's listing", false, [](RuleContext& c) { return setDoc(c.target, "marketplace/l1", by(c.bob)); }},
        {"delete another's listing", false, [](RuleContext& c) { return removeDoc(c.target, "marketplace/l1"); }},
        {"delete another's paint post", false, [](RuleContext& c) { return removeDoc(c.target, "paint_submissions/p1"); }},
        {"comment in another's name", false, [](RuleContext& c) { return addDoc(c.target, "marketplace/l1/comments", by(c.alice)); }},
        {"delete another's comment", false, [](RuleContext& c) { return removeDoc(c.target, "paint_submissions/p1/comments/c1"); }},
        {"edit another's comment", false, [](RuleContext& c) { return updateDoc(c.target, "marketplace/l1/comments/c1", {{"text", "x"}}); }},
        {"like in another's name", false,
         [](RuleContext& c) { return updateDoc(c.target, "marketplace/l1", {{"likes", FieldValue::arrayUnion({"zed"})}}); }},
        {"unlike someone else", false,
         [](RuleContext& c) { return updateDoc(c.target, "marketplace/l1", {{"likes", FieldValue::arrayRemove({"carol"})}}); }},
        {"like plus another change", false,
         [](RuleContext& c) {
             // Adds Bob's like and also changes the title in one update, which is refused.
             return updateDoc(c.target, "paint_submissions/p1", {{"likes", FieldValue::arrayUnion({c.bob})}, {"title", "mine"}});
         }},
        {"replace the likes array", false,
         [](RuleContext& c) { return updateDoc(c.target, "marketplace/l1", {{"likes", QVariantList{c.bob}}}); }},
        {"like signed out", true,
         [](RuleContext& c) { return updateDoc(c.target, "marketplace/l1", {{"likes", FieldValue::arrayUnion({QString()})}}); }},
        {"unknown sub-collection of a listing", false, [](RuleContext& c) { return addDoc(c.target, "marketplace/l1/notes", by(c.bob)); }},
        {"read bug reports", false, [](RuleContext& c) { return queryDocs(c.target, "bug_reports"); }},
        {"read a bug report", false, [](RuleContext& c) { return getDoc(c.target, "bug_reports/r1"); }},
        {"read feature requests", false, [](RuleContext& c) { return queryDocs(c.target, "feature_requests"); }},
        {"overwrite a bug report", false, [](RuleContext& c) { return setDoc(c.target, "bug_reports/r1", {{"title", "x"}}); }},
        {"delete a feature request", false, [](RuleContext& c) { return removeDoc(c.target, "feature_requests/f1"); }},
        {"launch record, increment of 2", true,
         [](RuleContext& c) { return setDoc(c.target, "anonymous_devices/dev-1", launchRecord(FieldValue::increment(qint64(2))), true); }},
        {"launch record, plain count", true,
         [](RuleContext& c) { return setDoc(c.target, "anonymous_devices/dev-1", launchRecord(QVariant(1)), true); }},
        {"launch record, without merge", true,
         [](RuleContext& c) { return setDoc(c.target, "anonymous_devices/dev-1", launchRecord(FieldValue::increment(qint64(1))), false); }},
        {"launch record, extra field", false,
         [](RuleContext& c) {
             // An otherwise valid launch record with an extra userId field.
             QVariantMap data = launchRecord(FieldValue::increment(qint64(1)));
             data.insert("userId", c.bob);
             return setDoc(c.target, "anonymous_devices/dev-1", data, true);
         }},
        {"launch record, read", true, [](RuleContext& c) { return getDoc(c.target, "anonymous_devices/dev-1"); }},
        {"launch record, delete", false, [](RuleContext& c) { return removeDoc(c.target, "anonymous_devices/dev-1"); }},
        {"claim an account number for another", false,
         [](RuleContext& c) { return setDoc(c.target, "account_numbers/123456", {{"claimants", FieldValue::arrayUnion({c.alice})}}, true); }},
        {"replace an account number's claimants", false,
         [](RuleContext& c) { return setDoc(c.target, "account_numbers/123456", {{"claimants", QVariantList{c.bob}}}, true); }},
        {"drop a claim on an account number", false,
         [](RuleContext& c) { return setDoc(c.target, "account_numbers/123456", {{"claimants", FieldValue::arrayRemove({c.alice})}}, true); }},
        {"delete an account number", false, [](RuleContext& c) { return removeDoc(c.target, "account_numbers/123456"); }},
        {"claim an account number signed out", true,
         [](RuleContext& c) { return setDoc(c.target, "account_numbers/654321", {{"claimants", FieldValue::arrayUnion({QString()})}}, true); }},
        {"read an account number signed out", true, [](RuleContext& c) { return getDoc(c.target, "account_numbers/123456"); }},
        {"app settings, write", false, [](RuleContext& c) { return updateDoc(c.target, "app_settings/windows", {{"latest_version", "9"}}); }},
        {"unknown collection, write", false, [](RuleContext& c) { return addDoc(c.target, "scratch", by(c.bob)); }},
        {"unknown collection, read", false, [](RuleContext& c) { return queryDocs(c.target, "scratch"); }},
        {"upload another's avatar", false, [](RuleContext& c) { return putBytes(c.target, "avatars/" + c.alice + ".jpg"); }},
        {"delete another's avatar", false, [](RuleContext& c) { return removeFile(c.target, "avatars/" + c.alice + ".jpg"); }},
        {"upload an avatar signed out", true, [](RuleContext& c) { return putBytes(c.target, "avatars/x.jpg"); }},
        {"upload into another's listing folder", false, [](RuleContext& c) { return putBytes(c.target, "marketplace/" + c.alice + "/a.jpg"); }},
        {"upload into another's paint folder", false, [](RuleContext& c) { return putBytes(c.target, "paint_submissions/" + c.alice + "/a.jpg"); }},
        {"upload another's promo avatar", false, [](RuleContext& c) { return putBytes(c.target, "promo_avatars/" + c.alice + ".jpg"); }},
        {"upload another's promo banner", false, [](RuleContext& c) { return putBytes(c.target, "promo_banners/" + c.alice + ".jpg"); }},
        {"upload an avatar of another name", false, [](RuleContext& c) { return putBytes(c.target, "avatars/" + c.bob + ".png"); }},
        {"upload to a folder with no rule", false, [](RuleContext& c) { return putBytes(c.target, "misc/" + c.bob + ".jpg"); }},
        // Other users' private fields cannot be probed through the order or a filter of a query.
        {"filter users on e-mail", false, [](RuleContext& c) { return queryWhere(c.target, "users", "email", "alice@example.com"); }},
        {"filter users on account number", false, [](RuleContext& c) { return queryWhere(c.target, "users", "accountNumber", "123456"); }},
        {"order users by e-mail signed out", true, [](RuleContext& c) { return queryOrdered(c.target, "users", "email"); }},
        {"order users by phone", false, [](RuleContext& c) { return queryOrdered(c.target, "users", "phone"); }},
        {"order users by device", false, [](RuleContext& c) { return queryOrdered(c.target, "users", "activeDeviceId"); }},
        {"order users by last seen", false, [](RuleContext& c) { return queryOrdered(c.target, "users", "lastSeen"); }},
        // Account numbers: nobody lists them or reads another's claim, and a claim never moves.
        {"list account numbers", false, [](RuleContext& c) { return queryDocs(c.target, "account_numbers"); }},
        {"read another's account number claim", false, [](RuleContext& c) { return getDoc(c.target, "account_numbers/123456"); }},
        {"claim another's account number with a plain set", false,
         [](RuleContext& c) { return setDoc(c.target, "account_numbers/123456", {{"claimants", QVariantList{c.bob}}}); }},
        {"join another's account number claim", false,
         [](RuleContext& c) { return setDoc(c.target, "account_numbers/123456", {{"claimants", FieldValue::arrayUnion({c.bob})}}, true); }},
        {"claim an account number with extra fields", false,
         [](RuleContext& c) { return setDoc(c.target, "account_numbers/222222", {{"claimants", QVariantList{c.bob}}, {"note", "x"}}); }},
        {"user document with an unclaimed account number", false,
         [](RuleContext& c) { return setDoc(c.target, U + c.bob, {{"firstName", "Bob"}, {"accountNumber", "999999"}}); }},
        {"user document showing another's account number", false,
         [](RuleContext& c) { return setDoc(c.target, U + c.bob, {{"firstName", "Bob"}, {"accountNumber", "123456"}}); }},
        {"account number as a number", false,
         [](RuleContext& c) {
             // The claim succeeds, but a user document with the account number as an integer
             // instead of text is refused.
             return both([&c] { return setDoc(c.target, "account_numbers/777777", {{"claimants", FieldValue::arrayUnion({c.bob})}}, true); },
                         [&c] { return setDoc(c.target, U + c.bob, {{"accountNumber", 777777}}); });
         }},
        // Chat uploads live in their owner's folder.
        {"chat upload outside one's folder", false, [](RuleContext& c) { return putBytes(c.target, "world_chat_uploads/1700000000000_a.pdf"); }},
        {"replace another's chat upload", false,
         [](RuleContext& c) { return putBytes(c.target, "world_chat_uploads/" + c.alice + "/1700000000000_a.pdf"); }},
        {"delete another's chat upload", false,
         [](RuleContext& c) { return removeFile(c.target, "world_chat_uploads/" + c.alice + "/1700000000000_a.pdf"); }},
        {"delete another's listing picture", false, [](RuleContext& c) { return removeFile(c.target, "marketplace/" + c.alice + "/1_0.jpg"); }},
        {"delete another's paint picture", false, [](RuleContext& c) { return removeFile(c.target, "paint_submissions/" + c.alice + "/1_0.jpg"); }},
        {"delete another's promo avatar", false, [](RuleContext& c) { return removeFile(c.target, "promo_avatars/" + c.alice + ".jpg"); }},
        {"delete another's promo banner", false, [](RuleContext& c) { return removeFile(c.target, "promo_banners/" + c.alice + ".jpg"); }},
        // Likes: everyone, the author too, adds or removes only their own uid.
        {"new listing liked by others", false,
         [](RuleContext& c) { return addDoc(c.target, "marketplace", {{"userId", c.bob}, {"likes", QVariantList{c.alice}}}); }},
        {"new post with a likes text", false, [](RuleContext& c) { return addDoc(c.target, "paint_submissions", {{"userId", c.bob}, {"likes", "x"}}); }},
        {"author adds another's like", false,
         [](RuleContext& c) { return asAlice(c, [&c] { return updateDoc(c.target, "marketplace/l1", {{"likes", FieldValue::arrayUnion({c.bob})}}); }); }},
        {"author removes another's like", false,
         [](RuleContext& c) { return asAlice(c, [&c] { return updateDoc(c.target, "marketplace/l1", {{"likes", FieldValue::arrayRemove({"carol"})}}); }); }},
        {"author clears the likes", false,
         [](RuleContext& c) { return asAlice(c, [&c] { return updateDoc(c.target, "marketplace/l1", {{"likes", FieldValue::deleteField()}}); }); }},
        // Each copy of a uid would count as one more like.
        {"own like three times by a merge", false,
         [](RuleContext& c) { return setDoc(c.target, "marketplace/l1", {{"likes", QVariantList{"carol", c.bob, c.bob, c.bob}}}, true); }},
        {"new post liked twice by its author", false,
         [](RuleContext& c) { return addDoc(c.target, "paint_submissions", {{"userId", c.bob}, {"likes", QVariantList{c.bob, c.bob}}}); }},
        {"author likes their own listing twice", false,
         [](RuleContext& c) {
             // Alice restates her whole listing with her own uid twice in likes, which is refused.
             return asAlice(c, [&c] { return setDoc(c.target, "marketplace/l1", listingWith(c, "likes", QVariantList{"carol", c.alice, c.alice})); });
         }},
        {"author gives the post to another user", false,
         [](RuleContext& c) { return asAlice(c, [&c] { return updateDoc(c.target, "paint_submissions/p1", {{"userId", c.bob}}); }); }},
        // A like leaves every other field as it was, kind included.
        {"like that turns an integer into a real", false,
         [](RuleContext& c) {
             // Restates the listing with Bob's like added and stock changed from the integer 5 to
             // the real 5.0.
             QVariantMap listing = listingWith(c, "stock", 5.0);
             listing.insert("likes", QVariantList{"carol", c.bob});
             return setDoc(c.target, "marketplace/l1", listing);
         }},
        {"like that rounds a large integer", false,
         [](RuleContext& c) {
             // 9007199254740992.0 differs by one from the stored integer rank, so restating it as
             // a real would change the value.
             QVariantMap listing = listingWith(c, "rank", 9007199254740992.0);
             listing.insert("likes", QVariantList{"carol", c.bob});
             return setDoc(c.target, "marketplace/l1", listing);
         }},
        // Launch records: the server's time and the record's own id.
        {"launch record, text lastLaunch", true,
         [](RuleContext& c) { return setDoc(c.target, "anonymous_devices/dev-1", launchRecordWith("lastLaunch", "9999-12-31"), true); }},
        {"launch record, far-future lastLaunch", true,
         [](RuleContext& c) {
             // A timestamp far in the future instead of the server's time.
             return setDoc(c.target, "anonymous_devices/dev-1", launchRecordWith("lastLaunch", QDateTime(QDate(9999, 12, 31), QTime(0, 0))), true);
         }},
        {"launch record, another deviceId", true,
         [](RuleContext& c) { return setDoc(c.target, "anonymous_devices/dev-1", launchRecordWith("deviceId", "dev-2"), true); }},
        {"launch record, deviceId as server time", true,
         [](RuleContext& c) { return setDoc(c.target, "anonymous_devices/dev-1", launchRecordWith("deviceId", FieldValue::serverTimestamp()), true); }},
        {"launch record, platform as server time", true,
         [](RuleContext& c) { return setDoc(c.target, "anonymous_devices/dev-1", launchRecordWith("platform", FieldValue::serverTimestamp()), true); }},
        // Community boards other than the world chat need a signed-in reader.
        {"query listings signed out", true, [](RuleContext& c) { return queryDocs(c.target, "marketplace"); }},
        {"read a listing signed out", true, [](RuleContext& c) { return getDoc(c.target, "marketplace/l1"); }},
        {"query paint posts signed out", true, [](RuleContext& c) { return queryDocs(c.target, "paint_submissions"); }},
        {"read paint comments signed out", true, [](RuleContext& c) { return queryDocs(c.target, "paint_submissions/p1/comments"); }},
        {"read a listing comment signed out", true, [](RuleContext& c) { return getDoc(c.target, "marketplace/l1/comments/c1"); }},
        {"listing expiring after 30 days and a minute", false,
         [](RuleContext& c) { return addDoc(c.target, "marketplace", listingExpiringIn(c, kListingLifeMs + 1)); }},
        {"listing extended past 30 days and a minute", false,
         [](RuleContext& c) {
             // Extends the expiry to 1,000 ms past the 30 days and a minute, measured from the
             // back end's time.
             return asAlice(c, [&c] { return updateDoc(c.target, "marketplace/l1", {{"expireAt", c.now.addMSecs(kListingLifeMs + 1000)}}); });
         }},
        {"listing expiry as text", false,
         [](RuleContext& c) {
             // A listing that is otherwise valid and expires now, with the expiry then replaced by
             // text.
             QVariantMap listing = listingExpiringIn(c, 0);
             listing.insert("expireAt", "never");
             return addDoc(c.target, "marketplace", listing);
         }},
        {"delete another's comment on another's post", false,
         [](RuleContext& c) {
             // createUser signs Carol in, so the removal runs as Carol: she is neither the
             // comment's author (Bob) nor the post's owner (Alice).
             return both([&c] { return discard(c.target.auth().createUser(QStringLiteral("carol@example.com"), kPassword)); },
                         [&c] { return removeDoc(c.target, "paint_submissions/p1/comments/c2"); });
         }},
        // Length limits of texts users type.
        {"chat message over 2000 characters", false, [](RuleContext& c) { return addDoc(c.target, "world_chat_messages", chatMessage(c.bob, 2001)); }},
        {"bug report name over 100 characters", true, [](RuleContext& c) { return addDoc(c.target, "bug_reports", report(101, 1, 1)); }},
        {"bug report title over 200 characters", true, [](RuleContext& c) { return addDoc(c.target, "bug_reports", report(1, 201, 1)); }},
        {"bug report message over 5000 characters", true, [](RuleContext& c) { return addDoc(c.target, "bug_reports", report(1, 1, 5001)); }},
        {"feature request name over 100 characters", false, [](RuleContext& c) { return addDoc(c.target, "feature_requests", report(101, 1, 1)); }},
        {"feature request title over 200 characters", false, [](RuleContext& c) { return addDoc(c.target, "feature_requests", report(1, 201, 1)); }},
        {"feature request message over 5000 characters", false,
         [](RuleContext& c) { return addDoc(c.target, "feature_requests", report(1, 1, 5001)); }},
        {"bug report message not a text", true,
         [](RuleContext& c) {
             // A report with every text within its limit, whose message then becomes a list of two
             // 5000-character texts.
             QVariantMap data = report(1, 1, 1);
             data.insert("message", QVariantList{textOf(5000), textOf(5000)});
             return addDoc(c.target, "bug_reports", data);
         }},
    };
    // A reference to the static list is returned, so each call sees the same cases in the same
    // order.
    return cases;
}

const QList<RuleCase>& allowedCases()
{
    // Built once like refusedCases; each allowed case must finish with no error at all.
    static const QList<RuleCase> cases = {
        {"read another user's public profile", false, [](RuleContext& c) { return getDoc(c.target, U + c.alice); }},
        {"query users signed out", true, [](RuleContext& c) { return queryDocs(c.target, "users"); }},
        {"own chat message", false, [](RuleContext& c) { return addDoc(c.target, "world_chat_messages", by(c.bob)); }},
        {"read chat signed out", true, [](RuleContext& c) { return queryDocs(c.target, "world_chat_messages"); }},
        {"like a listing", false, [](RuleContext& c) { return updateDoc(c.target, "marketplace/l1", {{"likes", FieldValue::arrayUnion({c.bob})}}); }},
        {"like a listing twice", false,
         [](RuleContext& c) {
             // The same like sent twice succeeds both times; arrayUnion does not add the uid a
             // second time.
             auto like = [&c] { return updateDoc(c.target, "marketplace/l1", likeBy(c.bob)); };
             return both(like, like);
         }},
        {"unlike a paint post", false,
         [](RuleContext& c) {
             // Bob likes the post and then removes his own like.
             return both([&c] { return updateDoc(c.target, "paint_submissions/p1", likeBy(c.bob)); },
                         [&c] { return updateDoc(c.target, "paint_submissions/p1", {{"likes", FieldValue::arrayRemove({c.bob})}}); });
         }},
        {"own comment", false, [](RuleContext& c) { return addDoc(c.target, "paint_submissions/p1/comments", by(c.bob)); }},
        {"read comments", false, [](RuleContext& c) { return queryDocs(c.target, "marketplace/l1/comments"); }},
        {"bug report signed out", true, [](RuleContext& c) { return addDoc(c.target, "bug_reports", {{"title", "crash"}}); }},
        {"feature request", false, [](RuleContext& c) { return addDoc(c.target, "feature_requests", {{"title", "more"}}); }},
        {"launch record signed out", true,
         [](RuleContext& c) { return setDoc(c.target, "anonymous_devices/dev-2", launchRecordWith("deviceId", "dev-2"), true); }},
        {"claim an account number", false,
         [](RuleContext& c) { return setDoc(c.target, "account_numbers/777777", {{"claimants", FieldValue::arrayUnion({c.bob})}}, true); }},
        {"claim an account number again, read it and show it", false,
         [](RuleContext& c) {
             // Two identical claims, then a read of the claim, then Bob's user document showing
             // the number, each step after the one before.
             auto claim = [&c] { return setDoc(c.target, "account_numbers/777777", {{"claimants", FieldValue::arrayUnion({c.bob})}}, true); };
             return both([&c, claim] { return both(claim, claim); },
                         [&c] {
                             return both([&c] { return getDoc(c.target, "account_numbers/777777"); },
                                         [&c] { return setDoc(c.target, U + c.bob, {{"firstName", "Bob"}, {"accountNumber", "777777"}}); });
                         });
         }},
        {"claim an account number with a plain set", false,
         [](RuleContext& c) { return setDoc(c.target, "account_numbers/888888", {{"claimants", QVariantList{c.bob}}}); }},
        {"query users by first name", false, [](RuleContext& c) { return queryWhere(c.target, "users", "firstName", "Alice"); }},
        {"order users by last name signed out", true, [](RuleContext& c) { return queryOrdered(c.target, "users", "lastName"); }},
        {"query own sessions by a private field", false,
         [](RuleContext& c) { return queryWhere(c.target, U + c.bob + "/sessions", "trackName", "Spa"); }},
        {"own session added and read", false,
         [](RuleContext& c) {
             return both([&c] { return setDoc(c.target, U + c.bob + "/sessions/s9", {{"trackName", "Spa"}}); },
                         [&c] { return getDoc(c.target, U + c.bob + "/sessions/s9"); });
         }},
        {"new listing liked by its author", false,
         [](RuleContext& c) { return addDoc(c.target, "marketplace", {{"userId", c.bob}, {"likes", QVariantList{c.bob}}}); }},
        {"author likes their own listing", false,
         [](RuleContext& c) { return asAlice(c, [&c] { return updateDoc(c.target, "marketplace/l1", likeBy(c.alice)); }); }},
        {"author edits a liked listing", false,
         [](RuleContext& c) { return asAlice(c, [&c] { return updateDoc(c.target, "marketplace/l1", {{"title", "rig v2"}}); }); }},
        {"author edits a listing whose old likes repeat a uid", false,
         [](RuleContext& c) {
             // Stores a listing whose likes already repeat a uid; an edit by the author that does
             // not touch likes is still accepted.
             c.target.seed("marketplace/l1", listingWith(c, "likes", QVariantList{"carol", "carol"}));
             return asAlice(c, [&c] { return updateDoc(c.target, "marketplace/l1", {{"title", "rig v2"}}); });
         }},
        {"like that restates every field", false,
         [](RuleContext& c) {
             // Restating every prepared field unchanged, kinds included, with only Bob's like
             // added is accepted.
             QVariantMap listing = preparedListing(c.alice);
             listing.insert("likes", QVariantList{"carol", c.bob});
             return setDoc(c.target, "marketplace/l1", listing);
         }},
        {"owner deletes another's comment under their post", false,
         [](RuleContext& c) { return asAlice(c, [&c] { return removeDoc(c.target, "paint_submissions/p1/comments/c2"); }); }},
        {"owner deletes a listing with its comments", false,
         [](RuleContext& c) {
             // Removes both comments before the listing, so the listing's sub-collection is empty
             // when the listing goes.
             return asAlice(c, [&c] {
                 return both([&c] { return removeDoc(c.target, "marketplace/l1/comments/c2"); },
                             [&c] { return both([&c] { return removeDoc(c.target, "marketplace/l1/comments/c1"); },
                                                [&c] { return removeDoc(c.target, "marketplace/l1"); }); });
             });
         }},
        {"commenter deletes their own comment", false, [](RuleContext& c) { return removeDoc(c.target, "paint_submissions/p1/comments/c2"); }},
        {"read listings and comments", false,
         [](RuleContext& c) {
             // A signed-in reader can query listings and read a comment under a post.
             return both([&c] { return queryDocs(c.target, "marketplace"); }, [&c] { return getDoc(c.target, "paint_submissions/p1/comments/c1"); });
         }},
        {"listing expiring in 30 days and a minute", false,
         [](RuleContext& c) { return addDoc(c.target, "marketplace", listingExpiringIn(c, kListingLifeMs)); }},
        {"chat message of 2000 characters", false, [](RuleContext& c) { return addDoc(c.target, "world_chat_messages", chatMessage(c.bob, 2000)); }},
        {"bug report at every limit signed out", true, [](RuleContext& c) { return addDoc(c.target, "bug_reports", report(100, 200, 5000)); }},
        {"feature request at every limit", false, [](RuleContext& c) { return addDoc(c.target, "feature_requests", report(100, 200, 5000)); }},
        // Counted as users see them: a conjunct is one character, the emoji after it another.
        {"chat message of 700 conjuncts with an emoji", false,
         [](RuleContext& c) {
             QVariantMap message = chatMessage(c.bob, 1);
             // 700 repeats of a conjunct (two code points) and an emoji (one code point, two
             // units) make 1,400 characters, 2,100 code points and 2,800 UTF-16 units. Only the
             // first count is within the 2,000 limit.
             message.insert("message", QStringLiteral("क्😀").repeated(700));
             return addDoc(c.target, "world_chat_messages", message);
         }},
        {"bug report name of 100 ending in a conjunct and emoji", true,
         [](RuleContext& c) {
             QVariantMap data = report(1, 1, 1);
             // 98 + 2 = 100 characters as users count them, but 101 code points and 102 UTF-16
             // units.
             data.insert("name", QString(98, u'a') + QStringLiteral("क्😀"));
             return addDoc(c.target, "bug_reports", data);
         }},
        {"own chat upload replaced and deleted", false,
         [](RuleContext& c) {
             // The path is captured by value because the inner lambdas run after this one returns;
             // only c is taken by reference.
             const QString path = "world_chat_uploads/" + c.bob + "/1700000000000_a.pdf";
             return both([&c, path] { return both([&c, path] { return putBytes(c.target, path); }, [&c, path] { return putBytes(c.target, path); }); },
                         [&c, path] { return removeFile(c.target, path); });
         }},
        {"own promo files deleted", false,
         [](RuleContext& c) {
             // Uploads and then deletes each of Bob's two promo files in turn.
             return both([&c] { return both([&c] { return putBytes(c.target, "promo_avatars/" + c.bob + ".jpg"); },
                                            [&c] { return removeFile(c.target, "promo_avatars/" + c.bob + ".jpg"); }); },
                         [&c] { return both([&c] { return putBytes(c.target, "promo_banners/" + c.bob + ".jpg"); },
                                            [&c] { return removeFile(c.target, "promo_banners/" + c.bob + ".jpg"); }); });
         }},
        {"own listing and paint pictures deleted", false,
         [](RuleContext& c) {
             return both([&c] { return both([&c] { return putBytes(c.target, "marketplace/" + c.bob + "/1_0.jpg"); },
                                            [&c] { return removeFile(c.target, "marketplace/" + c.bob + "/1_0.jpg"); }); },
                         [&c] { return both([&c] { return putBytes(c.target, "paint_submissions/" + c.bob + "/1_0.jpg"); },
                                            [&c] { return removeFile(c.target, "paint_submissions/" + c.bob + "/1_0.jpg"); }); });
         }},
        {"read app settings signed out", true, [](RuleContext& c) { return getDoc(c.target, "app_settings/windows"); }},
        {"own avatar", false, [](RuleContext& c) { return putBytes(c.target, "avatars/" + c.bob + ".jpg"); }},
        {"own listing picture", false, [](RuleContext& c) { return putBytes(c.target, "marketplace/" + c.bob + "/1/a.jpg"); }},
        {"own paint file", false, [](RuleContext& c) { return putBytes(c.target, "paint_submissions/" + c.bob + "/car.tga"); }},
        {"own promo avatar and banner", false,
         [](RuleContext& c) {
             // Bob uploads both his promo avatar and his promo banner.
             return both([&c] { return putBytes(c.target, "promo_avatars/" + c.bob + ".jpg"); },
                         [&c] { return putBytes(c.target, "promo_banners/" + c.bob + ".jpg"); });
         }},
        {"chat upload", false, [](RuleContext& c) { return putBytes(c.target, "world_chat_uploads/" + c.bob + "/1700000000000_a.pdf"); }},
        {"another's avatar address signed out", true,
         [](RuleContext& c) { return urlOf(c.target, "avatars/" + c.alice + ".jpg"); }},
    };
    return cases;
}

// The six files prepareCommunity uploads for Alice. accessRefused checks each still has an address
// after a refused case.
QStringList aliceFiles(const QString& alice)
{
    return {"avatars/" + alice + ".jpg", "world_chat_uploads/" + alice + "/1700000000000_a.pdf", "marketplace/" + alice + "/1_0.jpg",
            "paint_submissions/" + alice + "/1_0.jpg", "promo_avatars/" + alice + ".jpg", "promo_banners/" + alice + ".jpg"};
}

// Each row holds only the case's index, which the test uses to look the case up again in the same
// static list.
void addRuleRows(const QList<RuleCase>& cases)
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << i;
}

}  // namespace

// Alice owns a document of every kind; then Bob signs up and stays signed in.
void CloudContractTest::prepareCommunity()
{
    // Alice signs up first and writes everything; Bob signs up last, so Bob is the signed-in user
    // when this returns.
    CloudDocuments& docs = m_target->documents();
    m_alice = signUp(QStringLiteral("alice@example.com")).uid;
    // Written with seed rather than through documents(). A seeded document can hold content a
    // write would be refused, as pictureListsAreBounded shows.
    m_target->seed("account_numbers/123456", {{"claimants", QVariantList{m_alice}}});
    // Alice's user document holds public fields and private ones such as e-mail, phone and device.
    // othersSeeOnlyThePublicProfile depends on that split.
    await(docs.set(U + m_alice, {{"firstName", "Alice"}, {"lastName", "Smith"}, {"avatar", ""}, {"email", "alice@example.com"},
                                 {"phone", "555"}, {"activeDeviceId", "dev-a"}, {"accountNumber", "123456"},
                                 {"lastSeen", m_clock->now()}}));
    await(docs.set(U + m_alice + "/sessions/s1", {{"trackName", "Spa"}}));
    await(docs.set("world_chat_messages/m1", by(m_alice)));
    m_target->seed("marketplace/l1", preparedListing(m_alice));  // liked by a user who has since gone
    await(docs.set("marketplace/l1/comments/c1", by(m_alice)));
    await(docs.set("paint_submissions/p1", {{"userId", m_alice}, {"title", "livery"}}));
    await(docs.set("paint_submissions/p1/comments/c1", by(m_alice)));
    // A bug report of unknown id beside the seeded r1 below.
    await(docs.add("bug_reports", {{"title", "x"}}));
    // Every file of aliceFiles is uploaded with the same picture bytes.
    for (const QString& file : aliceFiles(m_alice))
        await(m_target->storage().putBytes(file, kJpeg));
    m_target->seed("bug_reports/r1", {{"title", "crash"}});
    m_target->seed("feature_requests/f1", {{"title", "more"}});
    m_target->seed("app_settings/windows", {{"latest_version", "1.5.5.2"}});
    // The existing launch record that the anonymous-device cases merge into.
    m_target->seed("anonymous_devices/dev-1", {{"deviceId", "dev-1"}, {"launchCount", 1}});
    m_bob = signUp(QStringLiteral("bob@example.com")).uid;
    // Bob's comments, written after he signs up, give cases a comment by someone other than the
    // owner of the post or listing.
    await(docs.set("paint_submissions/p1/comments/c2", by(m_bob, "nice")));
    await(docs.set("marketplace/l1/comments/c2", by(m_bob, "price?")));
}

void CloudContractTest::accessRefused_data()
{
    addRuleRows(refusedCases());
}

void CloudContractTest::accessRefused()
{
    QFETCH(int, index);
    // The case comes from the same static list the data rows were built from, by index.
    const RuleCase& rule = refusedCases()[index];
    prepareCommunity();
    // Cases marked signedOut run with nobody signed in instead of as Bob.
    if (rule.signedOut)
        await(m_target->auth().signOut());
    // The back end's time is taken before the action, so expiry cases measure from the same
    // instant the target sees.
    RuleContext context{*m_target, m_alice, m_bob, m_clock->now()};
    const QString error = failureOf(rule.action(context));
    // Every refusal must begin with permission-denied. A success gives an empty text and fails
    // this check, and the printed text says what was returned.
    QVERIFY2(error.startsWith(QLatin1String("permission-denied")), qPrintable(QStringLiteral("got \"%1\"").arg(error)));

    // Nothing of Alice's changed.
    await(m_target->auth().signOut());
    // Alice signs back in because only the owner sees her private fields, such as phone.
    await(m_target->auth().signIn(QStringLiteral("alice@example.com"), kPassword));
    CloudDocuments& docs = m_target->documents();
    QCOMPARE(await(docs.get(U + m_alice)).data.value("phone"), QVariant("555"));
    QVERIFY(await(docs.get(U + m_alice + "/sessions/s1")).exists);
    QCOMPARE(await(docs.get("world_chat_messages/m1")).data, by(m_alice));
    const QVariantMap listing = await(docs.get("marketplace/l1")).data;
    QCOMPARE(listing, preparedListing(m_alice));
    // The kind is checked on its own because a stock restated as the real 5.0 could compare equal
    // to 5.
    QCOMPARE(listing.value("stock").metaType().id(), int(QMetaType::LongLong));
    // The rank must still be the exact integer, not the nearby real.
    QCOMPARE(listing.value("rank").toLongLong(), 9007199254740993LL);
    QCOMPARE(await(docs.get("paint_submissions/p1")).data, (QVariantMap{{"userId", m_alice}, {"title", "livery"}}));
    QVERIFY(await(docs.get("paint_submissions/p1/comments/c1")).exists);
    QVERIFY(await(docs.get("paint_submissions/p1/comments/c2")).exists);
    QCOMPARE(await(docs.get("account_numbers/123456")).data, (QVariantMap{{"claimants", QVariantList{m_alice}}}));
    QCOMPARE(await(docs.get("app_settings/windows")).data.value("latest_version"), QVariant("1.5.5.2"));
    // Each of Alice's files must still resolve to an address; a refused removal or overwrite must
    // not have touched them.
    for (const QString& file : aliceFiles(m_alice))
        QCOMPARE(failureOf(m_target->storage().downloadUrl(file)), QString());
}

void CloudContractTest::accessAllowed_data()
{
    addRuleRows(allowedCases());
}

void CloudContractTest::accessAllowed()
{
    QFETCH(int, index);
    const RuleCase& rule = allowedCases()[index];
    prepareCommunity();
    if (rule.signedOut)
        await(m_target->auth().signOut());
    RuleContext context{*m_target, m_alice, m_bob, m_clock->now()};
    const QString error = failureOf(rule.action(context));
    // An allowed case must finish without any error, not merely without a permission one.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void CloudContractTest::othersSeeOnlyThePublicProfile()
{
    prepareCommunity();
    CloudDocuments& docs = m_target->documents();
    // Bob sees only the first name, last name and avatar of Alice's document.
    const QVariantMap publicProfile{{"firstName", "Alice"}, {"lastName", "Smith"}, {"avatar", ""}};
    QCOMPARE(await(docs.get(U + m_alice)).data, publicProfile);
    // The query has no filter and no order. Each result is cut down to the public fields in the
    // same way.
    const Docs found = await(docs.query({"users", {}, {}, {}, 0}));
    QCOMPARE(found.size(), 1);  // Bob has no user document yet
    QCOMPARE(found[0].data, publicProfile);
    QObject owner;
    // The watch is made while Bob is signed in, and its first delivery is also only the public
    // fields.
    Deliveries seen(docs.watchDocument(U + m_alice, &owner));
    QTRY_COMPARE_WITH_TIMEOUT(seen.results.size(), 1, kLiveDeliveryMs);
    QCOMPARE(seen.results[0][0].data, publicProfile);

    // A signed-out reader gets the same public fields as Bob.
    await(m_target->auth().signOut());
    QCOMPARE(await(docs.get(U + m_alice)).data, publicProfile);
    await(m_target->auth().signIn(QStringLiteral("alice@example.com"), kPassword));
    // Alice reading her own document sees her e-mail, a private field.
    QCOMPARE(await(docs.get(U + m_alice)).data.value("email"), QVariant("alice@example.com"));
    // The live document follows the caller: Alice's own view is the whole document.
    QTRY_VERIFY_WITH_TIMEOUT(seen.results.last()[0].data.contains("activeDeviceId"), kLiveDeliveryMs);
}

// --- what the forms refuse -----------------------------------------------------------------

namespace {

// A text of `count` characters as users count them whose last two are a conjunct (two code points)
// and a flag (two code points, four UTF-16 units): counted in code points or units it is longer.
QString textEndingInAFlag(int count)
{
    // For a count of 50: 48 "a", a conjunct and a flag make 50 characters, 52 code points and 48 +
    // 2 + 4 = 54 UTF-16 units. Every limit used is at least 20, so count − 2 is never negative
    // here.
    return QString(count - 2, QLatin1Char('a')) + QStringLiteral("क्") + QStringLiteral("🇩🇪");
}

}  // namespace

void CloudContractTest::textLimits_data()
{
    QTest::addColumn<QString>("collection");  // $me: the signed-in user's uid
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    // Adds one row per field, named after the collection and the field, with the field's character
    // limit.
    const auto rows = [](const char* collection, std::initializer_list<std::pair<const char*, int>> fields) {
        for (const auto& [field, limit] : fields)
            QTest::addRow("%s %s", collection, field) << QString::fromLatin1(collection) << QString::fromLatin1(field) << limit;
    };
    // The users row's limits apply to the user's own document, at users/<uid>.
    rows("users", {{"firstName", 50}, {"lastName", 50}, {"promoTitle", 40}, {"promoDescription", 120}, {"promoLink", 100}});
    rows("marketplace", {{"title", 35}, {"description", 200}, {"location", 100}, {"price", 20}, {"contactEmail", 254}, {"contactPhone", 20}});
    rows("paint_submissions", {{"title", 35}, {"description", 200}, {"link", 500}});
    rows("marketplace/l1/comments", {{"text", 500}});
    rows("paint_submissions/p1/comments", {{"text", 500}});
    rows("world_chat_messages", {{"message", 2000}});
    rows("bug_reports", {{"name", 100}, {"title", 200}, {"message", 5000}});
    rows("feature_requests", {{"name", 100}, {"title", 200}, {"message", 5000}});
}

// Each text field takes its limit and refuses one character more, on a new document and on a
// change, with an error that names the field; a refused write stores nothing.
void CloudContractTest::textLimits()
{
    QFETCH(QString, collection);
    QFETCH(QString, field);
    QFETCH(int, limit);
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    CloudDocuments& docs = m_target->documents();
    // Exactly at the limit in characters as users count them, but over it in code points and
    // UTF-16 units.
    const QString atLimit = textEndingInAFlag(limit);
    const QString over = textEndingInAFlag(limit + 1);
    // The refusal names the field and its limit, for example "permission-denied: title must be a
    // text of at most 35 characters".
    const QString refusal = QStringLiteral("permission-denied: %1 must be a text of at most %2 characters").arg(field).arg(limit);
    const bool user = collection == QLatin1String("users");
    // Documents outside users need the writer's uid in userId; a user's own document does not.
    const QVariantMap owned = user ? QVariantMap{} : QVariantMap{{QStringLiteral("userId"), alice.uid}};
    const auto with = [&owned, &field](const QString& text) {
        QVariantMap data = owned;
        data.insert(field, text);
        return data;
    };

    // Matches bug_reports and feature_requests, which are created with add and are never read back
    // here.
    if (collection.endsWith(QLatin1String("_requests")) || collection.endsWith(QLatin1String("_reports"))) {
        // Reports are only ever created, and nobody reads them back.
        QCOMPARE(failureOf(docs.add(collection, with(atLimit))), QString());
        QVERIFY(failureOf(docs.add(collection, with(over))).startsWith(refusal));
        return;
    }
    // A user writes their own document; other collections use the fixed id d1.
    const QString path = user ? QStringLiteral("users/") + alice.uid : collection + QStringLiteral("/d1");
    QCOMPARE(failureOf(docs.set(path, with(atLimit))), QString());
    QCOMPARE(await(docs.get(path)).data.value(field).toString(), atLimit);
    // Changing the stored field to a text one character too long is refused, and the stored text
    // stays the one at the limit.
    const QString changed = failureOf(docs.update(path, {{field, over}}));
    QVERIFY2(changed.startsWith(refusal), qPrintable(changed));
    QCOMPARE(await(docs.get(path)).data.value(field).toString(), atLimit);
    if (user)
        return;
    // A new document with the over-long text is refused too. The query then finds only d1, so
    // nothing was stored.
    const QString created = failureOf(docs.add(collection, with(over)));
    QVERIFY2(created.startsWith(refusal), qPrintable(created));
    QCOMPARE(await(docs.query({collection, {}, {}, {}, 0})).size(), 1);
}

void CloudContractTest::pictureAddresses_data()
{
    // How the address is made from the own address of a stored picture (its base: what precedes
    // the storage path): "own", "base:<after the base>", "host:<added to the host>",
    // "port:<added to the port>", "scheme:<another scheme>", "beside", or a whole address.
    QTest::addColumn<QString>("made");
    QTest::addColumn<bool>("asAvatar");
    QTest::addColumn<bool>("inPictureList");
    // The address exactly as the storage handed it out is accepted everywhere.
    QTest::newRow("own storage address") << "own" << true << true;
    // The address without its query part still names the same file and is accepted.
    QTest::newRow("own storage address without its version") << "base:avatars/$me.jpg" << true << true;
    // An empty avatar is accepted, but an empty entry in a list of pictures is refused.
    QTest::newRow("empty") << "" << true << false;
    QTest::newRow("a device file") << "file:///dev/zero" << false << false;
    QTest::newRow("a file of the system") << "file:///etc/hostname" << false << false;
    QTest::newRow("a loopback pixel") << "http://127.0.0.1:9/px.png" << false << false;
    QTest::newRow("https elsewhere") << "https://pictures.example.com/storage/avatars/a.jpg" << false << false;
    // The own host with ".example.com" appended, so it begins like the own host but is a different
    // one.
    QTest::newRow("a host that starts like the own") << "host:.example.com" << false << false;
    // The own port plus one; with no port in the address, 80 + 1 = 81.
    QTest::newRow("another port") << "port:1" << false << false;
    QTest::newRow("another scheme") << "scheme:https" << false << false;
    // Keeps the own scheme and host text, but as user info before another host, which becomes the
    // real one.
    QTest::newRow("the own address as user info") << "userinfo:" << false << false;
    // The last folder of the base gets "-old" appended, so the address leaves the storage while
    // keeping the rest of its path.
    QTest::newRow("a folder beside the storage") << "beside" << false << false;
    QTest::newRow("out of the storage with ..") << "base:avatars/../../escape.jpg" << false << false;
    // A percent-encoded ".." must be refused like a plain one.
    QTest::newRow("out of the storage with an encoded ..") << "base:avatars/%2e%2e/%2e%2e/escape.jpg" << false << false;
    // A query that looks like a version but holds a path.
    QTest::newRow("a version that is not one") << "base:avatars/$me.jpg?v=../../x" << false << false;
}

// Pictures others are shown (avatars, promo pictures, the pictures of listings and posts) are
// files of the back end's own storage, on a new document and on a change.
void CloudContractTest::pictureAddresses()
{
    // made names how to build the tested address from the own one; the two booleans say whether a
    // profile field and a picture list accept it.
    QFETCH(QString, made);
    QFETCH(bool, asAvatar);
    QFETCH(bool, inPictureList);
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    const QString avatarPath = QStringLiteral("avatars/") + alice.uid + QStringLiteral(".jpg");
    await(m_target->storage().putBytes(avatarPath, kJpeg));
    // As the program stores it: the text of the address the storage hands out.
    const QString own = await(m_target->storage().downloadUrl(avatarPath)).toString();
    // Everything before "avatars/" in the own address: the base that the "base:" rows extend.
    const QString base = own.left(own.indexOf(QStringLiteral("avatars/")));
    QUrl url(own);
    // Whole addresses, the empty text, "userinfo:" and "beside" start from made itself; the
    // prefixed forms are rebuilt below.
    QString address = made;
    if (made == QLatin1String("own"))
        address = own;
    else if (made.startsWith(QLatin1String("base:")))
        address = base + made.mid(5).replace(QLatin1String("$me"), alice.uid);
    else if (made.startsWith(QLatin1String("host:")))
        address = (url.setHost((url.host().isEmpty() ? QStringLiteral("localhost") : url.host()) + made.mid(5)), url.toString());
    else if (made.startsWith(QLatin1String("port:"))) {
        if (url.host().isEmpty())
            url.setHost(QStringLiteral("localhost"));  // a file address has no port without a host
        // url.port(80) falls back to 80 when the address has no port, so "port:1" gives 81.
        url.setPort(url.port(80) + made.mid(5).toInt());
        address = url.toString();
    }
    else if (made.startsWith(QLatin1String("scheme:")))
        address = made.mid(7) + own.mid(own.indexOf(QLatin1Char(':')));
    else if (made == QLatin1String("userinfo:"))
        address = own.left(own.indexOf(QLatin1String("/"), own.indexOf(QLatin1String("://")) + 3)) + QStringLiteral("@pictures.example.com")
                  + own.mid(own.indexOf(QLatin1String("/"), own.indexOf(QLatin1String("://")) + 3));
    else if (made == QLatin1String("beside"))
        address = base.chopped(1) + QStringLiteral("-old/") + own.mid(base.size());
    // Every form except "own" and the empty row must produce a different, non-empty address, or
    // the row would test the own address again.
    QVERIFY2((address != own && !address.isEmpty()) || made == QLatin1String("own") || made.isEmpty(), qPrintable(address));

    CloudDocuments& docs = m_target->documents();
    const QString user = QStringLiteral("users/") + alice.uid;
    // An accepted write has no error. A refused one must name the field and be a permission
    // refusal, not some other failure.
    const auto check = [](const QString& error, bool accepted, const QString& field) {
        if (accepted)
            return error.isEmpty();
        return error.startsWith(QStringLiteral("permission-denied: ") + field + QStringLiteral(" must be"));
    };
    // Each profile picture field is checked both when set on a replaced document and when changed
    // by update.
    for (const QString field : {QStringLiteral("avatar"), QStringLiteral("promoAvatar"), QStringLiteral("promoBanner")}) {
        // A plain set replaces the user document, so the next set starts from a document without
        // the field.
        await(docs.set(user, {{QStringLiteral("firstName"), QStringLiteral("Alice")}}));
        const QString created = failureOf(docs.set(user, {{field, address}}));
        QVERIFY2(check(created, asAvatar, field), qPrintable(field + QStringLiteral(" on a new document: ") + created));
        // Puts the own address back, so the update below changes it from a valid value.
        await(docs.set(user, {{field, own}}));
        const QString changed = failureOf(docs.update(user, {{field, address}}));
        QVERIFY2(check(changed, asAvatar, field), qPrintable(field + QStringLiteral(" changed: ") + changed));
        // After the update the field holds the new address if it was accepted, and the own address
        // otherwise.
        QCOMPARE(await(docs.get(user)).data.value(field).toString(), asAvatar ? address : own);
    }
    const QString pictures = QStringLiteral("imageUrls");
    // Picture lists are checked on a new document and when an existing list is changed, in both
    // collections.
    for (const QString collection : {QStringLiteral("marketplace"), QStringLiteral("paint_submissions")}) {
        const QVariantMap item{{QStringLiteral("userId"), alice.uid}, {pictures, QVariantList{own}}};
        const QString created = failureOf(docs.set(collection + QStringLiteral("/new"), {{QStringLiteral("userId"), alice.uid},
                                                                                        {pictures, QVariantList{own, address}}}));
        QVERIFY2(check(created, inPictureList, pictures), qPrintable(collection + QStringLiteral(" new: ") + created));
        // A refused new document is not created at all.
        QCOMPARE(await(docs.get(collection + QStringLiteral("/new"))).exists, inPictureList);
        await(docs.set(collection + QStringLiteral("/old"), item));
        const QString changed = failureOf(docs.update(collection + QStringLiteral("/old"), {{pictures, QVariantList{own, address}}}));
        QVERIFY2(check(changed, inPictureList, pictures), qPrintable(collection + QStringLiteral(" changed: ") + changed));
        // The list has two entries after an accepted change and keeps its single own entry after a
        // refused one.
        QCOMPARE(await(docs.get(collection + QStringLiteral("/old"))).data.value(pictures).toList().size(), inPictureList ? 2 : 1);
    }
}

// A listing or a post holds at most the six pictures its form takes, as a list; what was stored
// before is left, and does not keep its author from changing anything else.
void CloudContractTest::pictureListsAreBounded()
{
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    QVariantList six;
    // Six real addresses of Alice's own uploads: the most a list may hold.
    for (int i = 0; i < 6; ++i) {
        const QString path = QStringLiteral("marketplace/%1/1_%2.jpg").arg(alice.uid).arg(i);
        await(m_target->storage().putBytes(path, kJpeg));
        six.append(await(m_target->storage().downloadUrl(path)).toString());
    }
    CloudDocuments& docs = m_target->documents();
    const QString refusal = QStringLiteral("permission-denied: imageUrls must be a list of at most 6 addresses");
    for (const QString collection : {QStringLiteral("marketplace"), QStringLiteral("paint_submissions")}) {
        const QString path = collection + QStringLiteral("/x");
        QCOMPARE(failureOf(docs.set(path, {{QStringLiteral("userId"), alice.uid}, {QStringLiteral("imageUrls"), six}})), QString());
        // A seventh address added by a union is refused.
        QVERIFY(failureOf(docs.update(path, {{QStringLiteral("imageUrls"), FieldValue::arrayUnion({six.first().toString() + "x"})}}))
                    .startsWith(refusal));
        // Seven entries in which the first repeats are refused by count, even though only six
        // distinct addresses appear.
        QVERIFY(failureOf(docs.update(path, {{QStringLiteral("imageUrls"), six + QVariantList{six.first()}}})).startsWith(refusal));
        // A single text instead of a list is refused.
        QVERIFY(failureOf(docs.update(path, {{QStringLiteral("imageUrls"), six.first()}})).startsWith(refusal));
        // After the three refusals the stored list is still the six it started with.
        QCOMPARE(await(docs.get(path)).data.value(QStringLiteral("imageUrls")).toList(), six);

        // Stored before the rule, by whatever wrote it then.
        m_target->seed(path, {{QStringLiteral("userId"), alice.uid}, {QStringLiteral("title"), QString(2000, QLatin1Char('t'))},
                              {QStringLiteral("imageUrls"), QVariantList{QStringLiteral("file:///dev/zero")}}});
        // The seeded document breaks the title limit and holds a disk address, yet changing
        // another field is accepted.
        QCOMPARE(failureOf(docs.update(path, {{QStringLiteral("description"), QStringLiteral("still for sale")}})), QString());
        QCOMPARE(await(docs.get(path)).data.value(QStringLiteral("imageUrls")).toList(), QVariantList{QStringLiteral("file:///dev/zero")});
    }
    // The same holds for a user document seeded with an over-long first name and a disk address as
    // avatar.
    m_target->seed(QStringLiteral("users/") + alice.uid, {{QStringLiteral("firstName"), QString(2000, QLatin1Char('n'))},
                                                          {QStringLiteral("avatar"), QStringLiteral("file:///dev/zero")}});
    QCOMPARE(failureOf(docs.update(QStringLiteral("users/") + alice.uid, {{QStringLiteral("lastName"), QStringLiteral("Smith")}})), QString());
}

// --- storage --------------------------------------------------------------------------------

void CloudContractTest::storage()
{
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    CloudStorage& files = m_target->storage();
    const QString avatar = QStringLiteral("avatars/") + alice.uid + QStringLiteral(".jpg");
    // A missing file gives object-not-found for both its address and its removal.
    QVERIFY(failureOf(files.downloadUrl(avatar)).contains(QLatin1String("object-not-found")));
    QVERIFY(failureOf(files.remove(avatar)).contains(QLatin1String("object-not-found")));

    // The first content is the JPEG head followed by extra bytes, uploaded with an explicit
    // content type.
    await(files.putBytes(avatar, kJpeg + "first", QStringLiteral("image/jpeg")));
    const QUrl url = await(files.downloadUrl(avatar));
    QVERIFY(url.isValid());
    QVERIFY(!url.isRelative());

    // A real file on disk for putFile. The temporary folder removes it when the test ends.
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("pick.jpg"));
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kPng + "second");
    file.close();
    QCOMPARE(await(files.downloadUrl(avatar)), url);  // the same content keeps its address
    await(files.putFile(avatar, local));  // overwrites
    // New content at the same path gets a new address on the same path, so that nothing shows
    // the old picture from a cache; the address leads to the new content.
    const QUrl replaced = await(files.downloadUrl(avatar));
    // The overwrite gives a new address, differing from the old one only in its query part, as the
    // next line checks.
    QVERIFY(replaced != url);
    QCOMPARE(replaced.adjusted(QUrl::RemoveQuery), url.adjusted(QUrl::RemoveQuery));
    // Fetching the new address returns the bytes of the second upload, not the first.
    QCOMPARE(contentAt(replaced), kPng + "second");
    // A local file that does not exist is refused with invalid-argument.
    QVERIFY(failureOf(files.putFile(avatar, dir.filePath(QStringLiteral("missing.jpg")))).contains(QLatin1String("invalid-argument")));

    // After removal the address can no longer be obtained.
    await(files.remove(avatar));
    QVERIFY(failureOf(files.downloadUrl(avatar)).contains(QLatin1String("object-not-found")));
}

void CloudContractTest::uploadsAreChecked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("stored");
    // What the program uploads: pictures (a PNG or a GIF may carry a .jpg name) and PDF files.
    QTest::newRow("JPEG") << "a.jpg" << fileOf(kJpeg) << true;
    QTest::newRow("PNG under a .jpg name") << "a.jpg" << fileOf(kPng) << true;
    QTest::newRow("GIF under a .jpg name") << "a.jpg" << fileOf(kGif) << true;
    QTest::newRow("PDF") << "notes.pdf" << fileOf(kPdf) << true;
    // 10,485,760 bytes is exactly the largest upload and is stored.
    QTest::newRow("exactly 10 MiB") << "big.pdf" << fileOf(kPdf, kMaxFileBytes) << true;
    // 10,485,761 bytes is refused.
    QTest::newRow("one byte past 10 MiB") << "big.pdf" << fileOf(kPdf, kMaxFileBytes + 1) << false;
    // Anything else, whatever its name says.
    QTest::newRow("HTML page") << "page.html" << fileOf("<!DOCTYPE html><script>alert(1)</script>") << false;
    QTest::newRow("SVG picture") << "a.svg" << fileOf("<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\"/>") << false;
    // Content that is not a picture or a PDF is refused even under a picture name.
    QTest::newRow("HTML named .jpg") << "a.jpg" << fileOf("<html><script>alert(1)</script></html>") << false;
    // An empty file is refused, whatever its name.
    QTest::newRow("empty file") << "a.png" << QByteArray() << false;
    // Only the first two bytes of the JPEG head are not enough to be accepted.
    QTest::newRow("a JPEG's first two bytes only") << "a.jpg" << QByteArray("\xff\xd8", 2) << false;
}

void CloudContractTest::uploadsAreChecked()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, stored);
    const CloudUser alice = signUp(QStringLiteral("alice@example.com"));
    CloudStorage& files = m_target->storage();
    // A chat upload in Alice's own folder, so ownership rules let the write through and only the
    // content is judged.
    const QString path = QStringLiteral("world_chat_uploads/") + alice.uid + QStringLiteral("/1700000000000_") + name;
    // The same bytes go up once from memory and once from a file, at two paths, and both must be
    // treated alike.
    const QString viaBytes = failureOf(files.putBytes(path, bytes));
    QTemporaryDir dir;
    // The local file carries the row's name, so its extension is the one under test.
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    const QString viaFile = failureOf(files.putFile(path + QStringLiteral(".copy"), file.fileName()));
    if (stored) {
        QVERIFY2(viaBytes.isEmpty(), qPrintable(viaBytes));
        QVERIFY2(viaFile.isEmpty(), qPrintable(viaFile));
        // An accepted upload can be found at its path.
        QCOMPARE(failureOf(files.downloadUrl(path)), QString());
        return;
    }
    QVERIFY2(viaBytes.startsWith(QLatin1String("invalid-argument")), qPrintable(viaBytes));
    QVERIFY2(viaFile.startsWith(QLatin1String("invalid-argument")), qPrintable(viaFile));
    // A refused upload leaves nothing at either path.
    QVERIFY(failureOf(files.downloadUrl(path)).startsWith(QLatin1String("object-not-found")));
    QVERIFY(failureOf(files.downloadUrl(path + QStringLiteral(".copy"))).startsWith(QLatin1String("object-not-found")));
}

void CloudContractTest::storagePathsAreChecked_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("parent segment") << "world_chat_uploads/../../escape.txt";
    QTest::newRow("dot segment") << "world_chat_uploads/./a.txt";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("empty segment") << "world_chat_uploads//a.txt";
    // Backslashes are refused as well as forward-slash parent segments.
    QTest::newRow("backslash") << "world_chat_uploads/..\\..\\a.txt";
    // A segment ending in a colon, like a drive name, is refused.
    QTest::newRow("drive") << "world_chat_uploads/C:/a.txt";
    // A path that ends in "/" names a folder, not a file.
    QTest::newRow("folder only") << "world_chat_uploads/";
    QTest::newRow("empty") << "";
    QTest::newRow("lone surrogate") << "world_chat_uploads/a" + QString(QChar(0xD800)) + "/b.txt";
    QTest::newRow("lone surrogate in the name") << "world_chat_uploads/x/b" + QString(QChar(0xDFFF)) + ".txt";
}

void CloudContractTest::storagePathsAreChecked()
{
    QFETCH(QString, path);
    signUp(QStringLiteral("alice@example.com"));
    // Alice is signed in, so a refusal here comes from the path itself and not from a rule.
    const QString error = failureOf(m_target->storage().putBytes(path, QByteArray("x")));
    QVERIFY2(error.startsWith(QLatin1String("invalid-argument")), qPrintable(error));
    // Asking for an address at the same path is refused for the path, not reported as a missing
    // file.
    QVERIFY(failureOf(m_target->storage().downloadUrl(path)).startsWith(QLatin1String("invalid-argument")));
}

}  // namespace gridhawk::cloud::contract
