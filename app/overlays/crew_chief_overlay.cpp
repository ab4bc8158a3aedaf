/*
 * Support for the crew chief overlay: lap-time and incident formatting, plus a QML singleton whose
 * talk method decides whether a voice command may start. talk checks sign-in, then the enabled
 * setting, then the global voice-command flag. If all pass, it sets the flag and launches a
 * detached coroutine that runs the command and clears the flag when it ends. The returned word
 * tells QML which case occurred.
 */
#include "app/overlays/crew_chief_overlay.h"
#include "app/telemetry/reading_limits.h"

#include "app/crew_chief/crew_chief_globals.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/cloud/cloud.h"
#include "platform/core/async.h"
#include "platform/registry/platform_registry.h"

#include <QPointer>
#include <QQmlEngine>

#include <cmath>

namespace gridhawk {

namespace {

const bool registered = addQmlRegistration([] {
    // QML gets the one instance, which instance() has marked as owned by C++ so the engine does
    // not delete it.
    qmlRegisterSingletonInstance("Gridhawk", 1, 0, "CrewChiefOverlaySupport", &CrewChiefOverlaySupport::instance());
});

bool someoneSignedIn()
{
    // A missing service, no user or an empty uid all count as not signed in.
    auto* auth = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    if (!auth)
        return false;
    const auto user = auth->currentUser();
    return user && !user->uid.isEmpty();
}

// Runs the voice command and clears the spinner when it ends, even when the page has closed.
QCoro::Task<> talkOnCrewChiefState()
{
    // With no state the command is skipped, but the flag is still cleared below.
    QPointer<CrewChiefPageState> state = crewChiefState();
    if (state) {
        try {
            auto command = state->startVoiceCommand();
            // Only exceptions derived from std::exception are caught here.
            co_await std::move(command);
        } catch (const std::exception&) {
            // The crew chief's own handling decides what the driver hears.
        }
    }
    // Reached after a finished command, a caught exception or a missing state. Without it, talk
    // would keep returning "busy".
    Globals::instance().setVoiceCommandActive(false);
}

}  // namespace

QString formatOverlayLapTime(qint64 milliseconds)
{
    // For example, 83456 ms gives 1, 23 and 456, shown as "1:23.456".
    const qint64 minutes = milliseconds / 60000;
    const qint64 seconds = (milliseconds / 1000) % 60;
    const qint64 millis = milliseconds % 1000;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes)
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(millis, 3, 10, QLatin1Char('0'));
}

QString crewChiefOverlayLapText(double seconds)
{
    // Written as negations so that NaN fails the test and gives "N/A", as do zero, negative values
    // and times above the limit.
    if (!(seconds > 0) || !(seconds <= limits::kMaxLapSeconds))
        return QStringLiteral("N/A");
    // Truncates rather than rounds: 83.4569 s becomes 83456 ms.
    return formatOverlayLapTime(qint64(std::trunc(seconds * 1000.0)));
}

QColor crewChiefIncidentColor(qint64 incidents)
{
    // 0 or 1 incidents are green, 2 to 4 orange and 5 or more red; negative counts are green.
    if (incidents < 2)
        return QColor(0x69, 0xF0, 0xAE);  // green accent
    if (incidents < 5)
        return QColor(0xFF, 0xAB, 0x40);  // orange accent
    return QColor(0xFF, 0x52, 0x52);      // red accent
}

CrewChiefOverlaySupport& CrewChiefOverlaySupport::instance()
{
    // Created on the first call and never deleted.
    static CrewChiefOverlaySupport* support = [] {
        auto* s = new CrewChiefOverlaySupport();
        QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
        return s;
    }();
    return *support;
}

QString CrewChiefOverlaySupport::talk(TelemetryPageState* page)
{
    if (!someoneSignedIn()) {
        // The login notice is offered once per page. The first call records it in shownSnackTexts
        // and returns "login"; later calls, or calls with no page, return "quiet".
        if (!page || page->shownSnackTexts.contains(loginNotice()))
            return QStringLiteral("quiet");
        page->shownSnackTexts.insert(loginNotice());
        return QStringLiteral("login");
    }
    if (!Globals::instance().crewChiefEnabled())
        return QStringLiteral("disabled");
    if (Globals::instance().voiceCommandActive())
        return QStringLiteral("busy");
    // The flag is set before the task starts, so a second tap before it runs gets "busy".
    Globals::instance().setVoiceCommandActive(true);
    startDetached(talkOnCrewChiefState(), QStringLiteral("crew chief overlay voice command"));
    return QStringLiteral("started");
}

}  // namespace gridhawk
