/*
 * Gives the app-wide services through free functions that return a test override when one is set
 * and the real service otherwise, and exposes a few flags and text helpers to QML through the
 * Globals singleton. The overrides are raw pointers that the caller keeps alive; setting nullptr
 * goes back to the real service. The assets folder is worked out once from the path of the loaded
 * library and cached until setAssetsDir replaces it. A change of web view environment is announced
 * through Globals, so that change also creates the singleton when nothing has yet.
 */
#include "app/globals.h"

#include "app/qml_registration.h"
#include "app/shell/app_theme.h"
#include "gridhawk_version.h"
#include "platform/core/app_config.h"
#include "platform/core/clock.h"
#include "platform/core/text_length.h"
#include "platform/settings/settings_store.h"
#include "platform/webview/web_view_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace gridhawk {

namespace {

// Not owned here: the store must outlive its use, because settingsStore() hands out a reference to
// it.
SettingsStore* g_settingsOverride = nullptr;
Clock* g_clockOverride = nullptr;
AppConfig* g_configOverride = nullptr;
QString g_assetsDir;
// A QPointer, so once the environment object is destroyed the getter returns null rather than a
// dangling pointer.
QPointer<WebViewEnvironment> g_webViewEnvironment;

// The folder this library was loaded from, so the assets are found beside it wherever it runs.
QString libraryFolder()
{
#if defined(Q_OS_WIN)
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH];
    // Asks for the module that contains this function's own address, so the result is the folder
    // of this library, not of the executable; the unchanged-refcount flag takes no extra reference
    // on the module.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&libraryFolder), &module)
        && GetModuleFileNameW(module, path, MAX_PATH) > 0)
        return QFileInfo(QString::fromWCharArray(path)).absolutePath();
    return {};
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return {};
#endif
}

// The bool exists only so that the registration callback is added when this file's statics are
// initialized.
const bool registered = addQmlRegistration([] {
    qmlRegisterSingletonInstance("Gridhawk", 1, 0, "Globals", &Globals::instance());
});

}  // namespace

SettingsStore& settingsStore()
{
    if (g_settingsOverride)
        return *g_settingsOverride;
    // The file-backed store is built only on the first call made without an override; a test that
    // sets its store before any call never creates it.
    static FileSettingsStore store(FileSettingsStore::defaultPath());
    return store;
}

void setSettingsStore(SettingsStore* store)
{
    g_settingsOverride = store;
}

Clock& appClock()
{
    return g_clockOverride ? *g_clockOverride : Clock::system();
}

void setAppClock(Clock* clock)
{
    g_clockOverride = clock;
}

AppConfig& appConfig()
{
    return g_configOverride ? *g_configOverride : AppConfig::instance();
}

void setAppConfig(AppConfig* config)
{
    g_configOverride = config;
}

WebViewEnvironment* appWebViewEnvironment()
{
    return g_webViewEnvironment;
}

void setAppWebViewEnvironment(WebViewEnvironment* environment)
{
    // Setting the same pointer again emits nothing, so QML bindings re-evaluate only on a real
    // change.
    if (g_webViewEnvironment == environment)
        return;
    g_webViewEnvironment = environment;
    Q_EMIT Globals::instance().appWebViewEnvironmentChanged();
}

QString assetsDir()
{
    // An empty string means not yet worked out, so setAssetsDir with an empty string makes the
    // next call derive the folder from the library path again.
    if (g_assetsDir.isEmpty())
        g_assetsDir = QDir(libraryFolder()).filePath(QStringLiteral("app_assets"));
    return g_assetsDir;
}

void setAssetsDir(const QString& dir)
{
    g_assetsDir = dir;
}

QUrl assetUrl(const QString& relativePath)
{
    return QUrl::fromLocalFile(QDir(assetsDir()).filePath(relativePath));
}

Globals& Globals::instance()
{
    // Created on the first call and never deleted; CppOwnership stops the QML engine from deleting
    // the object it was given as a singleton instance.
    static Globals* globals = [] {
        auto* g = new Globals();
        QQmlEngine::setObjectOwnership(g, QQmlEngine::CppOwnership);
        return g;
    }();
    return *globals;
}

void Globals::setCrewChiefEnabled(bool enabled)
{
    if (m_crewChiefEnabled == enabled)
        return;
    m_crewChiefEnabled = enabled;
    Q_EMIT crewChiefEnabledChanged();
}

void Globals::setVoiceCommandActive(bool active)
{
    if (m_voiceCommandActive == active)
        return;
    m_voiceCommandActive = active;
    Q_EMIT voiceCommandActiveChanged();
}

QObject* Globals::webViewEnvironment() const
{
    return appWebViewEnvironment();
}

int Globals::characterCount(const QString& text) const
{
    return int(gridhawk::characterCount(text));
}

int Globals::typedOverflowStart(const QString& text, int cursor, int max) const
{
    return int(gridhawk::typedOverflowStart(text, cursor, max));
}

QString Globals::productVersion() const
{
    // What the host set at start (on Windows, the executable's version block); the built-in
    // version in a process that set none.
    const QString set = QCoreApplication::applicationVersion();
    return set.isEmpty() ? QStringLiteral(GRIDHAWK_VERSION) : set;
}

QFont Globals::withColourEmoji(QFont font) const
{
    font.setFamilies(familiesWithColourEmoji(font));
    return font;
}

QString Globals::colourEmoji() const
{
    return colourEmojiFamily();
}

QString Globals::plainTextWithColourEmoji(const QString& text) const
{
    return gridhawk::plainTextWithColourEmoji(text);
}

QString Globals::emojiInColourFont(const QString& html) const
{
    return gridhawk::emojiInColourFont(html);
}

}  // namespace gridhawk
