#include "app/shell/splash_page_state.h"

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/navigator.h"
#include "platform/core/async.h"
#include "platform/core/clock.h"

#include <QPointer>
#include <QQmlEngine>

namespace gridhawk {

namespace {
const bool registered = addQmlRegistration([] { qmlRegisterType<SplashPageState>("Gridhawk", 1, 0, "SplashPageState"); });
}  // namespace

SplashPageState::SplashPageState(QObject* parent)
    : QObject(parent), m_clock(appClock()), m_nextPage(QString::fromLatin1(kDashboardPageUrl))
{
}

QList<LoadStep> SplashPageState::loadSteps()
{
    return {
        {QStringLiteral("Checking Crew Chief…"), 800},
        {QStringLiteral("Checking Telemetry…"), 800},
        {QStringLiteral("Loading Settings…"), 800},
        {QStringLiteral("Starting Engines…"), 800},
    };
}

QVariantList SplashPageState::stepList() const
{
    QVariantList list;
    for (const LoadStep& step : loadSteps())
        list.append(QVariantMap{{QStringLiteral("text"), step.text}, {QStringLiteral("durationMs"), step.durationMs}});
    return list;
}

void SplashPageState::setNextPage(const QUrl& page)
{
    if (m_nextPage == page)
        return;
    m_nextPage = page;
    Q_EMIT nextPageChanged();
}

void SplashPageState::componentComplete()
{
    if (m_started)
        return;
    m_started = true;
    startDetached(runStartupSequence(), QStringLiteral("Splash sequence"));
}

QCoro::Task<> SplashPageState::runStartupSequence()
{
    QPointer<SplashPageState> self(this);
    Clock& clock = m_clock;
    const QList<LoadStep> steps = loadSteps();
    for (int i = 0; i < steps.size(); ++i) {
        m_stepText = steps[i].text;
        m_progress = double(i + 1) / double(steps.size());
        Q_EMIT changed();
        co_await clock.sleep(steps[i].durationMs);
        // The page may have been taken down meanwhile (the window closed).
        if (!self)
            co_return;
    }
    navigatorKey().replace(m_nextPage);
}

}  // namespace gridhawk
