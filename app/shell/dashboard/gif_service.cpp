/*
 * Turns a kind (GIFs, stickers or emoji) and a search text into a request address under the
 * configured base, fetches it with one GET, and reads the JSON reply into GifItem values. list()
 * checks the configuration first, then awaits the reply and maps each failure to a GifServiceError
 * whose text leaves out the address and key. Only then does it hand the body to parseGifList.
 * requestUrl() is public, so the address can be built without sending anything.
 */
#include "app/shell/dashboard/gif_service.h"

#include "platform/core/app_config.h"
#include "platform/net/network_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <chrono>

namespace gridhawk {

namespace {

// A missing rendition or url field gives an empty string: lookups of absent keys yield undefined
// values, which convert to empty objects and strings.
QString renditionUrl(const QJsonObject& images, const char* name)
{
    return images.value(QLatin1String(name)).toObject().value(QStringLiteral("url")).toString();
}

}  // namespace

QList<GifItem> parseGifList(const QByteArray& body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Unreadable JSON, a top-level value that is not an object, or a data field that is not an
    // array all throw; an empty data array gives an empty list.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value(QStringLiteral("data")).isArray())
        throw GifServiceError(QStringLiteral("The GIF service sent a reply that cannot be read."));
    QList<GifItem> items;
    const QJsonArray data = document.object().value(QStringLiteral("data")).toArray();
    for (const QJsonValue& value : data) {
        const QJsonObject images = value.toObject().value(QStringLiteral("images")).toObject();
        GifItem item;
        item.id = value.toObject().value(QStringLiteral("id")).toString();
        item.imageUrl = renditionUrl(images, "original");
        // An entry without an original rendition is skipped. One without the small rendition uses
        // the original as its preview.
        if (item.imageUrl.isEmpty())
            continue;
        item.previewUrl = renditionUrl(images, "fixed_width_small");
        if (item.previewUrl.isEmpty())
            item.previewUrl = item.imageUrl;
        items.append(item);
    }
    return items;
}

GifService::GifService(QUrl baseUrl, QString apiKey, QNetworkAccessManager* network)
    : m_baseUrl(std::move(baseUrl)), m_apiKey(std::move(apiKey)), m_network(network)
{
}

GifService GifService::fromConfig(const AppConfig& config, QNetworkAccessManager* network)
{
    return GifService(QUrl(config.string(QStringLiteral("gif.baseUrl"))),
                      config.secret(QStringLiteral("gif.apiKey")), network);
}

QUrl GifService::requestUrl(Kind kind, const QString& query) const
{
    QUrl url = m_baseUrl;
    QString path = url.path();
    // The trailing slash is chopped so a base path such as /api/ gives /api/v1/gifs/search rather
    // than a doubled slash.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString trimmed = query.trimmed();
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("api_key"), m_apiKey);
    // Emoji take neither the search text nor rating and language, only the key and the limit. For
    // Gifs and the query " cats ", the path ends in /v1/gifs/search and the items are api_key,
    // q=cats, rating=g, lang=en and limit=24, in that order.
    if (kind == Kind::Emoji) {
        path += QStringLiteral("/v2/emoji");
    } else {
        path += kind == Kind::Gifs ? QStringLiteral("/v1/gifs") : QStringLiteral("/v1/stickers");
        path += trimmed.isEmpty() ? QStringLiteral("/trending") : QStringLiteral("/search");
        if (!trimmed.isEmpty())
            params.addQueryItem(QStringLiteral("q"), trimmed);
        params.addQueryItem(QStringLiteral("rating"), QStringLiteral("g"));
        params.addQueryItem(QStringLiteral("lang"), QStringLiteral("en"));
    }
    params.addQueryItem(QStringLiteral("limit"), QString::number(kPageSize));
    url.setPath(path);
    url.setQuery(params);
    return url;
}

QCoro::Task<QList<GifItem>> GifService::list(Kind kind, QString query)
{
    // Refuses before any request is sent when the base address has no host or the key is empty.
    if (!isConfigured())
        throw GifServiceError(QStringLiteral("GIFs are not set up (no GIF service key in the configuration)."));
    auto sending = sendRequest(*m_network, QNetworkRequest(requestUrl(kind, query)), "GET", {}, limits::kGifSearch);
    const HttpReply reply = co_await std::move(sending);
    const int status = reply.status;
    // The reply's own error text names the address, key included: say what failed without it.
    if (reply.overLimit)
        throw GifServiceError(QStringLiteral("The GIF service's answer was cut off: %1.").arg(reply.errorText));
    // The cut-off case is tested first, then no answer at all, then the status. Only 200 reaches
    // the parser, and 401 or 403 is reported as a refused key.
    if (!reply.answered())
        throw GifServiceError(QStringLiteral("The GIF service cannot be reached."));
    if (status == 401 || status == 403)
        throw GifServiceError(QStringLiteral("The GIF service refused the configured key."));
    if (status != 200)
        throw GifServiceError(QStringLiteral("The GIF service answered with status %1.").arg(status));
    co_return parseGifList(reply.body);
}

}  // namespace gridhawk
