#pragma once

#include "platform/core/export.h"

#include <QString>
#include <QStringList>

class QQmlEngine;
class QQuickWindow;

namespace gridhawk {

// Where the app library and its assets lie, relative to the executable: the `data` folder beside
// it holds `app_assets/` and the app library.
struct GRIDHAWK_PLATFORM_EXPORT EngineProject {
    QString assetsPath;
    QString appLibraryPath;
    QString entryPointName;  // empty: the library's default entry
    QStringList entryArguments;

    static EngineProject fromDataFolder(const QString& dataFolder);
    static QString appLibraryFileName();
};

// What the host hands the app library's entry: the engine, the main window it renders into, and
// the project it was built from.
struct EngineContext {
    QQmlEngine* engine = nullptr;
    QQuickWindow* window = nullptr;
    EngineProject project;
};

// The app library's exported entry. Returns 0 when the app started; anything else makes the host
// end with exit code 1.
using AppEntryFunction = int (*)(EngineContext* context);
inline constexpr char kAppEntrySymbol[] = "gridhawkAppEntry";

}  // namespace gridhawk
