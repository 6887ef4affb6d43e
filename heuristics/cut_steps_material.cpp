// The material steps of the cut test: SH_SAVEQUEEN/ROOK with its reply-shortage tests, and SH_DONTLOSEANYFIGURES
// with its edge-held quicker-mate probes.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_steps.h"
#include "heuristics/cut_steps_waiting.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/quicker_mate.h"

namespace {

// Black's legal moves, counted up to `cap` + 1; isPawn tells whether each of the first two was a pawn move.
int CountBlackLegalMoves(const TChessboard& position, int cap, bool* pawnMoves)
{
    int n = 0;
    TMove moves[32];
    for (uint8_t sq = 0; sq < 64 && n <= cap; ++sq) {
        if ((position.m_board[sq] & BLACK) == 0)
            continue;
        const uint8_t generated = position.GenerateBlackPieceMoves(sq, moves);
        const uint8_t legal = FilterLegalBlackMoves(position, moves, generated);
        for (uint8_t i = 0; i < legal && n <= cap; ++i, ++n)
            if (n < 2)
                pawnMoves[n] = position.m_board[sq] == BP;
    }
    return n;
}

// Plays White's move on the next slot and asks IsBlackShortOfReplies there (0 when the move is refused).
uint8_t ShortOfRepliesAfter(TChessboard& position, TMove move)
{
    TChessboard* child = ChildSlot(position);
    *child = position;
    child->m_pParent = &position;
    if (child->MakeWhiteMove(&move) == 0)
        return 0;
    return IsBlackShortOfReplies(*child);
}

void MarkMove(TMove* move)
{
    if (move != nullptr)
        move->kind |= MOVE_MARK_CUT_TEST;
}

// The 0x80 mark of a move let through on a condition.
void MarkMoveNodeFilter(TMove* move)
{
    if (move != nullptr)
        move->kind |= MOVE_MARK_NODE_FILTER;
}

} // namespace

uint8_t IsBlackShortOfReplies(TChessboard& position)
{
    bool pawnMoves[2] = {false, false};
    const int n = CountBlackLegalMoves(position, 2, pawnMoves);
    if (n == 0)
        return position.m_chBlackKingChecker >= 0 ? 1 : 0;
    if (n == 1)
        return 1;
    if (n == 2 && pawnMoves[0] && pawnMoves[1] &&
        std::min(EdgeDistance[position.m_byBlackKingFile], EdgeDistance[position.m_byBlackKingRank]) == 0 &&
        !position.HasBlackKingFlightSquare(position.m_byBlackKingFile, position.m_byBlackKingRank))
        return 2;
    return 0;
}

uint8_t CanWhiteLeaveBlackShortOfReplies(TChessboard& position)
{
    const TChessboard* parent = position.m_pParent;
    const uint8_t to = position.m_lastMove.to;
    if (parent != nullptr && to < 64 && (parent->m_board[to] & KIND_ROOK) && (parent->m_board[to] & WHITE)) {
        if (position.m_chWhiteKingChecker >= 0 && static_cast<uint8_t>(position.m_chWhiteKingChecker) != to)
            return 0;
        uint8_t capturers[20];
        const uint8_t n = ListSafeWhiteCapturesOfSquare(position, FileOf(to), RankOf(to), capturers);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t from = capturers[i];
            if (!position.PassesWhitePinRule(FileOf(from), RankOf(from), FileOf(to), RankOf(to)))
                continue;
            TMove capture = MakeMove(from, to);
            if (position.m_board[from] == WP && RankOf(to) == 7)
                capture.kind = KIND_QUEEN;
            if (const uint8_t answer = ShortOfRepliesAfter(position, capture))
                return answer;
        }
        return 0;
    }
    if (position.m_chWhiteKingChecker >= 0) {
        TMove evasions[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t n = position.GenerateWhiteEvasions(evasions);
        for (uint8_t i = 0; i < n; ++i)
            if (const uint8_t answer = ShortOfRepliesAfter(position, evasions[i]))
                return answer;
        return 0;
    }
    TChessboard* pass = ChildSlot(position);
    *pass = position;
    pass->m_pParent = &position;
    if (!pass->MakeNullMoveAtWhiteKing())
        return 0;
    bool pawnMoves[2] = {false, false};
    const int n = CountBlackLegalMoves(*pass, 2, pawnMoves);
    if (n <= 1)
        return 1;
    if (n == 2 && pawnMoves[0] && pawnMoves[1] &&
        std::min(EdgeDistance[pass->m_byBlackKingFile], EdgeDistance[pass->m_byBlackKingRank]) == 0 &&
        !pass->HasBlackKingFlightSquare(pass->m_byBlackKingFile, pass->m_byBlackKingRank))
        return 2;
    return 0;
}

TCutStepResult CutStepSaveQueenRook(TChessboard& position, TMove* move, bool& /*undecided*/)
{
    if ((position.m_dwSpecialHeuristics & SH_SAVEQUEENROOK) == 0 || position.m_pSearchContext == nullptr ||
        position.m_pParent == nullptr)
        return CutStepPass();
    TSearchState& state = position.m_pSearchContext->m_state;
    TChessboard& parent = *position.m_pParent;
    const TMove last = position.m_lastMove;
    const uint8_t captured = last.from == last.to || last.to > 63 ? EMPTY : parent.m_board[last.to];
    const uint8_t* count = position.m_byPieceCount;
    const bool parentQueen = parent.m_byPieceCount[PC_WHITE_QUEENS] > 0;

    if (!state.m_bSaveQueenRookDelayed) {
        if (captured == EMPTY)
            return CutStepPass();
        const uint8_t key = parentQueen ? WQ : WR;
        if ((captured & key) != key) {
            if (parentQueen || !state.m_bKeepWhiteBishop || captured != WB ||
                (BlackOfficers(position) < 2 && CountBlackKingFlightSquaresKingLifted(position) < 2))
                return CutStepPass();
        }
        if (HasWhiteCheckingMateInTwo(position) || CanWhiteRecaptureIntoKnownMate(position))
            return CutStepAccept();
        return CutStepCut(SH_SAVEQUEENROOK);
    }

    const int p = position.m_wPliesLeft;
    if (position.m_wStateFlags & SF_WHITE_QUEEN_LOST) {
        const int limit = static_cast<uint16_t>(state.m_wSaveQueenPlies);
        if (p >= limit)
            return CutStepPass();
        if (limit - p < 3) {
            const bool regained = count[PC_WHITE_QUEENS] > 0 || (state.m_bSaveQueenRookLostRook && count[PC_WHITE_ROOKS] > 0);
            if (regained || IsMateStoredInTemporaryRegister(position))
                return CutStepPass();
            return CutStepCut(SH_SAVEQUEENROOK);
        }
        // Three plies below the limit the tolerance ends: the loss is judged afresh.
        position.m_wStateFlags &= ~SF_WHITE_QUEEN_LOST;
        position.m_dwHeurParams = position.ComputeHeurParams();
        parent.m_wStateFlags &= ~SF_WHITE_QUEEN_LOST;
        parent.m_dwHeurParams = parent.ComputeHeurParams();
    }
    const bool queenGone = (count[PC_WHITE_QUEENS] == 0 && count[PC_WHITE_ROOKS] == 0) ||
                           (count[PC_WHITE_QUEENS] == 0 && parentQueen);
    const bool heavyTaken = ((captured & WHITE) && (captured & KIND_ROOK) && count[PC_WHITE_QUEENS] == 0) ||
                            (position.m_wStateFlags & SF_WHITE_ROOK_LOST);
    if (!queenGone || !heavyTaken)
        return CutStepPass();
    if (CountBlackKingFlightSquaresKingLifted(position) < 3) {
        if (HasWhiteMateInOne(position))
            return CutStepAccept();
        if (!CanWhiteForcePromotion(position)) {
            const uint8_t found = FindMateFFMForLoss(position, 10);
            if (found == 1)
                return CutStepAccept();
            if (found != 0)
                return CutStepPass(); // the sub-search is undecided: no verdict rests on it
        }
    }
    if (CanWhiteRecaptureIntoKnownMate(position)) {
        parent.m_dwSpecialHeuristics &= ~SH_SAVEQUEENROOK;
        parent.m_dwHeurParams = parent.ComputeHeurParams();
        return CutStepPass();
    }
    if (CanWhiteLeaveBlackShortOfReplies(position) == 0) {
        uint8_t n = GetFreePawnPromotionMoves(position, p > 3);
        if (n == 255)
            n = GetPromotionMovesAfterKingCapture(position, last.to);
        if (n == 255)
            return CutStepCut(SH_SAVEQUEENROOK);
        state.m_bSaveQueenRookLostRook = captured == WR;
        MarkMove(move);
        state.m_wSaveQueenPlies = static_cast<int16_t>(2 * n < p ? p - 2 * n : 1);
        return CutStepPass();
    }
    if ((position.m_wStateFlags & SF_WHITE_ROOK_LOST) == 0) {
        MarkMove(move);
        state.m_wSaveQueenPlies = 0;
    }
    return CutStepPass();
}

template <int Plies>
bool LookForQuickerMateOnEdgeUpTo(TChessboard& position)
{
    const uint8_t kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const bool innerCorner = (kf == 1 || kf == 6) && (kr == 1 || kr == 6);
    if (position.m_pSearchContext == nullptr || (std::min(EdgeDistance[kf], EdgeDistance[kr]) != 0 && !innerCorner))
        return LookForQuickerMateUpTo<Plies>(position);
    TSearchState& state = position.m_pSearchContext->m_state;
    const uint32_t mask = position.m_dwSpecialHeuristics, params = position.m_dwHeurParams;
    const uint16_t deferred = position.m_wStateFlags & SF_KING_LEFT_EDGE;
    const uint8_t saved[5] = {state.m_bKeepKingOnEdgeStrict, state.bKingMoveExceptions, state.EdgeRelaxCaptures,
                              state.bEdgeRelaxOnAdvancedPawn, state.bEdgeIncludeInnerCorners};
    position.m_dwSpecialHeuristics |= SH_KEEPKINGONTHEEDGE;
    state.bEdgeIncludeInnerCorners = 1;
    state.m_bKeepKingOnEdgeStrict = state.bKingMoveExceptions = state.EdgeRelaxCaptures = 0;
    state.bEdgeRelaxOnAdvancedPawn = 0;
    position.m_wStateFlags &= ~SF_KING_LEFT_EDGE;
    position.m_dwHeurParams = position.ComputeHeurParams();
    const bool mate = LookForQuickerMateUpTo<Plies>(position);
    position.m_dwSpecialHeuristics = mask;
    position.m_dwHeurParams = params;
    position.m_wStateFlags |= deferred;
    state.m_bKeepKingOnEdgeStrict = saved[0], state.bKingMoveExceptions = saved[1], state.EdgeRelaxCaptures = saved[2];
    state.bEdgeRelaxOnAdvancedPawn = saved[3], state.bEdgeIncludeInnerCorners = saved[4];
    return mate;
}
template bool LookForQuickerMateOnEdgeUpTo<9>(TChessboard&);
template bool LookForQuickerMateOnEdgeUpTo<11>(TChessboard&);

namespace {

// White takes Black's only officer on the square: the king when it stands next to it and Black does not defend
// the square once the king has left its own; otherwise (not while another piece gives check) a legal capture by
// a White piece other than the king.
bool CanWhiteTakeOfficer(const TChessboard& position, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t wk = position.WhiteKingSquare();
    const bool kingNext = std::max(std::abs(FileOf(wk) - f), std::abs(RankOf(wk) - r)) == 1;
    if (kingNext && !position.IsSquareAttackedByBlackWithout(f, r, wk))
        return true;
    if (position.m_chWhiteKingChecker >= 0 && static_cast<uint8_t>(position.m_chWhiteKingChecker) != square)
        return false;
    uint8_t attacker = 0;
    return position.FindLegalWhiteAttacker(f, r, &attacker);
}

} // namespace

TCutStepResult CutStepDontLoseFigures(TChessboard& position, TMove* move, bool& /*undecided*/)
{
    if ((position.m_dwSpecialHeuristics & SH_DONTLOSEANYFIGURES) == 0 || position.m_pSearchContext == nullptr ||
        position.m_pParent == nullptr)
        return CutStepPass();
    if (position.m_wStateFlags & 0x2000)
        return position.HasBlackKingFlightSquare(position.m_byBlackKingFile, position.m_byBlackKingRank)
                   ? CutStepCut(SH_DONTLOSEANYFIGURES)
                   : CutStepPass();
    const TSearchState& state = position.m_pSearchContext->m_state;
    const TChessboard& parent = *position.m_pParent;
    const uint8_t q = position.m_lastMove.to;
    if (q > 63 || position.m_lastMove.from == q)
        return CutStepPass();
    const uint8_t taken = parent.m_board[q];
    if ((taken & WHITE) == 0 || (taken & BLACK) != 0)
        return CutStepPass();
    const uint8_t* c = position.m_byPieceCount;
    const int whiteOfficers = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS];
    const uint8_t pawns = state.DontLoseFiguresScope;
    if (pawns != 1 && pawns != 2) {
        // Only officers count: White's pieces other than pawns at the root, king included.
        const TChessboard& root = SearchRootOf(position);
        const uint8_t* rc = root.m_byPieceCount;
        const int rootPieces = 1 + rc[PC_WHITE_QUEENS] + rc[PC_WHITE_ROOKS] + rc[PC_WHITE_BISHOPS] + rc[PC_WHITE_KNIGHTS];
        if (whiteOfficers >= rootPieces - state.m_byOfficerLossAllowance - 1)
            return CutStepPass();
    }
    const bool pawnTaken = taken == WP;
    if (pawnTaken && !(pawns == 1 || (pawns == 2 && q >= 40)))
        return CutStepPass();
    const TChessboard* grand = parent.m_pParent;
    if (grand != nullptr && (grand->m_board[q] & BLACK) && (grand->m_board[q] & KIND_MASK) >= KIND_BISHOP)
        return CutStepPass(); // Black took back in an exchange
    if (HasWhiteMateInOne(position))
        return CutStepAccept();
    const int blackOfficers = BlackOfficers(position);
    bool probe = false;
    bool deep = false;
    if (pawnTaken) {
        if (c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] > 0) {
            if (blackOfficers == 0)
                return CutStepPass();
            probe = deep = true;
        }
    } else if (blackOfficers == 0) {
        probe = true;
    } else if (blackOfficers == 1) {
        uint8_t officer = 0;
        while (officer < 64 && !((position.m_board[officer] & BLACK) && (position.m_board[officer] & KIND_MASK) >= KIND_BISHOP))
            ++officer;
        probe = officer < 64 && CanWhiteTakeOfficer(position, officer);
    }
    if (probe && (deep ? LookForQuickerMateOnEdgeUpTo<11>(position) : LookForQuickerMateOnEdgeUpTo<9>(position)))
        return CutStepAccept();
    // Boxed in: the Black king has no room even after the loss.
    const bool enough = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] > 0 || c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] >= 2 ||
                        c[PC_WHITE_PAWNS] >= 2;
    if (!position.HasBlackKingFlightSquare(position.m_byBlackKingFile, position.m_byBlackKingRank) && whiteOfficers >= 1 &&
        enough) {
        MarkMoveNodeFilter(move);
        return CutStepPass();
    }
    if (CountBlackKingFlightSquaresKingLifted(position) >= 2 || whiteOfficers <= 1 || !HasWhiteUncapturableCheckAnySide(position))
        return CutStepCut(SH_DONTLOSEANYFIGURES);
    MarkMoveNodeFilter(move);
    return CutStepPass();
}
