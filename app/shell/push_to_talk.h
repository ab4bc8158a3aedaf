#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>

namespace gridhawk {

// The Shift+Z key-down handler: checks the navigator, the sign-in and the crew chief switch,
// shows the microphone box, runs a voice command on `crewChiefState` and hides the box again.
// Completes when the voice command it started has ended. Never throws.
GRIDHAWK_APP_EXPORT QCoro::Task<> handlePushToTalk();

}  // namespace gridhawk
