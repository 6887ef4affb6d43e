// Tests of the Black king's surroundings that the flight counts of the cut test ask: corner pockets of flights,
// White rooks and queens holding or reaching the lines beside the king, Black officers guarding its zone, the
// queen's double attacks, and the counts of the second ring and of the flights from a square.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "heuristics/cut_steps_waiting.h"

namespace {

bool IsEdge(int file, int rank) { return file == 0 || file == 7 || rank == 0 || rank == 7; }
bool IsCorner(int file, int rank) { return (file == 0 || file == 7) && (rank == 0 || rank == 7); }
bool IsWhiteHeavy(uint8_t piece) { return (piece & 0x48) == 0x48 && (piece & BLACK) == 0; }
int Chebyshev(int f1, int r1, int f2, int r2) { return std::max(std::abs(f1 - f2), std::abs(r1 - r2)); }

// The first piece from (file, rank) stepping (df, dr), excluding the start; EMPTY when the board ends first.
uint8_t FirstPiece(const TChessboard& p, int file, int rank, int df, int dr)
{
    for (int f = file + df, r = rank + dr; f >= 0 && f <= 7 && r >= 0 && r <= 7; f += df, r += dr)
        if (p.m_board[Square(f, r)] != EMPTY)
            return p.m_board[Square(f, r)];
    return EMPTY;
}

// White's rooks (up to two) then queens: the tracked squares when valid, else the board from a1.
int WhiteHeavySquares(const TChessboard& p, bool queensFirst, uint8_t* out)
{
    int n = 0;
    const auto rooks = [&] {
        if (p.m_byPieceCount[PC_WHITE_ROOKS] == 0)
            return;
        if (p.m_bPieceSquaresValid) {
            out[n++] = p.m_byWhiteRookSquares[0];
            if (p.m_byPieceCount[PC_WHITE_ROOKS] > 1)
                out[n++] = p.m_byWhiteRookSquares[1];
            return;
        }
        for (uint8_t s = 0; s < 64; ++s)
            if (p.m_board[s] == WR)
                out[n++] = s;
    };
    const auto queens = [&] {
        if (p.m_byPieceCount[PC_WHITE_QUEENS] == 0)
            return;
        if (p.m_bPieceSquaresValid) {
            out[n++] = p.m_byWhiteQueenSquare;
            return;
        }
        for (uint8_t s = 0; s < 64; ++s)
            if (p.m_board[s] == WQ)
                out[n++] = s;
    };
    if (queensFirst) {
        queens();
        rooks();
    } else {
        rooks();
        queens();
    }
    return n;
}

// The piece on `square` slides along its file (fileWise) or rank over empty squares to the line just beyond the
// Black king (the king's own line when that is off the board).
bool SlidesBeyondKing(const TChessboard& p, uint8_t square, bool fileWise)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int pf = FileOf(square), pr = RankOf(square);
    const int from = fileWise ? pr : pf, king = fileWise ? kr : kf;
    const int step = from < king ? 1 : from > king ? -1 : 0;
    int target = king + step;
    if (target < 0 || target > 7)
        target = king;
    for (int x = from + step;; x += step) {
        if (step == 0 || x == target + step)
            return step == 0 ? target == from : false;
        if (x == target)
            return true;
        if (p.m_board[fileWise ? Square(pf, x) : Square(x, pr)] != EMPTY)
            return false;
    }
}

// The piece on `square` slides along its file (alongFile) or rank over empty squares onto line `target` (a rank
// or a file), the landing square included.
bool SlidesToLine(const TChessboard& p, uint8_t square, bool alongFile, int target)
{
    const int pf = FileOf(square), pr = RankOf(square);
    const int from = alongFile ? pr : pf;
    const int step = target > from ? 1 : -1;
    for (int x = from + step; x != target + step; x += step)
        if (p.m_board[alongFile ? Square(pf, x) : Square(x, pr)] != EMPTY)
            return false;
    return true;
}

// The queen on q comes to see the target along the line in one move. The line is rank `line` (ranks) or file
// `line` (files); `along` is the target's coordinate on it.
bool QueenReachesLineSquare(const TChessboard& p, bool ranks, int line, int along, uint8_t q)
{
    const auto at = [&](int l, int a) { return ranks ? Square(a, l) : Square(l, a); };
    const int ql = ranks ? RankOf(q) : FileOf(q), qa = ranks ? FileOf(q) : RankOf(q);
    const int wkf = p.m_byWhiteKingFile, wkr = p.m_byWhiteKingRank, qf = FileOf(q), qr = RankOf(q);
    const bool sharesKingLine = wkf == qf || wkr == qr || std::abs(wkf - qf) == std::abs(wkr - qr);
    // The move from q to `to` keeps the White king covered: no shared line, the move stays on it, or no pin.
    const auto mayLeave = [&](uint8_t to) {
        if (!sharesKingLine)
            return true;
        const int tf = FileOf(to), tr = RankOf(to);
        const bool staysOnLine = (wkf == qf && tf == qf) || (wkr == qr && tr == qr) ||
                                 (std::abs(wkf - qf) == std::abs(wkr - qr) && std::abs(wkf - tf) == std::abs(wkr - tr) &&
                                  (wkf - qf) * (wkr - qr) * (wkf - tf) * (wkr - tr) >= 0);
        return staysOnLine || !p.IsPinnedToWhiteKing(qf, qr);
    };
    const auto emptyBetween = [&](int l, int a1, int a2) {
        for (int a = std::min(a1, a2) + 1; a < std::max(a1, a2); ++a)
            if (p.m_board[at(l, a)] != EMPTY)
                return false;
        return true;
    };
    uint8_t entry = 0;
    if (ql == line) {
        int between = 0;
        uint8_t x = 255;
        for (int a = std::min(qa, along) + 1; a < std::max(qa, along); ++a)
            if (p.m_board[at(line, a)] != EMPTY) {
                ++between;
                x = at(line, a);
            }
        if (between != 1)
            return false;
        if (p.m_board[x] & WHITE)
            return true;
        return mayLeave(x) && !p.FindLegalBlackAttacker(FileOf(x), RankOf(x), &entry);
    }
    // Straight across onto the line.
    const uint8_t straight = at(line, qa);
    bool clear = true;
    for (int l = std::min(ql, line) + 1; l < std::max(ql, line); ++l)
        clear = clear && p.m_board[at(l, qa)] == EMPTY;
    if (clear && qa != along && (p.m_board[straight] & WHITE) == 0 && mayLeave(straight) &&
        !p.FindLegalBlackAttacker(FileOf(straight), RankOf(straight), &entry) && emptyBetween(line, qa, along))
        return true;
    // Diagonally onto the line, either side.
    const int k = std::abs(line - ql), stepL = line > ql ? 1 : -1;
    for (const int side : {1, -1}) {
        const int la = qa + side * k;
        if (la < 0 || la > 7 || la == along)
            continue;
        bool open = true;
        for (int i = 1; i < k; ++i)
            open = open && p.m_board[at(ql + stepL * i, qa + side * i)] == EMPTY;
        const uint8_t landing = at(line, la);
        if (open && (p.m_board[landing] & WHITE) == 0 &&
            !p.FindLegalBlackAttackerKingFirst(FileOf(landing), RankOf(landing), &entry) && emptyBetween(line, la, along))
            return true;
    }
    return false;
}

} // namespace

bool CanWhiteQueenReachRankNextToBlackKing(const TChessboard& position, int file, int rank, uint8_t queen)
{
    return queen <= 63 && rank >= 0 && rank <= 7 && QueenReachesLineSquare(position, true, rank, file, queen);
}

bool CanWhiteQueenReachFileNextToBlackKing(const TChessboard& position, int file, int rank, uint8_t queen)
{
    return queen <= 63 && file >= 0 && file <= 7 && QueenReachesLineSquare(position, false, file, rank, queen);
}

bool HasCornerFlightCluster(const uint8_t* flights, int count)
{
    bool corner = false;
    int nearCount = 0;
    uint8_t nearSquare = 255;
    for (int i = 0; i < count; ++i) {
        const int f = FileOf(flights[i]), r = RankOf(flights[i]);
        if (IsCorner(f, r))
            corner = true;
        else if (IsEdge(f, r) && std::max(EdgeDistance[f], EdgeDistance[r]) == 1) {
            ++nearCount;
            nearSquare = flights[i];
        }
    }
    if (!corner || nearCount == 0)
        return false;
    if (nearCount >= 2)
        return true;
    for (int i = 0; i < count; ++i) {
        const int f = FileOf(flights[i]), r = RankOf(flights[i]);
        if (flights[i] != nearSquare && IsEdge(f, r) && !IsCorner(f, r) &&
            Chebyshev(f, r, FileOf(nearSquare), RankOf(nearSquare)) == 1)
            return true;
    }
    return false;
}

bool DoesWhiteRookOrQueenHoldFile(const TChessboard& position, int file)
{
    if (file < 0 || file > 7)
        return false;
    const int kr = position.m_byBlackKingRank;
    return IsWhiteHeavy(position.m_board[Square(file, kr)]) || IsWhiteHeavy(FirstPiece(position, file, kr, 0, 1)) ||
           IsWhiteHeavy(FirstPiece(position, file, kr, 0, -1));
}

bool DoesWhiteRookOrQueenHoldRank(const TChessboard& position, int rank)
{
    if (rank < 0 || rank > 7)
        return false;
    const int kf = position.m_byBlackKingFile;
    return IsWhiteHeavy(position.m_board[Square(kf, rank)]) || IsWhiteHeavy(FirstPiece(position, kf, rank, 1, 0)) ||
           IsWhiteHeavy(FirstPiece(position, kf, rank, -1, 0));
}

bool CanBlackOfficerReachBlackKingZone(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7 || (position.m_board[Square(f, r)] & BLACK))
                continue;
            uint8_t attackers[40];
            const uint8_t n = position.CollectLegalBlackAttackers(f, r, attackers);
            for (uint8_t i = 0; i < n; ++i)
                if (position.m_board[attackers[i] & 63] != BP)
                    return true;
        }
    return false;
}

bool CanWhiteRookOrQueenReachBlackKingLine(const TChessboard& position)
{
    uint8_t squares[20];
    const int n = WhiteHeavySquares(position, true, squares);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (int i = 0; i < n; ++i) {
        const int pf = FileOf(squares[i]), pr = RankOf(squares[i]);
        if (std::abs(pf - kf) == 2 && (pr == kr || SlidesToLine(position, squares[i], true, kr)))
            return true;
        if (std::abs(pr - kr) == 2 && (pf == kf || SlidesToLine(position, squares[i], false, kf)))
            return true;
    }
    return false;
}

bool HasWhiteRookOrQueenContactWithBlackKing(const TChessboard& position)
{
    uint8_t squares[20];
    const int n = WhiteHeavySquares(position, false, squares);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const bool blackToMove = !position.IsWhiteToMove();
    const int8_t checker = position.m_chBlackKingChecker;
    for (int i = 0; i < n; ++i) {
        const uint8_t s = squares[i];
        const int pf = FileOf(s), pr = RankOf(s);
        bool holds = true;
        if (Chebyshev(pf, pr, kf, kr) == 1) {
            if (blackToMove) {
                uint8_t entry = 0;
                if (checker >= 0 && checker != static_cast<int8_t>(s)) {
                    TChessboard lifted = position;
                    lifted.m_board[Square(kf, kr)] = EMPTY;
                    holds = lifted.IsSquareAttackedByWhiteScan(pf, pr);
                } else {
                    holds = position.IsSquareAttackedByWhite(pf, pr) && !position.FindLegalBlackAttacker(pf, pr, &entry);
                }
            }
            if (!holds)
                continue;
            if (pf == kf || pr == kr)
                return true;
        }
        if (std::abs(pf - kf) == 1 && SlidesBeyondKing(position, s, true))
            return true;
        if (std::abs(pr - kr) == 1 && SlidesBeyondKing(position, s, false))
            return true;
    }
    return false;
}

uint8_t CountBlackKingSecondRingSquaresCapped(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    uint8_t count = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            const int f = kf + df, r = kr + dr;
            if (std::max(std::abs(df), std::abs(dr)) != 2 || f < 0 || f > 7 || r < 0 || r > 7)
                continue;
            if ((position.m_board[Square(f, r)] & BLACK) == 0 && !position.IsSquareAttackedByWhite(f, r) && ++count == 3)
                return 3;
        }
    return count;
}

uint8_t CountBlackKingFlightsFromEdgeHalf(const TChessboard& position, int file, int rank)
{
    TChessboard lifted = position;
    lifted.m_board[Square(position.m_byBlackKingFile, position.m_byBlackKingRank)] = EMPTY;
    int n = 0, k = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7 || (lifted.m_board[Square(f, r)] & BLACK))
                continue;
            if (!lifted.IsSquareAttackedByWhite(f, r)) {
                ++n;
                k += IsEdge(f, r) ? 1 : 0;
            }
        }
    return static_cast<uint8_t>(n - k / 2);
}

bool HasQueenDoubleAttackNextTo(const TChessboard& position, uint8_t square)
{
    if (position.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        return false;
    const uint8_t queen = position.m_byWhiteQueenSquare;
    const int sf = FileOf(square), sr = RankOf(square);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = sf + df, r = sr + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7)
                continue;
            uint8_t entry = 0;
            if (position.FindBlackAttackerPinMarked(f, r, &entry))
                continue;
            uint8_t attackers[40];
            const uint8_t n = position.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, attackers);
            if (n < 2)
                continue;
            for (uint8_t i = 0; i < n; ++i)
                if (attackers[i] == queen)
                    return true;
        }
    return false;
}
