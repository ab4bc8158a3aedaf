/*
 * One fixture server listens for the whole test case, and init() clears its forced status, delay
 * and recorded requests before each test. Helpers add a bearer key when one is given and post
 * JSON. They then block in finish() until the reply completes, collecting status, content type and
 * body. The tests cover both successes and errors: speech returning MP3 bytes, key errors,
 * malformed bodies, a forced status or delay, chat choices and usage, multipart transcription with
 * per-part recording, and raw per-route overrides.
 */
#include "tests/support/ai_fixture_server.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using gridhawk::testing::AiFixtureServer;

namespace {

// All-zero by default, which is what finish returns on timeout, so any status comparison then
// fails.
struct Reply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

Reply finish(QNetworkReply* reply)
{
    // Spins the event loop for up to 10 seconds; on timeout the default Reply is returned.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        return {};
    Reply r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    // deleteLater also frees a multipart body that was parented to the reply.
    reply->deleteLater();
    return r;
}

}  // namespace

// The fixture must answer as the AI service does, or the clients tested against it are wrong.
class TestAiFixtureServer : public QObject {
    Q_OBJECT
private:
    // A member, so every test talks to the port opened once in initTestCase.
    AiFixtureServer m_server;
    QNetworkAccessManager m_network;

    QNetworkRequest request(const QString& path, const QByteArray& key)
    {
        QNetworkRequest r(QUrl(m_server.baseUrl() + path));
        // An empty key sends no Authorization header at all; the "no key" row relies on this.
        if (!key.isEmpty())
            r.setRawHeader("Authorization", "Bearer " + key);
        return r;
    }
    // No key is ever set on this server, so the success cases rely on it accepting this default
    // key.
    Reply postJson(const QString& path, const QByteArray& body, const QByteArray& key = "sk-fixture-key")
    {
        QNetworkRequest r = request(path, key);
        r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return finish(m_network.post(r, body));
    }

private Q_SLOTS:
    // A zero return from listen fails the whole test case before any request is made.
    void initTestCase() { QVERIFY(m_server.listen() != 0); }
    // Raw answers are not cleared here; the test that sets one clears it itself.
    void init()
    {
        m_server.setForcedStatus(0);
        m_server.setDelayMs(0);
        m_server.clearRequests();
    }

    void speechAnswersAnMp3()
    {
        const Reply r = postJson(QStringLiteral("/v1/audio/speech"),
                                 R"({"model":"gpt-4o-mini-tts","input":"hi","voice":"ballad","response_format":"mp3"})");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.contentType, QByteArray("audio/mpeg"));
        // The length check rules out a tiny placeholder body.
        QVERIFY(r.body.size() > 1000);
        // An MPEG audio frame sync (no ID3 tag is written).
        QCOMPARE(quint8(r.body[0]), quint8(0xFF));
        // Masking with 0xE0 keeps the top three bits of the second byte; together with the 0xFF
        // byte these make up the frame sync.
        QCOMPARE(quint8(r.body[1]) & 0xE0, 0xE0);
    }

    void keyErrors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong key") << QByteArray("nope") << QStringLiteral("Incorrect API key provided.");
        QTest::newRow("no key") << QByteArray() << QStringLiteral("You didn't provide an API key.");
    }
    void keyErrors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QString, message);
        // Both routes must report the same key error.
        for (const QString& path : {QStringLiteral("/v1/audio/speech"), QStringLiteral("/v1/chat/completions")}) {
            // "{}" would be malformed for either route, so expecting 401 shows the key is checked
            // before the body.
            const Reply r = postJson(path, "{}", key);
            QCOMPARE(r.status, 401);
            const QJsonObject error = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("error")).toObject();
            QCOMPARE(error.value(QStringLiteral("message")).toString(), message);
            QCOMPARE(error.value(QStringLiteral("code")).toString(), QStringLiteral("invalid_api_key"));
        }
    }

    void malformedSpeechRequestIs400()
    {
        QCOMPARE(postJson(QStringLiteral("/v1/audio/speech"), "not json").status, 400);
        // The second body parses as JSON but has no "input" field.
        QCOMPARE(postJson(QStringLiteral("/v1/audio/speech"), R"({"model":"m","voice":"ballad"})").status, 400);
    }

    void forcedStatusAndDelay()
    {
        m_server.setForcedStatus(500);
        const Reply r = postJson(QStringLiteral("/v1/chat/completions"), R"({"messages":[]})");
        QCOMPARE(r.status, 500);
        QCOMPARE(QJsonDocument::fromJson(r.body).object().value(QStringLiteral("error")).toObject()
                     .value(QStringLiteral("type")).toString(), QStringLiteral("server_error"));

        // The forced status is cleared first; otherwise the delayed request would also get 500.
        m_server.setForcedStatus(0);
        m_server.setDelayMs(300);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(postJson(QStringLiteral("/v1/chat/completions"), R"({"messages":[]})").status, 200);
        // Allows 10 ms of slack below the 300 ms delay for timer granularity.
        QVERIFY(timer.elapsed() >= 290);
    }

    void chatAnswersChoicesAndUsage()
    {
        m_server.setChatReply(QStringLiteral("Fuel to the end."));
        const Reply r = postJson(QStringLiteral("/v1/chat/completions"),
                                 R"({"model":"gpt-4","temperature":0.9,"messages":[{"role":"user","content":"fuel?"}]})");
        QCOMPARE(r.status, 200);
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        QCOMPARE(body.value(QStringLiteral("choices")).toArray().at(0).toObject().value(QStringLiteral("message"))
                     .toObject().value(QStringLiteral("content")).toString(),
                 QStringLiteral("Fuel to the end."));
        const QJsonObject usage = body.value(QStringLiteral("usage")).toObject();
        // The usage must add up: total equals prompt plus completion tokens.
        QCOMPARE(usage.value(QStringLiteral("total_tokens")).toInt(),
                 usage.value(QStringLiteral("prompt_tokens")).toInt() + usage.value(QStringLiteral("completion_tokens")).toInt());
    }

    void transcriptionTakesAMultipartWav()
    {
        m_server.setTranscript(QStringLiteral("what is my gap"));
        // Heap-allocated because post takes a pointer that must outlive the call; setParent(reply)
        // later ties its lifetime to the reply.
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart model;
        model.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"model\""));
        model.setBody("whisper-1");
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"q.wav\""));
        file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("audio/wav"));
        // 44 bytes, "RIFF" followed by zeros; the same bytes are compared against what the server
        // recorded.
        file.setBody(QByteArray("RIFF") + QByteArray(40, '\0'));
        multipart->append(model);
        multipart->append(file);
        QNetworkReply* reply = m_network.post(request(QStringLiteral("/v1/audio/transcriptions"), "sk-fixture-key"), multipart);
        multipart->setParent(reply);
        const Reply r = finish(reply);
        QCOMPARE(r.status, 200);
        QCOMPARE(QJsonDocument::fromJson(r.body).object().value(QStringLiteral("text")).toString(),
                 QStringLiteral("what is my gap"));

        // A JSON body instead of a multipart form is refused on this route.
        QCOMPARE(postJson(QStringLiteral("/v1/audio/transcriptions"), "{}").status, 400);

        // What arrived, part by part, for the tests that check a client's form.
        const AiFixtureServer::Request sent = m_server.requests(QStringLiteral("/v1/audio/transcriptions")).first();
        QCOMPARE(sent.parts.size(), 2);
        // part(name) is dereferenced directly, so these checks assume the named part was recorded.
        QCOMPARE(sent.part(QStringLiteral("model"))->data, QByteArray("whisper-1"));
        QCOMPARE(sent.part(QStringLiteral("file"))->fileName, QStringLiteral("q.wav"));
        QCOMPARE(sent.part(QStringLiteral("file"))->contentType, QByteArray("audio/wav"));
        QCOMPARE(sent.part(QStringLiteral("file"))->data, QByteArray("RIFF") + QByteArray(40, '\0'));
    }

    void transcriptionRefusesAnotherModel()
    {
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart model;
        model.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"model\""));
        // Any model other than the one the route accepts gives 400, even with a file present.
        model.setBody("gpt-4");
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"q.wav\""));
        file.setBody("RIFF");
        multipart->append(model);
        multipart->append(file);
        QNetworkReply* reply = m_network.post(request(QStringLiteral("/v1/audio/transcriptions"), "sk-fixture-key"), multipart);
        multipart->setParent(reply);
        QCOMPARE(finish(reply).status, 400);
    }

    void chatRefusesMessagesWithoutText()
    {
        // Content that is missing, or is an object instead of text, is refused.
        QCOMPARE(postJson(QStringLiteral("/v1/chat/completions"), R"({"messages":[{"role":"user"}]})").status, 400);
        QCOMPARE(postJson(QStringLiteral("/v1/chat/completions"), R"({"messages":[{"role":"user","content":{"a":1}}]})").status, 400);
    }

    void rawAnswersOverrideOneRoute()
    {
        // The override applies to this one path; the speech request below still gets the normal
        // 200 answer.
        m_server.setRawAnswer(QStringLiteral("/v1/chat/completions"), 200, "not json at all");
        const Reply chat = postJson(QStringLiteral("/v1/chat/completions"), R"({"messages":[]})");
        QCOMPARE(chat.status, 200);
        QCOMPARE(chat.body, QByteArray("not json at all"));
        QCOMPARE(postJson(QStringLiteral("/v1/audio/speech"),
                          R"({"model":"m","input":"hi","voice":"ballad"})").status, 200);
        // init() does not clear raw answers, so without this, later chat tests would receive the
        // raw body.
        m_server.clearRawAnswers();
    }
};

QTEST_MAIN(TestAiFixtureServer)
#include "tst_ai_fixture_server.moc"
