#pragma once

#include "app/overlays/confetti.h"
#include "platform/core/export.h"

#include <QPointer>
#include <QQuickPaintedItem>

namespace gridhawk {

class Timer;

// Draws a ConfettiBurst centred in the item and steps it about sixty times a second on the app
// clock while it is active. The item takes no pointer input.
class GRIDHAWK_APP_EXPORT ConfettiView : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(int particleCount READ particleCount NOTIFY activeChanged)
    Q_PROPERTY(int emissionCount READ emissionCount NOTIFY activeChanged)
public:
    explicit ConfettiView(QQuickItem* parent = nullptr);

    // Plays for the burst's play time; a second call restarts the play time.
    Q_INVOKABLE void play();

    bool active() const { return m_burst.active(); }
    int particleCount() const { return static_cast<int>(m_burst.particles().size()); }
    int emissionCount() const { return m_burst.emissionCount(); }
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void activeChanged();

private:
    void frame();

    ConfettiBurst m_burst;
    QPointer<Timer> m_timer;
    qint64 m_lastMs = 0;
};

}  // namespace gridhawk
