// Demo start: with "demo.openTelemetryPage" set in the configuration, the app opens the telemetry
// page once its event loop runs, so a demo (scripts/run-demo.sh) shows the race feed without a
// click. The telemetry page's screen is opened when the app has one; otherwise the page's state
// runs on its own (script, feed, decoder and computations), which is what the intake needs.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/navigator.h"
#include "app/telemetry/telemetry_log.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/app_config.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

namespace gridhawk {

namespace {

const QStringList kPageCandidates{QStringLiteral(":/qml/telemetry/TelemetryPage.qml"),
                                  QStringLiteral(":/qml/overlays/TelemetryPage.qml")};

void openTelemetryPageForDemo()
{
    for (const QString& candidate : kPageCandidates) {
        if (QFile::exists(candidate) && Navigator::instance().stackView()) {
            Navigator::instance().push(QUrl(QStringLiteral("qrc") + candidate));
            return;
        }
    }
    auto* state = new TelemetryPageState(QCoreApplication::instance());
    telemetry::logged(QStringLiteral("🧪 Demo: telemetry page state opened without its screen"));
    state->open();
}

const bool registered = addQmlRegistration([] {
    if (!appConfig().boolean(QStringLiteral("demo.openTelemetryPage")))
        return;
    // After the root screen exists: the registrations run before it is built.
    QTimer::singleShot(0, QCoreApplication::instance(), &openTelemetryPageForDemo);
});

}  // namespace

}  // namespace gridhawk
