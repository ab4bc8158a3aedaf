#pragma once

#include "platform/core/export.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QUrl>

namespace gridhawk {

class AppConfig;
class Clock;
class SettingsStore;
class WebViewEnvironment;

// App-wide services that are not platform plugins. The program uses the real ones; tests put
// their own in place with the setters (pass nullptr to go back to the real one).
GRIDHAWK_APP_EXPORT SettingsStore& settingsStore();
GRIDHAWK_APP_EXPORT void setSettingsStore(SettingsStore* store);
GRIDHAWK_APP_EXPORT Clock& appClock();
GRIDHAWK_APP_EXPORT void setAppClock(Clock* clock);
GRIDHAWK_APP_EXPORT AppConfig& appConfig();
GRIDHAWK_APP_EXPORT void setAppConfig(AppConfig* config);

// `appWebViewEnvironment`: the one browser environment, made once at start-up; every embedded
// web page runs in it. Null until start-up has made it.
GRIDHAWK_APP_EXPORT WebViewEnvironment* appWebViewEnvironment();
GRIDHAWK_APP_EXPORT void setAppWebViewEnvironment(WebViewEnvironment* environment);

// The folder of the app's images and fonts (data/app_assets beside the host).
GRIDHAWK_APP_EXPORT QString assetsDir();
GRIDHAWK_APP_EXPORT void setAssetsDir(const QString& dir);
GRIDHAWK_APP_EXPORT QUrl assetUrl(const QString& relativePath);

// The app's global flags, reachable from QML as the singleton `Globals` (import Gridhawk 1.0).
class GRIDHAWK_APP_EXPORT Globals : public QObject {
    Q_OBJECT
    // True while the crew chief listens and speaks; written only by the crew chief's switch.
    Q_PROPERTY(bool crewChiefEnabled READ crewChiefEnabled WRITE setCrewChiefEnabled NOTIFY crewChiefEnabledChanged)
    // True while a voice command started from the crew chief overlay runs.
    Q_PROPERTY(bool voiceCommandActive READ voiceCommandActive WRITE setVoiceCommandActive NOTIFY voiceCommandActiveChanged)
    Q_PROPERTY(QString productVersion READ productVersion CONSTANT)
    // The shared browser environment (a WebViewEnvironment), for the embedded web pages.
    Q_PROPERTY(QObject* appWebViewEnvironment READ webViewEnvironment NOTIFY appWebViewEnvironmentChanged)
public:
    static Globals& instance();

    bool crewChiefEnabled() const { return m_crewChiefEnabled; }
    void setCrewChiefEnabled(bool enabled);
    bool voiceCommandActive() const { return m_voiceCommandActive; }
    void setVoiceCommandActive(bool active);
    QString productVersion() const;
    QObject* webViewEnvironment() const;

    Q_INVOKABLE QUrl asset(const QString& relativePath) const { return assetUrl(relativePath); }
    // `font` with the colour emoji family after its own: for a text that names its font family,
    // which replaces the app font's family list (QML cannot name a list).
    Q_INVOKABLE QFont withColourEmoji(QFont font) const;
    // The colour emoji family alone: for a text that is only an emoji whose code point a text font
    // also carries (ℹ️), which the text font would otherwise draw in one flat colour.
    Q_INVOKABLE QString colourEmoji() const;
    // Rich text whose emoji font fallback would draw wrongly (keycaps, "ℹ️") are drawn by the colour
    // emoji font: for a text of the program, shown with `textFormat: Text.RichText` (see
    // emojiInColourFont()).
    Q_INVOKABLE QString plainTextWithColourEmoji(const QString& text) const;
    Q_INVOKABLE QString emojiInColourFont(const QString& html) const;
    // Text limits in characters as the back ends count them (an emoji is one), for the fields.
    Q_INVOKABLE int characterCount(const QString& text) const;
    // A field over `max` characters removes [typedOverflowStart(...), cursor): what was typed last.
    Q_INVOKABLE int typedOverflowStart(const QString& text, int cursor, int max) const;

Q_SIGNALS:
    void crewChiefEnabledChanged();
    void voiceCommandActiveChanged();
    void appWebViewEnvironmentChanged();

private:
    Globals() = default;
    bool m_crewChiefEnabled = false;
    bool m_voiceCommandActive = false;
};

}  // namespace gridhawk
