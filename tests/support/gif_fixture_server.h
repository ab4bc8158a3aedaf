#pragma once

#include <QByteArray>
#include <QColor>
#include <QHttpServer>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace gridhawk::testing {

// Speaks the GIF service's list routes on a free loopback port: "/v1/gifs/search",
// "/v1/gifs/trending", "/v1/stickers/search", "/v1/stickers/trending" and "/v2/emoji", each
// answering with tiny GIFs that it serves itself under "/media/<name>.gif". A wrong key is
// answered 401 as the service does.
class GifFixtureServer {
public:
    static inline const QString kDefaultKey = QStringLiteral("fixture-gif-key-0123456789abcdef");

    GifFixtureServer();
    // Starts listening (0 picks a free port); false when the port cannot be bound.
    bool listen(quint16 port = 0);
    QUrl baseUrl() const;
    void setApiKey(const QString& key) { m_key = key; }
    // Answers every list request with this status and body instead.
    void forceReply(int status, const QByteArray& body) { m_forcedStatus = status; m_forcedBody = body; }

    struct Request {
        QString path;
        QUrlQuery query;
    };
    const QList<Request>& requests() const { return m_requests; }
    // A 1x1 GIF of the given colour.
    static QByteArray tinyGif(quint8 red, quint8 green, quint8 blue);
    // A 1x1 GIF showing up to four colours in turn, each for `delay` hundredths of a second,
    // looping for ever.
    static QByteArray tinyAnimatedGif(const QList<QColor>& frames, int delay);
    // The address of a served GIF: "<base>/media/<name>.gif".
    QString mediaUrl(const QString& name) const;

private:
    QHttpServerResponse list(const QString& kind, const QHttpServerRequest& request);

    QHttpServer m_server;
    quint16 m_port = 0;
    QString m_key = kDefaultKey;
    int m_forcedStatus = 0;
    QByteArray m_forcedBody;
    QList<Request> m_requests;
};

}  // namespace gridhawk::testing
