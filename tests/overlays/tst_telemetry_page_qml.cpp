// Qt Quick Test of the telemetry page's screen: the layers of each mode, overlay placement and
// paint order, dragging, the menu, the reset and the notification queue.

#include "tests/support/telemetry_qml_setup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(tst_telemetry_page_qml, gridhawk::testing::TelemetryQmlSetup)
