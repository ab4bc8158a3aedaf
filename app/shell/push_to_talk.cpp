/*
 * Wires up Shift+Z push-to-talk. At library load, a handler is put into the start-up hooks that
 * starts `handlePushToTalk` detached on each press. `handlePushToTalk` checks the navigator, the
 * sign-in and the crew chief switch in that order; the first one that fails ends the press with a
 * console line or a snackbar. Otherwise the microphone box is shown around one voice command on
 * `crewChiefState`. A failed key registration is said on the console, in the log and in a snackbar
 * queued behind the others.
 */
#include "app/shell/push_to_talk.h"

#include "app/crew_chief/crew_chief_globals.h"
#include "app/crew_chief/mic_overlay.h"
#include "app/globals.h"
#include "app/shell/global_snackbar.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/navigator.h"
#include "app/shell/startup_hooks.h"
#include "platform/cloud/cloud.h"
#include "platform/core/async.h"
#include "platform/core/console.h"
#include "platform/registry/platform_registry.h"

#include <QPointer>

namespace gridhawk {

namespace {

// A missing cloud auth service counts as nobody signed in, the same as a current user that is null
// or has an empty uid.
bool someoneSignedIn()
{
    auto* auth = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    if (!auth)
        return false;
    const auto user = auth->currentUser();
    return user && !user->uid.isEmpty();
}

// Runs during static initialisation of this library, before start-up step 12 registers the key.
// Each press then starts its own detached task.
const bool installed = [] {
    setPushToTalkHandler([] { startDetached(handlePushToTalk(), QStringLiteral("Shift+Z push-to-talk")); });
    return true;
}();

}  // namespace

QString pushToTalkUnavailableNotice(const QString& why)
{
    return QStringLiteral("Push-to-Talk Unavailable ⚠️ — Shift+Z could not be registered: %1.").arg(why);
}

void reportPushToTalkUnavailable(const QString& why)
{
    const QString line = QStringLiteral("❌ Shift+Z registration failed: ") + why;
    printLine(line);
    GridhawkLogger::log(line);
    // Queued behind a start-up notice that may be on screen (an unusable configuration file)
    // rather than in its place.
    showGlobalSnackbarAfterOthers(pushToTalkUnavailableNotice(why));
}

QCoro::Task<> handlePushToTalk()
{
    if (!navigatorKey().stackView() || !navigatorKey().overlayParent()) {
        printLine(QStringLiteral("❌ No navigator context."));
        co_return;
    }
    if (!someoneSignedIn()) {
        showGlobalSnackbar(QStringLiteral("Login Required 🔐 — Please log in to use voice commands."));
        co_return;
    }
    if (!Globals::instance().crewChiefEnabled()) {
        showGlobalSnackbar(QStringLiteral("Crew Chief Disabled ⚠️ — Enable it in settings before talking to Corvin."));
        co_return;
    }
    // The box is shown even when no command runs (no mounted state, or one already listening).
    // Because command errors are caught below, the hide at the end is always reached.
    MicOverlay::instance().show();
    // Held as a QPointer so that a state already destroyed reads as null in the check below.
    QPointer<CrewChiefPageState> state = crewChiefState();
    if (state && state->isMounted() && !state->isListening) {
        // A std::exception from starting or awaiting the command becomes a console line rather
        // than leaving the coroutine, so the box still gets hidden.
        std::optional<QString> failure;
        try {
            auto command = state->startVoiceCommand();
            co_await std::move(command);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (failure)
            printLine(QStringLiteral("⚠️ Voice command error: ") + *failure);
    }
    MicOverlay::instance().hide();
}

}  // namespace gridhawk
