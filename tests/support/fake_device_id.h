#pragma once

#include "platform/device/device_id.h"

namespace gridhawk::testing {

// A machine with a chosen id; an empty `failure` means the id is read fine.
class FakeDeviceIdSource : public DeviceIdSource {
public:
    explicit FakeDeviceIdSource(QString id = QStringLiteral("machine-a")) : id(std::move(id)) {}
    QString id;
    QString failure;

    QString deviceId() const override
    {
        if (!failure.isEmpty())
            throw DeviceIdError(failure);
        return id;
    }
};

}  // namespace gridhawk::testing
