#pragma once

#include "platform/core/export.h"

#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace gridhawk {

// The trophy's confetti as a plain simulation, stepped by whoever draws it: bursts in all
// directions from the origin (0, 0), each particle with its own blast force, size and colour,
// pulled down by gravity and slowed by drag. It emits for the play time and then stops; the
// particles in flight finish their fall.
struct ConfettiSettings {
    int particlesPerEmission = 30;
    // The chance that a frame emits, after the first frame of a play (which always does).
    double emissionFrequency = 0.05;
    double gravity = 0.8;
    double drag = 0.05;
    double minBlastForce = 10;
    double maxBlastForce = 50;
    QSizeF minimumSize{20, 10};
    QSizeF maximumSize{30, 15};
    QStringList colours{QStringLiteral("#FFD740"), QStringLiteral("#FFFFFF"), QStringLiteral("#18FFFF"),
                        QStringLiteral("#E040FB"), QStringLiteral("#FF5252")};
    int playMs = 1000;
    // A particle this far below the origin has finished its fall.
    double fallDistance = 700;
};

struct ConfettiParticle {
    QPointF position;
    QPointF velocity;  // px per frame
    QSizeF size;
    QString colour;
    double angle = 0;  // degrees
    double spin = 0;   // degrees per frame
};

class GRIDHAWK_APP_EXPORT ConfettiBurst {
public:
    static constexpr double kFrameMs = 1000.0 / 60.0;

    explicit ConfettiBurst(quint32 seed = QRandomGenerator::global()->generate(), ConfettiSettings settings = {});

    // Starts (or restarts) the play time; particles already in flight carry on.
    void play();
    // Advances by `elapsedMs`, in whole frames.
    void advance(double elapsedMs);
    void stepFrame();

    bool emitting() const { return m_emitMsLeft > 0; }
    // Emitting, or particles still falling.
    bool active() const { return emitting() || !m_particles.isEmpty(); }
    const QList<ConfettiParticle>& particles() const { return m_particles; }
    int emissionCount() const { return m_emissions; }
    const ConfettiSettings& settings() const { return m_settings; }

private:
    void emitParticles();

    ConfettiSettings m_settings;
    QRandomGenerator m_random;
    QList<ConfettiParticle> m_particles;
    double m_emitMsLeft = 0;
    double m_carryMs = 0;
    bool m_firstFrame = false;
    int m_emissions = 0;
};

}  // namespace gridhawk
