#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace gridhawk {

// What the telemetry page's top bar needs from outside QML: the configured link addresses and
// partner artwork, the external browser, and the console. Reached from QML as the singleton
// `TelemetryPageSupport` (import Gridhawk 1.0).
class RaceModeController;
class TelemetryOverlays;
class TelemetryPageState;

class GRIDHAWK_APP_EXPORT TelemetryPageSupport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString simulatorUrl READ simulatorUrl CONSTANT)
    Q_PROPERTY(QString partnerUrl READ partnerUrl CONSTANT)
    Q_PROPERTY(QUrl partnerLogo READ partnerLogo CONSTANT)
    Q_PROPERTY(QString partnerTooltip READ partnerTooltip CONSTANT)
    Q_PROPERTY(int tipsStepMs READ tipsStepMs CONSTANT)
public:
    using OpenUrl = bool (*)(const QUrl&);

    static TelemetryPageSupport& instance();

    QString simulatorUrl() const;
    QString partnerUrl() const;
    QUrl partnerLogo() const;
    QString partnerTooltip() const;
    // The tips line's colour sweep: how often it steps and its colour `ms` into a run.
    int tipsStepMs() const;
    Q_INVOKABLE QString tipsColour(int ms) const;

    // Opens `address` in the external browser. On failure prints "Could not launch <address>"
    // and returns false; the page carries on.
    Q_INVOKABLE bool launch(const QString& address);
    // Why `address` cannot be opened for the link called `label` ("<label>: this link is not set
    // up."), or empty when it can be tried.
    Q_INVOKABLE QString linkProblem(const QString& address, const QString& label) const;
    Q_INVOKABLE void print(const QString& line);
    // The overlay side of a page state (made on first use, owned by the state).
    Q_INVOKABLE gridhawk::TelemetryOverlays* overlaysFor(gridhawk::TelemetryPageState* state) const;
    // The race-mode side of a page state (made on first use, owned by the state).
    Q_INVOKABLE gridhawk::RaceModeController* raceModeFor(gridhawk::TelemetryPageState* state) const;

    // Tests put a fake browser in place; nullptr restores the system's.
    void setOpenUrl(OpenUrl openUrl) { m_openUrl = openUrl; }

private:
    TelemetryPageSupport() = default;
    OpenUrl m_openUrl = nullptr;
};

}  // namespace gridhawk
