// Qt Quick Test of the driver, visor, trophy, black-box and promo overlays on the telemetry page,
// in layout and race mode; with GRIDHAWK_SCREENSHOT_DIR set it keeps pictures of them.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "tests/support/memory_settings_store.h"

#include <QQmlContext>
#include <QQmlEngine>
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

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        gridhawk::setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        gridhawk::setSettingsStore(&m_store);
        gridhawk::registerAllQmlTypes();
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // Set GRIDHAWK_SCREENSHOT_DIR to keep pictures of both modes.
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"),
                                                  qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR"));
        engine->rootContext()->setContextProperty(QStringLiteral("settingsReset"), new SettingsReset(m_store));
    }

private:
    gridhawk::testing::MemorySettingsStore m_store;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_driver_overlays_qml, Setup)
#include "tst_driver_overlays_qml.moc"
