// Qt Quick Test of the crew chief page's screen over a local world (see crew_chief_qml_backend.h).

#include "tests/crew_chief/crew_chief_qml_backend.h"

using Setup = gridhawk::testing::CrewChiefQmlSetup;
QUICK_TEST_MAIN_WITH_SETUP(tst_crew_chief_page_qml, Setup)
