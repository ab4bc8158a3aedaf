#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QUrl>

namespace gridhawk {

// Registered as "url_launcher": hands an address to the user's own program for it (the external
// browser for web addresses, the mail program for "mailto:").
class GRIDHAWK_PLATFORM_EXPORT UrlLauncher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False when no program could take the address.
    virtual bool openUrl(const QUrl& url) = 0;

    // True for an absolute http or https address with a host; the only addresses that may be
    // opened in the browser from data that comes from outside the app.
    static bool isWebAddress(const QUrl& url);
};

class GRIDHAWK_PLATFORM_EXPORT DesktopUrlLauncher : public UrlLauncher {
    Q_OBJECT
public:
    using UrlLauncher::UrlLauncher;
    bool openUrl(const QUrl& url) override;
};

}  // namespace gridhawk
