#include "platform/cloud/cloud_services.h"

#include "platform/cloud/local/local_cloud_backend.h"
#include "platform/core/app_config.h"
#include "platform/core/console.h"

namespace gridhawk::cloud {

namespace {
const QString kBackendObjectName = QStringLiteral("gridhawk_cloud_backend");
}

CloudServices sharedCloudServices(QObject* owner)
{
    return sharedCloudServices(owner, AppConfig::instance());
}

CloudServices sharedCloudServices(QObject* owner, const AppConfig& config)
{
    auto* backend = owner->findChild<local::LocalCloudBackend*>(kBackendObjectName, Qt::FindDirectChildrenOnly);
    if (!backend) {
        const QString name = config.string(QStringLiteral("cloud.backend"), QStringLiteral("local"));
        if (name != QLatin1String("local"))
            printLine(QStringLiteral("⚠️ Cloud back end \"%1\" is not available in this build; using the local one.").arg(name));
        local::LocalCloudOptions options;
        options.dataDir = config.string(QStringLiteral("cloud.localDataDir"), local::defaultLocalDataDir());
        backend = new local::LocalCloudBackend(options, owner);
        backend->setObjectName(kBackendObjectName);
    }
    return {backend->core(), backend->auth(), backend->documents(), backend->storage()};
}

}  // namespace gridhawk::cloud
