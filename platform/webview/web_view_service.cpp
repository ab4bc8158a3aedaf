/*
 * Decides whether the Qt WebEngine runtime can be used and builds the shared browser environment.
 * The helper process and the resources are each looked for in the same order: an environment
 * variable, then beside the executable, then Qt's install paths. runtimeVersion gives nothing
 * whenever runtimeProblem reports a problem. createEnvironment builds a disk-backed profile in the
 * given folder, wrapped in a WebViewEnvironment that the caller's parent owns.
 */
#include "platform/webview/web_view_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QQuickWebEngineProfile>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace gridhawk {

WebViewEnvironment::WebViewEnvironment(const QString& userDataFolder, QObject* profile, QObject* parent)
    : QObject(parent), m_userDataFolder(userDataFolder), m_profile(profile)
{
}

namespace {

QString helperProcessPath()
{
    // A set variable wins even when it points at nothing, and runtimeProblem then reports that
    // path as missing.
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QString name = QStringLiteral("QtWebEngineProcess");
#if defined(Q_OS_WIN)
    name += QStringLiteral(".exe");
#endif
    const QString besideApp = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo::exists(besideApp))
        return besideApp;
    return QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)).filePath(name);
}

QString resourcesPath()
{
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString besideApp = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
    // The folder beside the app is used only if the .pak file is actually there; otherwise the
    // lookup falls back to Qt's data path.
    if (QFileInfo::exists(QDir(besideApp).filePath(QStringLiteral("qtwebengine_resources.pak"))))
        return besideApp;
    return QDir(QLibraryInfo::path(QLibraryInfo::DataPath)).filePath(QStringLiteral("resources"));
}

}  // namespace

QString QtWebEngineService::runtimeProblem()
{
    // Qt WebEngine shares its OpenGL context with the app's; that has to be arranged before the
    // application object exists, which is what initialising it does.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
        return QStringLiteral("Qt WebEngine was not initialised before the application");
    // helperProcessPath is evaluated again for the message and gives the same path unless the
    // environment changed in between.
    if (!QFileInfo(helperProcessPath()).isExecutable())
        return QStringLiteral("the browser helper process %1 is missing").arg(helperProcessPath());
    if (!QFileInfo::exists(QDir(resourcesPath()).filePath(QStringLiteral("qtwebengine_resources.pak"))))
        return QStringLiteral("the browser resources are missing from %1").arg(resourcesPath());
    return {};
}

QCoro::Task<std::optional<QString>> QtWebEngineService::runtimeVersion()
{
    // runtimeProblem runs synchronously, so the task completes without waiting.
    if (!runtimeProblem().isEmpty())
        co_return std::nullopt;
    // The Chromium version Qt WebEngine was built on, not the Qt version.
    co_return QString::fromLatin1(qWebEngineChromiumVersion());
}

QCoro::Task<WebViewEnvironment*> QtWebEngineService::createEnvironment(QString userDataFolder, QObject* parent)
{
    // mkpath also succeeds when the folder already exists, so the same folder is reused across
    // runs.
    if (!QDir().mkpath(userDataFolder))
        throw WebViewError(QStringLiteral("cannot create the browser data folder %1").arg(userDataFolder));
    // Created without a parent, and reparented to the environment below so that the profile is
    // deleted with it.
    auto* profile = new QQuickWebEngineProfile();
    // A new profile keeps nothing on disk until it is told otherwise.
    profile->setStorageName(QStringLiteral("gridhawk"));
    profile->setOffTheRecord(false);
    profile->setPersistentStoragePath(userDataFolder);
    // The cache gets its own subfolder inside the user-data folder.
    profile->setCachePath(userDataFolder + QStringLiteral("/cache"));
    profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::AllowPersistentCookies);
    auto* environment = new WebViewEnvironment(userDataFolder, profile, parent);
    // The environment is built first so the profile can be parented to it; destroying the
    // environment through its parent also destroys the profile.
    profile->setParent(environment);
    co_return environment;
}

}  // namespace gridhawk
