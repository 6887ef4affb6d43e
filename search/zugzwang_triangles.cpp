#include "search/zugzwang_triangles.h"

#include <algorithm>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "search/node_search.h"
#include "search/search_skeleton.h"

using board_lines::KingDistance;
using board_lines::Sign;

namespace {

constexpr int16_t ZUGZWANG_TRIED_FLAG = 0x200; // analysis flag: the triangle try has judged this line

bool StopOrPostponePending(const TChessboard& position) { return CommandForThread(position) >= CMD_POSTPONE; }

// A position placed in `slot` below `parent` with the given plies left and the plies at the root raised so that
// the count of moves played stays the same (no parent when it becomes a root of its own).
void RebaseSubSearch(TChessboard& slot, const TChessboard& source, TChessboard* parent, uint16_t plies)
{
    slot = source;
    slot.m_wPliesAtRoot = static_cast<uint16_t>(source.m_wPliesAtRoot + plies - source.m_wPliesLeft);
    slot.m_wPliesLeft = plies;
    slot.m_pParent = slot.m_wPliesAtRoot == plies ? nullptr : parent;
}

// The White pass of the try: the position copied into its next-ply slot with from = to = the White king's square.
TChessboard& MakeWhitePassCopy(TChessboard& position, uint16_t plies)
{
    TChessboard& pass = CopyToChildSlot(position);
    const uint8_t king = position.WhiteKingSquare();
    pass.m_lastMove = MakeMove(king, king);
    pass.m_wPliesLeft = plies;
    StateOf(position).m_wPlyMoveIndex[plies] = 0;
    return pass;
}

} // namespace

bool IsQueenPinningRookDiagonally(const TChessboard& position)
{
    const uint8_t queen = position.m_byWhiteQueenSquare;
    if (queen > 63 || position.m_board[queen] != WQ)
        return false;
    const int qf = FileOf(queen), qr = RankOf(queen);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (!board_lines::AreDiagonal(qf, qr, kf, kr) || KingDistance(qf, qr, kf, kr) == 1)
        return false;
    const int df = Sign(kf - qf), dr = Sign(kr - qr);
    int nearestRook = -1;
    for (int f = qf + df, r = qr + dr; f != kf; f += df, r += dr) {
        const uint8_t code = position.m_board[Square(f, r)];
        if (code == BR)
            nearestRook = Square(f, r);
        else if (code != EMPTY)
            return false;
    }
    return nearestRook >= 0 &&
           KingDistance(FileOf(static_cast<uint8_t>(nearestRook)), RankOf(static_cast<uint8_t>(nearestRook)), kf, kr) == 1;
}

uint16_t FindZugzwangDepth(TChessboard& position)
{
    TSearchState& state = StateOf(position);
    const uint16_t pl = position.m_wPliesLeft;
    if (!position.m_bPieceSquaresValid || position.m_byPieceCount[PC_WHITE_QUEENS] == 0 ||
        position.m_bySolveKind == PASS_FINAL || IsWhiteInCheck(position) || pl <= 20)
        return 0;
    const TChessboard* parent = position.m_pParent;
    if (parent != nullptr && position.m_lastMove.PromotionKind() != 0 && position.m_lastMove.from != position.m_lastMove.to &&
        !CanWhiteCaptureOnSquare(position, FileOf(position.m_lastMove.to), RankOf(position.m_lastMove.to)))
        return 0;
    if (!IsQueenPinningRookDiagonally(position))
        return 0;
    if (state.m_bNoZugzwangTry != 0 || state.m_wZugzwangProbePlies != 0xFFFF || CanSomeBlackPawnCapture(position) ||
        IsMobileBlackPawnGuardedByListedPiece(position))
        return 0;

    const TSpecialHeuristicsGuard heuristics(position);
    const int8_t savedChecker = position.m_chBlackKingChecker;
    position.m_dwSpecialHeuristics &= ~static_cast<uint32_t>(SH_REDUCTIONTOGLOBREGPOS);
    const uint16_t n = static_cast<uint16_t>(std::min((pl / 3 | 1) + 1, 14));
    position.m_chBlackKingChecker = -1;
    uint16_t found = 0;
    for (uint16_t i = 2; i <= n; i = static_cast<uint16_t>(i + 2)) {
        // Q: White passes; R: Q rebased to i plies; S: R with a second White pass, so Black moves on P's board.
        TChessboard& q = MakeWhitePassCopy(position, static_cast<uint16_t>(pl - 1));
        q.m_chBlackKingChecker = position.m_chBlackKingChecker;
        TChessboard& r = *ChildSlot(q);
        RebaseSubSearch(r, q, &q, i);
        state.m_wZugzwangProbePlies = i;
        const uint32_t rParams = r.m_dwHeurParams;
        r.m_dwSpecialHeuristics |= SH_USEBLOCKBLACKPAWNSLEVEL;
        r.m_dwHeurParams = r.ComputeHeurParams();
        r.m_wPliesLeft = static_cast<uint16_t>(i + 1);
        TChessboard& s = MakeWhitePassCopy(r, i);
        const uint8_t result = SearchReplies(s);
        r.m_dwHeurParams = rParams;
        const bool interrupted = StopOrPostponePending(position);
        state.m_wZugzwangProbePlies = 0xFFFF;
        r.m_dwSpecialHeuristics &= ~static_cast<uint32_t>(SH_USEBLOCKBLACKPAWNSLEVEL);
        if (interrupted)
            break;
        if (result != NR_MATE)
            continue;
        // A zugzwang at depth i: White must not simply mate within i + 3 plies.
        TChessboard& t = *ChildSlot(position);
        RebaseSubSearch(t, position, &position, static_cast<uint16_t>(i + 3));
        t.m_chBlackKingChecker = savedChecker;
        state.m_wZugzwangProbePlies = static_cast<uint16_t>(i + 3);
        t.m_dwSpecialHeuristics |= SH_USEBLOCKBLACKPAWNSLEVEL;
        t.m_dwHeurParams = t.ComputeHeurParams();
        const uint8_t direct = SearchMateNode(t, 1);
        state.m_wZugzwangProbePlies = 0xFFFF;
        if (!StopOrPostponePending(position) && direct != NR_MATE)
            found = i;
        break;
    }
    position.m_chBlackKingChecker = savedChecker;
    return found;
}

bool TryZugzwangTriangles(TChessboard& position, TMove* move, TZugzwangTriangle* record)
{
    const uint16_t depth = FindZugzwangDepth(position);
    if (depth == 0)
        return false;
    TSearchState& state = StateOf(position);
    // Not yet complete: the search state has no home for the whole triangle record yet; without a record from the
    // caller a scratch record is used, so only the fall-back queen square is kept for the searches that follow.
    TZugzwangTriangle scratch;
    TZugzwangTriangle& triangle = record != nullptr ? *record : scratch;
    std::memset(&triangle, 0, sizeof triangle);
    GetQueenTriangleSquares(position, triangle, position.m_byWhiteQueenSquare);
    if (triangle.m_byQueenSquares[3] != 255) {
        position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags | ZUGZWANG_TRIED_FLAG);
        state.m_chQueenWaitingSquare = static_cast<int8_t>(triangle.m_byQueenSquares[3]);
    }
    if (triangle.m_byQueenSquares[0] == 255) {
        if (triangle.m_byQueenSquares[3] == 255) {
            position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags | ZUGZWANG_TRIED_FLAG);
            state.m_chQueenWaitingSquare = static_cast<int8_t>(position.m_byWhiteQueenSquare);
        }
        return false;
    }
    triangle.m_bySpare = static_cast<uint8_t>(depth + 1);
    triangle.m_byFlags[0] = 1; // pattern active
    triangle.m_byFlags[1] = 1; // board valid
    std::memcpy(triangle.m_board, position.m_board, 64);
    uint8_t result;
    {
        const TSpecialHeuristicsGuard heuristics(position);
        position.m_dwSpecialHeuristics |= SH_ZUGZWANGTRIANGLES;
        position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags | ZUGZWANG_TRIED_FLAG);
        position.m_dwHeurParams = position.ComputeHeurParams();
        state.m_bNoZugzwangTry = 1;
        result = SearchMateNodeRecordingMove(position, 1);
        state.m_bNoZugzwangTry = 0;
        triangle.m_byFlags[0] = 0;
    }
    if (result == NR_MATE) {
        if (move != nullptr)
            *move = state.m_mateMove;
        return true;
    }
    triangle.m_byFlags[1] = 0;
    return false;
}

bool LookForQuickerMateSingleIteration9(TChessboard& position)
{
    TSearchState& state = StateOf(position);
    ++state.m_byQuickerMateNesting;
    const uint64_t nodes = NodeCountMark(position);
    const int16_t savedBound = state.m_shQuickerMateBound;
    const uint16_t savedExtension = state.m_wQuickerMateDepth;
    const uint16_t pl = position.m_wPliesLeft;
    const bool outermost = state.m_byQuickerMateNesting == 1;
    const uint16_t d = std::min<uint16_t>(pl, 9);
    const int16_t share = static_cast<int16_t>((pl - d) / 2);

    bool mate = false;
    const bool tryAllowed = position.m_bySolveKind <= PASS_HEURISTIC && !IsWhiteInCheck(position) &&
                            state.m_bNoZugzwangTry == 0 && pl > ((position.m_shSetupFlags & 0x2) ? 13 : 11) &&
                            !(position.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) && position.m_bPieceSquaresValid &&
                            state.m_byCutTestNesting == 0;
    if (tryAllowed) {
        --state.m_byQuickerMateNesting;
        mate = TryZugzwangTriangles(position, nullptr);
        ++state.m_byQuickerMateNesting;
    }
    if (!mate && d >= 1) {
        if (outermost) {
            state.m_wQuickerMateOuterPlies = pl;
            state.m_pQuickerMateOuterPosition = &position;
            state.m_shQuickerMateBound = share;
            state.m_wQuickerMateDepth = 0;
        } else {
            state.m_shQuickerMateBound = static_cast<int16_t>(state.m_shQuickerMateBound + share);
            if (state.m_wQuickerMateDepth != 0)
                state.m_wQuickerMateDepth = static_cast<uint16_t>(state.m_wQuickerMateDepth + share);
        }
        const TChessboard saved = position;
        state.m_wPlyMoveIndex[d] = state.m_wPlyMoveIndex[pl];
        position.m_wPliesLeft = d;
        mate = SearchMateNode(position, 1) == NR_MATE;
        position = saved;
    }
    RestoreNodeCount(position, nodes);
    position.m_wPliesLeft = pl;
    state.m_shQuickerMateBound = outermost ? 0 : savedBound;
    state.m_wQuickerMateDepth = outermost ? 0 : savedExtension;
    --state.m_byQuickerMateNesting;
    return mate;
}
