// Qt Quick Test of the telemetry page's screen: the layers of each mode, overlay placement and
// paint order, dragging, the menu, the reset and the notification queue.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "tests/support/memory_settings_store.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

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
    }

private:
    gridhawk::testing::MemorySettingsStore m_store;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_telemetry_page_qml, Setup)
#include "tst_telemetry_page_qml.moc"
