/*
 * A painted Quick item, registered for QML as ConfettiView, that hosts a ConfettiBurst. play arms
 * the burst, starts a repeating app-clock timer if none is running and steps one frame at once.
 * Each tick feeds the real elapsed time to the burst, then stops and releases the timer once the
 * burst is no longer active. paint draws each particle as a rotated rectangle around the item's
 * centre.
 */
#include "app/overlays/confetti_view.h"

#include "app/globals.h"
#include "app/qml_registration.h"
#include "platform/core/clock.h"

#include <QPainter>
#include <QQmlEngine>

namespace gridhawk {

namespace {
// Initialising this constant passes the registration to addQmlRegistration during static
// initialisation.
const bool registered = addQmlRegistration([] { qmlRegisterType<ConfettiView>("Gridhawk", 1, 0, "ConfettiView"); });
// 16 ms is a little under the burst's frame of about 16.7 ms; advance carries the difference, so
// an occasional tick steps no frame.
constexpr int kFrameIntervalMs = 16;
}  // namespace

ConfettiView::ConfettiView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void ConfettiView::play()
{
    m_burst.play();
    // Resetting the time here keeps the first tick from counting the time since the last play as
    // elapsed.
    m_lastMs = appClock().nowMs();
    // An existing timer is reused, so repeated plays never stack timers.
    if (!m_timer)
        m_timer = appClock().every(kFrameIntervalMs, this, [this] { frame(); });
    // The first frame comes at once, so a tap shows confetti without waiting for the timer.
    m_burst.stepFrame();
    update();
    Q_EMIT activeChanged();
}

void ConfettiView::frame()
{
    const qint64 now = appClock().nowMs();
    // Advancing by measured time, not by ticks, keeps the fall speed steady when the timer is
    // late.
    m_burst.advance(static_cast<double>(now - m_lastMs));
    m_lastMs = now;
    if (!m_burst.active() && m_timer) {
        m_timer->stop();
        // The QPointer is cleared, so the next play creates a fresh timer.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    update();
    // Emitted on every frame because particleCount and emissionCount share this signal.
    Q_EMIT activeChanged();
}

void ConfettiView::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const QPointF centre(width() / 2, height() / 2);
    for (const ConfettiParticle& p : m_burst.particles()) {
        painter->save();
        // Particle positions are relative to the burst's origin, which is placed at the item's
        // centre.
        painter->translate(centre + p.position);
        painter->rotate(p.angle);
        painter->setBrush(QColor(p.colour));
        painter->drawRect(QRectF(-p.size.width() / 2, -p.size.height() / 2, p.size.width(), p.size.height()));
        painter->restore();
    }
}

}  // namespace gridhawk
