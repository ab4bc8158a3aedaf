#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

namespace gridhawk {

// One display: where it sits on the desktop and its usable area (without task bars and docks),
// both in logical pixels.
struct DisplayInfo {
    QString id;
    QRect visibleBounds;
    QRect workArea;
};

// The display service (registered as "displays").
class GRIDHAWK_PLATFORM_EXPORT DisplayService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<QList<DisplayInfo>> allDisplays() = 0;
};

// The displays Qt knows, primary first.
class GRIDHAWK_PLATFORM_EXPORT QtDisplayService : public DisplayService {
    Q_OBJECT
public:
    using DisplayService::DisplayService;
    QCoro::Task<QList<DisplayInfo>> allDisplays() override;
};

}  // namespace gridhawk
