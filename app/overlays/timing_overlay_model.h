#pragma once

#include "app/overlays/overlay_row_model.h"
#include "app/overlays/page_state_overlay_model.h"
#include "platform/core/export.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

namespace gridhawk {


// What the Standings, TrackProgress, LiveDelta and SectorTracker overlays show, worked out from
// the page state on every rebuild (only for the overlays the layout shows; all of them without a
// layout). The overlays bind to the results; every rule lives in timing_overlays.h.
class GRIDHAWK_APP_EXPORT TimingOverlayModel : public PageStateOverlayModel {
    Q_OBJECT

    // Standings: rows of position ("P3 "), name, car, licenseClass, licenseColour, iRating,
    // bestText, lastText, isPlayer; the player's row first.
    Q_PROPERTY(gridhawk::OverlayRowModel* standingsRows READ standingsRows CONSTANT)
    Q_PROPERTY(QString trackLine READ trackLine NOTIFY standingsChanged)
    Q_PROPERTY(QString lapsLine READ lapsLine NOTIFY standingsChanged)
    Q_PROPERTY(QString carLine READ carLine NOTIFY standingsChanged)
    // The gap bars: {present, text, colour, pulse, percent}.
    Q_PROPERTY(QVariantMap gapAhead READ gapAhead NOTIFY standingsChanged)
    Q_PROPERTY(QVariantMap gapBehind READ gapBehind NOTIFY standingsChanged)

    // TrackProgress: bubbles of bubbleX (left edge), position, shortName, licenseClass, fill, isPlayer; the
    // player's bubble last, so it is drawn on top.
    Q_PROPERTY(gridhawk::OverlayRowModel* bubbles READ bubbles CONSTANT)
    Q_PROPERTY(bool waitingForDrivers READ waitingForDrivers NOTIFY progressChanged)

    // LiveDelta
    Q_PROPERTY(QString deltaColour READ deltaColour NOTIFY deltaChanged)
    Q_PROPERTY(double deltaFill READ deltaFill NOTIFY deltaChanged)
    Q_PROPERTY(bool deltaFromLeft READ deltaFromLeft NOTIFY deltaChanged)
    Q_PROPERTY(QString deltaText READ deltaText NOTIFY deltaChanged)

    // SectorTracker: boxes of label, icon, colour, value.
    Q_PROPERTY(bool sectorsReady READ sectorsReady NOTIFY sectorsChanged)
    Q_PROPERTY(gridhawk::OverlayRowModel* sectorBoxes READ sectorBoxes CONSTANT)
public:
    explicit TimingOverlayModel(QObject* parent = nullptr);

    OverlayRowModel* standingsRows() const { return m_standingsRows; }
    QString trackLine() const { return m_trackLine; }
    QString lapsLine() const { return m_lapsLine; }
    QString carLine() const { return m_carLine; }
    QVariantMap gapAhead() const { return m_gapAhead; }
    QVariantMap gapBehind() const { return m_gapBehind; }
    OverlayRowModel* bubbles() const { return m_bubbles; }
    bool waitingForDrivers() const { return m_waitingForDrivers; }
    QString deltaColour() const { return m_deltaColour; }
    double deltaFill() const { return m_deltaFill; }
    bool deltaFromLeft() const { return m_deltaFromLeft; }
    QString deltaText() const { return m_deltaText; }
    bool sectorsReady() const { return m_sectorsReady; }
    OverlayRowModel* sectorBoxes() const { return m_sectorBoxes; }

    void update() override;

Q_SIGNALS:
    void standingsChanged();
    void progressChanged();
    void deltaChanged();
    void sectorsChanged();

private:
    void updateStandings();
    void updateProgress();
    void updateDelta();
    void updateSectors();

    OverlayRowModel* m_standingsRows;
    QString m_trackLine, m_lapsLine, m_carLine;
    QVariantMap m_gapAhead, m_gapBehind;
    OverlayRowModel* m_bubbles;
    bool m_waitingForDrivers = true;
    QString m_deltaColour;
    double m_deltaFill = 0;
    bool m_deltaFromLeft = true;
    QString m_deltaText;
    bool m_sectorsReady = false;
    OverlayRowModel* m_sectorBoxes;
};

}  // namespace gridhawk
