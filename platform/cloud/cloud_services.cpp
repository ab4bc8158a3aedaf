/*
 * Gives each owner object one cloud back end, kept as the owner's direct child under a fixed
 * object name. Later calls find that child and return its four services instead of building
 * another. Once a back end exists, the configuration is not read again for that owner.
 */
#include "platform/cloud/cloud_services.h"

#include "platform/cloud/local/local_cloud_backend.h"
#include "platform/cloud/parse/parse_cloud_backend.h"
#include "platform/core/app_config.h"
#include "platform/core/console.h"

namespace gridhawk::cloud {

namespace {
// Both back end kinds use this name, which is how later lookups find them.
const QString kBackendObjectName = QStringLiteral("gridhawk_cloud_backend");
}

CloudServices sharedCloudServices(QObject* owner)
{
    return sharedCloudServices(owner, AppConfig::instance());
}

CloudServices sharedCloudServices(QObject* owner, const AppConfig& config)
{
    // A hosted back end is looked for first. The search covers direct children only, so a back end
    // parented further down is not shared.
    if (auto* hosted = owner->findChild<parse::ParseCloudBackend*>(kBackendObjectName, Qt::FindDirectChildrenOnly))
        return {hosted->core(), hosted->auth(), hosted->documents(), hosted->storage()};
    auto* backend = owner->findChild<local::LocalCloudBackend*>(kBackendObjectName, Qt::FindDirectChildrenOnly);
    if (!backend) {
        // A missing key means "local".
        const QString name = config.string(QStringLiteral("cloud.backend"), QStringLiteral("local"));
        if (name == QLatin1String("parse")) {
            parse::ParseCloudOptions options;
            options.serverUrl = QUrl(config.string(QStringLiteral("cloud.parse.serverUrl")));
            options.appId = config.string(QStringLiteral("cloud.parse.appId"));
            options.liveQueryUrl = QUrl(config.string(QStringLiteral("cloud.parse.liveQueryUrl")));
            // A relative or invalid server URL, or an empty app id, makes the code fall back to
            // the local back end. The live-query URL is not checked.
            if (options.serverUrl.isValid() && !options.serverUrl.isRelative() && !options.appId.isEmpty()) {
                auto* hosted = new parse::ParseCloudBackend(options, owner);
                hosted->setObjectName(kBackendObjectName);
                return {hosted->core(), hosted->auth(), hosted->documents(), hosted->storage()};
            }
            printLine(QStringLiteral("⚠️ Cloud back end \"parse\" needs cloud.parse.serverUrl and cloud.parse.appId; using the local one."));
        } else if (name != QLatin1String("local")) {
            printLine(QStringLiteral("⚠️ Cloud back end \"%1\" is not available in this build; using the local one.").arg(name));
        }
        local::LocalCloudOptions options;
        // The local back end's data folder comes from cloud.localDataDir, with
        // defaultLocalDataDir() when the key is missing.
        options.dataDir = config.string(QStringLiteral("cloud.localDataDir"), local::defaultLocalDataDir());
        backend = new local::LocalCloudBackend(options, owner);
        backend->setObjectName(kBackendObjectName);
    }
    // The four pointers belong to the back end, which belongs to `owner`.
    return {backend->core(), backend->auth(), backend->documents(), backend->storage()};
}

}  // namespace gridhawk::cloud
