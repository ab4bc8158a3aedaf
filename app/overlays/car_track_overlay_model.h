#pragma once

#include "app/overlays/overlay_row_model.h"
#include "app/overlays/page_state_overlay_model.h"
#include "platform/core/export.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace gridhawk {

class Timer;

// What the Proximity, TireHeat, TireWear, TrackOverlay and FlagStatus overlays show, worked out
// from the page state on every rebuild (only for the overlays the layout shows; all of them
// without a layout), and the flag blink. The rules live in car_track_overlays.h.
//
// The flag blink: when the upper-cased flag text differs from the state's lastFlagText, the text
// is stored, flagBlinkOn goes false and a 200 ms timer on the app clock flips it six times (ending
// bright) and rebuilds the page at each flip. A change during a blink starts a second timer. The
// timers stop when the page state closes and never touch it afterwards.
class GRIDHAWK_APP_EXPORT CarTrackOverlayModel : public PageStateOverlayModel {
    Q_OBJECT

    // Proximity: "idle", "active" or "warning" per side, and the side's label.
    Q_PROPERTY(QString proximityLeft READ proximityLeft NOTIFY proximityChanged)
    Q_PROPERTY(QString proximityRight READ proximityRight NOTIFY proximityChanged)
    Q_PROPERTY(QString proximityLeftLabel READ proximityLeftLabel NOTIFY proximityChanged)
    Q_PROPERTY(QString proximityRightLabel READ proximityRightLabel NOTIFY proximityChanged)
    // TireHeat and TireWear: rows of label, value, word, colour, fill (LF, RF, LR, RR).
    Q_PROPERTY(gridhawk::OverlayRowModel* heatRows READ heatRows CONSTANT)
    Q_PROPERTY(gridhawk::OverlayRowModel* wearRows READ wearRows CONSTANT)
    Q_PROPERTY(QString wearFooter READ wearFooter NOTIFY wearChanged)
    // TrackOverlay: rows of label, value.
    Q_PROPERTY(QString trackName READ trackName NOTIFY conditionsChanged)
    Q_PROPERTY(gridhawk::OverlayRowModel* conditionRows READ conditionRows CONSTANT)
    // FlagStatus
    Q_PROPERTY(QString flagText READ flagText NOTIFY flagChanged)
    Q_PROPERTY(QString flagColour READ flagColour NOTIFY flagChanged)
    Q_PROPERTY(bool flagBlinkOn READ flagBlinkOn NOTIFY flagChanged)
    Q_PROPERTY(double flagOpacity READ flagOpacity NOTIFY flagChanged)
public:
    static constexpr int kBlinkIntervalMs = 200;
    static constexpr int kBlinkTicks = 6;

    explicit CarTrackOverlayModel(QObject* parent = nullptr);
    ~CarTrackOverlayModel() override;

    QString proximityLeft() const { return m_proximityLeft; }
    QString proximityRight() const { return m_proximityRight; }
    QString proximityLeftLabel() const { return m_proximityLeftLabel; }
    QString proximityRightLabel() const { return m_proximityRightLabel; }
    OverlayRowModel* heatRows() const { return m_heatRows; }
    OverlayRowModel* wearRows() const { return m_wearRows; }
    QString wearFooter() const { return m_wearFooter; }
    QString trackName() const { return m_trackName; }
    OverlayRowModel* conditionRows() const { return m_conditionRows; }
    QString flagText() const { return m_flagText; }
    QString flagColour() const { return m_flagColour; }
    bool flagBlinkOn() const { return m_flagBlinkOn; }
    double flagOpacity() const { return m_flagBlinkOn ? 0.65 : 0.10; }

    // A TireWear reset button: "front", "rear" or "all".
    Q_INVOKABLE void resetTireWear(const QString& part);
    // Blink timers still running (for tests).
    Q_INVOKABLE int runningBlinks() const;

    // Works the shown overlays out from the state (every rebuild of the state calls it).
    void update() override;

Q_SIGNALS:
    void proximityChanged();
    void wearChanged();
    void conditionsChanged();
    void flagChanged();

private:
    void leavingState() override;
    void stateClosed() override;
    void updateProximity();
    void updateHeat();
    void updateWear();
    void updateConditions();
    void updateFlag();
    void startBlink();
    void stopBlinks();

    QList<QPointer<Timer>> m_blinkTimers;
    bool m_pageClosed = false;

    QString m_proximityLeft, m_proximityRight, m_proximityLeftLabel, m_proximityRightLabel;
    OverlayRowModel* m_heatRows;
    OverlayRowModel* m_wearRows;
    QString m_wearFooter;
    QString m_trackName;
    OverlayRowModel* m_conditionRows;
    QString m_flagText;
    QString m_flagColour;
    bool m_flagBlinkOn = true;
};

}  // namespace gridhawk
