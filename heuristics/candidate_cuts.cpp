#include "heuristics/candidate_cuts.h"

#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_steps.h"
#include "search/candidate_screening.h"

using board_lines::KingDistance;

namespace {

bool IsOfficer(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return kind == KIND_QUEEN || kind == KIND_ROOK || kind == KIND_BISHOP || kind == KIND_KNIGHT;
}

// The square lies on a diagonal through (file, rank), the square itself excluded.
bool OnDiagonalThrough(uint8_t square, int file, int rank)
{
    const int df = FileOf(square) - file;
    const int dr = RankOf(square) - rank;
    return df != 0 && std::abs(df) == std::abs(dr);
}

int EdgeBits(const TChessboard& p) { return (p.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3; }

// White's previous move (the move that made the node's parent) captured a queen.
bool PreviousWhiteMoveTookQueen(const TChessboard& node)
{
    const TChessboard* parent = node.m_pParent;
    if (parent == nullptr || parent->m_pParent == nullptr)
        return false;
    const TMove& move = parent->m_lastMove;
    return move.from != move.to && (parent->m_pParent->m_board[move.to] & KIND_MASK) == KIND_QUEEN;
}

bool PreviousWhiteMovePromotedQueen(const TChessboard& node)
{
    const TChessboard* parent = node.m_pParent;
    return parent != nullptr && parent->m_lastMove.PromotionKind() == KIND_QUEEN;
}

// A White rook with a square on the Black king's file or rank from which it would check: no White piece there,
// reached over empty squares, the line on to the king empty, and not attacked by Black.
bool HasRookCheckingSquare(const TChessboard& c)
{
    const int kf = c.m_byBlackKingFile;
    const int kr = c.m_byBlackKingRank;
    for (uint8_t s = 0; s < 64; ++s) {
        if (c.m_board[s] != WR)
            continue;
        const uint8_t targets[2] = {Square(FileOf(s), kr), Square(kf, RankOf(s))};
        for (uint8_t t : targets) {
            if (t == s || t == c.BlackKingSquare() || (c.m_board[t] & WHITE))
                continue;
            if (!board_lines::IsPathEmpty(c.m_board, FileOf(s), RankOf(s), FileOf(t), RankOf(t)) ||
                !board_lines::IsPathEmpty(c.m_board, FileOf(t), RankOf(t), kf, kr))
                continue;
            if (!c.IsSquareAttackedByBlack(FileOf(t), RankOf(t)))
                return true;
        }
    }
    return false;
}

} // namespace

bool IsCutAfterMarkedReply(const TChessboard& node, TChessboard& child)
{
    if (child.m_pSearchContext == nullptr)
        return false;
    const TSearchState& state = child.m_pSearchContext->m_state;
    const TMove& reply = node.m_lastMove;
    const TChessboard* before = node.m_pParent;
    if (before == nullptr || !(reply.kind & 0x80))
        return false;
    const uint32_t mask = child.m_dwSpecialHeuristics;
    const TMove& candidate = child.m_lastMove;
    if (state.bPromotedPieceStrict) {
        if (mask & SH_DONTLETFIGUREUNBLOCK) {
            const int count = state.m_byTrackedPieceCount < 8 ? state.m_byTrackedPieceCount : 8;
            for (int i = 0; i < count; ++i) {
                const uint8_t square = child.m_byMovedBlackPieces[i];
                if (square != 255 && square != state.m_byTrackedPieceSquaresAux[i])
                    return true;
            }
        }
        if ((child.m_wStateFlags & SF_BLACK_PROMOTIONS) != 0 && reply.from != reply.to) {
            const uint8_t moved = before->m_board[reply.from];
            const bool promoted = CheckPromotedPieceOrigin(node, reply.to) != 0;
            const TChessProblem* problem = node.m_pProblem;
            const bool noStartQueen = problem != nullptr && problem->m_abStartChecks[9] == 0;
            if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && node.m_board[reply.to] == BQ && moved != BP &&
                (noStartQueen || promoted) && candidate.to != reply.to)
                return true;
            if ((mask & SH_DONTLETPROMOTEDFIGUREMOVE) && moved != BK && moved != BP && promoted &&
                candidate.to != reply.to)
                return true;
        }
    }
    if ((mask & SH_DONTLOSEANYFIGURES) && reply.from != reply.to) {
        const uint8_t taken = before->m_board[reply.to];
        if ((taken & WHITE) && IsOfficer(taken))
            child.m_wStateFlags |= SF_WHITE_OFFICER_LOST;
    }
    return false;
}

namespace {

// Test 5: the key White figure may leave its line to the Black king only in the directions the key-figure test
// allows. Writes the context's current key-figure square when the candidate stays.
bool IsCutByKeyFigure(const TChessboard& node, const TChessboard& child, uint8_t keySquare, TSearchState& state)
{
    if (!(node.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE))
        return false;
    const TMove& move = child.m_lastMove;
    const bool movesFigure = keySquare < 64 && move.from == keySquare;
    // Not yet complete: the test of the directions in which the key figure may leave its line to the Black king
    // is not built; no candidate is cut on its account, only the current key-figure square is followed.
    state.CurrentKeyFigureSquare = movesFigure ? move.to : keySquare;
    return false;
}

} // namespace

bool IsCutBySurroundRule(const TChessboard& node, TChessboard& c)
{
    if (c.m_pSearchContext == nullptr)
        return false;
    const TSearchState& state = c.m_pSearchContext->m_state;
    const uint32_t mask = c.m_dwSpecialHeuristics;
    if (!(mask & SH_ASSERTBLACKKINGSURROUNDED) || ((mask & SH_FINDFORCEDMATE) && state.bRunFFMCycleTwice))
        return false;
    if (state.bSurroundedStrict)
        return HasBlackKingMoreFlightsEdgeOnce(c, 2);
    if (c.m_chBlackKingChecker == static_cast<int8_t>(DOUBLE_CHECK))
        return false;
    const uint8_t* n = c.m_byPieceCount;
    const int wq = n[PC_WHITE_QUEENS];
    const int wr = n[PC_WHITE_ROOKS];
    const int wo = WhiteOfficers(c);
    const int e = EdgeBits(c);
    const TMove& move = c.m_lastMove;
    const uint8_t captured = move.from == move.to ? EMPTY : node.m_board[move.to];
    int k = AssertSurroundedFlightLimit(node, c);
    if (c.m_shSetupFlags & 0x2) {
        const int near = KingDistance(c.m_byWhiteKingFile, c.m_byWhiteKingRank, c.m_byBlackKingFile,
                                      c.m_byBlackKingRank) <= 3;
        if (wq + wr > 0 && wo + near >= 3)
            return HasBlackKingMoreFlightsEdgeOnce(c, static_cast<uint8_t>(k));
        return HasBlackKingMoreFlightsThan(c, k);
    }
    const bool queenCaptureException =
        wq > 0 && n[PC_BLACK_QUEENS] == 0 &&
        ((captured & KIND_MASK) == KIND_QUEEN ||
         (node.m_chWhiteKingChecker >= 0 && PreviousWhiteMoveTookQueen(node)));
    if (c.m_chBlackKingChecker >= 0) {
        const uint8_t flights = CountEffectiveBlackKingFlights(c, static_cast<uint8_t>(k), static_cast<int8_t>(254));
        if (flights <= k || queenCaptureException)
            return false;
        const uint8_t checker = static_cast<uint8_t>(c.m_chBlackKingChecker);
        if (checker == move.to)
            return false;
        if (c.m_board[checker] == WQ) {
            if (RankOf(checker) == 7 && PreviousWhiteMovePromotedQueen(node))
                return false;
            if (wo + (e == 0) >= 4)
                return false;
        }
        return true;
    }
    if (BlackOfficers(c) == 0 && wo >= 3)
        k += captured == BP ? 2 : 1;
    const int heavy = wq + (wr > 0);
    const int8_t reach = heavy >= 2 ? 1 : heavy == 1 ? (HasSafeWhitePromotion(c) ? 1 : 0) : 0;
    const uint8_t flights = CountEffectiveBlackKingFlights(c, static_cast<uint8_t>(k), reach);
    if (flights <= k || queenCaptureException)
        return false;
    if (k < 3 && flights == k + 1 && wr > 0 && e == 1 && HasRookCheckingSquare(c) && !HasBlackKingCentralFlight(c))
        return false;
    TChessboard lifted = node;
    lifted.m_board[node.BlackKingSquare()] = EMPTY;
    if (flights < CountBlackKingFlightSquares(lifted))
        return false;
    return !(wq > 0 && e <= 1 && CanWhiteWinPieceNextToBlackKing(c) &&
             CountEffectiveBlackKingFlightsEdgeHalf(c, static_cast<uint8_t>(k), reach) <= k);
}

TCandidateCut CutWhiteCandidate(const TChessboard& node, TChessboard& child, uint8_t keySquare)
{
    TCandidateCut cut;
    if ((child.m_dwSpecialHeuristics == 0 && node.m_dwSpecialHeuristics == 0) || child.m_pSearchContext == nullptr)
        return cut;
    TSearchState& state = child.m_pSearchContext->m_state;
    auto cutBy = [&cut](uint32_t bit) {
        cut.m_bCut = true;
        cut.m_dwBit = bit;
        return cut;
    };
    const uint32_t mask = child.m_dwSpecialHeuristics;
    const TMove& move = child.m_lastMove;
    const uint8_t captured = move.from == move.to ? EMPTY : node.m_board[move.to];

    if ((mask & SH_SWEEPINGWHITEROOK) && (BlackOfficers(child) > 0 || WhiteOfficers(child) == 0) &&
        ScreenSweepingRook(node, child, captured))
        return cutBy(SH_SWEEPINGWHITEROOK);
    if (IsCutBySurroundRule(node, child))
        return cutBy(SH_ASSERTBLACKKINGSURROUNDED);
    if ((mask & SH_KEEPKINGONTHEEDGE) && (mask & SH_DONTLEAVEMAINDIAGONAL) && state.m_bKeepKingOnEdgeStrict &&
        node.m_board[move.from] == WB &&
        OnDiagonalThrough(move.from, child.m_byBlackKingFile, child.m_byBlackKingRank) &&
        !OnDiagonalThrough(move.to, child.m_byBlackKingFile, child.m_byBlackKingRank))
        return cutBy(SH_DONTLEAVEMAINDIAGONAL);
    if (IsCutAfterMarkedReply(node, child))
        return cutBy(SH_DONTLETPROMOTEDFIGUREMOVE);
    if (IsCutByKeyFigure(node, child, keySquare, state))
        return cutBy(SH_KEYWHITEFIGURE);
    return cut;
}

void InstallCandidateCutHooks()
{
    SetScreeningSurroundTest(&IsCutBySurroundRule);
    SetScreeningMarkedReplyTest(&IsCutAfterMarkedReply);
}
