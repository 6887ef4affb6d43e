#include "heuristics/king_surroundings_tests.h"

#include <algorithm>
#include <cstdlib>

#include "core/rules/board_lines.h"

using board_lines::KingDistance;

namespace {

bool IsRookOrQueen(uint8_t code) { return (code & 0x48) == 0x48 && (code & BLACK) == 0; }

bool IsEdge(int file, int rank) { return file == 0 || file == 7 || rank == 0 || rank == 7; }

// Squares strictly between two squares of one line are empty (true for equal or neighbouring squares).
bool IsBetweenEmpty(const TChessboard& p, int f1, int r1, int f2, int r2)
{
    return (f1 == f2 && r1 == r2) || board_lines::IsPathEmpty(p.m_board, f1, r1, f2, r2);
}

// Walks from (f, r) by (df, dr): the first occupied square holds a White rook or queen.
bool FirstIsRookOrQueen(const TChessboard& p, int f, int r, int df, int dr)
{
    const int sq = board_lines::FirstPieceOnRay(p.m_board, f, r, df, dr);
    return sq >= 0 && IsRookOrQueen(p.m_board[sq]);
}

// With the Black king off the board for the test.
template <typename Test>
auto WithBlackKingLifted(TChessboard& p, Test&& test)
{
    const uint8_t king = p.BlackKingSquare();
    p.m_board[king] = EMPTY;
    const auto answer = test();
    p.m_board[king] = BK;
    return answer;
}

// Legal Black guards of the square other than pawns.
int CountOfficerGuards(const TChessboard& p, int f, int r)
{
    uint8_t guards[40];
    const uint8_t n = p.CollectLegalBlackAttackers(f, r, guards);
    int officers = 0;
    for (int i = 0; i < n; ++i)
        officers += p.m_board[guards[i] & 63] != BP;
    return officers;
}

// The file (rank) beside the Black king is controlled by the piece from (pf, pr) along its file (rank) through the
// king's rank (file) and one beyond.
bool SweepsBeside(const TChessboard& p, int pf, int pr, int kingLine, bool alongFile)
{
    const int from = alongFile ? pr : pf;
    const int m = (kingLine > from) - (kingLine < from);
    int target = kingLine + m;
    if (target < 0 || target > 7)
        target = kingLine;
    for (int v = from + m; v != target; v += m) {
        if (m == 0)
            break;
        if (p.m_board[alongFile ? Square(pf, v) : Square(v, pr)] != EMPTY)
            return false;
    }
    return true;
}

// The queen reaches the target square's line: along `alongRank` true the target rank, else the target file.
bool QueenReaches(const TChessboard& p, int tf, int tr, uint8_t queen, bool alongRank)
{
    const int qf = FileOf(queen), qr = RankOf(queen);
    const bool onLine = alongRank ? qr == tr : qf == tf;
    if (onLine) {
        const int df = (qf > tf) - (qf < tf), dr = (qr > tr) - (qr < tr);
        int between = 0, xf = -1, xr = -1;
        for (int f = tf + df, r = tr + dr; f != qf || r != qr; f += df, r += dr)
            if (p.m_board[Square(f, r)] != EMPTY)
                ++between, xf = f, xr = r;
        if (between != 1)
            return false;
        if (p.m_board[Square(xf, xr)] & WHITE)
            return true;
        uint8_t attacker;
        return p.PassesWhitePinRule(qf, qr, xf, xr) && !p.FindLegalBlackAttacker(xf, xr, &attacker);
    }
    // Straight onto the line.
    const int sf = alongRank ? qf : tf, sr = alongRank ? tr : qr;
    uint8_t attacker;
    if (IsBetweenEmpty(p, qf, qr, sf, sr) && IsBetweenEmpty(p, sf, sr, tf, tr) && !(p.m_board[Square(sf, sr)] & WHITE)
        && p.PassesWhitePinRule(qf, qr, sf, sr) && !p.FindLegalBlackAttacker(sf, sr, &attacker))
        return true;
    // Diagonally onto the line.
    const int k = alongRank ? std::abs(qr - tr) : std::abs(qf - tf);
    for (int sign : {1, -1}) {
        const int df = alongRank ? qf + sign * k : tf, dr = alongRank ? tr : qr + sign * k;
        if (!IsOnBoard(df, dr) || (p.m_board[Square(df, dr)] & WHITE))
            continue;
        if (IsBetweenEmpty(p, qf, qr, df, dr) && IsBetweenEmpty(p, df, dr, tf, tr)
            && !p.FindLegalBlackAttackerKingFirst(df, dr, &attacker))
            return true;
    }
    return false;
}

} // namespace

bool IsCornerFlightPattern(const uint8_t* squares, int count)
{
    bool corner = false;
    int near = 0;
    uint8_t nearSquare = 255;
    for (int i = 0; i < count; ++i) {
        const int f = FileOf(squares[i]), r = RankOf(squares[i]);
        if ((f == 0 || f == 7) && (r == 0 || r == 7)) {
            corner = true;
        } else if (IsEdge(f, r) && std::max(EdgeDistance[f], EdgeDistance[r]) == 1) {
            ++near;
            nearSquare = squares[i];
        }
    }
    if (!corner || near == 0)
        return false;
    if (near >= 2)
        return true;
    for (int i = 0; i < count; ++i) {
        const int f = FileOf(squares[i]), r = RankOf(squares[i]);
        const bool cornerSquare = (f == 0 || f == 7) && (r == 0 || r == 7);
        if (squares[i] != nearSquare && IsEdge(f, r) && !cornerSquare
            && KingDistance(f, r, FileOf(nearSquare), RankOf(nearSquare)) == 1)
            return true;
    }
    return false;
}

bool IsFileSeenByWhiteRookOrQueen(const TChessboard& p, int file)
{
    if (file < 0 || file > 7)
        return false;
    const int kr = p.m_byBlackKingRank;
    if (IsRookOrQueen(p.m_board[Square(file, kr)]) || FirstIsRookOrQueen(p, file, kr, 0, 1))
        return true;
    return FirstIsRookOrQueen(p, file, kr, 0, -1);
}

bool IsRankSeenByWhiteRookOrQueen(const TChessboard& p, int rank)
{
    if (rank < 0 || rank > 7)
        return false;
    const int kf = p.m_byBlackKingFile;
    if (IsRookOrQueen(p.m_board[Square(kf, rank)]) || FirstIsRookOrQueen(p, kf, rank, 1, 0))
        return true;
    return FirstIsRookOrQueen(p, kf, rank, -1, 0);
}

bool IsBlackKingNeighbourGuardedByBlackOfficer(const TChessboard& p)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r)
            if ((f != kf || r != kr) && IsOnBoard(f, r) && !(p.m_board[Square(f, r)] & BLACK)
                && CountOfficerGuards(p, f, r) != 0)
                return true;
    return false;
}

uint8_t CountBlackOfficerGuardsAroundBlackKing(const TChessboard& p)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    int sum = 0;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r)
            if ((f != kf || r != kr) && IsOnBoard(f, r))
                sum += CountOfficerGuards(p, f, r);
    return static_cast<uint8_t>(std::min(sum, 255));
}

uint8_t CountBlackKingSecondRingFreeSquares(const TChessboard& p)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    uint8_t n = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((std::abs(df) == 2 || std::abs(dr) == 2) && IsOnBoard(f, r) && !(p.m_board[Square(f, r)] & BLACK)
                && !p.IsSquareAttackedByWhite(f, r) && ++n == 3)
                return n;
        }
    return n;
}

uint8_t CountFlightsFromSquareEdgeHalf(TChessboard& p, int file, int rank)
{
    return WithBlackKingLifted(p, [&] {
        int n = 0, e = 0;
        for (int f = file - 1; f <= file + 1; ++f)
            for (int r = rank - 1; r <= rank + 1; ++r)
                if ((f != file || r != rank) && IsOnBoard(f, r) && !(p.m_board[Square(f, r)] & BLACK)
                    && !p.IsSquareAttackedByWhite(f, r)) {
                    ++n;
                    e += IsEdge(f, r);
                }
        return static_cast<uint8_t>(n - e / 2);
    });
}

bool DoesWhiteRookOrQueenCutOffBlackKing(TChessboard& p)
{
    uint8_t candidates[64];
    int count = 0;
    const int rooks = p.m_byPieceCount[PC_WHITE_ROOKS], queens = p.m_byPieceCount[PC_WHITE_QUEENS];
    if (p.m_bPieceSquaresValid) {
        if (rooks > 0)
            candidates[count++] = p.m_byWhiteRookSquares[0];
        if (rooks > 1)
            candidates[count++] = p.m_byWhiteRookSquares[1];
        if (queens > 0)
            candidates[count++] = p.m_byWhiteQueenSquare;
    } else {
        for (uint8_t code : {WR, WQ})
            if ((code == WR ? rooks : queens) != 0)
                for (int s = 0; s < 64; ++s)
                    if (p.m_board[s] == code)
                        candidates[count++] = static_cast<uint8_t>(s);
    }
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    for (int i = 0; i < count; ++i) {
        const uint8_t piece = candidates[i];
        if (piece > 63 || !IsRookOrQueen(p.m_board[piece]))
            continue;
        const int pf = FileOf(piece), pr = RankOf(piece);
        if (KingDistance(pf, pr, kf, kr) == 1) {
            if (!p.IsWhiteToMove()) {
                bool held;
                if (p.m_chBlackKingChecker >= 0 && p.m_chBlackKingChecker != static_cast<int8_t>(piece)) {
                    held = WithBlackKingLifted(p, [&] { return p.IsSquareAttackedByWhiteScan(pf, pr); });
                } else {
                    uint8_t attacker;
                    held = p.IsSquareAttackedByWhite(pf, pr) && !p.FindLegalBlackAttacker(pf, pr, &attacker);
                }
                if (!held)
                    continue;
            }
            if (pf == kf || pr == kr)
                return true;
        }
        if (std::abs(pf - kf) == 1 && SweepsBeside(p, pf, pr, kr, true))
            return true;
        if (std::abs(pr - kr) == 1 && SweepsBeside(p, pf, pr, kf, false))
            return true;
    }
    return false;
}

bool CanWhiteQueenReachRankSquare(const TChessboard& p, int tf, int tr, uint8_t queen)
{
    return QueenReaches(p, tf, tr, queen, true);
}

bool CanWhiteQueenReachFileSquare(const TChessboard& p, int tf, int tr, uint8_t queen)
{
    return QueenReaches(p, tf, tr, queen, false);
}
