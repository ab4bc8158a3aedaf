/*
 * Implements the page-support singleton for QML. Link addresses, the partner logo and the tooltip
 * come from the app config with built-in fallbacks; launch() checks an address and opens it
 * through an opener that tests can replace; overlaysFor() and raceModeFor() hand QML the per-state
 * helpers, making them on first request. The single instance is a function-local static registered
 * as a QML singleton instance, so QML and C++ share that one object.
 */
#include "app/overlays/telemetry_page_support.h"

#include "app/telemetry/tips_sweep.h"

#include "app/globals.h"
#include "app/overlays/telemetry_overlays.h"
#include "app/telemetry/race_mode_controller.h"
#include "app/telemetry/telemetry_page_state.h"
#include "app/qml_registration.h"
#include "app/shell/gridhawk_logger.h"
#include "platform/core/app_config.h"
#include "platform/core/console.h"

#include <QDesktopServices>
#include <QQmlEngine>

namespace gridhawk {

namespace {
const bool registered = addQmlRegistration([] {
    qmlRegisterSingletonInstance("Gridhawk", 1, 0, "TelemetryPageSupport", &TelemetryPageSupport::instance());
});
}  // namespace

TelemetryPageSupport& TelemetryPageSupport::instance()
{
    static TelemetryPageSupport support;
    return support;
}

QString TelemetryPageSupport::simulatorUrl() const
{
    return appConfig().string(QStringLiteral("links.simulatorUrl"), QStringLiteral("https://www.iracing.com/"));
}

QString TelemetryPageSupport::partnerUrl() const
{
    return appConfig().string(QStringLiteral("links.partnerUrl"));
}

QUrl TelemetryPageSupport::partnerLogo() const
{
    const QString configured = appConfig().string(QStringLiteral("links.partnerLogo"));
    // An empty configured value falls back to the bundled image; any other text is parsed
    // leniently by QUrl::fromUserInput.
    return configured.isEmpty() ? assetUrl(QStringLiteral("partner_logo.png")) : QUrl::fromUserInput(configured);
}

QString TelemetryPageSupport::partnerTooltip() const
{
    return appConfig().string(QStringLiteral("links.partnerTooltip"), QStringLiteral("Visit our partner's web site"));
}

bool TelemetryPageSupport::launch(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // Strict parsing plus a required scheme rejects text with no scheme before any opener runs; a
    // test opener, when set, replaces the desktop services call entirely, and any false result
    // prints the failure line.
    const bool opened = url.isValid() && !url.scheme().isEmpty() && (m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url));
    if (!opened)
        printLine(QStringLiteral("Could not launch ") + address);
    return opened;
}

QString TelemetryPageSupport::linkProblem(const QString& address, const QString& label) const
{
    // Whitespace alone counts as empty, so "  " logs a warning and returns the problem text; any
    // other address returns empty without being parsed or checked.
    if (!address.trimmed().isEmpty())
        return {};
    GridhawkLogger::log(QStringLiteral("⚠️ %1: no web address is configured.").arg(label));
    return QStringLiteral("%1: this link is not set up.").arg(label);
}

TelemetryOverlays* TelemetryPageSupport::overlaysFor(TelemetryPageState* state) const
{
    // A null state gives null instead of creating anything; a non-null one gets its existing
    // overlays or new ones parented to it.
    return state ? &TelemetryOverlays::of(*state) : nullptr;
}

RaceModeController* TelemetryPageSupport::raceModeFor(TelemetryPageState* state) const
{
    return state ? &RaceModeController::of(*state) : nullptr;
}

void TelemetryPageSupport::print(const QString& line)
{
    printLine(line);
}

int TelemetryPageSupport::tipsStepMs() const
{
    return tips::kSweepStepMs;
}

QString TelemetryPageSupport::tipsColour(int ms) const
{
    return tips::sweepColour(ms);
}

}  // namespace gridhawk
