#pragma once

#include "platform/core/export.h"

#include <QString>

namespace gridhawk {

// Sets the application's organisation, name and version from the one product definition, so that
// the application-support folder is "<user data>/Tallwick LLC/Gridhawk Pro".
GRIDHAWK_PLATFORM_EXPORT void applyProductIdentity();

// The application-support folder (created on first use). GRIDHAWK_APP_SUPPORT_DIR overrides it,
// which the tests use to keep every run in a folder of its own.
GRIDHAWK_PLATFORM_EXPORT QString applicationSupportDir();

}  // namespace gridhawk
