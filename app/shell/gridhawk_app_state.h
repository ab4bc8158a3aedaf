#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QtQml/qqmlparserstatus.h>

namespace gridhawk {

// The state of the root screen `GridhawkApp`. It holds nothing; when the root starts it records
// the launch (trackAnonymousDevice, not awaited).
class GRIDHAWK_APP_EXPORT GridhawkAppState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
public:
    using QObject::QObject;
    void classBegin() override {}
    void componentComplete() override;
};

}  // namespace gridhawk
