#include "app/pictures/own_storage.h"

#include "platform/cloud/cloud.h"
#include "platform/cloud/local/local_cloud_backend.h"
#include "platform/cloud/parse/parse_cloud_backend.h"
#include "platform/registry/platform_registry.h"

#include <QFileInfo>

namespace gridhawk::pictures {

bool OwnStorage::holds(const QUrl& url) const
{
    if (!url.isValid() || url.isRelative())
        return false;
    return url.isLocalFile() ? folderHolds(url) : serverHolds(url);
}

QString OwnStorage::pictureOr(const QString& address, const QString& fallback) const
{
    return holds(address) ? address : fallback;
}

bool OwnStorage::folderHolds(const QUrl& url) const
{
    if (folder.isEmpty() || !url.host().isEmpty())
        return false;
    // Canonical paths, so that ".." or a link cannot step out of the storage folder.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !root.isEmpty() && !file.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

bool OwnStorage::serverHolds(const QUrl& url) const
{
    if (!server.isValid() || server.host().isEmpty())
        return false;
    const QString scheme = server.scheme().toLower();
    // The same origin: an address that names the default port and one that leaves it out agree.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    if (url.scheme().toLower() != scheme || url.host() != server.host()
        || url.port(defaultPort) != server.port(defaultPort) || !url.userInfo().isEmpty())
        return false;
    // Read as the server will, every escape undone, so that neither ".." nor an encoded "/" or
    // "\" steps from the files to the server's other routes.
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1String("/storage/")) || path.contains(QLatin1Char('\\')))
        return false;
    const QStringList segments = path.split(QLatin1Char('/'));
    return !segments.contains(QLatin1String("..")) && !segments.contains(QLatin1String("."));
}

OwnStorage OwnStorage::configured()
{
    OwnStorage own;
    if (auto* storage = PlatformRegistry::instance().get<cloud::CloudStorage>(QString::fromLatin1(service::kCloudStorage))) {
        if (auto* local = qobject_cast<cloud::local::LocalCloudBackend*>(storage->parent()))
            own.folder = local->storageDir();
        else if (auto* shared = qobject_cast<cloud::parse::ParseCloudBackend*>(storage->parent()))
            own.server = shared->options().serverUrl;
    }
    return own;
}

}  // namespace gridhawk::pictures
