#pragma once

#include "tests/support/memory_settings_store.h"

#include <QObject>

class QQmlContext;
class QQmlEngine;

namespace gridhawk::testing {

// The start of a Qt Quick Test of the telemetry page and its overlays: the built assets, a settings
// store of the test's own, every QML type, and `screenshotDir` in the context (from
// GRIDHAWK_SCREENSHOT_DIR; empty keeps no pictures). A test that puts more into the context
// derives and adds it in addToContext().
class TelemetryQmlSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* engine);

protected:
    virtual void addToContext(QQmlContext*) {}
    MemorySettingsStore& settingsStore() { return m_store; }

private:
    MemorySettingsStore m_store;
};

}  // namespace gridhawk::testing
