/*
 * Produces the machine id used to allow one signed-in machine per account. On Linux the machine id
 * file is read, and appSpecificMachineId turns its trimmed bytes into an HMAC-SHA256 keyed by that
 * id over a fixed context string, keeping 16 bytes as 32 hex digits. On Windows the registry value
 * is returned trimmed as it is. Every empty or unreadable case throws DeviceIdError.
 * deviceIdSource() returns a test override when one is set, otherwise this platform's source.
 */
#include "platform/device/device_id.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>

#if defined(Q_OS_WIN)
#include "platform/device/windows/registry_machine_id.h"
#endif

namespace gridhawk {

namespace {

// Set by setDeviceIdSource and not owned here.
DeviceIdSource* g_sourceOverride = nullptr;

// Public on purpose: it only separates our derived id from other programs' ids. The secret part
// of the hash is the machine id itself.
constexpr char kAppIdContext[] = "Gridhawk Pro device id v1";

}  // namespace

DeviceIdSource::~DeviceIdSource() = default;

QString appSpecificMachineId(const QByteArray& rawMachineId)
{
    // Trimming drops the file's trailing newline, so a file with or without it yields the same id.
    const QByteArray machineId = rawMachineId.trimmed();
    if (machineId.isEmpty())
        throw DeviceIdError(QStringLiteral("The machine id is empty."));
    // The context string is the message and the machine id is the key, matching the derivation the
    // header describes.
    const QByteArray mac = QMessageAuthenticationCode::hash(QByteArray(kAppIdContext), machineId,
                                                            QCryptographicHash::Sha256);
    // 16 of the 32 MAC bytes give 32 lower-case hex characters.
    return QString::fromLatin1(mac.left(16).toHex());
}

MachineIdFileSource::MachineIdFileSource(const QString& path) : m_path(path) {}

QString MachineIdFileSource::deviceId() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw DeviceIdError(QStringLiteral("Cannot read the machine id (%1): %2").arg(m_path, file.errorString()));
    // At most 4096 bytes are read; anything after them is not part of the id.
    return appSpecificMachineId(file.read(4096));
}

QString RegistryMachineIdSource::deviceId() const
{
#if defined(Q_OS_WIN)
    std::wstring value;
    std::string error;
    // A missing value still returns true with an empty string, which the check below turns into an
    // error.
    if (!windows::readSqmMachineId(value, error))
        throw DeviceIdError(QStringLiteral("Cannot read the machine id: %1").arg(QString::fromStdString(error)));
    const QString id = QString::fromStdWString(value).trimmed();
    if (id.isEmpty())
        throw DeviceIdError(QStringLiteral("The machine id is empty."));
    return id;
#else
    // On other platforms this source always throws.
    throw DeviceIdError(QStringLiteral("The registry machine id exists only on Windows."));
#endif
}

DeviceIdSource& deviceIdSource()
{
    if (g_sourceOverride)
        return *g_sourceOverride;
#if defined(Q_OS_WIN)
    static RegistryMachineIdSource source;
#else
    static MachineIdFileSource source;
#endif
    return source;
}

void setDeviceIdSource(DeviceIdSource* source)
{
    g_sourceOverride = source;
}

}  // namespace gridhawk
