#pragma once

#include "platform/webview/web_view_service.h"

#include <QStringList>

namespace gridhawk::testing {

// A browser whose runtime is there or not as the test says; environments carry no profile.
class FakeWebViewService : public WebViewService {
    Q_OBJECT
public:
    using WebViewService::WebViewService;

    std::optional<QString> version = QStringLiteral("120.0.0.0");
    bool failEnvironment = false;
    QStringList* journal = nullptr;
    QStringList environmentFolders;

    QCoro::Task<std::optional<QString>> runtimeVersion() override
    {
        if (journal)
            journal->append(QStringLiteral("webview.runtimeVersion"));
        auto copy = version;  // co_return of a member would move it away (QCoro 0.8)
        co_return copy;
    }
    QCoro::Task<WebViewEnvironment*> createEnvironment(QString userDataFolder, QObject* parent) override
    {
        if (journal)
            journal->append(QStringLiteral("webview.createEnvironment"));
        if (failEnvironment)
            throw WebViewError(QStringLiteral("cannot create the browser data folder"));
        environmentFolders << userDataFolder;
        co_return new WebViewEnvironment(userDataFolder, nullptr, parent);
    }
};

}  // namespace gridhawk::testing
