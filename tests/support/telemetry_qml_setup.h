#pragma once

#include "tests/support/memory_settings_store.h"

#include <QObject>
#include <QVariantMap>

class QQmlContext;
class QQmlEngine;

namespace gridhawk::testing {

// Builds a record from core fields (index -> text) over the builder's defaults and driver groups
// ("name|car|position|best|licence|safety|iRating|last|lapDistPct|inPit"), decodes it and copies
// it into the page state, as the feed does, then waits until the screen has been told (records
// are shown once per display frame).
class RecordFeeder : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE bool apply(QObject* target, const QVariantMap& core, const QStringList& drivers);
};

// The start of a Qt Quick Test of the telemetry page and its overlays: the built assets, a settings
// store of the test's own, every QML type, and in the context `screenshotDir` (from
// GRIDHAWK_SCREENSHOT_DIR; empty keeps no pictures) and `feeder` (a RecordFeeder). A test that
// puts more into the context derives and adds it in addToContext().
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
    RecordFeeder m_feeder;
};

}  // namespace gridhawk::testing
