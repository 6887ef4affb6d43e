// The sea-snake record's shared small tests: free neighbour squares of a Black piece, stalemate without a piece,
// the flanking White pawns and the Black pawns beside jammed bishops; the lifted Black king's flight and the
// screen of White captures the deep tests share.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/sea_snake.h"
#include "search/search_support.h"

namespace {

bool IsEmptyOrWhite(uint8_t code) { return code == EMPTY || (code & WHITE) != 0; }

} // namespace

bool HasBlackPieceFreeNeighbourSquare(const TChessboard& p, uint8_t square)
{
    const uint8_t code = p.m_board[square];
    const int f = FileOf(square), r = RankOf(square);
    if (code == BN) {
        constexpr int JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& j : JUMPS)
            if (IsOnBoard(f + j[0], r + j[1]) && IsEmptyOrWhite(p.m_board[Square(f + j[0], r + j[1])]))
                return true;
        return false;
    }
    if (!(code & BLACK) || code == BK || code == BP)
        return false;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const bool diagonal = df != 0 && dr != 0;
            if ((df == 0 && dr == 0) || !IsOnBoard(f + df, r + dr))
                continue;
            if (diagonal ? !(code & KIND_BISHOP) : !(code & KIND_ROOK))
                continue;
            if (IsEmptyOrWhite(p.m_board[Square(f + df, r + dr)]))
                return true;
        }
    }
    return false;
}

bool IsBlackStalematedWithoutPiece(TChessboard& p, uint8_t square)
{
    TemporaryPieceRemoval lifted(p, square);
    if (!p.IsWhiteToMove())
        return IsBlackStalemated(p);
    if (IsWhiteInCheck(p) || p.m_pSearchContext == nullptr)
        return false;
    TChessboard& passed = CopyToChildSlot(p);
    if (!passed.MakeNullMoveAtWhiteKing())
        return false;
    return IsBlackStalemated(passed);
}

bool AreFlankingWhitePawnsFree(const TChessboard& p)
{
    if (p.m_byPieceCount[PC_WHITE_KNIGHTS] != 0 || p.m_byPieceCount[PC_WHITE_BISHOPS] != 0
        || p.m_byPieceCount[PC_WHITE_ROOKS] != 0 || p.m_byPieceCount[PC_WHITE_QUEENS] != 0)
        return false;
    const int f = p.m_byBlackKingFile;
    if (p.m_byBlackKingRank != 7 || f <= 0 || f >= 7)
        return false;
    for (int side : {f - 1, f + 1}) {
        if (p.m_board[Square(side, 5)] != WP)
            return false;
        for (int rank : {6, 7})
            if (p.m_board[Square(side, rank)] != EMPTY || p.IsSquareAttackedByBlackIgnoringKing(side, rank))
                return false;
    }
    return true;
}

void CollectBlackPawnsBesideJammedBishops(const TChessboard& p, TSquareList& out)
{
    out.Clear();
    auto isJammedBishop = [&](int f, int r) {
        if (!IsOnBoard(f, r) || p.m_board[Square(f, r)] != BB)
            return false;
        for (int df : {-1, 1})
            for (int dr : {-1, 1})
                if (IsOnBoard(f + df, r + dr) && !(p.m_board[Square(f + df, r + dr)] & BLACK))
                    return false;
        return true;
    };
    for (uint8_t s = 0; s < 64; ++s) {
        if (p.m_board[s] != BP)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        bool jammed = false;
        for (int df : {-1, 1})
            for (int dr : {-1, 1})
                jammed = jammed || isJammedBishop(f + df, r + dr);
        if (jammed && out.m_byCount < 23)
            out.AddUnique(s);
    }
}

bool HasBlackKingFlightWithKingLifted(const TChessboard& p)
{
    const uint8_t king = p.BlackKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = p.m_byBlackKingFile + df, r = p.m_byBlackKingRank + dr;
            if ((df != 0 || dr != 0) && IsOnBoard(f, r) && !(p.m_board[Square(f, r)] & BLACK)
                && !p.IsAttackedByWhiteWithSquareEmptied(f, r, king))
                return true;
        }
    return false;
}

bool IsWhiteCaptureWorthExamining(const TChessboard& after, uint8_t victim, uint8_t to)
{
    if (IsBlackInCheck(after))
        return true;
    const int tf = FileOf(to), tr = RankOf(to);
    uint8_t attacker;
    const bool loose = std::abs(tf - after.m_byBlackKingFile) <= 1 && std::abs(tr - after.m_byBlackKingRank) <= 1
                       && !after.IsSquareAttackedByWhite(tf, tr);
    return (victim & KIND_MASK) >= KIND_BISHOP && !loose && !after.FindLegalBlackAttacker(tf, tr, &attacker);
}

