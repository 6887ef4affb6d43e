#include <gtest/gtest.h>

#include "core/rules/search_hooks.h"
#include "register/register_services.h"
#include "search/root_drivers.h"
#include "solving/program_setup.h"
#include "heuristics/start_position_check.h"
#include "tests/solving/solving_test_util.h"

using namespace solving_test;

// The start-up installs the services of the problem object, the register files and the position core, and the
// front end's interface; a second call only changes the interface.
TEST(ProgramSetup, InstallsServicesAndInterface)
{
    TRecordingUi first, second;
    InitializeHeadlessProgram(&first);
    EXPECT_EQ(&SolvingUi(), &first);
    EXPECT_NE(RegisterProblemServices().pfnIsSafeMode, nullptr);
    EXPECT_NE(RegisterProblemServices().pfnSaveTempRegister, nullptr);
    EXPECT_NE(SearchHooks.m_pfnHasWhiteMateInOne, nullptr);
    EXPECT_EQ(GetRelaxSpecialHeuristics(), &TryRelaxSpecialHeuristics);
    InitializeHeadlessProgram(&second);
    EXPECT_EQ(&SolvingUi(), &second);
    InitializeHeadlessProgram(nullptr);
    EXPECT_EQ(&SolvingUi(), &second);
    SetSolvingUi(nullptr);
}
