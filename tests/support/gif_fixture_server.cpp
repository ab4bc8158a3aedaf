/*
 * Fakes the GIF service over loopback HTTP. The constructor routes the five list paths to list()
 * and serves the three swatch images itself, so every listed URL points back at this server.
 * list() logs each request, then answers with a forced reply, a 401 or a three-item page.
 * tinyAnimatedGif() assembles the GIF bytes by hand, and tinyGif() is its one-frame case.
 */
#include "tests/support/gif_fixture_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace gridhawk::testing {

namespace {

struct Swatch {
    const char* name;
    quint8 red, green, blue;
};
// Each swatch gives one list entry and one served file, "<name>.gif"; the media route and list()
// both walk this array, so the two stay in step.
constexpr Swatch kSwatches[] = {{"red", 0xE5, 0x39, 0x35}, {"green", 0x43, 0xA0, 0x47}, {"blue", 0x1E, 0x88, 0xE5}};

QJsonObject rendition(const QString& url, int width, int height)
{
    // Width and height go out as strings, not JSON numbers.
    return {{QStringLiteral("url"), url}, {QStringLiteral("width"), QString::number(width)},
            {QStringLiteral("height"), QString::number(height)}};
}

}  // namespace

GifFixtureServer::GifFixtureServer()
{
    // Registers four routes, search and trending for both gifs and stickers; each lambda keeps its
    // own copy of name, so the route still knows its kind after the loop ends.
    for (const char* kind : {"gifs", "stickers"}) {
        const QString name = QString::fromLatin1(kind);
        for (const char* route : {"search", "trending"}) {
            m_server.route(QStringLiteral("/v1/%1/%2").arg(name, QLatin1String(route)),
                           [this, name](const QHttpServerRequest& request) { return list(name, request); });
        }
    }
    m_server.route(QStringLiteral("/v2/emoji"), [this](const QHttpServerRequest& request) { return list(QStringLiteral("emoji"), request); });
    // Only the three swatch files exist; any other name, such as "purple.gif", gets a 404.
    m_server.route(QStringLiteral("/media/<arg>"), [](const QString& file) {
        for (const Swatch& swatch : kSwatches) {
            if (file == QString::fromLatin1(swatch.name) + QStringLiteral(".gif"))
                return QHttpServerResponse(QByteArrayLiteral("image/gif"), tinyGif(swatch.red, swatch.green, swatch.blue));
        }
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    });
}

bool GifFixtureServer::listen(quint16 port)
{
    m_port = m_server.listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

QUrl GifFixtureServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QString GifFixtureServer::mediaUrl(const QString& name) const
{
    return baseUrl().toString() + QStringLiteral("/media/") + name + QStringLiteral(".gif");
}

QByteArray GifFixtureServer::tinyGif(quint8 red, quint8 green, quint8 blue)
{
    return tinyAnimatedGif({QColor(red, green, blue)}, 0);
}

QByteArray GifFixtureServer::tinyAnimatedGif(const QList<QColor>& frames, int delay)
{
    // The colour table written below has four entries, so one to four frames are allowed.
    Q_ASSERT(!frames.isEmpty() && frames.size() <= 4);
    // Header, a 1x1 screen with a four-colour table holding the frames' colours in order.
    QByteArray gif("GIF89a");
    gif.append("\x01\x00\x01\x00\x81\x00\x00", 7);
    for (int i = 0; i < 4; ++i) {
        // Entries with no frame are padded with black, so a one-frame GIF has its colour at index
        // 0 and black in the rest.
        const QColor colour = frames.value(i, Qt::black);
        gif.append(char(colour.red())).append(char(colour.green())).append(char(colour.blue()));
    }
    // The loop extension goes in only for animations; a single frame is a still image.
    if (frames.size() > 1)
        gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loops for ever
    // Each frame's delay is written low byte first, so a delay of 150 gives 0x96 then 0x00.
    for (int i = 0; i < frames.size(); ++i) {
        // The frame's delay, then an image whose only pixel is colour i: the 3-bit codes
        // "clear" (4), i and "end" (5), packed from the lowest bit.
        gif.append("\x21\xF9\x04\x00", 4).append(char(delay & 0xFF)).append(char(delay >> 8)).append("\x00\x00", 2);
        gif.append("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        // Worked for frame 2: 4 | 16 | 320 = 340, which is written low byte first as 0x54 then
        // 0x01.
        const int codes = 4 | (i << 3) | (5 << 6);
        gif.append("\x02\x02", 2).append(char(codes & 0xFF)).append(char(codes >> 8)).append('\x00');
    }
    gif.append('\x3B');
    return gif;
}

QHttpServerResponse GifFixtureServer::list(const QString& kind, const QHttpServerRequest& request)
{
    // Every list request is logged before any check, so tests also see forced and unauthorized
    // calls.
    m_requests.append({request.url().path(), QUrlQuery(request.url())});
    // A forced reply wins over the key check.
    if (m_forcedStatus != 0)
        return QHttpServerResponse(QByteArrayLiteral("application/json"), m_forcedBody,
                                   static_cast<QHttpServerResponse::StatusCode>(m_forcedStatus));
    // The key travels as the api_key query item; any other value gets a 401 whose body holds only
    // a meta object.
    if (QUrlQuery(request.url()).queryItemValue(QStringLiteral("api_key")) != m_key) {
        const QJsonObject meta{{QStringLiteral("status"), 401}, {QStringLiteral("msg"), QStringLiteral("Unauthorized")}};
        return QHttpServerResponse(QJsonObject{{QStringLiteral("meta"), meta}}, QHttpServerResponse::StatusCode::Unauthorized);
    }
    QJsonArray data;
    for (const Swatch& swatch : kSwatches) {
        const QString url = mediaUrl(QString::fromLatin1(swatch.name));
        const QJsonObject images{{QStringLiteral("original"), rendition(url, 1, 1)},
                                 {QStringLiteral("fixed_width_small"), rendition(url, 1, 1)}};
        // Ids join kind and swatch, as in "stickers-blue"; only the stickers kind is typed
        // "sticker", and emoji entries are typed "gif".
        data.append(QJsonObject{{QStringLiteral("id"), kind + QLatin1Char('-') + QString::fromLatin1(swatch.name)},
                                {QStringLiteral("type"), kind == QLatin1String("stickers") ? QStringLiteral("sticker") : QStringLiteral("gif")},
                                {QStringLiteral("images"), images}});
    }
    // Pagination reports all items from offset 0, whatever the query asked for.
    const QJsonObject body{{QStringLiteral("data"), data},
                           {QStringLiteral("pagination"), QJsonObject{{QStringLiteral("count"), int(data.size())}, {QStringLiteral("offset"), 0}}},
                           {QStringLiteral("meta"), QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("msg"), QStringLiteral("OK")}}}};
    return QHttpServerResponse(body);
}

}  // namespace gridhawk::testing
