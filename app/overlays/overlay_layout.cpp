/*
 * Keeps each overlay's screen offset and visibility, plus the lock, snapping and VR flags, and
 * loads and saves them through a SettingsStore. Overlay keys come from the overlay table's menu
 * order and are fixed at construction, so calls naming any other key are ignored. A drag moves an
 * offset by deltas; on release it snaps if snapping is on and saves every position. The load
 * methods, run together by loadAll, replace the state from settings and emit the matching change
 * signals.
 */
#include "app/overlays/overlay_layout.h"

#include "app/globals.h"
#include "app/overlays/overlay_table.h"
#include "app/qml_registration.h"
#include "platform/core/console.h"
#include "platform/settings/settings_store.h"

#include <QQmlEngine>

#include <cmath>

namespace gridhawk {

namespace {

const bool registered = addQmlRegistration([] {
    qmlRegisterType<OverlayLayout>("Gridhawk", 1, 0, "OverlayLayout");
});

const QString kLockedKey = QStringLiteral("overlay_locked");
const QString kVrKey = QStringLiteral("vr_mode_enabled");

}  // namespace

OverlayLayout::OverlayLayout(QObject* parent, SettingsStore* store)
    : QObject(parent)
    , m_store(store)
{
    for (const OverlayInfo& info : overlays::menuOrder()) {
        // Until loadAll runs, every overlay sits at the default offset and counts as visible.
        m_offsets.insert(info.key, QPointF(kDefaultX, kDefaultY));
        m_visibility.insert(info.key, true);
    }
}

SettingsStore& OverlayLayout::store() const
{
    // Without a store given at construction, the shared settingsStore() is used.
    return m_store ? *m_store : settingsStore();
}

QPointF OverlayLayout::snapToGrid(QPointF offset)
{
    // std::round halves away from zero: 975 -> 1000, -25 -> -50.
    return {std::round(offset.x() / kGridPitch) * kGridPitch, std::round(offset.y() / kGridPitch) * kGridPitch};
}

QVariantMap OverlayLayout::offsets() const
{
    QVariantMap map;
    for (auto it = m_offsets.cbegin(); it != m_offsets.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QPointF OverlayLayout::offset(const QString& key) const
{
    // An unknown key reads as the default offset rather than failing.
    return m_offsets.value(key, QPointF(kDefaultX, kDefaultY));
}

void OverlayLayout::setOffset(const QString& key, QPointF offset)
{
    if (!m_offsets.contains(key) || m_offsets.value(key) == offset)
        return;
    m_offsets.insert(key, offset);
    Q_EMIT offsetsChanged();
}

QVariantMap OverlayLayout::overlayVisibility() const
{
    QVariantMap map;
    for (auto it = m_visibility.cbegin(); it != m_visibility.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

bool OverlayLayout::isVisible(const QString& key) const
{
    // Unknown keys read as hidden, unlike the visible default given to known ones.
    return m_visibility.value(key, false);
}

QStringList OverlayLayout::menuKeys() const
{
    return overlays::menuKeys();
}

QStringList OverlayLayout::paintOrder() const
{
    return overlays::paintOrder();
}

void OverlayLayout::loadOverlayPosition()
{
    SettingsStore& settings = store();
    bool changed = false;
    for (const OverlayInfo& info : overlays::menuOrder()) {
        const auto x = settings.getDouble(info.prefix + QStringLiteral("_x"));
        const auto y = settings.getDouble(info.prefix + QStringLiteral("_y"));
        // Half a pair is ignored: the overlay keeps its default rather than landing half-placed.
        if (!x || !y)
            continue;
        const QPointF stored(*x, *y);
        if (m_offsets.value(info.key) != stored) {
            m_offsets.insert(info.key, stored);
            changed = true;
        }
    }
    // One signal is emitted after the loop, however many overlays moved.
    if (changed)
        Q_EMIT offsetsChanged();
}

void OverlayLayout::loadLockState()
{
    const bool locked = store().getBool(kLockedKey).value_or(false);
    if (locked != m_locked) {
        m_locked = locked;
        Q_EMIT overlaysLockedChanged();
    }
}

bool OverlayLayout::anyVisibilityKeyStored() const
{
    const SettingsStore& settings = store();
    for (const OverlayInfo& info : overlays::menuOrder())
        if (settings.contains(overlays::visibilitySettingsKey(info.key)))
            return true;
    return false;
}

void OverlayLayout::loadOverlayVisibility()
{
    const SettingsStore& settings = store();
    const bool firstStart = !anyVisibilityKeyStored();
    for (const OverlayInfo& info : overlays::menuOrder()) {
        bool visible = false;
        // Having no visibility key stored at all counts as a first start, on which only BlackBox
        // is shown.
        if (firstStart)
            visible = info.key == QLatin1String("BlackBox");
        else
            visible = settings.getBool(overlays::visibilitySettingsKey(info.key)).value_or(false);
        m_visibility.insert(info.key, visible);
    }
    // Emitted on every load, whether or not anything changed.
    Q_EMIT overlayVisibilityChanged();
}

void OverlayLayout::loadVRMode()
{
    const bool vr = store().getBool(kVrKey).value_or(false);
    if (vr != m_vrMode) {
        m_vrMode = vr;
        Q_EMIT vrModeEnabledChanged();
    }
}

void OverlayLayout::loadAll()
{
    loadOverlayPosition();
    loadLockState();
    loadOverlayVisibility();
    loadVRMode();
}

void OverlayLayout::reportWriteFailure(const QString& what) const
{
    // The message carries the store's last error, so it must be reported right after the failing
    // write.
    printLine(QStringLiteral("⚠️ %1 failed: %2").arg(what, store().lastError()));
}

bool OverlayLayout::saveOverlayPosition()
{
    SettingsStore& settings = store();
    for (const QString& prefix : overlays::saveOrder()) {
        const OverlayInfo* info = overlays::findByPrefix(prefix);
        const QPointF at = m_offsets.value(info->key);
        // x is written before y, so a failed y write leaves the new x stored. The loop stops at
        // the first failure, and earlier overlays stay saved.
        if (!settings.setDouble(prefix + QStringLiteral("_x"), at.x())
            || !settings.setDouble(prefix + QStringLiteral("_y"), at.y())) {
            reportWriteFailure(QStringLiteral("saveOverlayPosition"));
            return false;
        }
    }
    return true;
}

bool OverlayLayout::saveLockState()
{
    if (store().setBool(kLockedKey, m_locked))
        return true;
    reportWriteFailure(QStringLiteral("saveLockState"));
    return false;
}

void OverlayLayout::dragUpdate(const QString& key, double dx, double dy)
{
    if (m_locked || !m_offsets.contains(key))
        return;
    // Deltas are added to the current offset, so each drag event must carry only the movement
    // since the previous one.
    setOffset(key, m_offsets.value(key) + QPointF(dx, dy));
}

void OverlayLayout::dragEnd(const QString& key)
{
    if (m_locked || !m_offsets.contains(key))
        return;
    if (m_snapping)
        setOffset(key, snapToGrid(m_offsets.value(key)));
    // Saves every overlay's position, not only the dragged one.
    saveOverlayPosition();
}

void OverlayLayout::toggleLock()
{
    m_locked = !m_locked;
    // The flag and signal change before the write, and a failed save does not undo them. Locking
    // also stores all positions.
    Q_EMIT overlaysLockedChanged();
    saveLockState();
    if (m_locked)
        saveOverlayPosition();
}

void OverlayLayout::toggleSnapping()
{
    m_snapping = !m_snapping;
    Q_EMIT snappingEnabledChanged();
}

void OverlayLayout::toggleVrMode()
{
    m_vrMode = !m_vrMode;
    Q_EMIT vrModeEnabledChanged();
    // As with the lock, a failed write leaves the toggled flag in place and only prints the error.
    if (!store().setBool(kVrKey, m_vrMode))
        reportWriteFailure(QStringLiteral("VR mode save"));
}

bool OverlayLayout::writeVisibility(const QString& key)
{
    return store().setBool(overlays::visibilitySettingsKey(key), m_visibility.value(key));
}

void OverlayLayout::setOverlayVisible(const QString& key, bool visible)
{
    if (!m_visibility.contains(key))
        return;
    // This goes on even when the value is unchanged: the signal fires and the key is written
    // again.
    m_visibility.insert(key, visible);
    Q_EMIT overlayVisibilityChanged();

    // While no visibility key is stored, the screen shows the first-start choice. Writing only
    // the changed key would make every other overlay (BlackBox included) load hidden next time,
    // so the first change stores all of them as they are shown now.
    const QStringList keys = anyVisibilityKeyStored() ? QStringList{key} : overlays::menuKeys();
    for (const QString& k : keys) {
        // Stops at the first failed write, leaving later keys unstored.
        if (!writeVisibility(k)) {
            reportWriteFailure(QStringLiteral("Overlay visibility save"));
            return;
        }
    }
}

void OverlayLayout::resetAllOverlaysToDefault()
{
    for (auto it = m_offsets.begin(); it != m_offsets.end(); ++it)
        it.value() = QPointF(kDefaultX, kDefaultY);
    Q_EMIT offsetsChanged();
    // Emits and saves every position even if all of them were already at the default.
    saveOverlayPosition();
}

}  // namespace gridhawk
