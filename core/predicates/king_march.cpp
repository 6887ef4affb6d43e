// King-march detection and the position tests of the heuristics set-up (which special heuristics a problem
// gets and with which parameters).
#include <cstdlib>

#include "core/predicates/king_route_search.h"
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

// ---- King march -------------------------------------------------------------------------------------------------

bool DetectWhiteKingMarch(TChessboard& position, bool require)
{
    TChessboard& p = position;
    const bool unblock = (p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0;
    // Each condition below must hold, in this order (the cheap counters first, the route search and Black's moves
    // last).
    if (p.m_byPieceCount[PC_BLACK_ROOKS] + p.m_byPieceCount[PC_BLACK_QUEENS] == 0 || (require && !unblock))
        return false;
    if (KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank) < 4)
        return false;
    if (!p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank) || !HasWhiteUncapturableCheck(p))
        return false;
    if (unblock) {
        const uint8_t tracked = p.m_pSearchContext != nullptr ? p.m_pSearchContext->m_state.m_byTrackedPieceCount : 0;
        bool movable = false;
        for (int i = 0; i < tracked && i < 8 && !movable; ++i) {
            const int8_t s = static_cast<int8_t>(p.m_byMovedBlackPieces[i]);
            movable = s >= 0 && s < 64 && CanBlackPieceMoveLegally(p, FileOf(s), RankOf(s));
        }
        if (!movable)
            return false;
    }
    int entombed = CountEntombedWhitePieces(p);
    if (entombed == 0)
        entombed = IsProtectedBlackPawnBlockadedOnSecondRank(p) ? 1 : 0;
    if (static_cast<uint8_t>(WhiteOfficers(p) - entombed) > 2 || CountBlackOfficersWithSafeMove(p) > 1)
        return false;

    // The White king's way: squares without a White piece other than the king, not excluded by the node filter,
    // and not attacked by a Black piece other than the king unless a lone Black piece holds them.
    const TSquareList64* excluded =
        p.m_pSearchContext != nullptr ? &p.m_pSearchContext->m_state.m_byKingMarchExcludedSquares : nullptr;
    const uint8_t whiteKing = p.WhiteKingSquare(), blackKing = p.BlackKingSquare();
    TKingSquareMap passable{};
    for (uint8_t s = 0; s < 64; ++s) {
        if (s == blackKing) {
            passable[s] = 1;
            continue;
        }
        if (((p.m_board[s] & WHITE) != 0 && s != whiteKing) || (excluded != nullptr && excluded->Contains(s)))
            continue;
        passable[s] = !p.IsSquareAttackedByBlackIgnoringKing(FileOf(s), RankOf(s)) ||
                              IsPromotionSquareHeldByOneBlackPiece(p, s)
                          ? 1
                          : 0;
    }
    uint8_t route[64];
    if (FindKingPath(p, static_cast<uint8_t>(p.m_byWhiteKingFile), static_cast<uint8_t>(p.m_byWhiteKingRank),
                     static_cast<uint8_t>(p.m_byBlackKingFile), static_cast<uint8_t>(p.m_byBlackKingRank), passable,
                     route, 0, nullptr, -1) <= 0)
        return false;

    --p.m_wPliesLeft;
    const bool blackMoves = BlackHasLegalMove(p);
    ++p.m_wPliesLeft;
    if (blackMoves)
        return false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = p.m_byBlackKingFile + df, r = p.m_byBlackKingRank + dr;
            if ((df != 0 || dr != 0) && IsOnBoard(f, r) && p.m_board[Square(f, r)] == BP &&
                HasBlackPieceSafeMoveOnSquare(p, static_cast<uint8_t>(Square(f, r))))
                return false;
        }
    return true;
}

bool DetectWhiteKingMarchAfterForcingMoves(TChessboard&, int)
{
    // Not yet complete: the searches for Black's only defence after a forcing White move are not built; no line of
    // forcing moves is followed, so only the direct test can detect a march.
    return false;
}

// ---- Position tests of the heuristics set-up --------------------------------------------------------------------

bool IsWhiteDiagonalPieceOnBlackKingDiagonal(const TChessboard& position)
{
    TSquareList squares;
    squares.Clear();
    if (position.m_bPieceSquaresValid == 1) {
        if (position.m_byPieceCount[PC_WHITE_QUEENS] != 0)
            squares.AddUnique(position.m_byWhiteQueenSquare);
        for (int i = 0; i < position.m_byPieceCount[PC_WHITE_BISHOPS] && i < 2; ++i)
            squares.AddUnique(position.m_byWhiteBishopSquares[i]);
    } else {
        for (uint8_t kind : {WQ, WB})
            for (int sq = 0; sq < 64 && squares.m_byCount < 23; ++sq)
                if (position.m_board[sq] == kind)
                    squares.AddUnique(static_cast<uint8_t>(sq));
    }
    for (int i = 0; i < squares.m_byCount; ++i) {
        const uint8_t s = squares.m_bySquares[i];
        if (s < 64 && AreDiagonal(FileOf(s), RankOf(s), position.m_byBlackKingFile, position.m_byBlackKingRank))
            return true;
    }
    return false;
}

uint8_t RemoveWhiteQueen(TChessboard& position)
{
    int square = -1;
    if (position.m_byPieceCount[PC_WHITE_QUEENS] == 1 && position.m_bPieceSquaresValid == 1)
        square = position.m_byWhiteQueenSquare;
    else
        for (int sq = 0; sq < 64 && square < 0; ++sq)
            if (position.m_board[sq] == WQ)
                square = sq;
    if (square < 0 || square > 63 || position.m_board[square] != WQ)
        return 255;
    if (position.m_byPieceCount[PC_WHITE_QUEENS] > 0)
        --position.m_byPieceCount[PC_WHITE_QUEENS];
    position.m_board[square] = EMPTY;
    return static_cast<uint8_t>(square);
}

uint8_t CountWhiteAttackedNeighbours(const TChessboard& position, int file, int rank)
{
    uint8_t count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df != 0 || dr != 0) && IsOnBoard(file + df, rank + dr)
                && position.IsSquareAttackedByWhite(file + df, rank + dr))
                ++count;
    return count;
}

bool PinsImmobileBlackPiece(const TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    const int sf = FileOf(square), sr = RankOf(square), kf = position.m_byBlackKingFile,
              kr = position.m_byBlackKingRank;
    const uint8_t code = position.m_board[square];
    auto onlyBetween = [&]() -> int {
        const int df = Sign(kf - sf), dr = Sign(kr - sr);
        int found = -1, occupied = 0;
        for (int f = sf + df, r = sr + dr; f != kf || r != kr; f += df, r += dr)
            if (position.m_board[Square(f, r)] != EMPTY)
                ++occupied, found = position.m_board[Square(f, r)];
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

uint8_t CountUnblockedWhitePawns(const TChessboard& position)
{
    uint8_t count = 0;
    for (int sq = 8; sq < 56; ++sq) {
        if (position.m_board[sq] != WP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq));
        const uint8_t front = position.m_board[sq + 8];
        const bool blocked = (front & KIND_MASK) == KIND_PAWN;
        const bool capture =
            (f > 0 && (position.m_board[sq + 7] & BLACK) != 0) || (f < 7 && (position.m_board[sq + 9] & BLACK) != 0);
        if (!blocked || capture)
            ++count;
    }
    return count;
}

bool IsSweepingWhiteRookPosition(TChessboard& position)
{
    if (position.m_wPliesAtRoot <= 13)
        return false;
    const uint8_t* c = position.m_byPieceCount;
    if (c[PC_WHITE_PAWNS] != 0 && CountUnblockedWhitePawns(position) != 0)
        return false;
    const bool singleRook = c[PC_WHITE_ROOKS] == 1 && c[PC_WHITE_QUEENS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] == 0;
    if (!singleRook) {
        if (c[PC_WHITE_ROOKS] == 0)
            return false;
        int exception = -1, exceptions = 0;
        for (int sq = 0; sq < 64; ++sq) {
            const uint8_t code = position.m_board[sq];
            if ((code != WB && code != WR && code != WQ) || PinsImmobileBlackPiece(position, static_cast<uint8_t>(sq)))
                continue;
            ++exceptions;
            exception = sq;
        }
        if (exceptions > 1)
            return false;
        if (exceptions == 1) {
            if (position.m_board[exception] != WR)
                return false;
            const int ef = FileOf(static_cast<uint8_t>(exception)), er = RankOf(static_cast<uint8_t>(exception));
            if (er != 0) {
                for (int r = 0; r < er; ++r)
                    if (position.m_board[Square(ef, r)] != EMPTY)
                        return false;
                if (position.IsSquareAttackedByBlack(ef, 0))
                    return false;
            }
        }
    }
    if (c[PC_BLACK_PAWNS] == 0)
        return false;
    if (position.m_byBlackKingRank != 0) {
        int rook = -1;
        for (int sq = 0; sq < 64 && rook < 0; ++sq)
            if (position.m_board[sq] == WR)
                rook = sq;
        for (int sq = 0; sq < 8; ++sq)
            if (position.m_board[sq] != EMPTY && sq != rook)
                return false;
    }
    return CountBlackPiecesWithSafeMove(position) <= 1;
}

bool IsSweepingRookPreferred(const TChessboard& position)
{
    int rook = -1;
    for (int sq = 0; sq < 64 && rook < 0; ++sq)
        if (position.m_board[sq] == WR)
            rook = sq;
    if (rook < 0)
        return false;
    const int rf = FileOf(static_cast<uint8_t>(rook));
    if (RankOf(static_cast<uint8_t>(rook)) != 0 || position.m_byBlackKingRank != 0
        || position.HasBlackKingFlightSquare(position.m_byBlackKingFile, position.m_byBlackKingRank))
        return true;
    for (int sq = 0; sq < 64; ++sq) {
        const int f = FileOf(static_cast<uint8_t>(sq));
        if (position.m_board[sq] == BP && f != rf && f != position.m_byBlackKingFile)
            return true;
    }
    return false;
}

uint8_t IsBishopsAgainstRookPawnsEnding(const TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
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
        if (position.m_bPieceSquaresValid == 1) {
            if (!sameColour(position.m_byWhiteBishopSquares[0]) || !sameColour(position.m_byWhiteBishopSquares[1]))
                return 0;
        } else {
            for (int sq = 0; sq < 64; ++sq)
                if (position.m_board[sq] == WB && !sameColour(static_cast<uint8_t>(sq)))
                    return 0;
        }
    }
    if (c[PC_BLACK_PAWNS] == 0)
        return 0;
    bool onA = false, onH = false, other = false;
    for (int sq = 0; sq < 64; ++sq) {
        if (position.m_board[sq] != BP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq));
        onA |= f == 0;
        onH |= f == 7;
        other |= f != 0 && f != 7;
    }
    return !other && !(onA && onH) ? 1 : 0;
}

uint8_t GetKingNearCornerDistance(const TChessboard& position)
{
    if (IsBishopsAgainstRookPawnsEnding(position) == 0)
        return 0;
    const int s = EdgeDistance[position.m_byBlackKingRank & 7] + EdgeDistance[position.m_byBlackKingFile & 7];
    return static_cast<uint8_t>(s == 3 ? 3 : s + 1);
}

bool IsBlackKingHemmedNextToEdge(const TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    if (c[PC_WHITE_QUEENS] == 0 || c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] < 4)
        return false;
    if (((position.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3) != 1)
        return false;
    const uint8_t king = position.BlackKingSquare();
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    int flights = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df != 0 || dr != 0) && IsOnBoard(f, r) && (position.m_board[Square(f, r)] & BLACK) == 0
                && !IsSquareAttackedByWhiteWithBlackPieceLifted(position, f, r, king))
                ++flights;
        }
    return flights <= 2;
}

uint8_t IsQueenAgainstRookEnding(const TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    if (c[PC_BLACK_PAWNS] == 0 || c[PC_WHITE_PAWNS] != 0 || c[PC_WHITE_QUEENS] != 1)
        return 0;
    if (c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] != 0 || c[PC_BLACK_ROOKS] == 0)
        return 0;
    if ((position.m_wStateFlags & SF_BLACK_KING_EDGE) != 0)
        return 0;
    return c[PC_BLACK_BISHOPS] != 0 || (c[PC_BLACK_KNIGHTS] >= 2 && position.m_wPliesLeft >= 51) ? 1 : 0;
}
