// White pawn runs: the Black king's reachable region, a lone Black bishop's stop and the unopposed run.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

void ListBlackKingReachableSquares(const TChessboard& position, TSquareList64& out)
{
    out.Clear();
    TChessboard lifted = position;
    const uint8_t king = position.BlackKingSquare();
    lifted.m_board[king] = EMPTY;
    if (position.m_chBlackKingChecker < 0)
        out.AddUnique(king);
    TSquareList64 frontier, next;
    frontier.Clear();
    frontier.AddUnique(king);
    while (frontier.m_byCount != 0) {
        next.Clear();
        for (int i = 0; i < frontier.m_byCount; ++i) {
            const int f0 = FileOf(frontier.m_bySquares[i]), r0 = RankOf(frontier.m_bySquares[i]);
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = f0 + df, r = r0 + dr;
                    if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                        continue;
                    const uint8_t s = Square(f, r);
                    if ((lifted.m_board[s] & BLACK) != 0 || out.Contains(s) || lifted.IsSquareAttackedByWhite(f, r))
                        continue;
                    out.AddUnique(s);
                    next.AddUnique(s);
                }
        }
        frontier = next;
    }
}

bool CanBlackBishopStopWhitePawn(const TChessboard& position, uint8_t bishop, int file, int rank)
{
    TChessboard p = position;
    const int bf = FileOf(bishop), br = RankOf(bishop);
    if (p.IsWhiteToMove()) {
        // The pawn takes a Black piece in front of it where Black cannot take back.
        for (int tf = file - 1; tf <= file + 1; tf += 2)
            if (tf >= 0 && tf < 8 && rank < 7 && (p.m_board[Square(tf, rank + 1)] & BLACK) != 0
                && p.PassesWhitePinRule(file, rank, tf, rank + 1) && !p.IsSquareAttackedByBlack(tf, rank + 1))
                return false;
        if (rank == 6) {
            if (p.m_board[Square(file, 7)] != EMPTY || p.IsSquareAttackedByBlack(file, 7))
                return true;
            if (std::abs(bf - file) != std::abs(br - 7) || bishop == Square(file, 7))
                return false;
            const int sf = file > bf ? 1 : -1, sr = 7 > br ? 1 : -1;
            for (int f = bf + sf, r = br + sr; f != file; f += sf, r += sr)
                if (p.m_board[Square(f, r)] != EMPTY)
                    return false;
            return p.PassesBlackPinRule(bf, br, file, 7);
        }
        if (rank == 5) {
            const uint8_t promotion = Square(file, 7);
            if (p.m_board[promotion] != EMPTY || p.m_board[Square(file, 6)] != EMPTY
                || p.BlackKingSquare() == promotion || p.IsSquareAttackedByBlackIgnoringKing(file, 7))
                return true;
            if (KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, file, 7) == 1
                && !p.IsSquareAttackedByWhite(file, 7))
                return true;
            return CanOtherBlackPieceReachSquare(p, file, 7);
        }
    }
    if (bf == file && br > rank)
        return true;
    // The bishop races to the square of the pawn's path (7th or 8th rank) that has its colour.
    const int c = (file + bf + br) % 2;
    const uint8_t target = Square(file, 6 + c);
    int d = 0;
    if (bishop != target) {
        int8_t distances[64];
        std::memset(distances, -1, sizeof distances);
        distances[target] = 0;
        TSquareList64 frontier;
        frontier.Clear();
        frontier.AddUnique(target);
        FillBlackBishopDistances(p, distances, frontier, bishop);
        d = distances[bishop];
        if (d < 0)
            return false;
    }
    const int n = 6 + c - rank;
    return p.IsWhiteToMove() ? d <= n : d <= n + 1;
}

bool CanWhitePawnRunUnopposed(const TChessboard& position, int file, int rank)
{
    const TChessboard& p = position;
    const int officers = p.m_byPieceCount[PC_BLACK_QUEENS] + p.m_byPieceCount[PC_BLACK_ROOKS]
                         + p.m_byPieceCount[PC_BLACK_BISHOPS] + p.m_byPieceCount[PC_BLACK_KNIGHTS];
    if (officers != 0) {
        if (officers != 1 || p.m_byPieceCount[PC_BLACK_BISHOPS] != 1)
            return false;
        uint8_t bishop = 255;
        for (uint8_t s = 0; s < 64 && bishop == 255; ++s)
            if (p.m_board[s] == BB)
                bishop = s;
        if (bishop == 255 || CanBlackBishopStopWhitePawn(p, bishop, file, rank))
            return false;
    }
    // The rule of the square.
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int steps = 7 - rank;
    const int king = std::max(std::abs(7 - kr), std::abs(kf - file));
    if (steps >= king) {
        if (std::abs(kf - file) <= 1)
            return false;
        TSquareList64 reachable;
        ListBlackKingReachableSquares(p, reachable);
        for (int i = 0; i < reachable.m_byCount; ++i)
            if (FileOf(reachable.m_bySquares[i]) == file)
                return false;
    }
    // The path: no Black piece or White pawn in front, no Black pawn beside it.
    for (int r = rank + 1; r < 8; ++r) {
        const uint8_t code = p.m_board[Square(file, r)];
        if ((code & BLACK) != 0 || code == WP)
            return false;
        for (int f = file - 1; f <= file + 1; f += 2)
            if (f >= 0 && f < 8 && p.m_board[Square(f, r)] == BP)
                return false;
    }
    return true;
}

bool IsWhitePawnOpposedByBlackPawn(const TChessboard& position, int file, int rank)
{
    if (rank >= 6)
        return false;
    for (int r = rank + 1; r <= 6; ++r)
        for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f)
            if (position.m_board[Square(f, r)] == BP)
                return true;
    return false;
}

uint8_t CountBlackPawnsAheadOfWhitePawn(const TChessboard& position, int file, int rank)
{
    uint8_t count = 0;
    for (int r = rank + 1; r <= 6; ++r)
        for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f)
            if ((f == file || r >= rank + 2) && position.m_board[Square(f, r)] == BP)
                ++count;
    return count;
}

bool HasWhiteBishopsOfBothColours(const TChessboard& position)
{
    bool colour[2] = {false, false};
    for (uint8_t s = 0; s < 64; ++s)
        if (position.m_board[s] == WB)
            colour[(FileOf(s) + RankOf(s)) % 2] = true;
    return colour[0] && colour[1];
}

namespace {

// IsWhitePawnUnstoppable with `allowance` unblocked Black officers still allowing the race against the king.
bool IsWhitePawnUnstoppableAllowing(const TChessboard& position, uint8_t square, int allowance)
{
    const TChessboard& p = position;
    if (square > 63 || p.m_board[square] != WP)
        return false;
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t* c = p.m_byPieceCount;
    const int plies = p.m_wPliesLeft;
    const int movesLeft = (plies + 1) / 2;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    // 1. On the 7th rank: a promotion square Black does not attack.
    if (r == 6) {
        if (p.m_board[square + 8] == EMPTY && !p.IsSquareAttackedByBlack(f, 7))
            return true;
        for (int tf = f - 1; tf <= f + 1; tf += 2)
            if (tf >= 0 && tf < 8 && (p.m_board[Square(tf, 7)] & BLACK) != 0 && !p.IsSquareAttackedByBlack(tf, 7))
                return true;
    }
    const bool opposed = IsWhitePawnOpposedByBlackPawn(p, f, r);
    const bool kingAboveBeside = kr > r && std::abs(kf - f) <= 1;
    // 2. No unblocked Black officer: the race against the king alone.
    const int unblocked = static_cast<int8_t>(
        c[PC_BLACK_QUEENS] - CountBlockedTrackedBlackQueens(p) + c[PC_BLACK_ROOKS] - CountBlockedTrackedBlackRooks(p)
        + c[PC_BLACK_BISHOPS] - CountBlockedTrackedBlackBishops(p) + c[PC_BLACK_KNIGHTS]
        - CountBlockedTrackedBlackKnights(p));
    if (unblocked <= allowance && !opposed) {
        if (kr < r) {
            if (7 - r <= movesLeft)
                return true;
        } else if (c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] != 0
                   && KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, r) < ((plies + 1) & ~1) / 3) {
            const int m = kingAboveBeside ? (plies + 1) / 4 : movesLeft;
            if (7 - r <= m)
                return true;
        }
    }
    // 3. A Black line piece or two knights stop it.
    if (c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] != 0 || c[PC_BLACK_KNIGHTS] >= 2)
        return false;
    // 4. The rank the pawn needs to have reached.
    const int t = std::min(movesLeft, 127) / 2;
    const int u = std::max(7 - t, 0);
    if (r < u + (kingAboveBeside ? 1 : 0))
        return false;
    // 5-7. Unopposed; or with White's officers to help and Black's gone, far enough up and few pawns ahead.
    if (!opposed)
        return true;
    if (c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] < 2
        || c[PC_BLACK_KNIGHTS] != 0 || r < u + 2)
        return false;
    if (f >= 2 && f <= 5 && CountBlackPawnsAheadOfWhitePawn(p, f, r) <= 1)
        return true;
    // 8. White's other officers.
    const int others = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_KNIGHTS];
    if (others >= 2)
        return true;
    if (others != 1 || c[PC_WHITE_BISHOPS] == 0)
        return false;
    if (c[PC_WHITE_BISHOPS] > others && HasWhiteBishopsOfBothColours(p))
        return true;
    // 9. The bishop cannot win a Black pawn near the pawn's path standing on the other colour.
    uint8_t bishop = 255;
    if (p.m_bPieceSquaresValid == 1)
        bishop = p.m_byWhiteBishopSquares[0];
    for (uint8_t s = 0; s < 64 && bishop == 255; ++s)
        if (p.m_board[s] == WB)
            bishop = s;
    if (bishop > 63)
        return false;
    const int bishopColour = (FileOf(bishop) + RankOf(bishop)) % 2;
    for (uint8_t s = static_cast<uint8_t>(Square(0, r)); s < 64; ++s)
        if (p.m_board[s] == BP && std::abs(FileOf(s) - f) <= 1 && (FileOf(s) + RankOf(s)) % 2 != bishopColour)
            return false;
    return true;
}

} // namespace

bool IsWhitePawnUnstoppable(const TChessboard& position, uint8_t square)
{
    return IsWhitePawnUnstoppableAllowing(position, square, 0);
}

bool IsWhitePawnUnstoppableAllowingOneOfficer(const TChessboard& position, uint8_t square)
{
    return IsWhitePawnUnstoppableAllowing(position, square, 1);
}
