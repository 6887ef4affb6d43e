// The predicates sit below the searches, so the short mate tests and the safe-check test they ask are installed in
// the hook table here. Each entry needs the position's search context (its moves are made on the stack); without
// one it answers the conservative "no".
#include "search/predicate_hooks.h"

#include "core/rules/search_hooks.h"
#include "search/fixed_depth.h"
#include "search/king_back_check.h"
#include "search/safe_moves.h"
#include "search/short_mate_tests.h"

namespace {

bool MateInThree(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && HasWhiteMateInThree(position);
}

bool MateInThreeByCheck(TChessboard& position)
{
    return position.m_pSearchContext != nullptr
           && HasWhiteMateInThreeByCheckOrDoubtful(position) == SHORT_MATE_FOUND;
}

bool PieceSafeMove(TChessboard& position, uint8_t square)
{
    return position.m_pSearchContext != nullptr && HasWhitePieceSafeMove(position, square);
}

} // namespace

void InstallPredicateHooks()
{
    SearchHooks.m_pfnHasWhiteMateInThree = &MateInThree;
    SearchHooks.m_pfnHasWhiteMateInThreeByCheck = &MateInThreeByCheck;
    SearchHooks.m_pfnHasWhitePieceSafeMove = &PieceSafeMove;
    SearchHooks.m_pfnFindCheckForcingKingBack = &FindCheckForcingKingBack;
}
