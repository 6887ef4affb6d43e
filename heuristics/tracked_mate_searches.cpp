// Short mate searches with a followed Black piece, the pass probe and the one-reply check.
#include "heuristics/tracked_mate_searches.h"

#include <algorithm>
#include <vector>

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "heuristics/cut_test.h"
#include "heuristics/trial_moves.h"
#include "register/temporary_register.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/quicker_mate.h"
#include "search/search_support.h"

namespace {

using trial_moves::MatesWithinThreePlies;


// Black can take the White piece just placed on the square: by the king, unguarded, or another piece; in check
// from elsewhere only by the king.
bool IsPlacedPieceSafe(const TChessboard& child, uint8_t square) { return !child.CanBlackTakeWhitePieceOn(square); }

template <bool QueenForm>
bool TrackedSearch(TChessboard& p, uint16_t a, int8_t t, int8_t x);

// The budget bonus of White's move W (made into `child`) from P.
template <bool QueenForm>
int Bonus(TChessboard& p, TChessboard& child, const TMove& w, uint16_t a)
{
    const TMove& last = p.m_lastMove;
    const bool promoted = p.m_pParent != nullptr && last.from != last.to && last.PromotionKind() != 0;
    const bool capturesPromoted = promoted && a < p.m_wPliesLeft && w.to == last.to;
    if constexpr (!QueenForm) {
        return capturesPromoted && IsPlacedPieceSafe(child, w.to) ? 6 : 0;
    } else {
        if (w.PromotionKind() == KIND_QUEEN) {
            const uint8_t taken = p.m_pParent != nullptr && last.from != last.to ? p.m_pParent->m_board[last.to] : EMPTY;
            return IsPlacedPieceSafe(child, w.to) && (taken & KIND_MASK) < KIND_BISHOP ? 6 : 0;
        }
        if (!capturesPromoted || !IsPlacedPieceSafe(child, w.to) || a < 7)
            return 0;
        TChessboard* before = p.m_pParent;
        if (before == nullptr || before->m_chBlackKingChecker >= 0)
            return 0;
        const bool queenBefore = before->m_pParent != nullptr && before->m_lastMove.PromotionKind() == KIND_QUEEN;
        return queenBefore || ProbeWhiteMateAfterBlackPass(child, *before) == 1 ? 6 : 0;
    }
}

template <bool QueenForm>
bool TrackedSearch(TChessboard& p, uint16_t a, int8_t t, int8_t x)
{
    if (HasWhiteMateInOne(p))
        return true;
    if (a <= 1 || p.m_wPliesLeft <= 1)
        return false;
    const bool nested = p.m_pSearchContext->m_state.m_byQuickerMateNesting != 0;
    if (p.m_wPliesAtRoot > 9 && (p.m_wPliesLeft >= 3 || nested) && (p.m_pParent == nullptr || CanKeyRegisterByBoard(p))
        && ProbeMainTable(p, p.m_wPliesLeft, 0xFFFF) == REG_MATE)
        return true;
    if ((a >= 9 && LookForQuickerMateUpTo<9>(p)) || (a >= 7 && a <= 8 && LookForQuickerMateUpTo<7>(p))
        || (a >= 5 && a <= 6 && LookForQuickerMateUpTo<5>(p)))
        return true;
    TMove moves[MOVE_BUFFER_SIZE];
    int count = GenerateWhiteMoveList(p, moves);
    if (a > 6)
        count = OrderRootWhiteMoves(p, static_cast<uint8_t>(count), moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        const int u = Bonus<QueenForm>(p, child, moves[i], a);
        const int j = std::max(3, a + u - (CanLastMovedPieceBeCaptured(child) ? 4 : 0));
        TMove replies[MOVE_BUFFER_SIZE];
        int n = GenerateBlackReplyList(child, replies);
        if (a >= 5) {
            n = OrderBlackRepliesReduced(child, static_cast<uint8_t>(n), replies, false);
            if (n < 0)
                continue;
        }
        bool legal = false, failed = false;
        for (int r = 0; r < n && !failed; ++r) {
            TChessboard& reply = CopyToChildSlot(child);
            TMove rm = replies[r];
            const uint8_t made = reply.MakeBlackMove(&rm, false);
            if (made == 0)
                continue;
            legal = true;
            if ((made & 0x80) != 0 || (j > 6 && IsCutByHeuristics(reply))) {
                failed = true;
                continue;
            }
            const int8_t next = t < 0 || moves[i].to == t ? -1 : (replies[r].from == t ? static_cast<int8_t>(replies[r].to) : t);
            if (x >= 0 && x < 64 && next == x)
                continue;
            failed = !TrackedSearch<QueenForm>(reply, static_cast<uint16_t>(j - 2), next, x);
        }
        if (!failed && (legal || IsBlackInCheck(child)))
            return true;
    }
    return false;
}

} // namespace

bool SearchWhiteMateTracked(TChessboard& position, uint16_t budget, int8_t tracked, int8_t stop)
{
    return position.m_pSearchContext != nullptr && TrackedSearch<false>(position, budget, tracked, stop);
}

bool SearchWhiteMateTrackedQ(TChessboard& position, uint16_t budget, int8_t tracked, int8_t stop)
{
    return position.m_pSearchContext != nullptr && TrackedSearch<true>(position, budget, tracked, stop);
}

uint8_t ProbeWhiteMateAfterBlackPass(TChessboard& later, TChessboard& earlier)
{
    if (earlier.m_pSearchContext == nullptr || earlier.m_chBlackKingChecker >= 0)
        return 0;
    std::vector<TMove> line;
    for (TChessboard* q = &later; q != nullptr && q != &earlier; q = q->m_pParent)
        line.push_back(q->m_lastMove);
    TChessboard& pass = CopyToChildSlot(earlier);
    uint8_t result = 0;
    if (pass.MakeNullMoveAtBlackKing())
        result = HasWhiteMateInOne(pass) || MatesWithinThreePlies(pass) || HasWhiteMateInThreeForFilter(pass) ? 1 : 0;
    // Play the line again into the slots the probe overwrote.
    TChessboard* from = &earlier;
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
        TChessboard& next = CopyToChildSlot(*from);
        TMove m = *it;
        if (from->IsWhiteToMove())
            next.MakeWhiteMove(&m);
        else
            next.MakeBlackMove(&m, false);
        from = &next;
    }
    return result;
}

uint8_t RemoveRepliesLosingQuickly(TChessboard& position, TMove* replies, uint8_t count)
{
    if (position.m_pSearchContext == nullptr)
        return 0;
    uint8_t kept = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove m = replies[i];
        const uint8_t made = child.MakeBlackMove(&m, false);
        if (made == 0 || (made & 0x80) != 0 || MatesWithinThreePlies(child) || HasWhiteMateInThree(child))
            continue;
        replies[kept++] = replies[i];
    }
    return kept;
}

bool HasCheckLeavingOneReply(TChessboard& position, uint8_t from, uint8_t to)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return false;
    TMove checks[MOVE_BUFFER_SIZE];
    const uint8_t count = p.GenerateWhiteCheckingMoves(checks);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = checks[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        TMove replies[MOVE_BUFFER_SIZE];
        uint8_t n = FilterLegalBlackMoves(child, replies, GenerateBlackReplyList(child, replies));
        if (n == 0) {
            if (IsBlackInCheck(child))
                return true;
            continue;
        }
        n = RemoveRepliesLosingQuickly(child, replies, n);
        if (n == 1 && replies[0].from == from && replies[0].to == to)
            return true;
    }
    return false;
}
