// Qt Quick Test of the crew chief overlay over a local world (see crew_chief_qml_backend.h).

#include "tests/crew_chief/crew_chief_qml_backend.h"

using Setup = gridhawk::testing::CrewChiefQmlSetup;
QUICK_TEST_MAIN_WITH_SETUP(tst_crew_chief_overlay_qml, Setup)
