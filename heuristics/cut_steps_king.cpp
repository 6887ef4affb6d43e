// King geometry of the cut test: flights of the Black king and the double checks that take them away.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_steps.h"
#include "search/leaf_mate_tests.h"

namespace {

constexpr int DIRECTIONS[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// The White piece on the square, standing alone on a line of the Black king, could give check after moving off
// it: knights and rooks always, bishops on the king's square colour, pawns on the 7th rank (promotion) and pawns
// whose capture lands next to the king's square diagonally below it. Whether such a move is legal is left to the
// move maker.
bool CouldCheckOffLine(const TChessboard& position, uint8_t square)
{
    const uint8_t bk = position.BlackKingSquare();
    switch (position.m_board[square]) {
    case WN:
    case WR: return true;
    case WB: return SquareColour(square) == SquareColour(bk);
    case WP: {
        const int file = FileOf(square), rank = RankOf(square);
        if (rank == 6)
            return true;
        if (RankOf(bk) != rank + 2)
            return false;
        for (int side : {-1, 1}) {
            const int to = file + side;
            if (IsOnBoard(to, rank + 1) && (FileOf(bk) == file || FileOf(bk) == file + 2 * side))
                return true;
        }
        return false;
    }
    default: return false;
    }
}

} // namespace

bool HasWhiteDoubleCheckLeavingFewFlights(TChessboard& position)
{
    const uint8_t* count = position.m_byPieceCount;
    if (position.m_chWhiteKingChecker == DOUBLE_CHECK ||
        count[PC_WHITE_QUEENS] + count[PC_WHITE_ROOKS] + count[PC_WHITE_BISHOPS] == 0)
        return false;
    const int kingFile = position.m_byBlackKingFile, kingRank = position.m_byBlackKingRank;
    uint8_t candidates[8];
    int candidateCount = 0;
    for (int d = 0; d < 8; ++d) {
        const bool diagonal = d >= 4;
        uint8_t first = 255;
        for (int file = kingFile + DIRECTIONS[d][0], rank = kingRank + DIRECTIONS[d][1]; IsOnBoard(file, rank);
             file += DIRECTIONS[d][0], rank += DIRECTIONS[d][1]) {
            const uint8_t square = Square(file, rank), piece = position.m_board[square];
            if (piece == EMPTY)
                continue;
            if (first == 255) {
                if ((piece & WHITE) == 0 || !CouldCheckOffLine(position, square))
                    break;
                first = square;
                continue;
            }
            if (piece == WQ || piece == (diagonal ? WB : WR))
                candidates[candidateCount++] = first; // one line per direction: no square twice
            break;
        }
    }
    TMove moves[64];
    for (int c = 0; c < candidateCount; ++c) {
        const uint8_t square = candidates[c];
        const int file = FileOf(square), rank = RankOf(square);
        uint8_t n = 0;
        switch (position.m_board[square]) {
        case WN: n = position.GenerateWhiteKnightMoves(file, rank, moves); break;
        case WR: n = position.GenerateWhiteRookMoves(square, moves); break;
        case WB: n = position.GenerateWhiteBishopMoves(square, moves); break;
        default: n = position.GenerateWhitePawnMoves(file, rank, moves); break;
        }
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard* child = ChildSlot(position);
            *child = position;
            child->m_pParent = &position;
            TMove move = moves[i];
            if (child->MakeWhiteMove(&move) == 0 || child->m_chBlackKingChecker != DOUBLE_CHECK)
                continue;
            const uint8_t bk = child->BlackKingSquare();
            child->m_board[bk] = EMPTY;
            const uint8_t flights = CountBlackKingFlightSquares(*child);
            child->m_board[bk] = BK;
            if (flights < 3)
                return true;
        }
    }
    return false;
}

namespace {

// The piece the move that produced the position took (EMPTY for none or a pass), read from its parent.
uint8_t CapturedBy(const TChessboard& position)
{
    const TChessboard* parent = position.m_pParent;
    const TMove& m = position.m_lastMove;
    if (parent == nullptr || m.from == m.to || m.to > 63)
        return EMPTY;
    return parent->m_board[m.to];
}

} // namespace

uint8_t SurroundedKingFlightLimit(TChessboard& position, uint8_t* flights)
{
    const uint8_t* c = position.m_byPieceCount;
    const int wo = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS];
    const int bo = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS];
    const TChessboard* parent = position.m_pParent;
    const uint8_t whiteTook = parent != nullptr ? CapturedBy(*parent) : EMPTY;
    const int d = std::max(std::abs(position.m_byBlackKingFile - position.m_byWhiteKingFile),
                           std::abs(position.m_byBlackKingRank - position.m_byWhiteKingRank));
    int limit = 3;
    if (bo == 0 && wo >= 3)
        limit = (whiteTook != EMPTY ? 5 : 4) + (d <= 3 ? 1 : 0);
    if (c[PC_WHITE_QUEENS] <= 2) {
        *flights = CountEffectiveBlackKingFlightsWithReach(position, static_cast<uint8_t>(limit), -1);
    } else {
        limit += wo < 5 ? 1 : 0;
        *flights = CountEffectiveBlackKingFlightsEdgeHalfWithReach(position, static_cast<uint8_t>(limit), -1);
    }
    return static_cast<uint8_t>(limit);
}

TCutStepResult CutStepSurroundedKing(TChessboard& position, TMove* /*move*/, bool& /*undecided*/)
{
    const uint32_t mask = position.m_dwSpecialHeuristics;
    if ((mask & SH_ASSERTBLACKKINGSURROUNDED) == 0 || position.m_pSearchContext == nullptr)
        return CutStepPass();
    const TSearchState& state = position.m_pSearchContext->m_state;
    if ((mask & SH_FINDFORCEDMATE) && state.bRunFFMCycleTwice)
        return CutStepPass();
    const uint8_t* c = position.m_byPieceCount;
    const int wo = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS];
    if (state.bSurroundedStrict) {
        const uint8_t king = position.BlackKingSquare();
        position.m_board[king] = EMPTY;
        const uint8_t flights = CountBlackKingFlightSquares(position);
        position.m_board[king] = BK;
        return flights >= 3 && !HasWhiteMateInOne(position) ? CutStepCut(SH_ASSERTBLACKKINGSURROUNDED) : CutStepPass();
    }
    const TChessboard* parent = position.m_pParent;
    const uint8_t whiteTook = parent != nullptr ? CapturedBy(*parent) : EMPTY;
    if (position.m_shSetupFlags & 0x2) {
        if (position.m_shSetupFlags & 0x400)
            return CutStepPass();
        const int8_t mode = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] >= 1 && wo >= 3 ? 1 : 0;
        if (CountEffectiveBlackKingFlightsWithReach(position, 3, mode) <= 3 || (whiteTook & KIND_ROOK) != 0 ||
            HasWhiteDoubleCheckLeavingFewFlights(position))
            return CutStepPass();
        return CutStepCut(SH_ASSERTBLACKKINGSURROUNDED);
    }
    uint8_t flights = 0;
    const uint8_t limit = SurroundedKingFlightLimit(position, &flights);
    if (flights <= limit || CanLastMovedPieceBeCaptured(position))
        return CutStepPass();
    return SurroundedKingNormalExceptions(position);
}

TEdgeDeferral ApplyEdgeCheckDeferral(TChessboard& position, TMove* move)
{
    if (position.m_pSearchContext == nullptr)
        return TEdgeDeferral::NotDeferred;
    TSearchState& state = position.m_pSearchContext->m_state;
    const int plies = position.m_wPliesLeft;
    if (position.m_wStateFlags & SF_KING_LEFT_EDGE)
        return plies < state.m_wEdgeReturnPlies ? TEdgeDeferral::Cut : TEdgeDeferral::Pass;
    const int d = state.m_wEdgeReturnMoves;
    if (d <= 0 || state.EdgeRelaxCaptures == 0 || state.bEdgeRelaxExtEdgeOnly)
        return TEdgeDeferral::NotDeferred;
    const uint8_t* c = position.m_byPieceCount;
    const bool blackBare = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS] == 0 &&
                           (!state.bEdgeRelaxCountPawns || c[PC_BLACK_PAWNS] == 0);
    if (state.bEdgeRelaxSkipDeferCheck && blackBare) {
        const uint8_t pawn = c[PC_WHITE_PAWNS] == 0 ? 255 : FindLastWhitePawnSquare(position);
        if (pawn > 63 || RankOf(pawn) < 7 - d)
            return TEdgeDeferral::Cut;
    }
    if (move != nullptr) {
        move->kind |= MOVE_MARK_CUT_TEST;
        state.m_wEdgeReturnPlies = static_cast<int16_t>(plies - 2 * d > 1 ? plies - 2 * d : 1);
    }
    return TEdgeDeferral::Pass;
}
