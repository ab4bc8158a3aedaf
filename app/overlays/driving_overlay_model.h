#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace gridhawk {

// What the Speed, Fuel, Throttle and Brake overlays show. The page feeds the race values in
// (bindings to the telemetry page state); the overlays bind to the results. Everything the
// overlays display is computed here in C++: the speed and fuel results when a value arrives, the
// pedal smoothing by elapsed time (smoothPedals), only for a pedal overlay that is shown, so a
// hidden one keeps its smoothed value and resumes from it.
class GRIDHAWK_APP_EXPORT DrivingOverlayModel : public QObject {
    Q_OBJECT
    // Inputs
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(int rpm READ rpm WRITE setRpm NOTIFY speedChanged)
    Q_PROPERTY(QString gear READ gear WRITE setGear NOTIFY speedChanged)
    Q_PROPERTY(double redlineRpm READ redlineRpm WRITE setRedlineRpm NOTIFY speedChanged)
    Q_PROPERTY(bool shiftLightFlashOn READ shiftLightFlashOn WRITE setShiftLightFlashOn NOTIFY speedChanged)
    Q_PROPERTY(double fuelPercent READ fuelPercent WRITE setFuelPercent NOTIFY fuelChanged)
    Q_PROPERTY(QString lapsRemaining READ lapsRemaining WRITE setLapsRemaining NOTIFY fuelChanged)
    // A number, or null/undefined while there is no estimate yet.
    Q_PROPERTY(QVariant fuelLapsEstimate READ fuelLapsEstimate WRITE setFuelLapsEstimate NOTIFY fuelChanged)
    Q_PROPERTY(int fuelSampleCount READ fuelSampleCount WRITE setFuelSampleCount NOTIFY fuelChanged)
    Q_PROPERTY(double throttle READ throttle WRITE setThrottle NOTIFY pedalsChanged)
    Q_PROPERTY(double brake READ brake WRITE setBrake NOTIFY pedalsChanged)

    // Speed overlay
    Q_PROPERTY(QStringList revLightColours READ revLightColours NOTIFY speedChanged)
    Q_PROPERTY(int revLightsLit READ revLightsLit NOTIFY speedChanged)
    Q_PROPERTY(QString rpmGlowColour READ rpmGlowColour NOTIFY speedChanged)
    Q_PROPERTY(QString rpmText READ rpmText NOTIFY speedChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY speedChanged)
    // Fuel overlay
    Q_PROPERTY(int fuelSegmentsLit READ fuelSegmentsLit NOTIFY fuelChanged)
    Q_PROPERTY(QString fuelColour READ fuelColour NOTIFY fuelChanged)
    Q_PROPERTY(QString fuelText READ fuelText NOTIFY fuelChanged)
    Q_PROPERTY(QString fuelStatus READ fuelStatus NOTIFY fuelChanged)
    // Throttle and Brake overlays
    Q_PROPERTY(double smoothedThrottle READ smoothedThrottle NOTIFY pedalsChanged)
    Q_PROPERTY(double smoothedBrake READ smoothedBrake NOTIFY pedalsChanged)
    Q_PROPERTY(int throttleSegmentsLit READ throttleSegmentsLit NOTIFY pedalsChanged)
    Q_PROPERTY(int brakeSegmentsLit READ brakeSegmentsLit NOTIFY pedalsChanged)
    Q_PROPERTY(QString throttlePercentText READ throttlePercentText NOTIFY pedalsChanged)
    Q_PROPERTY(QString brakePercentText READ brakePercentText NOTIFY pedalsChanged)
    Q_PROPERTY(QString throttleStatus READ throttleStatus NOTIFY pedalsChanged)
    Q_PROPERTY(QString brakeStatus READ brakeStatus NOTIFY pedalsChanged)
public:
    explicit DrivingOverlayModel(QObject* parent = nullptr);

    int speed() const { return m_speed; }
    void setSpeed(int speed);
    int rpm() const { return m_rpm; }
    void setRpm(int rpm);
    QString gear() const { return m_gear; }
    void setGear(const QString& gear);
    double redlineRpm() const { return m_redlineRpm; }
    void setRedlineRpm(double redlineRpm);
    bool shiftLightFlashOn() const { return m_flashOn; }
    void setShiftLightFlashOn(bool on);
    double fuelPercent() const { return m_fuelPercent; }
    void setFuelPercent(double percent);
    QString lapsRemaining() const { return m_lapsRemaining; }
    void setLapsRemaining(const QString& laps);
    QVariant fuelLapsEstimate() const;
    void setFuelLapsEstimate(const QVariant& estimate);
    void setFuelLapsEstimate(std::optional<double> estimate);
    int fuelSampleCount() const { return m_fuelSampleCount; }
    void setFuelSampleCount(int count);
    double throttle() const { return m_throttle; }
    void setThrottle(double throttle);
    double brake() const { return m_brake; }
    void setBrake(double brake);

    QStringList revLightColours() const { return m_revLightColours; }
    int revLightsLit() const { return m_revLightsLit; }
    QString rpmGlowColour() const { return m_rpmGlowColour; }
    QString rpmText() const;
    QString speedText() const;
    int fuelSegmentsLit() const { return m_fuelSegmentsLit; }
    QString fuelColour() const { return m_fuelColour; }
    QString fuelText() const { return m_fuelText; }
    QString fuelStatus() const { return m_fuelStatus; }
    double smoothedThrottle() const { return m_smoothedThrottle; }
    double smoothedBrake() const { return m_smoothedBrake; }
    int throttleSegmentsLit() const;
    int brakeSegmentsLit() const;
    QString throttlePercentText() const;
    QString brakePercentText() const;
    QString throttleStatus() const;
    QString brakeStatus() const;

    // Moves each shown pedal overlay's bar `elapsedMs` further towards its pedal (no time at all
    // only empties a released one); pedalsChanged only when a bar moved.
    Q_INVOKABLE void smoothPedals(bool throttleShown, bool brakeShown, double elapsedMs);

Q_SIGNALS:
    void speedChanged();
    void fuelChanged();
    void pedalsChanged();

private:
    void updateSpeed();
    void updateFuel();

    int m_speed = 0;
    int m_rpm = 0;
    QString m_gear = QStringLiteral("N");
    double m_redlineRpm = 9000;
    bool m_flashOn = false;
    double m_fuelPercent = 100;
    QString m_lapsRemaining = QStringLiteral("N/A");
    std::optional<double> m_fuelLapsEstimate;
    int m_fuelSampleCount = 0;
    double m_throttle = 0;
    double m_brake = 0;

    QStringList m_revLightColours;
    int m_revLightsLit = 0;
    QString m_rpmGlowColour;
    int m_fuelSegmentsLit = 0;
    QString m_fuelColour;
    QString m_fuelText;
    QString m_fuelStatus;
    double m_smoothedThrottle = 0;
    double m_smoothedBrake = 0;
};

}  // namespace gridhawk
