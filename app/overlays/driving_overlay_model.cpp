/*
 * Holds the driving overlays' inputs and keeps their derived display values current. Each setter
 * ignores an unchanged value. A speed input recomputes the rev lights and RPM glow through
 * updateSpeed, and a fuel input recomputes segments, colour, text and status through updateFuel;
 * each then emits its group's shared signal. Pedal inputs only store the raw reading, and the
 * smoothed values move when the page calls smoothPedals.
 */
#include "app/overlays/driving_overlay_model.h"

#include "app/overlays/driving_gauges.h"
#include "app/qml_registration.h"

#include <QQmlEngine>

namespace gridhawk {

namespace {
// Hands the QML registration of this type and of the OverlayFonts singleton to addQmlRegistration;
// the bool only makes it run during static initialisation.
const bool registered = addQmlRegistration([] {
    qmlRegisterType<DrivingOverlayModel>("Gridhawk", 1, 0, "DrivingOverlayModel");
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/qml/overlays/OverlayFonts.qml")), "Gridhawk", 1, 0, "OverlayFonts");
});
}  // namespace

using namespace gauges;

DrivingOverlayModel::DrivingOverlayModel(QObject* parent)
    : QObject(parent)
{
    // Derives the results from the defaults so the getters are filled before any input arrives:
    // with 0 rpm all twelve lights are grey and the glow is green, and with 100 % fuel all ten
    // segments are lit.
    updateSpeed();
    updateFuel();
}

void DrivingOverlayModel::updateSpeed()
{
    m_revLightsLit = gauges::revLightsLit(m_rpm, m_redlineRpm);
    QStringList colours;
    colours.reserve(kRevLightCount);
    // The lit count must be set first, because every colour is chosen against it.
    for (int i = 0; i < kRevLightCount; ++i)
        colours << revLightColour(i, m_revLightsLit, m_flashOn);
    m_revLightColours = colours;
    m_rpmGlowColour = rpmBoxColour(m_rpm, m_redlineRpm);
    Q_EMIT speedChanged();
}

void DrivingOverlayModel::updateFuel()
{
    m_fuelSegmentsLit = gauges::fuelSegmentsLit(m_fuelPercent);
    m_fuelColour = fuelBarColour(m_fuelPercent);
    m_fuelText = percentText(m_fuelPercent);
    m_fuelStatus = fuelStatusLine(m_lapsRemaining, m_fuelLapsEstimate, m_fuelSampleCount);
    Q_EMIT fuelChanged();
}

void DrivingOverlayModel::setSpeed(int speed)
{
    if (speed == m_speed)
        return;
    m_speed = speed;
    // There is no recompute here: speed, gear and the texts are read straight from members, and
    // speedChanged refreshes them.
    Q_EMIT speedChanged();
}

void DrivingOverlayModel::setRpm(int rpm)
{
    if (rpm == m_rpm)
        return;
    m_rpm = rpm;
    updateSpeed();
}

void DrivingOverlayModel::setGear(const QString& gear)
{
    if (gear == m_gear)
        return;
    m_gear = gear;
    Q_EMIT speedChanged();
}

void DrivingOverlayModel::setRedlineRpm(double redlineRpm)
{
    if (redlineRpm == m_redlineRpm)
        return;
    m_redlineRpm = redlineRpm;
    updateSpeed();
}

void DrivingOverlayModel::setShiftLightFlashOn(bool on)
{
    if (on == m_flashOn)
        return;
    m_flashOn = on;
    updateSpeed();
}

void DrivingOverlayModel::setFuelPercent(double percent)
{
    if (percent == m_fuelPercent)
        return;
    m_fuelPercent = percent;
    updateFuel();
}

void DrivingOverlayModel::setLapsRemaining(const QString& laps)
{
    if (laps == m_lapsRemaining)
        return;
    m_lapsRemaining = laps;
    updateFuel();
}

QVariant DrivingOverlayModel::fuelLapsEstimate() const
{
    return m_fuelLapsEstimate ? QVariant(*m_fuelLapsEstimate) : QVariant();
}

void DrivingOverlayModel::setFuelLapsEstimate(const QVariant& estimate)
{
    bool ok = false;
    const double value = estimate.toDouble(&ok);
    setFuelLapsEstimate(estimate.isValid() && !estimate.isNull() && ok ? std::optional<double>(value) : std::nullopt);
}

void DrivingOverlayModel::setFuelLapsEstimate(std::optional<double> estimate)
{
    // Two empty optionals compare equal, so repeated nulls cause no update.
    if (estimate == m_fuelLapsEstimate)
        return;
    m_fuelLapsEstimate = estimate;
    updateFuel();
}

void DrivingOverlayModel::setFuelSampleCount(int count)
{
    if (count == m_fuelSampleCount)
        return;
    m_fuelSampleCount = count;
    updateFuel();
}

void DrivingOverlayModel::setThrottle(double throttle)
{
    m_throttle = throttle;  // the bar moves towards it from the next smoothing step on
}

void DrivingOverlayModel::setBrake(double brake)
{
    m_brake = brake;
}

QString DrivingOverlayModel::rpmText() const
{
    return QString::number(m_rpm) + QStringLiteral(" RPM");
}

QString DrivingOverlayModel::speedText() const
{
    return QString::number(m_speed) + QStringLiteral(" MPH");
}

int DrivingOverlayModel::throttleSegmentsLit() const
{
    // The pedal results are computed on each read from the smoothed values, and all of them are
    // notified by pedalsChanged.
    return pedalSegmentsLit(m_smoothedThrottle);
}

int DrivingOverlayModel::brakeSegmentsLit() const
{
    return pedalSegmentsLit(m_smoothedBrake);
}

QString DrivingOverlayModel::throttlePercentText() const
{
    return percentText(100 * m_smoothedThrottle);
}

QString DrivingOverlayModel::brakePercentText() const
{
    return percentText(100 * m_smoothedBrake);
}

QString DrivingOverlayModel::throttleStatus() const
{
    return pedalStatusLine(Pedal::Throttle, m_smoothedThrottle);
}

QString DrivingOverlayModel::brakeStatus() const
{
    return pedalStatusLine(Pedal::Brake, m_smoothedBrake);
}

void DrivingOverlayModel::smoothPedals(bool throttleShown, bool brakeShown, double elapsedMs)
{
    // A hidden pedal keeps its smoothed value untouched, so it resumes from there when shown
    // again. With elapsedMs 0, a released pedal still drops straight to 0.
    const double throttle =
        throttleShown ? smoothPedal(Pedal::Throttle, m_smoothedThrottle, m_throttle, elapsedMs) : m_smoothedThrottle;
    const double brake = brakeShown ? smoothPedal(Pedal::Brake, m_smoothedBrake, m_brake, elapsedMs) : m_smoothedBrake;
    // Steps come with every rebuild of the page; a settled bar must not redraw its overlay.
    if (throttle == m_smoothedThrottle && brake == m_smoothedBrake)
        return;
    m_smoothedThrottle = throttle;
    m_smoothedBrake = brake;
    Q_EMIT pedalsChanged();
}

}  // namespace gridhawk
