#pragma once

#include "platform/core/export.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QVariantMap>

namespace gridhawk {

class SettingsStore;

// Where the 23 overlays of the telemetry page stand, which are shown, the lock, the snapping
// switch and the VR flag, and how they are kept in the settings store. The telemetry page state
// owns one; the page's QML binds to it and forwards drags and toggles.
//
// The store is read and written synchronously on the UI thread. A write that fails ends the
// operation there (keys already written stay), leaves the in-memory values as they are and is
// reported on the console; the page keeps working.
class GRIDHAWK_APP_EXPORT OverlayLayout : public QObject {
    Q_OBJECT
    // Visibility key -> QPointF, from the content area's top-left corner.
    Q_PROPERTY(QVariantMap offsets READ offsets NOTIFY offsetsChanged)
    // Visibility key -> bool. A key that is missing counts as hidden.
    Q_PROPERTY(QVariantMap overlayVisibility READ overlayVisibility NOTIFY overlayVisibilityChanged)
    Q_PROPERTY(QStringList menuKeys READ menuKeys CONSTANT)
    Q_PROPERTY(QStringList paintOrder READ paintOrder CONSTANT)
    Q_PROPERTY(bool overlaysLocked READ overlaysLocked NOTIFY overlaysLockedChanged)
    Q_PROPERTY(bool snappingEnabled READ snappingEnabled NOTIFY snappingEnabledChanged)
    Q_PROPERTY(bool vrModeEnabled READ vrModeEnabled NOTIFY vrModeEnabledChanged)
public:
    static constexpr double kGridPitch = 50.0;
    static constexpr double kDefaultX = 960.0;
    static constexpr double kDefaultY = 540.0;

    // Uses `store` when given (tests), else the app's settingsStore() at each access.
    explicit OverlayLayout(QObject* parent = nullptr, SettingsStore* store = nullptr);

    // Rounds each axis to the nearest multiple of 50, halves away from zero.
    static QPointF snapToGrid(QPointF offset);

    QVariantMap offsets() const;
    QPointF offset(const QString& key) const;
    void setOffset(const QString& key, QPointF offset);
    QVariantMap overlayVisibility() const;
    Q_INVOKABLE bool isVisible(const QString& key) const;
    QStringList menuKeys() const;
    QStringList paintOrder() const;
    bool overlaysLocked() const { return m_locked; }
    bool snappingEnabled() const { return m_snapping; }
    bool vrModeEnabled() const { return m_vrMode; }

    // The page-opening loads.
    Q_INVOKABLE void loadOverlayPosition();
    Q_INVOKABLE void loadLockState();
    Q_INVOKABLE void loadOverlayVisibility();
    Q_INVOKABLE void loadVRMode();
    Q_INVOKABLE void loadAll();

    // Writes all 46 position keys, x before y, in the fixed save order. False when a write failed.
    Q_INVOKABLE bool saveOverlayPosition();
    Q_INVOKABLE bool saveLockState();

    // Drag handlers around each overlay: a movement in logical pixels, then the end of the drag.
    Q_INVOKABLE void dragUpdate(const QString& key, double dx, double dy);
    Q_INVOKABLE void dragEnd(const QString& key);

    Q_INVOKABLE void toggleLock();
    Q_INVOKABLE void toggleSnapping();
    Q_INVOKABLE void toggleVrMode();
    // The visibility menu's switch for one overlay.
    Q_INVOKABLE void setOverlayVisible(const QString& key, bool visible);
    // Runs after the reset dialog was confirmed.
    Q_INVOKABLE void resetAllOverlaysToDefault();

Q_SIGNALS:
    void offsetsChanged();
    void overlayVisibilityChanged();
    void overlaysLockedChanged();
    void snappingEnabledChanged();
    void vrModeEnabledChanged();

private:
    SettingsStore& store() const;
    bool anyVisibilityKeyStored() const;
    bool writeVisibility(const QString& key);
    void reportWriteFailure(const QString& what) const;

    SettingsStore* m_store;
    QHash<QString, QPointF> m_offsets;
    QHash<QString, bool> m_visibility;
    bool m_locked = false;
    bool m_snapping = true;
    bool m_vrMode = false;
};

}  // namespace gridhawk
