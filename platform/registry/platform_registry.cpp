/*
 * Keeps the process-wide table of platform services as a list of name and guarded-pointer pairs,
 * searched front to back. The host registers services through registerService and the app library
 * looks them up through service or the typed get. Re-registering a name keeps its original slot,
 * and looking up an unknown name or a destroyed service gives null.
 */
#include "platform/registry/platform_registry.h"

namespace gridhawk {

PlatformRegistry& PlatformRegistry::instance()
{
    // A function-local static, so the one registry is built on the first call and shared by every
    // later caller.
    static PlatformRegistry registry;
    return registry;
}

QStringList PlatformRegistry::registrationOrder()
{
    using namespace service;
    // A fixed list, independent of what has actually been registered.
    return {QString::fromLatin1(kWindowFrame), QString::fromLatin1(kCloudDocuments),
            QString::fromLatin1(kFileSelection), QString::fromLatin1(kCloudAuth),
            QString::fromLatin1(kCloudCore), QString::fromLatin1(kCloudStorage),
            QString::fromLatin1(kWebView), QString::fromLatin1(kHotkeys),
            QString::fromLatin1(kAudioRecording), QString::fromLatin1(kDisplays),
            QString::fromLatin1(kShare), QString::fromLatin1(kUrlLauncher),
            QString::fromLatin1(kWindowManager), QString::fromLatin1(kSecondWindowManager),
            QString::fromLatin1(kWindowsAudio)};
}

void PlatformRegistry::registerService(const QString& name, QObject* service)
{
    for (Entry& entry : m_entries) {
        // Replacing in place keeps the entry at its first position, so registeredNames keeps the
        // order of first registration.
        if (entry.name == name) {
            entry.service = service;
            return;
        }
    }
    m_entries.append({name, service});
}

QObject* PlatformRegistry::service(const QString& name) const
{
    for (const Entry& entry : m_entries) {
        // An entry whose service was destroyed stays in the list, but its QPointer then reads as
        // null, the same result as an unknown name.
        if (entry.name == name)
            return entry.service.data();
    }
    return nullptr;
}

QStringList PlatformRegistry::registeredNames() const
{
    QStringList names;
    for (const Entry& entry : m_entries)
        names << entry.name;
    return names;
}

void PlatformRegistry::clear()
{
    // Only the entries go; the services themselves are not deleted, since the registry does not
    // own them.
    m_entries.clear();
}

}  // namespace gridhawk
