/*
 * Binds a derived overlay model to one page state and one layout. Replacing either drops the old
 * connections, wires the new object and calls update() at once, so the model shows the new source
 * without waiting for its next signal.
 */
#include "app/overlays/page_state_overlay_model.h"

namespace gridhawk {

PageStateOverlayModel::PageStateOverlayModel(QObject* parent)
    : QObject(parent)
{
}

void PageStateOverlayModel::setPageState(TelemetryPageState* state)
{
    if (state == m_state)
        return;
    // The old connections go before leavingState(), so the outgoing state can no longer call
    // update() while a subclass lets go of it.
    disconnect(m_updateConnection);
    disconnect(m_closedConnection);
    leavingState();
    m_state = state;
    if (state) {
        m_updateConnection = connect(state, &TelemetryPageState::stateChanged, this, &PageStateOverlayModel::update);
        m_closedConnection = connect(state, &TelemetryPageState::closed, this, &PageStateOverlayModel::stateClosed);
    }
    Q_EMIT pageStateChanged();
    update();
}

void PageStateOverlayModel::setLayout(OverlayLayout* layout)
{
    if (layout == m_layout)
        return;
    disconnect(m_layoutConnection);
    m_layout = layout;
    if (layout)
        m_layoutConnection =
            connect(layout, &OverlayLayout::overlayVisibilityChanged, this, &PageStateOverlayModel::update);
    Q_EMIT layoutChanged();
    update();
}

bool PageStateOverlayModel::shown(const char* key) const
{
    // With no layout set every key counts as shown, so the models still fill in before a layout is
    // bound.
    return !m_layout || m_layout->isVisible(QLatin1String(key));
}

}  // namespace gridhawk
