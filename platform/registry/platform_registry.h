#pragma once

#include "platform/core/export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace gridhawk {

// Registration names of the platform services, in the order the host registers them.
namespace service {
inline constexpr char kWindowFrame[] = "window_frame";
inline constexpr char kCloudDocuments[] = "cloud_documents";
inline constexpr char kFileSelection[] = "file_selection";
inline constexpr char kCloudAuth[] = "cloud_auth";
inline constexpr char kCloudCore[] = "cloud_core";
inline constexpr char kCloudStorage[] = "cloud_storage";
inline constexpr char kWebView[] = "web_view";
inline constexpr char kHotkeys[] = "hotkeys";
inline constexpr char kAudioRecording[] = "audio_recording";
inline constexpr char kDisplays[] = "displays";
inline constexpr char kShare[] = "share";
inline constexpr char kUrlLauncher[] = "url_launcher";
inline constexpr char kWindowManager[] = "window_manager";
inline constexpr char kSecondWindowManager[] = "window_manager_secondary";
inline constexpr char kWindowsAudio[] = "windows_audio";
}  // namespace service

// The registration list: the host fills it in a fixed order, the app library reads services
// from it by name and never builds them itself. Tests fill it with fakes.
class GRIDHAWK_PLATFORM_EXPORT PlatformRegistry {
public:
    static PlatformRegistry& instance();

    // The fifteen names in registration order.
    static QStringList registrationOrder();

    // Registers `service` under `name`; a second registration of a name replaces the first.
    // The registry does not own the service.
    void registerService(const QString& name, QObject* service);
    QObject* service(const QString& name) const;
    template <typename T>
    T* get(const QString& name) const
    {
        return qobject_cast<T*>(service(name));
    }
    // Names in the order they were registered.
    QStringList registeredNames() const;
    void clear();

private:
    struct Entry {
        QString name;
        QPointer<QObject> service;
    };
    QList<Entry> m_entries;
};

}  // namespace gridhawk
