#pragma once

#include "platform/core/export.h"

#include <QString>

namespace gridhawk {

// The folder that holds the crew chief's speech files: private to the user (0700 on Unix, owned
// by the user, not a link), so other accounts on the machine can neither read nor swap the files
// the player opens. "<temp>/gridhawk-<uid>/speech" on Unix, "<temp>/Gridhawk/speech" on Windows,
// whose temporary folder is already per user.
GRIDHAWK_APP_EXPORT QString speechFolderPath();
// Makes the folder when missing and checks that it is private; throws std::runtime_error saying
// why when it cannot be made or is not private.
GRIDHAWK_APP_EXPORT QString ensurePrivateSpeechFolder();
// Tests and tools put the folder elsewhere; an empty path goes back to the default.
GRIDHAWK_APP_EXPORT void setSpeechFolderPath(const QString& path);

}  // namespace gridhawk
