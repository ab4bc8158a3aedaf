#include "platform/core/app_paths.h"

#include "gridhawk_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace gridhawk {

void applyProductIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral(GRIDHAWK_ORGANIZATION));
    QCoreApplication::setApplicationName(QStringLiteral(GRIDHAWK_PRODUCT));
    QCoreApplication::setApplicationVersion(QStringLiteral(GRIDHAWK_VERSION));
}

QString applicationSupportDir()
{
    QString dir = qEnvironmentVariable("GRIDHAWK_APP_SUPPORT_DIR");
    if (dir.isEmpty()) {
        // The host sets the identity at start (on Windows from the executable's version block);
        // only a process that did not gets the built-in one.
        if (QCoreApplication::organizationName().isEmpty())
            applyProductIdentity();
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    QDir().mkpath(dir);
    return dir;
}

}  // namespace gridhawk
