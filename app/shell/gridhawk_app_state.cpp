/*
 * Registers GridhawkAppState for QML and, once its QML component completes, starts the
 * anonymous-device tracking task detached under a label.
 */
#include "app/shell/gridhawk_app_state.h"

#include "app/qml_registration.h"
#include "app/shell/anonymous_device.h"
#include "platform/core/async.h"

#include <QQmlEngine>

namespace gridhawk {

namespace {
const bool registered = addQmlRegistration([] { qmlRegisterType<GridhawkAppState>("Gridhawk", 1, 0, "GridhawkAppState"); });
}  // namespace

void GridhawkAppState::componentComplete()
{
    startDetached(trackAnonymousDevice(), QStringLiteral("Anonymous launch record"));
}

}  // namespace gridhawk
