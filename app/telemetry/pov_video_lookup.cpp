/*
 * Finds a point-of-view video id per track through the video service's search API and caches it.
 * fetchPOVVideoId() checks the settings-store cache first, then the in-flight set and retry times,
 * then the key, and only then runs search(). search() sends one request and either stores the id
 * with its fetch time or sets a retry time through failed(). povSearchAddress() builds the request
 * address, and without a key its printable form; redactSecret() strips the key from printed error
 * texts. povVideoLookup() hands out one shared instance unless another has been put in place.
 */
#include "app/telemetry/pov_video_lookup.h"

#include "app/globals.h"
#include "app/telemetry/pov_player_controller.h"
#include "platform/core/app_config.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"
#include "platform/net/network_reply.h"
#include "platform/settings/settings_store.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrlQuery>

#include <chrono>

namespace gridhawk {

namespace {

// Per-track settings keys: "Monza" gives "pov_Monza" for the id and "pov_ts_Monza" for the fetch
// time.
QString idKey(const QString& track)
{
    return QStringLiteral("pov_") + track;
}

QString timeKey(const QString& track)
{
    return QStringLiteral("pov_ts_") + track;
}

PovVideoLookup*& overriddenLookup()
{
    // A function-local static, so povVideoLookup() and setPovVideoLookup() share one pointer.
    static PovVideoLookup* lookup = nullptr;
    return lookup;
}

// items[0].id.videoId, or nothing when the list is empty; throws when the reply has no usable id.
std::optional<QString> firstVideoId(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Parse errors, a non-object reply, an item without a text id and an id with other characters
    // all throw. Only an empty or missing items list returns nothing, and search() logs the two
    // outcomes differently.
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("the reply is not JSON: " + error.errorString().toStdString());
    if (!document.isObject())
        throw std::runtime_error("the reply is not a JSON object");
    const QJsonArray items = document.object().value(QStringLiteral("items")).toArray();
    if (items.isEmpty())
        return std::nullopt;
    const QJsonValue id = items.first().toObject().value(QStringLiteral("id")).toObject().value(QStringLiteral("videoId"));
    if (!id.isString() || id.toString().isEmpty())
        throw std::runtime_error("the first item has no text video id");
    // The id goes into the player's address and page: nothing but what ids are made of.
    if (!PovPlayerController::isValidVideoId(id.toString()))
        throw std::runtime_error("the first item's video id holds characters no video id has");
    return id.toString();
}

}  // namespace

PovVideoServiceConfig PovVideoServiceConfig::fromConfig(const AppConfig& config)
{
    PovVideoServiceConfig c;
    // Trimming keeps stray blanks around configured values out of addresses and the query.
    c.baseUrl = config.string(QStringLiteral("video.baseUrl"), defaultBaseUrl()).trimmed();
    c.apiKey = config.secret(QStringLiteral("video.apiKey")).trimmed();
    c.embedBaseUrl = config.string(QStringLiteral("video.embedBaseUrl"), defaultEmbedBaseUrl()).trimmed();
    return c;
}

QUrl povSearchAddress(const QString& baseUrl, const QString& track, const QString& key)
{
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QStringLiteral("/youtube/v3/search"));
    // Blanks become "+", and "+", "&", "=" and "#" in a track name cannot break the query.
    QString query = QString::fromLatin1(QUrl::toPercentEncoding(track + QStringLiteral(" POV"), " "));
    query.replace(QLatin1Char(' '), QLatin1Char('+'));
    QString text = QStringLiteral("part=snippet&type=video&maxResults=1&q=") + query;
    // An empty key leaves the parameter out, which is how search() builds the address it prints.
    if (!key.isEmpty())
        text += QStringLiteral("&key=") + QString::fromLatin1(QUrl::toPercentEncoding(key));
    url.setQuery(text, QUrl::StrictMode);
    return url;
}

QString redactSecret(QString text, const QString& secret)
{
    if (secret.isEmpty())
        return text;
    const QString hidden = QStringLiteral("<redacted>");
    text.replace(secret, hidden);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    // A key that URL encoding leaves unchanged is replaced once; any other key is also replaced in
    // its encoded form, which is how it appears inside addresses.
    if (encoded != secret)
        text.replace(encoded, hidden);
    return text;
}

PovVideoLookup::PovVideoLookup(PovVideoServiceConfig config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_network(new QNetworkAccessManager(this))
{
}

PovVideoLookup::~PovVideoLookup() = default;

bool PovVideoLookup::mayLookUp(const QString& track) const
{
    if (m_inFlight.contains(track))
        return false;
    const auto retry = m_retryAfter.constFind(track);
    // No retry time, or one already reached, allows a search; a failure at time T blocks the track
    // until T + 600000 ms.
    return retry == m_retryAfter.constEnd() || appClock().nowMs() >= *retry;
}

std::optional<QString> PovVideoLookup::cachedId(const QString& track) const
{
    SettingsStore& store = settingsStore();
    const std::optional<QString> id = store.getString(idKey(track));
    // Milliseconds since the epoch do not fit the store's int; a double holds them exactly.
    const std::optional<double> fetchedAt = store.getDouble(timeKey(track));
    // Both the id and the time must be stored. An entry fetched exactly 172800000 ms ago is no
    // longer younger than the limit and counts as expired.
    if (!id || !fetchedAt)
        return std::nullopt;
    if (double(appClock().nowMs()) - *fetchedAt < double(kCacheMs)) {
        printLine(QStringLiteral("📦 Using cached YouTube video ID for ") + track);
        return id;
    }
    printLine(QStringLiteral("⏰ Cache expired for %1, refreshing...").arg(track));
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> PovVideoLookup::fetchPOVVideoId(QString track)
{
    if (track.isEmpty() || track == QLatin1String("Unknown")) {
        printLine(QStringLiteral("⚠️ Skipping YouTube fetch — invalid track name."));
        co_return std::nullopt;
    }
    // The cache is checked before the in-flight and retry checks, so a stored id comes back even
    // while a retry time for the track is pending.
    if (std::optional<QString> cached = cachedId(track))
        co_return cached;
    if (!mayLookUp(track))
        co_return std::nullopt;
    if (m_config.apiKey.isEmpty()) {
        // The missing key is reported once per lookup object. Each track still gets a retry time,
        // so mayLookUp() turns away further calls for ten minutes.
        if (!std::exchange(m_missingKeyReported, true))
            printLine(QStringLiteral("⚠️ YouTube API key not configured (video.apiKey): no point-of-view videos."));
        m_retryAfter.insert(track, appClock().nowMs() + kRetryAfterMs);
        co_return std::nullopt;
    }
    // Marked before the first suspension, so records that arrive while the request runs see the
    // track as in flight.
    m_inFlight.insert(track);
    QPointer<PovVideoLookup> self(this);
    auto searching = search(track);
    std::optional<QString> id = co_await std::move(searching);
    // The lookup may be deleted while the request runs; the set is then left alone, because it
    // went with the object.
    if (self)
        m_inFlight.remove(track);
    co_return id;
}

QCoro::Task<std::optional<QString>> PovVideoLookup::search(QString track)
{
    QPointer<PovVideoLookup> self(this);
    const QString key = m_config.apiKey;
    QNetworkRequest request(povSearchAddress(m_config.baseUrl, track, key));
    auto sending = sendRequest(*m_network, request, "GET", {}, limits::kVideoSearch);
    // The printed address is rebuilt without the key, so the log never shows it.
    printLine(QStringLiteral("📡 YouTube API called: ") + povSearchAddress(m_config.baseUrl, track, {}).toString());
    const HttpReply reply = co_await std::move(sending);
    // After resuming, the object may be gone; returning here keeps failed() and the members
    // untouched.
    if (!self)
        co_return std::nullopt;
    const QByteArray& body = reply.body;
    // Transport errors, non-200 statuses, unusable replies and empty results all go through
    // failed(), which logs and blocks the track for the retry period; any text that may hold the
    // key is redacted first.
    if (!reply.answered()) {
        failed(track, QStringLiteral("❌ YouTube API error: ") + redactSecret(reply.errorText, key));
        co_return std::nullopt;
    }
    if (reply.status != 200) {
        failed(track, QStringLiteral("❌ YouTube API failed: %1 %2")
                          .arg(QString::number(reply.status), redactSecret(QString::fromUtf8(body), key)));
        co_return std::nullopt;
    }
    std::optional<QString> id;
    try {
        id = firstVideoId(body);
    } catch (const std::exception& error) {
        failed(track, QStringLiteral("❌ YouTube API error: ") + redactSecret(QString::fromUtf8(error.what()), key));
        co_return std::nullopt;
    }
    if (!id) {
        failed(track, QStringLiteral("❌ No video items returned for track: ") + track);
        co_return std::nullopt;
    }
    printLine(QStringLiteral("🎬 Video ID fetched: ") + *id);
    SettingsStore& store = settingsStore();
    store.setString(idKey(track), *id);
    // The fetch time is stored as a double, the form cachedId() reads. The retry time is dropped,
    // so once the cached entry expires a new search may start at once.
    store.setDouble(timeKey(track), double(appClock().nowMs()));
    m_retryAfter.remove(track);
    co_return id;
}

void PovVideoLookup::failed(const QString& track, const QString& message)
{
    printLine(message);
    m_retryAfter.insert(track, appClock().nowMs() + kRetryAfterMs);
}

PovVideoLookup& povVideoLookup()
{
    // An instance put in place by setPovVideoLookup() wins; passing nullptr brings back the shared
    // one.
    if (PovVideoLookup* lookup = overriddenLookup())
        return *lookup;
    // Made once, on first use, with the application object as parent.
    static PovVideoLookup* app = new PovVideoLookup(PovVideoServiceConfig::fromConfig(appConfig()),
                                                    QCoreApplication::instance());
    return *app;
}

void setPovVideoLookup(PovVideoLookup* lookup)
{
    overriddenLookup() = lookup;
}

}  // namespace gridhawk
