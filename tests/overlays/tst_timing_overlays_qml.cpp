// Qt Quick Test of the timing, car and track overlays on the telemetry page, in layout and race
// mode. Records reach the page state through the record decoder, as they do from the feed.

#include "tests/support/telemetry_qml_setup.h"

#include <QtQuickTest>

class Setup : public gridhawk::testing::TelemetryQmlSetup {
    Q_OBJECT
};

QUICK_TEST_MAIN_WITH_SETUP(tst_timing_overlays_qml, Setup)
#include "tst_timing_overlays_qml.moc"
