#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace gridhawk {

inline constexpr char kDeviceIdKey[] = "device_id";
inline constexpr char kAnonymousDevicesCollection[] = "anonymous_devices";

// Records this launch of the installation in the cloud without any sign-in: the document
// anonymous_devices/<device_id> gets deviceId, lastLaunch, launchCount (+1 on the server) and
// platform, merged into what is there. The id is made once per installation and kept in the
// settings store. Never throws: a failure is printed as one line and nothing else happens.
GRIDHAWK_APP_EXPORT QCoro::Task<> trackAnonymousDevice();

}  // namespace gridhawk
