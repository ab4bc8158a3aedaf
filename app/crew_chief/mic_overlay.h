#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace gridhawk {

// The "Listening..." box that push-to-talk shows over the whole app while a voice command runs.
// One instance; it draws over the root of the screen tree that the navigator belongs to.
class GRIDHAWK_APP_EXPORT MicOverlay : public QObject {
    Q_OBJECT
public:
    static MicOverlay& instance();

    // Inserts the box above every page; does nothing when it is already shown. Without a
    // navigator overlay it prints "❌ No overlay available." and stays hidden.
    void show();
    // Removes the box when it was inserted.
    void hide();
    bool isShown() const { return m_shown; }
    QQuickItem* item() const { return m_item; }
    // How many boxes have been inserted in this run (tests: a second show inserts none).
    int insertions() const { return m_insertions; }

private:
    MicOverlay() = default;
    QPointer<QQuickItem> m_item;
    bool m_shown = false;
    int m_insertions = 0;
};

}  // namespace gridhawk
