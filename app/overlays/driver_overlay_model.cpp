/*
 * Exposes one TelemetryPageState to QML as read-only properties, each computed on every read by
 * the driver:: and cards:: rule functions, plus invokables that write the visor and mascot fields
 * back into the state. Every derived property shares the `changed` signal. The state's
 * stateChanged is forwarded to `changed`, and notifyChangedProperties then re-reads every property
 * and re-emits a notify signal only where a value differs from the cached one. Without a page
 * state, the getters read one shared default state, so bindings always get values. The writers
 * change fields and then call the state's rebuild.
 */
#include "app/overlays/driver_overlay_model.h"

#include "app/account/promo_profile.h"
#include "app/globals.h"
#include "app/overlays/card_overlay_rules.h"
#include "app/overlays/driver_overlay_rules.h"
#include "app/qml_registration.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/clock.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlEngine>

namespace gridhawk {

namespace {

// The lambda is handed to addQmlRegistration. The bool only exists so that this call happens
// during this file's static initialisation.
const bool registered = addQmlRegistration([] {
    qmlRegisterType<DriverOverlayModel>("Gridhawk", 1, 0, "DriverOverlayModel");
});

// Built on first use and never deleted, so the returned reference stays valid for the program's
// life. It is only read when there is no page state.
const TelemetryPageState& emptyState()
{
    static const TelemetryPageState* state = new TelemetryPageState(TelemetryConfig{});
    return *state;
}

// Copies the promo fields into a PromoProfile so that the social-network table's member pointers
// (n.url, n.show) can be applied to it.
promo::PromoProfile promoOf(const TelemetryPageState& s)
{
    promo::PromoProfile p;
    p.title = s.promoTitle;
    p.description = s.promoDescription;
    p.link = s.promoLink;
    p.avatar = s.promoAvatar;
    p.banner = s.promoBanner;
    p.youtube = s.promoYoutube;
    p.twitch = s.promoTwitch;
    p.facebook = s.promoFacebook;
    p.instagram = s.promoInstagram;
    p.discord = s.promoDiscord;
    p.showYouTube = s.showYouTube;
    p.showTwitch = s.showTwitch;
    p.showFacebook = s.showFacebook;
    p.showInstagram = s.showInstagram;
    p.showDiscord = s.showDiscord;
    return p;
}

// An image address the card can fetch: empty stays empty.
QUrl imageUrl(const QString& address)
{
    return address.isEmpty() ? QUrl() : QUrl(address);
}

}  // namespace

DriverOverlayModel::DriverOverlayModel(QObject* parent) : QObject(parent)
{
    // A direct self-connection, so the property refresh runs inside every emission of `changed`,
    // including the ones from setPageState.
    connect(this, &DriverOverlayModel::changed, this, &DriverOverlayModel::notifyChangedProperties);
}

// For this class's properties, the notify signal is `changed` itself, so each emission below
// re-enters this method. The cache ends that nesting: a property that matches its stored value is
// skipped, so once every value is stored, the re-entries emit nothing.
void DriverOverlayModel::notifyChangedProperties()
{
    const QMetaObject* meta = metaObject();
    // Starting at this class's own offset skips the properties QObject declares. The cache is
    // indexed from this offset.
    const int first = staticMetaObject.propertyOffset();
    if (m_lastValues.size() != meta->propertyCount() - first)
        m_lastValues = QVariantList(meta->propertyCount() - first);
    const QMetaMethod pageStateSignal = QMetaMethod::fromSignal(&DriverOverlayModel::pageStateChanged);
    for (int i = first; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.hasNotifySignal() || property.notifySignal() == pageStateSignal)
            continue;
        QVariant value = property.read(this);
        QVariant& last = m_lastValues[i - first];
        // Cache slots start out invalid, so the first pass emits for every property even when a
        // value equals a default.
        if (last.isValid() && last == value)
            continue;
        last = std::move(value);
        property.notifySignal().invoke(this, Qt::DirectConnection);
    }
}

void DriverOverlayModel::setPageState(TelemetryPageState* state)
{
    if (state == m_state)
        return;
    // The old state's connection is dropped first, so a replaced state can no longer fire this
    // model's `changed`.
    disconnect(m_connection);
    m_state = state;
    if (state)
        m_connection = connect(state, &TelemetryPageState::stateChanged, this, &DriverOverlayModel::changed);
    Q_EMIT pageStateChanged();
    // Both signals are needed: `pageStateChanged` for bindings on pageState itself, `changed` for
    // every derived value.
    Q_EMIT changed();
}

// m_state is a QPointer, so once the page state is destroyed it reads null and the getters fall
// back to the empty state.
#define STATE (m_state ? static_cast<const TelemetryPageState&>(*m_state) : emptyState())

bool DriverOverlayModel::hasStandings() const { return !STATE.standings.isEmpty(); }
QString DriverOverlayModel::driverName() const { return STATE.driverName; }

QUrl DriverOverlayModel::avatarSource() const
{
    // An empty avatar address falls back to the bundled avatar1.png.
    return STATE.avatarUrl.isEmpty() ? assetUrl(QStringLiteral("avatar1.png")) : QUrl(STATE.avatarUrl);
}

QString DriverOverlayModel::licenseClass() const
{
    // Matched by exact name, so the profile shows "Unknown" and "0" until the driver's own entry
    // appears in the standings.
    return driver::getPlayerLicenseData(STATE.standings, STATE.driverName).licenseClass;
}

QString DriverOverlayModel::licenseColour() const { return driver::licenceColour(licenseClass()); }

QString DriverOverlayModel::iRating() const
{
    return driver::getPlayerLicenseData(STATE.standings, STATE.driverName).iRating;
}

QString DriverOverlayModel::moodWord() const { return driver::moodWord(STATE.position, STATE.standings.size()); }

double DriverOverlayModel::positionBarFill() const
{
    return driver::positionBarFill(STATE.position, STATE.standings.size());
}

QString DriverOverlayModel::positionBarColour() const
{
    return driver::positionBarColour(STATE.position, STATE.standings.size());
}

QString DriverOverlayModel::clockText() const { return STATE.clockText; }
QString DriverOverlayModel::locationText() const { return STATE.locationText; }

double DriverOverlayModel::focusScore() const
{
    const TelemetryPageState& s = STATE;
    // Speed is converted to double here and in the other speed-based getters, because the rules
    // take doubles.
    return calculateFocusScore(s.inPit, static_cast<double>(s.speed), s.bestLapTime, s.lastLapTime);
}

QString DriverOverlayModel::focusColour() const
{
    return driver::focusColour(static_cast<double>(STATE.speed), focusScore());
}

double DriverOverlayModel::focusInnerDiameter() const { return driver::focusInnerDiameter(focusScore()); }

QString DriverOverlayModel::focusWord() const
{
    return driver::focusStateWord(static_cast<double>(STATE.speed), focusScore());
}

QString DriverOverlayModel::currentLapLine() const
{
    return QStringLiteral("📊 Current Lap: ") + driver::lapTimeText(STATE.lastLapTime);
}

QString DriverOverlayModel::leaderLine() const { return driver::leaderLine(STATE.standings); }

QString DriverOverlayModel::latText() const
{
    return driver::gForceBoxText(static_cast<double>(STATE.speed), STATE.latG);
}

QString DriverOverlayModel::longText() const
{
    return driver::gForceBoxText(static_cast<double>(STATE.speed), STATE.longG);
}

QString DriverOverlayModel::vertText() const
{
    return driver::gForceBoxText(static_cast<double>(STATE.speed), STATE.vertG);
}

double DriverOverlayModel::latPeak() const { return driver::gForceBarValue(STATE.latG); }
double DriverOverlayModel::longPeak() const { return driver::gForceBarValue(STATE.longG); }

QString DriverOverlayModel::brakingState() const
{
    return driver::brakingState(static_cast<double>(STATE.speed), STATE.brake);
}

QString DriverOverlayModel::mascotMood() const
{
    const TelemetryPageState& s = STATE;
    // mascotStatus computes the same mood from the same fields, so the name and status read at one
    // state always belong together.
    return driver::mascotMood(s.incidentCount, s.fuelPercent, static_cast<double>(s.speed), s.inPit, s.liveDelta).name;
}

QString DriverOverlayModel::mascotStatus() const
{
    const TelemetryPageState& s = STATE;
    return driver::mascotMood(s.incidentCount, s.fuelPercent, static_cast<double>(s.speed), s.inPit, s.liveDelta)
        .status;
}

QUrl DriverOverlayModel::mascotFrameSource() const
{
    const TelemetryPageState& s = STATE;
    // A sprite set by setTemporarySprite overrides the mood sprite until its timer clears it.
    // After a "wave" button at frame 0, this gives the asset "simagotchi_wave_frame_0.png".
    const QString sprite =
        s.mascotAnimation.isEmpty()
            ? driver::mascotMood(s.incidentCount, s.fuelPercent, static_cast<double>(s.speed), s.inPit, s.liveDelta).sprite
            : s.mascotAnimation;
    return assetUrl(driver::spriteFrameAsset(sprite, s.spriteFrame));
}

QVariantList DriverOverlayModel::visorOptions()
{
    QVariantList list;
    // Each option also gets a label colour derived from its button colour, so the label stays
    // readable on the button.
    for (const cards::VisorOption& option : cards::visorOptions())
        list.append(QVariantMap{{QStringLiteral("label"), option.label},
                                {QStringLiteral("value"), option.value},
                                {QStringLiteral("colour"), option.buttonColour},
                                {QStringLiteral("labelColour"), cards::visorLabelColour(option.buttonColour)}});
    return list;
}

bool DriverOverlayModel::visorSelectorExpanded() const { return STATE.visorSelectorExpanded; }

QString DriverOverlayModel::selectedVisorLine() const
{
    return cards::kSelectedVisorPrefix + cards::visorDisplayName(STATE.selectedVisor);
}

QVariantMap DriverOverlayModel::visorEffect(const QString& visor)
{
    const std::optional<cards::VisorTint> tint = cards::visorTint(visor);
    if (!tint)
        return {};
    return {{QStringLiteral("colour"), tint->colour},
            {QStringLiteral("opacity"), tint->opacity},
            {QStringLiteral("blendMode"), cards::blendModeName(tint->blendMode)}};
}

bool DriverOverlayModel::blackBoxEnabled() const { return STATE.blackBoxEnabled; }

QString DriverOverlayModel::blackBoxStateText() const
{
    return STATE.blackBoxEnabled
               ? QStringLiteral("Mouse passthrough is ENABLED. You can now use the iRacing Black Box.")
               : QStringLiteral("Mouse passthrough is DISABLED. Gridhawk is controlling your screen.");
}

QString DriverOverlayModel::promoTitleText() const
{
    // isNull, not isEmpty: a title that was never set shows the default, but one set to an empty
    // string stays empty. The description below follows the same rule.
    return STATE.promoTitle.isNull() ? promo::kDefaultTitle : STATE.promoTitle;
}

QString DriverOverlayModel::promoDescriptionText() const
{
    return STATE.promoDescription.isNull() ? promo::kDefaultDescription : STATE.promoDescription;
}

QString DriverOverlayModel::promoLinkText() const { return STATE.promoLink; }

QUrl DriverOverlayModel::promoAvatarSource() const
{
    // Only the avatar has a bundled fallback. The banner below stays an empty URL when no address
    // is set.
    return STATE.promoAvatar.isEmpty() ? assetUrl(QStringLiteral("default_avatar.png")) : imageUrl(STATE.promoAvatar);
}

QUrl DriverOverlayModel::promoBannerSource() const { return imageUrl(STATE.promoBanner); }

QVariantMap DriverOverlayModel::socialLinks() const
{
    const promo::PromoProfile p = promoOf(STATE);
    QVariantMap links;
    // Lists every network with a non-empty address, whatever its show flag. socialRows is the one
    // that also requires the flag.
    for (const promo::SocialNetwork& n : promo::socialNetworks())
        if (!(p.*(n.url)).isEmpty())
            links.insert(n.key, p.*(n.url));
    return links;
}

QVariantMap DriverOverlayModel::socialVisibility() const
{
    const promo::PromoProfile p = promoOf(STATE);
    QVariantMap shows;
    // Holds an entry for every network in the table, including ones without an address.
    for (const promo::SocialNetwork& n : promo::socialNetworks())
        shows.insert(n.key, p.*(n.show));
    return shows;
}

QVariantList DriverOverlayModel::socialRows() const
{
    const promo::PromoProfile p = promoOf(STATE);
    QVariantList rows;
    for (const promo::SocialNetwork& n : promo::socialNetworks()) {
        if ((p.*(n.url)).isEmpty() || !(p.*(n.show)))
            continue;
        rows.append(QVariantMap{{QStringLiteral("key"), n.key},
                                {QStringLiteral("url"), p.*(n.url)},
                                {QStringLiteral("icon"), assetUrl(n.key + QStringLiteral(".png"))}});
    }
    return rows;
}

#undef STATE

void DriverOverlayModel::selectVisor(const QString& value)
{
    // Without a page state, the write is dropped; the getters would only show the empty state
    // anyway.
    if (!m_state)
        return;
    m_state->selectedVisor = value;
    m_state->rebuild();
}

void DriverOverlayModel::toggleVisorSelector()
{
    if (!m_state)
        return;
    m_state->visorSelectorExpanded = !m_state->visorSelectorExpanded;
    m_state->rebuild();
}

void DriverOverlayModel::simButton(const QString& action)
{
    const QString sprite = driver::mascotActionSprite(action);
    // Actions other than the three known ones yield an empty sprite and are ignored.
    if (!sprite.isEmpty())
        setTemporarySprite(sprite);
}

void DriverOverlayModel::setTemporarySprite(const QString& sprite)
{
    if (!m_state)
        return;
    TelemetryPageState& s = *m_state;
    // The earlier timer is stopped so that it cannot clear the new sprite before its own 2 s are
    // up.
    if (s.mascotAnimationTimer) {
        s.mascotAnimationTimer->stop();
        s.mascotAnimationTimer->deleteLater();
    }
    s.mascotAnimation = sprite;
    s.spriteFrame = 0;
    s.rebuild();
    // The timer callback holds a QPointer, so it does nothing if the page state is destroyed
    // before the timer fires.
    QPointer<TelemetryPageState> state(&s);
    s.mascotAnimationTimer = appClock().singleShot(driver::kMascotAnimationMs, &s, [state] {
        if (!state)
            return;
        state->mascotAnimation.clear();
        state->rebuild();
    });
}

// A thin pass-through, so that QML can reach the card rule through this registered type.
double DriverOverlayModel::trophyShakeOffset(double p)
{
    return cards::trophyShakeOffset(p);
}

double DriverOverlayModel::trophyScale(double p)
{
    return cards::trophyScale(p);
}

}  // namespace gridhawk
