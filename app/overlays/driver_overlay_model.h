#pragma once

#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/export.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace gridhawk {



// What the DriverProfile, FocusMeter, LineDeviation, Simagotchi, VisorSelector, visor tint,
// BlackBox and DriverPromo overlays show, read from one telemetry page state. Every value is
// worked out here from the state's fields by the rules in driver_overlay_rules.h and
// card_overlay_rules.h; the overlays only bind. `changed` follows every rebuild of the state.
class GRIDHAWK_APP_EXPORT DriverOverlayModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(gridhawk::TelemetryPageState* pageState READ pageState WRITE setPageState NOTIFY pageStateChanged)

    // DriverProfile
    Q_PROPERTY(bool hasStandings READ hasStandings NOTIFY changed)
    Q_PROPERTY(QString driverName READ driverName NOTIFY changed)
    Q_PROPERTY(QUrl avatarSource READ avatarSource NOTIFY changed)
    Q_PROPERTY(QString licenseClass READ licenseClass NOTIFY changed)
    Q_PROPERTY(QString licenseColour READ licenseColour NOTIFY changed)
    Q_PROPERTY(QString iRating READ iRating NOTIFY changed)
    Q_PROPERTY(QString moodWord READ moodWord NOTIFY changed)
    Q_PROPERTY(double positionBarFill READ positionBarFill NOTIFY changed)
    Q_PROPERTY(QString positionBarColour READ positionBarColour NOTIFY changed)
    Q_PROPERTY(QString clockText READ clockText NOTIFY changed)
    Q_PROPERTY(QString locationText READ locationText NOTIFY changed)
    // FocusMeter
    Q_PROPERTY(double focusScore READ focusScore NOTIFY changed)
    Q_PROPERTY(QString focusColour READ focusColour NOTIFY changed)
    Q_PROPERTY(double focusInnerDiameter READ focusInnerDiameter NOTIFY changed)
    Q_PROPERTY(QString focusWord READ focusWord NOTIFY changed)
    // LineDeviation
    Q_PROPERTY(QString currentLapLine READ currentLapLine NOTIFY changed)
    Q_PROPERTY(QString leaderLine READ leaderLine NOTIFY changed)
    Q_PROPERTY(QString latText READ latText NOTIFY changed)
    Q_PROPERTY(QString longText READ longText NOTIFY changed)
    Q_PROPERTY(QString vertText READ vertText NOTIFY changed)
    Q_PROPERTY(double latPeak READ latPeak NOTIFY changed)
    Q_PROPERTY(double longPeak READ longPeak NOTIFY changed)
    Q_PROPERTY(QString brakingState READ brakingState NOTIFY changed)
    // Simagotchi
    Q_PROPERTY(QString mascotMood READ mascotMood NOTIFY changed)
    Q_PROPERTY(QString mascotStatus READ mascotStatus NOTIFY changed)
    Q_PROPERTY(QUrl mascotFrameSource READ mascotFrameSource NOTIFY changed)
    // VisorSelector
    Q_PROPERTY(QVariantList visorOptions READ visorOptions CONSTANT)
    Q_PROPERTY(bool visorSelectorExpanded READ visorSelectorExpanded NOTIFY changed)
    Q_PROPERTY(QString selectedVisorLine READ selectedVisorLine NOTIFY changed)
    // BlackBox
    Q_PROPERTY(bool blackBoxEnabled READ blackBoxEnabled NOTIFY changed)
    Q_PROPERTY(QString blackBoxStateText READ blackBoxStateText NOTIFY changed)
    // DriverPromo
    Q_PROPERTY(QString promoTitleText READ promoTitleText NOTIFY changed)
    Q_PROPERTY(QString promoDescriptionText READ promoDescriptionText NOTIFY changed)
    Q_PROPERTY(QString promoLinkText READ promoLinkText NOTIFY changed)
    Q_PROPERTY(QUrl promoAvatarSource READ promoAvatarSource NOTIFY changed)
    Q_PROPERTY(QUrl promoBannerSource READ promoBannerSource NOTIFY changed)
    Q_PROPERTY(QVariantMap socialLinks READ socialLinks NOTIFY changed)
    Q_PROPERTY(QVariantMap socialVisibility READ socialVisibility NOTIFY changed)
    // [{key, url, icon}] for the rows the card lists, in network order.
    Q_PROPERTY(QVariantList socialRows READ socialRows NOTIFY changed)
public:
    explicit DriverOverlayModel(QObject* parent = nullptr);

    TelemetryPageState* pageState() const { return m_state; }
    void setPageState(TelemetryPageState* state);

    bool hasStandings() const;
    QString driverName() const;
    QUrl avatarSource() const;
    QString licenseClass() const;
    QString licenseColour() const;
    QString iRating() const;
    QString moodWord() const;
    double positionBarFill() const;
    QString positionBarColour() const;
    QString clockText() const;
    QString locationText() const;

    double focusScore() const;
    QString focusColour() const;
    double focusInnerDiameter() const;
    QString focusWord() const;

    QString currentLapLine() const;
    QString leaderLine() const;
    QString latText() const;
    QString longText() const;
    QString vertText() const;
    double latPeak() const;
    double longPeak() const;
    QString brakingState() const;

    QString mascotMood() const;
    QString mascotStatus() const;
    QUrl mascotFrameSource() const;

    static QVariantList visorOptions();
    bool visorSelectorExpanded() const;
    QString selectedVisorLine() const;
    // {colour, opacity, blendMode} of the race-mode tint for a visor value; empty for no layer.
    Q_INVOKABLE static QVariantMap visorEffect(const QString& visor);

    bool blackBoxEnabled() const;
    QString blackBoxStateText() const;

    QString promoTitleText() const;
    QString promoDescriptionText() const;
    QString promoLinkText() const;
    QUrl promoAvatarSource() const;
    QUrl promoBannerSource() const;
    QVariantMap socialLinks() const;
    QVariantMap socialVisibility() const;
    QVariantList socialRows() const;

    // A visor button: stores the value (the list stays open, nothing is saved).
    Q_INVOKABLE void selectVisor(const QString& value);
    Q_INVOKABLE void toggleVisorSelector();
    // A mascot button ("wave", "sleep", "dance").
    Q_INVOKABLE void simButton(const QString& action);
    // Plays `sprite` for 2 s from frame 0; a second call restarts it.
    Q_INVOKABLE void setTemporarySprite(const QString& sprite);
    // The trophy at progress p (0 to 1) of its 600 ms animation: downward shift in px, and scale.
    Q_INVOKABLE static double trophyShakeOffset(double p);
    Q_INVOKABLE static double trophyScale(double p);

Q_SIGNALS:
    void pageStateChanged();
    void changed();

private:
    QPointer<TelemetryPageState> m_state;
    QMetaObject::Connection m_connection;
};

}  // namespace gridhawk
