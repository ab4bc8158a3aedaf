#pragma once

#include "platform/core/export.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace gridhawk {

class GRIDHAWK_PLATFORM_EXPORT DeviceIdError : public std::runtime_error {
public:
    explicit DeviceIdError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// The id of this installation's machine, used to allow one signed-in machine per account. It
// never gives an empty id: a machine without one would otherwise share it with every other such
// machine, so that case throws DeviceIdError like an unreadable source does.
class GRIDHAWK_PLATFORM_EXPORT DeviceIdSource {
public:
    virtual ~DeviceIdSource();
    virtual QString deviceId() const = 0;
};

// Linux: the machine id file turned into an id of this app only (HMAC-SHA256 keyed by the machine
// id over the app's name), so the raw machine id never leaves the machine and other programs'
// ids cannot be linked to ours.
class GRIDHAWK_PLATFORM_EXPORT MachineIdFileSource : public DeviceIdSource {
public:
    explicit MachineIdFileSource(const QString& path = QStringLiteral("/etc/machine-id"));
    QString deviceId() const override;

private:
    QString m_path;
};

// The app-specific id of a raw machine id (its text as read, blanks around it ignored): 32 lower
// hex digits. Throws DeviceIdError when the raw id is empty.
GRIDHAWK_PLATFORM_EXPORT QString appSpecificMachineId(const QByteArray& rawMachineId);

// Windows: the registry value MachineId of HKLM\SOFTWARE\Microsoft\SQMClient, as it is.
class GRIDHAWK_PLATFORM_EXPORT RegistryMachineIdSource : public DeviceIdSource {
public:
    QString deviceId() const override;
};

// The source of this platform; tests put a fake in place (nullptr restores the real one).
GRIDHAWK_PLATFORM_EXPORT DeviceIdSource& deviceIdSource();
GRIDHAWK_PLATFORM_EXPORT void setDeviceIdSource(DeviceIdSource* source);

}  // namespace gridhawk
