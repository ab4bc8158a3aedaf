#pragma once

#include "app/overlays/overlay_layout.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/export.h"

#include <QObject>
#include <QPointer>

namespace gridhawk {

// The common part of the overlay models that work several overlays out of one page state: the
// state and layout they read, and an update() after every rebuild of the state and every change
// of which overlays the layout shows. Without a layout every overlay counts as shown.
class GRIDHAWK_APP_EXPORT PageStateOverlayModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(gridhawk::TelemetryPageState* pageState READ pageState WRITE setPageState NOTIFY pageStateChanged)
    Q_PROPERTY(gridhawk::OverlayLayout* layout READ layout WRITE setLayout NOTIFY layoutChanged)
public:
    TelemetryPageState* pageState() const { return m_state; }
    void setPageState(TelemetryPageState* state);
    OverlayLayout* layout() const { return m_layout; }
    void setLayout(OverlayLayout* layout);

    // Works the shown overlays out from the state.
    virtual void update() = 0;

Q_SIGNALS:
    void pageStateChanged();
    void layoutChanged();

protected:
    explicit PageStateOverlayModel(QObject* parent);
    bool shown(const char* key) const;
    // Stores `value` in `field`; true when that changed it (the caller then signals).
    template <typename T>
    static bool assign(T& field, const T& value)
    {
        if (field == value)
            return false;
        field = value;
        return true;
    }
    // Before the model leaves its state for another (or none).
    virtual void leavingState() {}
    // The state ran its closing steps.
    virtual void stateClosed() {}

    QPointer<TelemetryPageState> m_state;

private:
    QPointer<OverlayLayout> m_layout;
    QMetaObject::Connection m_updateConnection;
    QMetaObject::Connection m_closedConnection;
    QMetaObject::Connection m_layoutConnection;
};

}  // namespace gridhawk
