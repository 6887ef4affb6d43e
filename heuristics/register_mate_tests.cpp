#include "heuristics/register_mate_tests.h"

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"
#include "search/search_skeleton.h"
#include "search/search_support.h"
#include "search/short_mate_tests.h"

namespace {

enum class TRegisterTest : uint8_t { CheckingMateInTwo, ForcingMove, AnyMove };

bool MayUseRegister(const TChessboard& p)
{
    if (p.m_wPliesAtRoot <= 9 || p.m_pProblem == nullptr)
        return false;
    const TSearchState& state = StateOf(p);
    return (p.m_wPliesLeft > 2 || (state.m_byQuickerMateNesting != 0 && static_cast<int16_t>(state.m_wQuickerMateDepth) > 0))
           && CanKeyRegisterByBoard(p);
}

void StoreMate(TChessboard& p, uint16_t plies)
{
    if (p.m_wPliesAtRoot > 9 && p.m_pProblem != nullptr && p.m_wPliesLeft > 2 && CanKeyRegisterByBoard(p)
        && !IsStoreForbidden(p))
        StoreVerdict(p, plies, true);
}

bool MatesInOne(TChessboard& after) { return after.m_wPliesLeft != 0 && HasWhiteMateInOne(after); }

// Black to move after White's second check: at most two legal replies, each made without the verdict that White
// can no longer mate and each allowing a mate in one; no legal reply while in check also counts.
bool LeavesFewMatedReplies(TChessboard& child)
{
    TMove replies[predicates::MOVE_BUFFER];
    int count = predicates::GenerateBlackTrialMoves(child, replies);
    if (count > 255)
        return false;
    count = FilterLegalBlackMoves(child, replies, static_cast<uint8_t>(count));
    if (count == 0)
        return child.m_chBlackKingChecker >= 0;
    if (count > 2)
        return false;
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(child);
        TMove reply = replies[i];
        if (after.MakeBlackMove(&reply, true) != 1 || !MatesInOne(after))
            return false;
    }
    return true;
}

// White to move after a Black reply: a check that leaves Black at most two replies, each allowing a mate in one.
bool HasSecondCheck(TChessboard& position)
{
    if (position.m_wPliesLeft < 2)
        return false;
    TMove checks[TChessboard::MAX_GENERATED_MOVES];
    const int count = position.GenerateWhiteCheckingMoves(checks);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = checks[i];
        if (child.MakeWhiteMove(&move) == 0 || child.m_chBlackKingChecker < 0)
            continue;
        if (LeavesFewMatedReplies(child))
            return true;
    }
    return false;
}

template <TRegisterTest Kind>
bool RegisterMateTest(TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return false;
    constexpr bool inTwo = Kind == TRegisterTest::CheckingMateInTwo;
    const bool useRegister = MayUseRegister(p);
    if (useRegister) {
        const uint8_t stored = ProbeMainTable(p, inTwo ? 3 : 5, inTwo ? 3 : 5);
        if (stored == REG_MATE)
            return true;
        if (stored == REG_NO_MATE)
            return false;
    }
    TMove candidates[2 * MOVE_BUFFER_SIZE];
    int count;
    if constexpr (inTwo)
        count = p.GenerateWhiteCheckingMoves(candidates);
    else if constexpr (Kind == TRegisterTest::ForcingMove)
        count = ListWhiteForcingCandidates(p, candidates);
    else
        count = predicates::GenerateWhiteTrialMoves(p, candidates);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove move = candidates[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        bool secondCheck = false;
        const bool mates = DoAllBlackRepliesPass(child, [&](TChessboard& after) {
            if (MatesInOne(after))
                return true;
            if (inTwo || after.m_wPliesLeft < 2 || !HasSecondCheck(after))
                return false;
            secondCheck = true;
            return true;
        });
        if (!mates)
            continue;
        StoreMate(p, secondCheck ? 5 : 3);
        return true;
    }
    return false;
}

} // namespace

bool HasWhiteCheckingMateInTwoWithRegister(TChessboard& p)
{
    return RegisterMateTest<TRegisterTest::CheckingMateInTwo>(p);
}
bool HasWhiteMateInThreeByForcingMove(TChessboard& p) { return RegisterMateTest<TRegisterTest::ForcingMove>(p); }
bool HasWhiteMateInThreeByCheck(TChessboard& p) { return RegisterMateTest<TRegisterTest::AnyMove>(p); }

bool ConfirmCheckingMateWithinThreePlies(TChessboard& p)
{
    if (p.m_pSearchContext == nullptr || p.m_wPliesLeft == 0)
        return false;
    if (p.m_wPliesLeft == 1)
        return HasWhiteMateInOne(p);
    if (p.m_wPliesLeft <= 3)
        return HasWhiteCheckingMateInTwoWithRegister(p);
    TChessboard& limited = *ChildSlot(p);
    limited = p;
    limited.m_pParent = p.m_pParent;
    limited.m_wPliesLeft = 3;
    return HasWhiteCheckingMateInTwoWithRegister(limited);
}
