#pragma once

#include "platform/core/export.h"

#include <QColor>
#include <QObject>
#include <QString>

namespace gridhawk {

class TelemetryPageState;

// The crew chief overlay's texts: a lap time in seconds as "m:ss.mmm" (milliseconds truncated),
// "N/A" for no time; and the colour of the incident count.
GRIDHAWK_APP_EXPORT QString crewChiefOverlayLapText(double seconds);
GRIDHAWK_APP_EXPORT QString formatOverlayLapTime(qint64 milliseconds);
GRIDHAWK_APP_EXPORT QColor crewChiefIncidentColor(qint64 incidents);

// The crew chief overlay's side in C++ (QML singleton `CrewChiefOverlaySupport`): the texts and
// the talk control, which starts a voice command on `crewChiefState`.
class GRIDHAWK_APP_EXPORT CrewChiefOverlaySupport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString loginNotice READ loginNotice CONSTANT)
public:
    static CrewChiefOverlaySupport& instance();

    Q_INVOKABLE QString lapText(double seconds) const { return crewChiefOverlayLapText(seconds); }
    Q_INVOKABLE QColor incidentColor(qint64 incidents) const { return crewChiefIncidentColor(incidents); }

    // A press of the talk control. Gives what the overlay does next: "login" (show `notice`
    // once per page), "quiet" (the login notice was shown before on this page), "disabled"
    // (open the crew chief dialog), "busy" (a command from the control runs), "started".
    Q_INVOKABLE QString talk(gridhawk::TelemetryPageState* page);
    static QString loginNotice() { return QStringLiteral("Login Required 🔐 — Please sign in to talk to Corvin."); }

private:
    CrewChiefOverlaySupport() = default;
};

}  // namespace gridhawk
