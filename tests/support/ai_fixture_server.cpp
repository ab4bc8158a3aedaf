/*
 * Runs a loopback HTTP server that answers POST requests on three paths with canned replies shaped
 * like the AI service's. The constructor adds one route per path. Each handler records the
 * request, parsing a multipart body into parts, and emits requestReceived. It then either keeps
 * the responder without writing to it, or builds an Answer through answerFor and writes it at once
 * or after m_delayMs. answerFor checks the bearer key first, then any raw answer, then a forced
 * status, and finally picks speech, transcription or chat by the end of the path.
 */
#include "tests/support/ai_fixture_server.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this free function, which the
// namespaced members call.
static void initFixtureResources()
{
    Q_INIT_RESOURCE(ai_fixture);
}

namespace gridhawk::testing {

AiFixtureServer::AiFixtureServer(QObject* parent) : QObject(parent), m_server(std::make_unique<QHttpServer>())
{
    // The resource must be registered before defaultSpeechAudio reads the bundled MP3 from it on
    // the next line.
    initFixtureResources();
    m_audio = defaultSpeechAudio();
    const QStringList paths = {QStringLiteral("/v1/audio/speech"), QStringLiteral("/v1/audio/transcriptions"),
                               QStringLiteral("/v1/chat/completions")};
    for (const QString& path : paths) {
        // The path is captured by value, so each route records and answers under its own path.
        m_server->route(path, QHttpServerRequest::Method::Post,
                        [this, path](const QHttpServerRequest& httpRequest, QHttpServerResponder&& responder) {
                            Request request{path, httpRequest.value("Authorization"),
                                            httpRequest.value("Content-Type"), httpRequest.body(), {}};
                            // Only multipart bodies are split into parts; any other request keeps
                            // an empty parts list.
                            if (request.contentType.startsWith("multipart/form-data"))
                                request.parts = parseMultipart(request.contentType, request.body);
                            // The request is logged and signalled before the hang and delay
                            // checks, so a test sees it even when no reply ever comes.
                            m_requests.append(request);
                            Q_EMIT requestReceived(path);
                            if (m_unanswered.contains(path)) {
                                // Kept, never written to: the caller waits on an open connection.
                                m_held.push_back(std::make_shared<QHttpServerResponder>(std::move(responder)));
                                return;
                            }
                            // The answer is built when the request arrives, so settings changed
                            // during a delay do not alter a reply already on its way.
                            const Answer answer = answerFor(request);
                            auto send = [answer](QHttpServerResponder& r) {
                                r.write(answer.body, answer.contentType,
                                        QHttpServerResponder::StatusCode(answer.status));
                            };
                            if (m_delayMs <= 0) {
                                send(responder);
                                return;
                            }
                            // Moving the responder into a shared pointer lets the timer lambda
                            // hold it by copy until it fires; the timer is bound to this, so it
                            // does not fire after the server is gone.
                            auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
                            QTimer::singleShot(m_delayMs, this, [held, send] { send(*held); });
                        });
    }
}

AiFixtureServer::~AiFixtureServer() = default;

QByteArray AiFixtureServer::defaultSpeechAudio()
{
    initFixtureResources();
    QFile file(QStringLiteral(":/fixtures/speech_fixture.mp3"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

quint16 AiFixtureServer::listen(quint16 port, const QHostAddress& address)
{
    // The port QHttpServer reports is stored, 0 if listening failed, and baseUrl uses it.
    m_port = m_server->listen(address, port);
    return m_port;
}

QString AiFixtureServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

AiFixtureServer::Answer AiFixtureServer::errorAnswer(int status, const QString& message, const QString& type,
                                                     const QString& code)
{
    // An empty code becomes JSON null, so the body reads
    // {"error":{"message":…,"type":…,"param":null,"code":null}}.
    QJsonObject error{{QStringLiteral("message"), message},
                      {QStringLiteral("type"), type},
                      {QStringLiteral("param"), QJsonValue::Null},
                      {QStringLiteral("code"), code.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(code)}};
    return {status, "application/json",
            QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact)};
}

AiFixtureServer::Answer AiFixtureServer::keyError(const Request& request) const
{
    QString message = QStringLiteral("Incorrect API key provided.");
    // The offset 7 skips "Bearer ", so "Bearer wrong" is quoted as "Incorrect API key provided:
    // wrong." when echoing is on.
    if (m_echoKey && request.authorization.startsWith("Bearer "))
        message = QStringLiteral("Incorrect API key provided: %1.").arg(QString::fromUtf8(request.authorization.mid(7)));
    // A header that is not a bearer token at all, such as "Basic abc", overrides both messages
    // above.
    if (!request.authorization.startsWith("Bearer "))
        message = QStringLiteral("You didn't provide an API key.");
    return errorAnswer(401, message, QStringLiteral("invalid_request_error"), QStringLiteral("invalid_api_key"));
}

AiFixtureServer::Answer AiFixtureServer::answerFor(const Request& request) const
{
    // The key must match byte for byte, and it is checked before raw answers and forced statuses,
    // so a wrong key always gets the 401.
    if (request.authorization != "Bearer " + m_apiKey.toUtf8())
        return keyError(request);
    if (m_rawAnswers.contains(request.path))
        return m_rawAnswers.value(request.path);
    // A forced status of 200 counts as no fault and falls through to the normal answers.
    if (m_forcedStatus != 0 && m_forcedStatus != 200)
        return errorAnswer(m_forcedStatus, QStringLiteral("The server had an error while processing your request."),
                           QStringLiteral("server_error"), {});
    if (request.path.endsWith(QLatin1String("/speech")))
        return speech(request);
    if (request.path.endsWith(QLatin1String("/transcriptions")))
        return transcription(request);
    // Any path not ending in /speech or /transcriptions is treated as chat.
    return chat(request);
}

AiFixtureServer::Answer AiFixtureServer::speech(const Request& request) const
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return errorAnswer(400, QStringLiteral("We could not parse the JSON body of your request."),
                           QStringLiteral("invalid_request_error"), {});
    const QJsonObject body = document.object();
    // The fields are checked in this order, and only the first missing or non-string one is named
    // in the error.
    for (const char* key : {"model", "input", "voice"}) {
        if (!body.value(QLatin1String(key)).isString())
            return errorAnswer(400, QStringLiteral("Missing required parameter: '%1'.").arg(QLatin1String(key)),
                               QStringLiteral("invalid_request_error"), {});
    }
    return {200, "audio/mpeg", m_audio};
}

QList<AiFixtureServer::FormPart> AiFixtureServer::parseMultipart(const QByteArray& contentType, const QByteArray& body)
{
    QList<FormPart> parts;
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    // The 9 skips "boundary=". Surrounding quotes are then removed, so boundary="b" and boundary=b
    // give the same delimiter.
    QByteArray boundary = contentType.mid(at + 9);
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    // For the body "--b\r\nH\r\n\r\nD\r\n--b--": pos becomes 3, next is 11 and the chunk is
    // "H\r\n\r\nD". The part's data is "D". pos then moves to 13, and after adding 3 the following
    // "--" ends the loop.
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray chunk = body.mid(pos + 2, next - pos - 2);  // without the line end after the delimiter
        const qsizetype headerEnd = chunk.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            FormPart part;
            // Splitting on '\n' and trimming removes the '\r' from each header line.
            for (const QByteArray& line : chunk.left(headerEnd).split('\n')) {
                const QByteArray header = line.trimmed();
                const QByteArray lower = header.toLower();
                if (lower.startsWith("content-disposition:")) {
                    auto quoted = [&](const QByteArray& key) {
                        const qsizetype k = header.indexOf(key + "=\"");
                        if (k < 0)
                            return QString();
                        const qsizetype start = k + key.size() + 2;
                        return QString::fromUtf8(header.mid(start, header.indexOf('"', start) - start));
                    };
                    part.name = quoted("name");
                    part.fileName = quoted("filename");
                } else if (lower.startsWith("content-type:")) {
                    // The 13 skips "content-type:".
                    part.contentType = header.mid(13).trimmed();
                }
            }
            // The 4 skips the blank line "\r\n\r\n" that ends the part headers.
            part.data = chunk.mid(headerEnd + 4);
            parts << part;
        }
        // Adding 2 skips the "\r\n" that belongs before the next delimiter, so pos points at that
        // delimiter.
        pos = next + 2;
    }
    return parts;
}

AiFixtureServer::Answer AiFixtureServer::transcription(const Request& request) const
{
    const FormPart* model = request.part(QStringLiteral("model"));
    const FormPart* file = request.part(QStringLiteral("file"));
    // A transcription needs a multipart body with a "model" part and a "file" part, and the file
    // part must carry a filename.
    if (!request.contentType.startsWith("multipart/form-data") || !model || !file || file->fileName.isEmpty())
        return errorAnswer(400, QStringLiteral("Could not parse multipart form"), QStringLiteral("invalid_request_error"), {});
    if (model->data != "whisper-1")
        return errorAnswer(400, QStringLiteral("Invalid model. The model argument should be left blank."),
                           QStringLiteral("invalid_request_error"), {});
    return {200, "application/json",
            QJsonDocument(QJsonObject{{QStringLiteral("text"), m_transcript}}).toJson(QJsonDocument::Compact)};
}

QString AiFixtureServer::longAnswer(int words)
{
    QStringList text;
    for (int i = 0; i < words; ++i) {
        // For words = 3 the result is "Lap pushing pushing.": every tenth word starts with "Lap",
        // and a period follows each tenth word and the last one.
        const bool lastOfSentence = i % 10 == 9 || i == words - 1;
        QString word = i % 10 == 0 ? QStringLiteral("Lap") : QStringLiteral("pushing");
        text << (lastOfSentence ? word + QLatin1Char('.') : word);
    }
    return text.join(QLatin1Char(' '));
}

AiFixtureServer::Answer AiFixtureServer::chat(const Request& request) const
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    // Unparseable JSON and a missing or non-array messages field get the same 400.
    if (!document.isObject() || !document.object().value(QStringLiteral("messages")).isArray())
        return errorAnswer(400, QStringLiteral("Missing required parameter: 'messages'."),
                           QStringLiteral("invalid_request_error"), {});
    for (const QJsonValue& message : document.object().value(QStringLiteral("messages")).toArray()) {
        const QJsonObject m = message.toObject();
        // A message that is not an object reads as an empty object, so it fails this check too.
        if (!m.value(QStringLiteral("role")).isString() || !m.value(QStringLiteral("content")).isString())
            return errorAnswer(400, QStringLiteral("Invalid message: each needs a role and a text content."),
                               QStringLiteral("invalid_request_error"), {});
    }
    QString answer = m_chatReply;
    QString finishReason = QStringLiteral("stop");
    const QJsonValue maxTokens = document.object().value(QStringLiteral("max_tokens"));
    // Only a numeric max_tokens cuts the reply. With max_tokens 5, the default 29-character reply
    // is cut to 20 characters, "Tires are fine. Keep", and finish_reason becomes "length".
    if (maxTokens.isDouble() && answer.size() > maxTokens.toInt() * 4) {
        answer = answer.left(maxTokens.toInt() * 4);
        finishReason = QStringLiteral("length");
    }
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), answer}};
    const QJsonObject choice{{QStringLiteral("index"), 0},
                             {QStringLiteral("message"), message},
                             {QStringLiteral("finish_reason"), finishReason}};
    // The token counts are rough estimates: request bytes divided by 4, and reply characters
    // divided by 4 plus 1. A 20-character reply gives completion_tokens 6.
    const int prompt = int(request.body.size() / 4);
    const int completion = int(answer.size() / 4) + 1;
    const QJsonObject usage{{QStringLiteral("prompt_tokens"), prompt},
                            {QStringLiteral("completion_tokens"), completion},
                            {QStringLiteral("total_tokens"), prompt + completion}};
    const QJsonObject reply{{QStringLiteral("id"), QStringLiteral("chatcmpl-fixture")},
                            {QStringLiteral("object"), QStringLiteral("chat.completion")},
                            {QStringLiteral("model"), document.object().value(QStringLiteral("model"))},
                            {QStringLiteral("choices"), QJsonArray{choice}},
                            {QStringLiteral("usage"), usage}};
    return {200, "application/json", QJsonDocument(reply).toJson(QJsonDocument::Compact)};
}

}  // namespace gridhawk::testing
