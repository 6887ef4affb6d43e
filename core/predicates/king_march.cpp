// King-march detection and the position tests of the heuristics set-up (which special heuristics a problem
// gets and with which parameters).
#include <cstdlib>

#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"

using namespace predicates;

// ---- King march -------------------------------------------------------------------------------------------------

bool TChessboard::DetectWhiteKingMarch(bool)
{
    // Not yet complete: the route search of the White king and the Black safe-move tests it needs are not built,
    // so no king march is ever detected (the king-march state is never switched on).
    return false;
}

bool TChessboard::DetectWhiteKingMarchAfterForcingMoves(int)
{
    // Not yet complete: needs the only-defence searches and DetectWhiteKingMarch; never detects a march.
    return false;
}

// ---- Position tests of the heuristics set-up --------------------------------------------------------------------

bool TChessboard::IsWhiteDiagonalPieceOnBlackKingDiagonal() const
{
    TSquareList squares;
    squares.Clear();
    if (m_bPieceSquaresValid == 1) {
        if (m_byPieceCount[PC_WHITE_QUEENS] != 0)
            squares.AddUnique(m_byWhiteQueenSquare);
        for (int i = 0; i < m_byPieceCount[PC_WHITE_BISHOPS] && i < 2; ++i)
            squares.AddUnique(m_byWhiteBishopSquares[i]);
    } else {
        for (uint8_t kind : {WQ, WB})
            for (int sq = 0; sq < 64 && squares.m_byCount < 23; ++sq)
                if (m_board[sq] == kind)
                    squares.AddUnique(static_cast<uint8_t>(sq));
    }
    for (int i = 0; i < squares.m_byCount; ++i) {
        const uint8_t s = squares.m_bySquares[i];
        if (s < 64 && AreDiagonal(FileOf(s), RankOf(s), m_byBlackKingFile, m_byBlackKingRank))
            return true;
    }
    return false;
}

uint8_t TChessboard::RemoveWhiteQueen()
{
    int square = -1;
    if (m_byPieceCount[PC_WHITE_QUEENS] == 1 && m_bPieceSquaresValid == 1)
        square = m_byWhiteQueenSquare;
    else
        for (int sq = 0; sq < 64 && square < 0; ++sq)
            if (m_board[sq] == WQ)
                square = sq;
    if (square < 0 || square > 63 || m_board[square] != WQ)
        return 255;
    if (m_byPieceCount[PC_WHITE_QUEENS] > 0)
        --m_byPieceCount[PC_WHITE_QUEENS];
    m_board[square] = EMPTY;
    return static_cast<uint8_t>(square);
}

uint8_t TChessboard::CountWhiteAttackedNeighbours(int file, int rank) const
{
    uint8_t count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df != 0 || dr != 0) && IsOnBoard(file + df, rank + dr) && IsSquareAttackedByWhite(file + df, rank + dr))
                ++count;
    return count;
}

bool TChessboard::PinsImmobileBlackPiece(uint8_t square) const
{
    if (square > 63)
        return false;
    const int sf = FileOf(square), sr = RankOf(square), kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    const uint8_t code = m_board[square];
    auto onlyBetween = [&]() -> int {
        const int df = Sign(kf - sf), dr = Sign(kr - sr);
        int found = -1, occupied = 0;
        for (int f = sf + df, r = sr + dr; f != kf || r != kr; f += df, r += dr)
            if (m_board[Square(f, r)] != EMPTY)
                ++occupied, found = m_board[Square(f, r)];
        return occupied == 1 ? found : -1;
    };
    if ((code & KIND_BISHOP) != 0 && AreDiagonal(sf, sr, kf, kr)) {
        const int between = onlyBetween();
        if (between == BR || between == BN)
            return true;
    }
    if ((code & KIND_ROOK) != 0 && AreStraight(sf, sr, kf, kr)) {
        const int between = onlyBetween();
        if (between == BB || between == BN)
            return true;
    }
    return false;
}

uint8_t TChessboard::CountUnblockedWhitePawns() const
{
    uint8_t count = 0;
    for (int sq = 8; sq < 56; ++sq) {
        if (m_board[sq] != WP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq));
        const uint8_t front = m_board[sq + 8];
        const bool blocked = (front & KIND_MASK) == KIND_PAWN;
        const bool capture = (f > 0 && (m_board[sq + 7] & BLACK) != 0) || (f < 7 && (m_board[sq + 9] & BLACK) != 0);
        if (!blocked || capture)
            ++count;
    }
    return count;
}

uint8_t TChessboard::CountBlackPiecesWithSafeMove()
{
    if (SearchHooks.m_pfnHasWhiteMateInOne == nullptr)
        return 2; // no mate test available: every piece counts as able to move safely
    if (IsWhiteToMove()) {
        TTrialSlot slot(*this);
        TChessboard& pass = slot.Copy();
        if (!pass.MakeNullMoveAtWhiteKing())
            return 2;
        return pass.CountBlackPiecesWithSafeMove();
    }
    const uint8_t checker = m_chWhiteKingChecker >= 0 && m_chWhiteKingChecker < 64
                                ? static_cast<uint8_t>(m_chWhiteKingChecker) : 255;
    const bool afterPass = m_lastMove.from == m_lastMove.to && m_pParent != nullptr;
    uint8_t count = 0;
    TTrialSlot slot(*this);
    TMove moves[32];
    for (int sq = 0; sq < 64 && count < 2; ++sq) {
        const uint8_t code = m_board[sq];
        if ((code & BLACK) == 0 || code == BP || (afterPass && sq == checker))
            continue;
        const uint8_t n = GenerateBlackPieceMoves(static_cast<uint8_t>(sq), moves);
        for (int i = 0; i < n; ++i) {
            const uint8_t result = slot.MakeBlack(moves[i], false);
            if (result == 0)
                continue;
            TChessboard& child = slot.Child();
            TMove captures[40];
            if ((result & 0x80) || (!SearchHooks.m_pfnHasWhiteMateInOne(child)
                                    && child.GenerateLegalWhiteCapturesOnSquare(moves[i].to, captures) == 0)) {
                ++count;
                break;
            }
        }
    }
    return count;
}

bool TChessboard::IsSweepingWhiteRookPosition()
{
    if (m_wPliesAtRoot <= 13)
        return false;
    const uint8_t* c = m_byPieceCount;
    if (c[PC_WHITE_PAWNS] != 0 && CountUnblockedWhitePawns() != 0)
        return false;
    const bool singleRook = c[PC_WHITE_ROOKS] == 1 && c[PC_WHITE_QUEENS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] == 0;
    if (!singleRook) {
        if (c[PC_WHITE_ROOKS] == 0)
            return false;
        int exception = -1, exceptions = 0;
        for (int sq = 0; sq < 64; ++sq) {
            const uint8_t code = m_board[sq];
            if ((code != WB && code != WR && code != WQ) || PinsImmobileBlackPiece(static_cast<uint8_t>(sq)))
                continue;
            ++exceptions;
            exception = sq;
        }
        if (exceptions > 1)
            return false;
        if (exceptions == 1) {
            if (m_board[exception] != WR)
                return false;
            const int ef = FileOf(static_cast<uint8_t>(exception)), er = RankOf(static_cast<uint8_t>(exception));
            if (er != 0) {
                for (int r = 0; r < er; ++r)
                    if (m_board[Square(ef, r)] != EMPTY)
                        return false;
                if (IsSquareAttackedByBlack(ef, 0))
                    return false;
            }
        }
    }
    if (c[PC_BLACK_PAWNS] == 0)
        return false;
    if (m_byBlackKingRank != 0) {
        int rook = -1;
        for (int sq = 0; sq < 64 && rook < 0; ++sq)
            if (m_board[sq] == WR)
                rook = sq;
        for (int sq = 0; sq < 8; ++sq)
            if (m_board[sq] != EMPTY && sq != rook)
                return false;
    }
    return CountBlackPiecesWithSafeMove() <= 1;
}

bool TChessboard::IsSweepingRookPreferred() const
{
    int rook = -1;
    for (int sq = 0; sq < 64 && rook < 0; ++sq)
        if (m_board[sq] == WR)
            rook = sq;
    if (rook < 0)
        return false;
    const int rf = FileOf(static_cast<uint8_t>(rook));
    if (RankOf(static_cast<uint8_t>(rook)) != 0 || m_byBlackKingRank != 0
        || HasBlackKingFlightSquare(m_byBlackKingFile, m_byBlackKingRank))
        return true;
    for (int sq = 0; sq < 64; ++sq) {
        const int f = FileOf(static_cast<uint8_t>(sq));
        if (m_board[sq] == BP && f != rf && f != m_byBlackKingFile)
            return true;
    }
    return false;
}

uint8_t TChessboard::IsBishopsAgainstRookPawnsEnding() const
{
    const uint8_t* c = m_byPieceCount;
    if (c[PC_BLACK_KNIGHTS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_QUEENS] != 0)
        return 0;
    if (c[PC_WHITE_ROOKS] + c[PC_WHITE_QUEENS] + c[PC_WHITE_PAWNS] + c[PC_WHITE_KNIGHTS] != 0)
        return 0;
    if (c[PC_WHITE_BISHOPS] >= 2) {
        int colour = -1;
        auto sameColour = [&](uint8_t s) {
            const int col = (FileOf(s) + RankOf(s)) & 1;
            if (colour < 0)
                colour = col;
            return col == colour;
        };
        if (m_bPieceSquaresValid == 1) {
            if (!sameColour(m_byWhiteBishopSquares[0]) || !sameColour(m_byWhiteBishopSquares[1]))
                return 0;
        } else {
            for (int sq = 0; sq < 64; ++sq)
                if (m_board[sq] == WB && !sameColour(static_cast<uint8_t>(sq)))
                    return 0;
        }
    }
    if (c[PC_BLACK_PAWNS] == 0)
        return 0;
    bool onA = false, onH = false, other = false;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_board[sq] != BP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq));
        onA |= f == 0;
        onH |= f == 7;
        other |= f != 0 && f != 7;
    }
    return !other && !(onA && onH) ? 1 : 0;
}

uint8_t TChessboard::GetKingNearCornerDistance() const
{
    if (IsBishopsAgainstRookPawnsEnding() == 0)
        return 0;
    const int s = EdgeDistance[m_byBlackKingRank & 7] + EdgeDistance[m_byBlackKingFile & 7];
    return static_cast<uint8_t>(s == 3 ? 3 : s + 1);
}

bool TChessboard::IsBlackKingHemmedNextToEdge() const
{
    const uint8_t* c = m_byPieceCount;
    if (c[PC_WHITE_QUEENS] == 0 || c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] < 4)
        return false;
    if (((m_wStateFlags & SF_BLACK_KING_EDGE) >> 3) != 1)
        return false;
    const uint8_t king = BlackKingSquare();
    const int kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    int flights = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df != 0 || dr != 0) && IsOnBoard(f, r) && (m_board[Square(f, r)] & BLACK) == 0
                && !IsSquareAttackedByWhiteWithBlackPieceLifted(*this, f, r, king))
                ++flights;
        }
    return flights <= 2;
}

uint8_t TChessboard::IsQueenAgainstRookEnding() const
{
    const uint8_t* c = m_byPieceCount;
    if (c[PC_BLACK_PAWNS] == 0 || c[PC_WHITE_PAWNS] != 0 || c[PC_WHITE_QUEENS] != 1)
        return 0;
    if (c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] != 0 || c[PC_BLACK_ROOKS] == 0)
        return 0;
    if ((m_wStateFlags & SF_BLACK_KING_EDGE) != 0)
        return 0;
    return c[PC_BLACK_BISHOPS] != 0 || (c[PC_BLACK_KNIGHTS] >= 2 && m_wPliesLeft >= 51) ? 1 : 0;
}
