#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include <memory>

class QHttpServer;

namespace gridhawk::testing {

// A local stand-in for the video service: its search resource ("/youtube/v3/search", checking
// the "key" query value; a wrong or missing key gets 403 with the service's error body) and its
// embeddable player ("/embed/<id>"), a small page that draws the video id and answers the player's
// message protocol (ready, state changes, play, pause, mute). Faults and a delay can be switched
// on; every search is counted.
class VideoFixtureServer : public QObject {
    Q_OBJECT
public:
    enum class Answer { Items, EmptyList, Forbidden, MalformedJson };

    explicit VideoFixtureServer(QObject* parent = nullptr);
    ~VideoFixtureServer() override;

    // Listens on the loopback address; port 0 picks a free one. Gives the port, 0 on failure.
    quint16 listen(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>": what video.baseUrl is set to.
    QString baseUrl() const;
    // "http://127.0.0.1:<port>/embed/": what video.embedBaseUrl is set to.
    QString embedBaseUrl() const;

    void setApiKey(const QString& key) { m_apiKey = key; }
    QString apiKey() const { return m_apiKey; }
    void setAnswer(Answer answer) { m_answer = answer; }
    void setVideoId(const QString& id) { m_videoId = id; }
    void setDelayMs(int ms) { m_delayMs = ms; }
    // The 403 body quotes the key that was sent, as some services do.
    void setEchoKeyInErrors(bool echo) { m_echoKey = echo; }

    int searchCount() const { return m_searches.size(); }
    QList<QUrlQuery> searches() const { return m_searches; }
    int embedCount() const { return m_embeds; }
    void clearCounts()
    {
        m_searches.clear();
        m_embeds = 0;
    }
    // The body of a 403 answer for a request that sent `key`.
    QByteArray forbiddenBody(const QString& key) const;
    static QByteArray embedPage(const QString& videoId);

Q_SIGNALS:
    void searchReceived();

private:
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QString m_apiKey = QStringLiteral("fixture-video-key");
    QString m_videoId = QStringLiteral("fixtureVid01");
    Answer m_answer = Answer::Items;
    int m_delayMs = 0;
    bool m_echoKey = false;
    QList<QUrlQuery> m_searches;
    int m_embeds = 0;
};

}  // namespace gridhawk::testing
