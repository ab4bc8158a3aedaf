#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace gridhawk {

// The Shift+Z key-down handler: checks the navigator, the sign-in and the crew chief switch,
// shows the microphone box, runs a voice command on `crewChiefState` and hides the box again.
// Completes when the voice command it started has ended. Never throws.
GRIDHAWK_APP_EXPORT QCoro::Task<> handlePushToTalk();

// Shift+Z could not be registered (another program holds it, a second instance runs, no
// system-wide keys on this display): said on the console, in the log and in a notification bar,
// since push-to-talk is then missing for the whole run.
GRIDHAWK_APP_EXPORT void reportPushToTalkUnavailable(const QString& why);
// The notification bar's text for `why`.
GRIDHAWK_APP_EXPORT QString pushToTalkUnavailableNotice(const QString& why);

}  // namespace gridhawk
