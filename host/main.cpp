// The Gridhawk executable: prepares the process, opens the main window, registers the platform
// services, loads the app library from the data folder beside it and runs the event loop.

#include "host/host_window.h"
#include "host/registration_list.h"
#include "platform/core/app_paths.h"
#include "platform/core/engine_project.h"

#include <QDir>
#include <QApplication>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>

#if defined(Q_OS_WIN)
#include "host/windows/windows_host.h"
#include <QAbstractNativeEventFilter>
#include <windows.h>
#endif

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "gridhawk: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    return 1;
}

#if defined(Q_OS_WIN)
// Follows the system's light or dark app mode while the window is open.
class ColorModeFilter : public QAbstractNativeEventFilter {
public:
    explicit ColorModeFilter(QWindow& window) : m_window(window) {}
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        if (gridhawk::host::windows::isColorizationChangedMessage(msg->message)
            && msg->hwnd == reinterpret_cast<HWND>(m_window.winId()))
            gridhawk::host::windows::applySystemColorMode(msg->hwnd);
        return false;
    }

private:
    QWindow& m_window;
};
#endif

QStringList entryArguments(int argc, char** argv)
{
#if defined(Q_OS_WIN)
    QStringList list;
    for (const std::string& arg : gridhawk::host::windows::commandLineArgumentsUtf8())
        list << QString::fromStdString(arg);
    return list;
#else
    QStringList list;
    for (int i = 1; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
#if defined(Q_OS_WIN)
    gridhawk::host::windows::attachConsole();
    gridhawk::host::windows::enterComApartment();
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    gridhawk::host::requestAlphaChannel();
    QtWebEngineQuick::initialize();
    // A widgets application: the file dialog is a widget.
    QApplication app(argc, argv);
    gridhawk::applyProductIdentity();
#if defined(Q_OS_WIN)
    // The executable's version block is the identity the user's system shows for it: the
    // application-support folder (company and product) and the shown version follow it.
    {
        const gridhawk::host::windows::VersionBlock block = gridhawk::host::windows::readOwnVersionBlock();
        if (!block.companyName.empty())
            QCoreApplication::setOrganizationName(QString::fromStdString(block.companyName));
        if (!block.productName.empty())
            QCoreApplication::setApplicationName(QString::fromStdString(block.productName));
        if (!block.productVersion.empty())
            QCoreApplication::setApplicationVersion(QString::fromStdString(block.productVersion));
    }
#endif

    const QString dataFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    gridhawk::EngineProject project = gridhawk::EngineProject::fromDataFolder(dataFolder);
    project.entryArguments = entryArguments(argc, argv);

    QQmlEngine engine;
    QQuickWindow window;
    bool sceneGraphFailed = false;
    QObject::connect(&window, &QQuickWindow::sceneGraphError, &app,
                     [&](QQuickWindow::SceneGraphError, const QString& message) {
                         sceneGraphFailed = true;
                         fail(QStringLiteral("the main window cannot be created: %1").arg(message));
                         QCoreApplication::exit(1);
                     });

    QObject services;
    gridhawk::host::registerAllServices(window, &services);
    gridhawk::host::prepareMainWindow(window);
#if defined(Q_OS_WIN)
    gridhawk::host::windows::applySystemColorMode(reinterpret_cast<void*>(window.winId()));
    ColorModeFilter colorModeFilter(window);
    app.installNativeEventFilter(&colorModeFilter);
#endif

    QLibrary appLibrary(project.appLibraryPath);
    if (!appLibrary.load())
        return fail(QStringLiteral("cannot load the app library %1: %2").arg(project.appLibraryPath, appLibrary.errorString()));
    const QByteArray entryName = project.entryPointName.isEmpty() ? QByteArray(gridhawk::kAppEntrySymbol)
                                                                  : project.entryPointName.toUtf8();
    auto entry = reinterpret_cast<gridhawk::AppEntryFunction>(appLibrary.resolve(entryName.constData()));
    if (!entry)
        return fail(QStringLiteral("the app library %1 has no entry %2").arg(project.appLibraryPath, QString::fromUtf8(entryName)));

    // Before the entry: its start-up shows the window (the window manager's show) as soon as its
    // first steps are done, and the window must be transparent by then.
    gridhawk::host::revealAtFirstFrame(window);
    gridhawk::EngineContext context{&engine, &window, project};
    if (entry(&context) != 0)
        return fail(QStringLiteral("the app library could not start"));
    const int code = app.exec();
#if defined(Q_OS_WIN)
    gridhawk::host::windows::leaveComApartment();
#endif
    return sceneGraphFailed ? 1 : code;
}
