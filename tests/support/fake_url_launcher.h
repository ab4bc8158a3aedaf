#pragma once

#include "platform/launcher/url_launcher.h"

#include <QList>

namespace gridhawk::testing {

// Records every address handed to the browser; `refuse` makes the browser fail to open it.
class FakeUrlLauncher : public UrlLauncher {
    Q_OBJECT
public:
    using UrlLauncher::UrlLauncher;
    QList<QUrl> opened;
    bool refuse = false;

    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return !refuse;
    }
};

}  // namespace gridhawk::testing
