#pragma once

#include "platform/displays/display_service.h"

namespace gridhawk::testing {

// Displays as the test lays them out.
class FakeDisplayService : public DisplayService {
    Q_OBJECT
public:
    using DisplayService::DisplayService;
    QList<DisplayInfo> displays{{QStringLiteral("primary"), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)}};

    // co_return of a member would move it away (QCoro 0.8), so a copy is returned.
    QCoro::Task<QList<DisplayInfo>> allDisplays() override
    {
        QList<DisplayInfo> copy = displays;
        co_return copy;
    }
};

}  // namespace gridhawk::testing
