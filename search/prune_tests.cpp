#include "search/prune_tests.h"

#include "search/candidate_screening.h"
#include "search/search_support.h"

bool IsWhiteMovePruned(TChessboard& after, uint8_t pass)
{
    if (pass != PASS_HEURISTIC || after.m_pParent == nullptr)
        return false;
    return !ScreenWhiteCandidate(*after.m_pParent, after).m_bPass;
}

bool IsWhiteMovePruned(TChessboard& after, uint8_t pass, uint32_t* cuttingBit)
{
    if (pass != PASS_HEURISTIC || after.m_pParent == nullptr)
        return false;
    const TScreening screening = ScreenWhiteCandidate(*after.m_pParent, after);
    if (screening.m_bPass)
        return false;
    *cuttingBit = screening.m_dwCuttingBit != 0 ? screening.m_dwCuttingBit : 0x100;
    return true;
}
