// White's threat moves: every White move after which each Black reply allows a mate, by the short-mate test or by
// the quicker-mate driver.
#include "heuristics/node_filter_helpers.h"

#include <cstring>

#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"
#include "search/quicker_mate.h"
#include "search/reply_tests.h"
#include "search/search_skeleton.h"
#include "search/search_support.h"
#include "search/short_mate_tests.h"

namespace {

constexpr uint8_t E8 = 60, A8 = 56, H8 = 63;

// Black's castling rights of a position of the line: the Black king on e8 here and in the root, 2 for a rook on
// a8 and 1 for one on h8 that stand there in the root too; none once a move of the line up to the root has landed
// on e8, and no right of a rook once a move has landed on its square.
int BlackCastlingRights(const TChessboard& x)
{
    const TChessboard& root = *predicates::RootOf(x);
    if (x.m_board[E8] != BK || root.m_board[E8] != BK)
        return 0;
    bool a8 = x.m_board[A8] == BR && root.m_board[A8] == BR, h8 = x.m_board[H8] == BR && root.m_board[H8] == BR;
    for (const TChessboard* q = &x; q != &root && q->m_pParent != nullptr; q = q->m_pParent) {
        const uint8_t to = q->m_lastMove.to;
        if (to == E8)
            return 0;
        a8 = a8 && to != A8;
        h8 = h8 && to != H8;
    }
    return (a8 ? 2 : 0) + (h8 ? 1 : 0);
}

// The last move of x was a pawn move or a capture (a pass is neither).
bool IsIrreversible(const TChessboard& x)
{
    const TMove last = x.m_lastMove;
    if (x.m_pParent == nullptr || last.from == last.to)
        return x.m_pParent == nullptr;
    const uint8_t moved = x.m_pParent->m_board[last.from];
    return (moved & KIND_MASK) == KIND_PAWN || x.m_pParent->m_board[last.to] != EMPTY;
}

// The position after a reply equals one an even number of plies earlier (from four on), over reversible moves only.
bool RepeatsEarlierPosition(const TChessboard& after)
{
    const TChessboard* q = &after;
    for (int back = 1;; ++back) {
        if (IsIrreversible(*q))
            return false;
        q = q->m_pParent;
        if (back < 4 || (back & 1) != 0)
            continue;
        if (std::memcmp(q->m_board, after.m_board, 64) != 0 || BlackCastlingRights(*q) != BlackCastlingRights(after))
            continue;
        return q->m_wPliesLeft <= after.m_wPliesAtRoot && q->m_wPliesLeft > 0;
    }
}

template <bool Deep>
bool IsReplyMated(TChessboard& after)
{
    if constexpr (Deep)
        return LookForQuickerMateByLFQMDepth(after);
    else
        return HasWhiteMateWithinThreePlies(after);
}

// Black to move after White's move: every reply is mated or passed over (a back-move that repeats nothing; a return
// to the square Black's previous move left while Black's officers are tied).
template <bool Deep>
bool AreAllRepliesMated(TChessboard& p)
{
    const TMove previous = p.m_pParent != nullptr ? p.m_pParent->m_lastMove : MakeMove(255, 255, 0);
    // A reply after which White can no longer mate ends the walk as an escape.
    return WalkBlackReplies(p, [&](TChessboard& after, const TMove& reply) {
               if (reply.from != reply.to && reply.from == previous.to && reply.to == previous.from)
                   return !RepeatsEarlierPosition(after);
               if (reply.from != reply.to && reply.to == previous.from && after.m_wPliesLeft > 1) {
                   const bool seaSnake = (after.m_dwSpecialHeuristics & SH_SEASNAKE) != 0;
                   if (!(seaSnake ? HasBlackOfficerMoveAvoidingShortMate(after)
                                  : HasBlackOfficerMoveAvoidingMateInOne(after)))
                       return true;
               }
               return IsReplyMated<Deep>(after);
           }).m_end == TReplyWalk::Complete;
}

template <bool Deep>
uint8_t CollectThreats(TChessboard& p, TMove* out)
{
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateWhiteMoveList(p, moves);
    uint8_t stored = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(p);
        TMove made = moves[i];
        if (after.MakeWhiteMove(&made) == 0)
            continue;
        if (AreAllRepliesMated<Deep>(after))
            out[stored++] = moves[i];
    }
    return stored;
}

} // namespace

uint8_t CollectWhiteThreatMoves(TChessboard& p, TMove* out) { return CollectThreats<false>(p, out); }
uint8_t CollectWhiteThreatMovesDeep(TChessboard& p, TMove* out) { return CollectThreats<true>(p, out); }
