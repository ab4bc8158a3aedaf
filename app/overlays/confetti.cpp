/*
 * Steps the confetti simulation in fixed frames of 1/60 s. play arms an emission budget in
 * milliseconds, and advance turns real elapsed time into whole frames. Each stepFrame may emit a
 * batch, then applies drag and gravity to every particle and drops those past the fall distance.
 * All randomness comes from the seeded generator, so the same seed and the same calls give the
 * same particles.
 */
#include "app/overlays/confetti.h"

#include <cmath>
#include <numbers>

namespace gridhawk {

ConfettiBurst::ConfettiBurst(quint32 seed, ConfettiSettings settings) : m_settings(std::move(settings)), m_random(seed) {}

void ConfettiBurst::play()
{
    m_emitMsLeft = m_settings.playMs;
    m_firstFrame = true;
}

void ConfettiBurst::advance(double elapsedMs)
{
    // Time shorter than a frame carries over: 25 ms runs one frame and keeps about 8.3 ms for the
    // next call.
    m_carryMs += elapsedMs;
    // A long stall (a hidden window) is not replayed frame by frame: the fall simply resumes.
    m_carryMs = std::min(m_carryMs, 10 * kFrameMs);
    // Because of the cap, one call runs at most ten frames.
    while (m_carryMs >= kFrameMs) {
        m_carryMs -= kFrameMs;
        stepFrame();
    }
}

void ConfettiBurst::stepFrame()
{
    if (emitting()) {
        // Later frames emit with probability emissionFrequency; the default of 0.05 is about one
        // batch in twenty frames.
        if (m_firstFrame || m_random.generateDouble() < m_settings.emissionFrequency)
            emitParticles();
        m_firstFrame = false;
        // The budget is spent per frame rather than per millisecond, so 1000 ms lasts about 60
        // frames whatever the real timing.
        m_emitMsLeft -= kFrameMs;
    }
    // A drag of 0.05 keeps 95% of the velocity each frame. Gravity is added after damping and to y
    // alone, so positive y points down.
    const double keep = 1.0 - m_settings.drag;
    for (ConfettiParticle& p : m_particles) {
        p.velocity = QPointF(p.velocity.x() * keep, p.velocity.y() * keep + m_settings.gravity);
        p.position += p.velocity;
        p.angle += p.spin;
    }
    // Only particles below fallDistance are removed; those thrown upward stay until gravity brings
    // them down.
    m_particles.removeIf([this](const ConfettiParticle& p) { return p.position.y() > m_settings.fallDistance; });
}

void ConfettiBurst::emitParticles()
{
    ++m_emissions;
    const ConfettiSettings& s = m_settings;
    for (int i = 0; i < s.particlesPerEmission; ++i) {
        ConfettiParticle p;
        const double direction = m_random.generateDouble() * 2 * std::numbers::pi;
        const double force = s.minBlastForce + m_random.generateDouble() * (s.maxBlastForce - s.minBlastForce);
        // The blast force is the particle's first speed in px per frame, shared out by its drag.
        p.velocity = QPointF(std::cos(direction), std::sin(direction)) * force * 0.5;
        // One random draw scales both sides, so grow = 0.5 gives a 25 × 12.5 particle with the
        // default sizes.
        const double grow = m_random.generateDouble();
        p.size = QSizeF(s.minimumSize.width() + grow * (s.maximumSize.width() - s.minimumSize.width()),
                        s.minimumSize.height() + grow * (s.maximumSize.height() - s.minimumSize.height()));
        // An empty list leaves the colour empty and draws no random number for it, which shifts
        // every later draw.
        if (!s.colours.isEmpty())
            p.colour = s.colours.at(static_cast<int>(m_random.bounded(static_cast<quint32>(s.colours.size()))));
        p.angle = m_random.generateDouble() * 360;
        // Spin is uniform between -12 and 12 degrees per frame.
        p.spin = -12 + m_random.generateDouble() * 24;
        m_particles.append(p);
    }
}

}  // namespace gridhawk
