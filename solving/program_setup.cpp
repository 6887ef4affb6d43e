#include "solving/program_setup.h"

#include <mutex>

#include "precalc/search_lookups.h"
#include "problems/options.h"
#include "problems/problem_services.h"
#include "register/temporary_register_file.h"
#include "search/leaf_mate_tests.h"
#include "search/root_drivers.h"
#include "heuristics/candidate_cuts.h"
#include "heuristics/cut_test.h"
#include "heuristics/predefined_variants.h"
#include "heuristics/reply_ordering.h"
#include "heuristics/root_preparation.h"
#include "heuristics/quick_refutation.h"
#include "heuristics/sea_snake.h"
#include "heuristics/start_position_check.h"
#include "core/problem/ui_services.h"

void InitializeHeadlessProgram(TSolvingUi* ui)
{
    static std::once_flag once;
    std::call_once(once, [] {
        LoadOptions();
        InstallProblemServices();
        InstallPredefinedSettingsService();
        InstallTemporaryRegisterFileServices();
        InstallSearchHooks();
        InstallSeaSnakeAnalysisSteps();
        InstallPrecalcSearchHooks(); // the searches read precalculated data found under ./Precalc
        InstallCutTestHook();
        InstallReplyOrderingHooks(); // the searches order Black's replies through hooks (they sit below heuristics/)
        // The solve entry and the root drivers sit below the heuristics: the root preparation is handed down.
        InstallRootPreparationHook();
        InstallQuickRefutationHook(); // the predicates' probe loop asks the quick refutation search from below
        InstallCandidateCutHooks();   // the node searches' screening asks the candidate cuts from below
        // The root drivers sit below the solving layer: its relaxation step is handed down as a function.
        SetRelaxSpecialHeuristics(&TryRelaxSpecialHeuristics);
    });
    if (ui != nullptr)
        SetSolvingUi(ui);
}
