#pragma once

// Client of the GIF service: search and trending lists of GIFs and stickers, and the emoji list.
// Base address and key are configuration (`gif.baseUrl`, secret `gif.apiKey`); the key travels in
// the request only and never appears in an error text.

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <stdexcept>

class QNetworkAccessManager;

namespace gridhawk {

class AppConfig;

struct GifItem {
    QString id;
    QString imageUrl;    // the image at its source size: what a message stores
    QString previewUrl;  // a small rendition for the picker
};

class GRIDHAWK_APP_EXPORT GifServiceError : public std::runtime_error {
public:
    explicit GifServiceError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Parses a list reply; throws GifServiceError on a reply that is not a list of items. Items
// without an image address are left out.
GRIDHAWK_APP_EXPORT QList<GifItem> parseGifList(const QByteArray& body);

class GRIDHAWK_APP_EXPORT GifService {
public:
    enum class Kind { Gifs, Stickers, Emoji };
    static constexpr int kPageSize = 24;

    GifService(QUrl baseUrl, QString apiKey, QNetworkAccessManager* network);
    static GifService fromConfig(const AppConfig& config, QNetworkAccessManager* network);

    bool isConfigured() const { return m_baseUrl.isValid() && !m_baseUrl.host().isEmpty() && !m_apiKey.isEmpty(); }
    QUrl baseUrl() const { return m_baseUrl; }

    // Trending when `query` is blank. Throws GifServiceError.
    QCoro::Task<QList<GifItem>> list(Kind kind, QString query);
    // The request address for `kind` and `query` (with the key).
    QUrl requestUrl(Kind kind, const QString& query) const;

private:
    QUrl m_baseUrl;
    QString m_apiKey;
    QNetworkAccessManager* m_network;
};

}  // namespace gridhawk
