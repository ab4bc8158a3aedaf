// The app library's entry, called by the host with the engine and the main window.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/app_main.h"
#include "platform/core/engine_project.h"

extern "C" GRIDHAWK_APP_EXPORT int gridhawkAppEntry(gridhawk::EngineContext* context)
{
    if (!context || !context->engine || !context->window)
        return 1;
    gridhawk::setAssetsDir(context->project.assetsPath);
    gridhawk::registerAllQmlTypes();
    return gridhawk::runApp(*context) ? 0 : 1;
}
