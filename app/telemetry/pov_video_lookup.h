#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace gridhawk {

class AppConfig;

// Where point-of-view videos are searched and played: the video service's data API (base address
// and key) and its embeddable player (base address; the video id is appended).
struct GRIDHAWK_APP_EXPORT PovVideoServiceConfig {
    QString baseUrl;       // video.baseUrl
    QString apiKey;        // video.apiKey (secret)
    QString embedBaseUrl;  // video.embedBaseUrl

    static PovVideoServiceConfig fromConfig(const AppConfig& config);
    static QString defaultBaseUrl() { return QStringLiteral("https://www.googleapis.com"); }
    static QString defaultEmbedBaseUrl() { return QStringLiteral("https://www.youtube.com/embed/"); }
};

// The search address for "<track> POV"; without a key, the address as it may be printed.
GRIDHAWK_APP_EXPORT QUrl povSearchAddress(const QString& baseUrl, const QString& track, const QString& key);
// `text` with every form of `secret` (plain and URL-encoded) replaced, for texts that are shown or
// printed.
GRIDHAWK_APP_EXPORT QString redactSecret(QString text, const QString& secret);

// Finds the point-of-view video of a track, keeping each answer for 48 hours in the settings store
// ("pov_<track>", "pov_ts_<track>"). A feed sends 60 to 360 records a second and each may ask for
// a video, so at most one search per track is in flight, and a search that failed or found
// nothing is not repeated for that track until the retry time has passed.
class GRIDHAWK_APP_EXPORT PovVideoLookup : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCacheMs = 172800000;   // 48 hours
    static constexpr qint64 kRetryAfterMs = 600000;  // 10 minutes

    explicit PovVideoLookup(PovVideoServiceConfig config, QObject* parent = nullptr);
    ~PovVideoLookup() override;

    const PovVideoServiceConfig& config() const { return m_config; }

    // The video id for the track, or nothing (invalid track, no video, any failure).
    QCoro::Task<std::optional<QString>> fetchPOVVideoId(QString track);

    // False while a search for the track runs or its retry time has not passed: a new lookup
    // would send nothing.
    bool mayLookUp(const QString& track) const;
    bool inFlight(const QString& track) const { return m_inFlight.contains(track); }

private:
    std::optional<QString> cachedId(const QString& track) const;
    QCoro::Task<std::optional<QString>> search(QString track);
    void failed(const QString& track, const QString& message);

    PovVideoServiceConfig m_config;
    QNetworkAccessManager* m_network;
    QSet<QString> m_inFlight;
    QHash<QString, qint64> m_retryAfter;  // track -> earliest next search (ms since the epoch)
    bool m_missingKeyReported = false;
};

// The app's lookup, made from appConfig() on first use; tests put their own in place.
GRIDHAWK_APP_EXPORT PovVideoLookup& povVideoLookup();
GRIDHAWK_APP_EXPORT void setPovVideoLookup(PovVideoLookup* lookup);

}  // namespace gridhawk
