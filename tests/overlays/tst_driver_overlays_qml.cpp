// Qt Quick Test of the driver, visor, trophy, black-box and promo overlays on the telemetry page,
// in layout and race mode; with GRIDHAWK_SCREENSHOT_DIR set it keeps pictures of them.

#include "tests/support/memory_settings_store.h"
#include "tests/support/telemetry_qml_setup.h"

#include <QQmlContext>
#include <QtQuickTest>

// Lets the test start from an empty settings store (a first start).
class SettingsReset : public QObject {
    Q_OBJECT
public:
    explicit SettingsReset(gridhawk::testing::MemorySettingsStore& store) : m_store(store) {}
    Q_INVOKABLE void clear()
    {
        m_store.clear();
    }

private:
    gridhawk::testing::MemorySettingsStore& m_store;
};

class Setup : public gridhawk::testing::TelemetryQmlSetup {
    Q_OBJECT

protected:
    void addToContext(QQmlContext* context) override
    {
        context->setContextProperty(QStringLiteral("settingsReset"), new SettingsReset(settingsStore()));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_driver_overlays_qml, Setup)
#include "tst_driver_overlays_qml.moc"
