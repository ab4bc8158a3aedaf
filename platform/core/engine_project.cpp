/*
 * Derives where the app library and its assets lie inside a data folder, with a per-platform
 * library file name.
 */
#include "platform/core/engine_project.h"

#include <QDir>

namespace gridhawk {

QString EngineProject::appLibraryFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("app.dll");
#else
    return QStringLiteral("app.so");
#endif
}

EngineProject EngineProject::fromDataFolder(const QString& dataFolder)
{
    const QDir data(dataFolder);
    EngineProject project;
    // For "data" on Linux: "data/app_assets" and "data/app.so"; the entry fields stay empty.
    project.assetsPath = data.filePath(QStringLiteral("app_assets"));
    project.appLibraryPath = data.filePath(appLibraryFileName());
    return project;
}

}  // namespace gridhawk
