// Preferred moves of the zugzwang-triangle, single-queen-mate and stored-position heuristics.
#include "search/problem_bookkeeping.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/node_search.h"
#include "search/search_skeleton.h"
#include "search/single_queen_search.h"

namespace {

void SetMask(TChessboard& position, uint32_t mask)
{
    position.m_dwSpecialHeuristics = mask;
    position.m_dwHeurParams = position.ComputeHeurParams();
}

} // namespace

bool IsQueenTriangleMovePreferred(TChessboard& position, const TMove& move, const TZugzwangTriangle& triangle)
{
    TChessboard& after = CopyToChildSlot(position);
    TMove made = move;
    if (after.MakeWhiteMove(&made) == 0)
        return false;

    // The walk stops on the first reply that leaves the triangle's board.
    TChessboard* leaving = nullptr;
    const TReplyWalk walk = WalkBlackReplies(after, [&](TChessboard& reply, const TMove&) {
        if (MatchesStoredBoardExceptQueenAndRook(reply, triangle))
            return true;
        leaving = &reply;
        return false;
    });
    if (walk.m_end == TReplyWalk::Escaped)
        return false;
    if (leaving == nullptr)
        return true;

    TChessboard& p = *leaving;
    const uint16_t n = std::min<uint16_t>(p.m_wPliesLeft, 13);
    const uint32_t mask = p.m_dwSpecialHeuristics;
    for (uint16_t i = 1; i <= n; i += 2) {
        p.m_wPliesLeft = i; // a scratch slot: its plies are not restored
        SetMask(p, mask & ~static_cast<uint32_t>(SH_ZUGZWANGTRIANGLES));
        const uint8_t result = SearchMateNode(p, 1);
        SetMask(p, mask);
        if (result == NR_MATE)
            return true;
    }
    return false;
}

uint8_t GetPreferredQueenMoves(TChessboard& position, TMove* out, const TZugzwangTriangle& triangle)
{
    if (position.m_byPieceCount[PC_WHITE_QUEENS] != 1 || position.m_byPieceCount[PC_BLACK_ROOKS] == 0) {
        SetMask(position, position.m_dwSpecialHeuristics & ~static_cast<uint32_t>(SH_ZUGZWANGTRIANGLES));
        return 0;
    }
    const uint8_t* q = triangle.m_byQueenSquares; // q1, q2, q3 and the base square q0
    const uint8_t s = position.m_byWhiteQueenSquare;
    if (s != q[3]) {
        const uint8_t to = s == q[0] ? q[3] : q[0];
        if (to >= 64)
            return 0;
        out[0] = MakeMove(s, to);
        return 1;
    }
    uint8_t count = 0;
    if (q[2] < 64)
        out[count++] = MakeMove(s, q[2]);
    if (q[1] < 64)
        out[count++] = MakeMove(s, q[1]);
    if (count == 2 && !IsQueenTriangleMovePreferred(position, out[0], triangle))
        std::swap(out[0], out[1]);
    return count;
}

void MoveListedMovesToFront(TChessboard& position, uint8_t count, TMove* moves, const TZugzwangTriangle& triangle)
{
    TMove preferred[2];
    const uint8_t listed = GetPreferredQueenMoves(position, preferred, triangle);
    // The less preferred move first, so that the preferred one ends in front.
    for (int p = listed - 1; p >= 0; --p) {
        for (int i = 1; i < count; ++i) {
            if (!IsSameMove(moves[i], preferred[p]))
                continue;
            std::rotate(moves, moves + i, moves + i + 1);
            break;
        }
    }
}

bool SolveBySingleQueenMate(TChessboard& position, TMoveList& out)
{
    TMoveList keys;
    if (!SearchSingleQueenTargets(position, keys))
        return false;
    for (size_t k = 0; k < keys.Size(); ++k) {
        const size_t before = out.Size();
        out.Add(*keys.Item(k));
        if (out.Size() != before)
            ReportKeyMove(position, *keys.Item(k));
    }
    return true;
}

uint8_t GetMovesTowardStoredPositions(TChessboard& position, TMove* /*out*/)
{
    if (position.m_wPliesLeft <= 13 || position.m_pProblem == nullptr)
        return 0;
    // Not yet complete: the stored-position move finder of the problem analysis is not built; no move is known.
    return 0;
}
