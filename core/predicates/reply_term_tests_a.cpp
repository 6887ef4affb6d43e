// Tests that the score terms of the Black-reply ordering ask about the position after White's move or after the
// reply: flights with the king lifted, piece material, skewers behind the White king, interpositions, pawns that
// lost their cover and the pieces SH_DONTLETFIGUREUNBLOCK watches.
#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

int WhitePieceMaterial(const TChessboard& p)
{
    const uint8_t* c = p.m_byPieceCount;
    return 9 * c[PC_WHITE_QUEENS] + 5 * c[PC_WHITE_ROOKS] + 3 * (c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS]);
}

int BlackPieceMaterial(const TChessboard& p)
{
    const uint8_t* c = p.m_byPieceCount;
    return 9 * c[PC_BLACK_QUEENS] + 5 * c[PC_BLACK_ROOKS] + 3 * (c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS]);
}

namespace {

// The White piece on the square is White's last one of its sort: a minor piece without White rooks and queens, a
// rook without White queens, a queen.
bool IsLastWhitePieceOfItsSort(const TChessboard& p, uint8_t code)
{
    const uint8_t* c = p.m_byPieceCount;
    switch (code & KIND_MASK) {
    case KIND_BISHOP:
    case KIND_KNIGHT:
        return c[PC_WHITE_ROOKS] + c[PC_WHITE_QUEENS] == 0 && c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] == 1;
    case KIND_ROOK: return c[PC_WHITE_QUEENS] == 0 && c[PC_WHITE_ROOKS] == 1;
    case KIND_QUEEN: return c[PC_WHITE_QUEENS] == 1;
    default: return false;
    }
}

} // namespace

uint8_t FindSkeweredWhitePiece(const TChessboard& p)
{
    const int8_t checker = p.m_chWhiteKingChecker;
    if (checker < 0)
        return 255;
    const uint8_t s = checker == DOUBLE_CHECK ? p.m_lastMove.to : static_cast<uint8_t>(checker);
    if (s > 63 || (p.m_board[s] & (KIND_BISHOP | KIND_ROOK)) == 0 || (p.m_board[s] & KIND_MASK) == KIND_KNIGHT)
        return 255;
    const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
    if (!AreAligned(FileOf(s), RankOf(s), kf, kr))
        return 255;
    const int q = FirstPieceOnRay(p.m_board, kf, kr, Sign(kf - FileOf(s)), Sign(kr - RankOf(s)));
    if (q < 0)
        return 255;
    const uint8_t behind = p.m_board[q];
    if ((behind & WHITE) == 0 || (behind & KIND_MASK) == KIND_PAWN || (behind & KIND_MASK) == KIND_KING)
        return 255;
    const int checkerValue = MaterialValue(p.m_board[s]), behindValue = MaterialValue(behind);
    if (checkerValue < behindValue || (checkerValue == behindValue && IsLastWhitePieceOfItsSort(p, behind)))
        return static_cast<uint8_t>(q);
    return p.IsSquareAttackedByWhite(FileOf(q), RankOf(q)) ? 255 : static_cast<uint8_t>(q);
}

bool CanWhiteInterposeAgainstCheck(const TChessboard& p)
{
    const int8_t checker = p.m_chWhiteKingChecker;
    if (checker < 0 || checker == DOUBLE_CHECK)
        return false;
    const int cf = FileOf(checker), cr = RankOf(checker);
    const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
    if (KingDistance(cf, cr, kf, kr) <= 1 || !AreAligned(cf, cr, kf, kr))
        return false;
    const int df = Sign(cf - kf), dr = Sign(cr - kr);
    uint8_t pairs[2 * 24];
    for (int f = kf + df, r = kr + dr; f != cf || r != cr; f += df, r += dr)
        if (p.CollectWhiteInterposers(static_cast<int8_t>(f), static_cast<int8_t>(r), pairs) != 0)
            return true;
    return false;
}

bool HasBlackPawnLostProtection(const TChessboard& p, int radius)
{
    const TChessboard* parent = p.m_pParent;
    if (parent == nullptr)
        return false;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    for (int r = std::max(0, kr - radius); r <= std::min(7, kr + radius); ++r)
        for (int f = std::max(0, kf - radius); f <= std::min(7, kf + radius); ++f)
            if (p.m_board[Square(f, r)] == BP && !p.IsSquareAttackedByBlack(f, r)
                && parent->IsSquareAttackedByBlack(f, r))
                return true;
    return false;
}

bool IsAmongUnblockFigures(const TChessboard& p, uint8_t square)
{
    if (p.m_pSearchContext == nullptr || square > 63)
        return false;
    const int count = std::min<int>(p.m_pSearchContext->m_state.m_byTrackedPieceCount, 8);
    for (int i = 0; i < count; ++i)
        if (p.m_byMovedBlackPieces[i] == square)
            return true;
    return false;
}

bool IsListedFigureSquare(const TChessboard& p, uint8_t square)
{
    return (p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0 && IsAmongUnblockFigures(p, square);
}
