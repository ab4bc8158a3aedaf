#pragma once

#include "platform/core/export.h"

#include <functional>

namespace gridhawk {

// Each subsystem registers its QML types from its own file:
//   static const bool registered = gridhawk::addQmlRegistration([] { qmlRegisterType<...>(...); });
// The entry (and the tests) call registerAllQmlTypes() once before loading QML.
GRIDHAWK_APP_EXPORT bool addQmlRegistration(std::function<void()> registration);
GRIDHAWK_APP_EXPORT void registerAllQmlTypes();

}  // namespace gridhawk
