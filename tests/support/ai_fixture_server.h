#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class QHttpServer;
class QHttpServerResponder;

namespace gridhawk::testing {

// A local stand-in for the AI service: speech ("/v1/audio/speech", JSON in, MP3 out),
// transcription ("/v1/audio/transcriptions", multipart in, JSON out) and chat
// ("/v1/chat/completions", JSON in and out), each checking the bearer key as the service does
// (401 with a JSON error body for a wrong or missing key). Faults can be switched on: a forced
// status with the service's error body, a delay before each answer, and paths never answered.
class AiFixtureServer : public QObject {
    Q_OBJECT
public:
    // One part of a multipart form as the service reads it.
    struct FormPart {
        QString name;
        QString fileName;      // empty for a text field
        QByteArray contentType;
        QByteArray data;
    };
    struct Request {
        QString path;
        QByteArray authorization;
        QByteArray contentType;
        QByteArray body;
        QList<FormPart> parts;  // a multipart request's parts, in order
        const FormPart* part(const QString& name) const
        {
            for (const FormPart& p : parts) {
                if (p.name == name)
                    return &p;
            }
            return nullptr;
        }
    };
    // Splits a multipart/form-data body by the boundary named in its content type.
    static QList<FormPart> parseMultipart(const QByteArray& contentType, const QByteArray& body);

    explicit AiFixtureServer(QObject* parent = nullptr);
    ~AiFixtureServer() override;

    // Listens on the loopback address; port 0 picks a free one. Gives the port, 0 on failure.
    quint16 listen(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>": what ai.baseUrl is set to.
    QString baseUrl() const;

    void setApiKey(const QString& key) { m_apiKey = key; }
    QString apiKey() const { return m_apiKey; }
    // The bytes answered for speech; a short valid MP3 unless set.
    void setSpeechAudio(const QByteArray& audio) { m_audio = audio; }
    static QByteArray defaultSpeechAudio();
    void setTranscript(const QString& text) { m_transcript = text; }
    // The chat answer. A request with "max_tokens" gets at most that many tokens of it (four
    // characters each, as the fixture counts them), cut where it falls, with finish_reason
    // "length", as the service does.
    void setChatReply(const QString& text) { m_chatReply = text; }
    // An answer of `words` words in sentences of ten words each, for a service that rambles.
    static QString longAnswer(int words);
    // Answers `path` with exactly this status and body (raw: any body a broken service may give)
    // until cleared; the key is still checked first.
    void setRawAnswer(const QString& path, int status, const QByteArray& body) { m_rawAnswers.insert(path, {status, "application/json", body}); }
    void clearRawAnswers() { m_rawAnswers.clear(); }
    // Every answer gets this status with the service's error body (0: answer normally).
    void setForcedStatus(int status) { m_forcedStatus = status; }
    void setDelayMs(int ms) { m_delayMs = ms; }
    // Requests to `path` are taken and never answered, as by a service that hangs.
    void setUnanswered(const QString& path) { m_unanswered.insert(path); }
    // A key error quotes the key that was sent, as some services do.
    void setEchoKeyInErrors(bool echo) { m_echoKey = echo; }

    QList<Request> requests() const { return m_requests; }
    QList<Request> requests(const QString& path) const
    {
        QList<Request> matching;
        for (const Request& r : m_requests) {
            if (r.path == path)
                matching << r;
        }
        return matching;
    }
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const QString& path);

private:
    struct Answer {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
    };
    Answer answerFor(const Request& request) const;
    Answer speech(const Request& request) const;
    Answer transcription(const Request& request) const;
    Answer chat(const Request& request) const;
    Answer keyError(const Request& request) const;
    static Answer errorAnswer(int status, const QString& message, const QString& type, const QString& code);

    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QString m_apiKey = QStringLiteral("sk-fixture-key");
    QByteArray m_audio;
    QString m_transcript = QStringLiteral("How are my tires looking?");
    QString m_chatReply = QStringLiteral("Tires are fine. Keep pushing.");
    int m_forcedStatus = 0;
    int m_delayMs = 0;
    bool m_echoKey = false;
    QList<Request> m_requests;
    QMap<QString, Answer> m_rawAnswers;
    QSet<QString> m_unanswered;
    std::vector<std::shared_ptr<QHttpServerResponder>> m_held;
};

}  // namespace gridhawk::testing
