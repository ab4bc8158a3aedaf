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
#include <QQuickItem>
#include <QTimer>

#include <memory>

namespace gridhawk {

namespace {

const QStringList kPageCandidates{QStringLiteral(":/qml/telemetry/TelemetryPage.qml"),
                                  QStringLiteral(":/qml/overlays/TelemetryPage.qml")};

bool splashIsShowing()
{
    const QQuickItem* page = Navigator::instance().currentPage();
    return page && page->objectName() == QLatin1String("splashPage");
}

// The splash replaces the whole stack with the dashboard when it ends, so the page is opened on
// top of the dashboard, once the splash has handed over.
void pushWhenTheSplashHasEnded(const QUrl& page)
{
    Navigator& navigator = Navigator::instance();
    if (!splashIsShowing()) {
        navigator.push(page);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&navigator, &Navigator::currentPageChanged, &navigator, [connection, page] {
        if (splashIsShowing() || !Navigator::instance().currentPage())
            return;
        QObject::disconnect(*connection);
        // Not from inside the replace that made the dashboard current: the navigator refuses that.
        QTimer::singleShot(0, &Navigator::instance(), [page] { Navigator::instance().push(page); });
    });
}

void openTelemetryPageForDemo()
{
    for (const QString& candidate : kPageCandidates) {
        if (QFile::exists(candidate) && Navigator::instance().stackView()) {
            pushWhenTheSplashHasEnded(QUrl(QStringLiteral("qrc") + candidate));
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
