/*
 * Checks whether an address is an absolute http or https web address, and opens addresses through
 * the desktop's own handler program.
 */
#include "platform/launcher/url_launcher.h"

#include <QDesktopServices>

namespace gridhawk {

bool UrlLauncher::isWebAddress(const QUrl& url)
{
    // An address without a host, such as "mailto:" or "file:" ones, is never a web address.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool DesktopUrlLauncher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

}  // namespace gridhawk
