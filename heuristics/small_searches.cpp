// Small exact searches of the candidate trials and the position core.
#include "heuristics/small_searches.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/reply_tests.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

namespace {

// Black's legal replies, each made on the next slot: false at a reply that ends White's chances or after which
// next(child) fails; with every legal reply passing true, with none whether Black is in check.
template <typename Next>
bool EveryLegalBlackReply(TChessboard& p, Next&& next)
{
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(p, moves);
    bool legal = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        const uint8_t made = child.MakeBlackMove(&m, false);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0 || !next(child))
            return false;
        legal = true;
    }
    return legal || IsBlackInCheck(p);
}

template <int Level>
bool WhitePromotionLevel(TChessboard& p);

// Black to move after White's level `Level`: every reply leaves the next White level true.
template <int Level>
bool BlackPromotionLevel(TChessboard& p)
{
    return EveryLegalBlackReply(p, [](TChessboard& child) { return WhitePromotionLevel<Level + 1>(child); });
}

// White's level `Level` (1 to 4): mate in one, a safe queen promotion, or (above level 4, with more than one ply
// left) a move after which every Black reply leads to success at the next level.
template <int Level>
bool WhitePromotionLevel(TChessboard& p)
{
    if (HasWhiteMateInOne(p))
        return true;
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateWhiteMoveList(p, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        if (moves[i].PromotionKind() == KIND_QUEEN && !child.CanBlackTakeWhitePieceOn(moves[i].to))
            return true;
        if constexpr (Level < 4) {
            if (p.m_wPliesLeft > 1 && BlackPromotionLevel<Level>(child))
                return true;
        }
    }
    return false;
}

} // namespace

bool CanWhiteForceSafeQueenPromotion(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && WhitePromotionLevel<1>(position);
}
bool CanWhiteForceSafeQueenPromotion2(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && WhitePromotionLevel<2>(position);
}
bool CanWhiteForceSafeQueenPromotion3(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && WhitePromotionLevel<3>(position);
}
bool CanWhiteForceSafeQueenPromotion4(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && WhitePromotionLevel<4>(position);
}
bool DoAllBlackRepliesAllowQueenPromotion2(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && BlackPromotionLevel<1>(position);
}
bool DoAllBlackRepliesAllowQueenPromotion3(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && BlackPromotionLevel<2>(position);
}
bool DoAllBlackRepliesAllowQueenPromotion4(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && BlackPromotionLevel<3>(position);
}

bool DoAllBlackRepliesAllowMateInOne(TChessboard& position)
{
    return position.m_pSearchContext != nullptr
           && EveryLegalBlackReply(position, [](TChessboard& child) { return HasWhiteMateInOne(child); });
}

bool HasWhiteMateByUncapturableChecks(TChessboard& position, int moves)
{
    TChessboard& p = position;
    if (moves <= 0 || p.m_pSearchContext == nullptr)
        return false;
    if (moves < 3 && HasWhiteMateInOne(p))
        return true;
    if (moves == 1)
        return HasWhiteUncapturableCheckAnySide(p);
    TMove checks[MOVE_BUFFER_SIZE];
    const uint8_t count = ListUncapturableWhiteChecksNoRepetition(p, checks);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = checks[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        const bool answered = EveryLegalBlackReply(child, [moves](TChessboard& reply) {
            return !IsLineRepetition(reply) && HasWhiteMateByUncapturableChecks(reply, moves - 1);
        });
        if (answered)
            return true;
    }
    return false;
}

uint8_t FindCheckForcingKingBack(TChessboard& position, TMove* moves)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr || p.m_wPliesLeft < 2)
        return 0;
    // The caller's live positions in the two slots below are written back on every return.
    TChessboard probe = p;
    --probe.m_wPliesLeft;
    TChessboard* const slots[2] = {ChildSlot(p), ChildSlot(probe)};
    const TChessboard saved[2] = {*slots[0], *slots[1]};
    const uint8_t origin = p.m_lastMove.from, destination = p.m_lastMove.to;
    const bool seaSnake = (p.m_dwSpecialHeuristics & SH_SEASNAKE) != 0;
    TMove checks[MOVE_BUFFER_SIZE];
    const uint8_t count = p.GenerateWhiteCheckingMoves(checks);
    uint8_t found = 0;
    for (int i = 0; i < count && found == 0; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = checks[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        const bool forced = EveryLegalBlackReply(child, [&](TChessboard& reply) {
            const TMove& r = reply.m_lastMove;
            if (r.to != origin)
                return false;
            if (r.from == destination)
                return !IsLineRepetition(reply);
            if (reply.m_wPliesLeft == 1)
                return false;
            return seaSnake ? !HasBlackOfficerMoveAvoidingShortMate(reply) : !HasBlackOfficerMoveAvoidingMateInOne(reply);
        });
        if (forced) {
            moves[0] = checks[i];
            found = 1;
        }
    }
    *slots[0] = saved[0];
    *slots[1] = saved[1];
    return found;
}
