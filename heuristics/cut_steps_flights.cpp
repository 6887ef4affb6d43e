// The Black king's flight counts of the surrounded-king heuristic: one algorithm, four members that differ in
// edge-half counting and in the cut test's reach and interposition rules, and two small counting tests.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "heuristics/cut_steps.h"
#include "heuristics/cut_steps_waiting.h"

using board_lines::KingDistance;

namespace {

bool IsEdgeSquare(int file, int rank) { return file == 0 || file == 7 || rank == 0 || rank == 7; }
bool IsEdgeSquare(uint8_t square) { return IsEdgeSquare(FileOf(square), RankOf(square)); }
int Sign(int v) { return (v > 0) - (v < 0); }
bool IsWhiteRookOrQueen(uint8_t code) { return code == WR || code == WQ; }

// Puts the Black king back whichever way the count leaves.
class TLiftedBlackKing {
public:
    explicit TLiftedBlackKing(TChessboard& position) : m_position(position), m_bySquare(position.BlackKingSquare())
    {
        m_position.m_board[m_bySquare] = EMPTY;
    }
    ~TLiftedBlackKing() { m_position.m_board[m_bySquare] = BK; }
    TLiftedBlackKing(const TLiftedBlackKing&) = delete;
    TLiftedBlackKing& operator=(const TLiftedBlackKing&) = delete;

private:
    TChessboard& m_position;
    uint8_t m_bySquare;
};

struct TFlightList {
    uint8_t m_bySquares[8];
    int m_nCount = 0;
    int m_nEffective = 0;
};

// The neighbour scan (file offset outer, rank offset inner) with the king lifted.
template <bool EdgeHalf>
TFlightList ListFlights(const TChessboard& position)
{
    TFlightList list;
    int edges = 0;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int file = kf + df, rank = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(file, rank) || (position.m_board[Square(file, rank)] & BLACK) != 0 ||
                IsSquareAttackedByWhiteXRay(position, file, rank))
                continue;
            list.m_bySquares[list.m_nCount++] = Square(file, rank);
            edges += IsEdgeSquare(file, rank);
        }
    list.m_nEffective = EdgeHalf ? list.m_nCount - edges / 2 : list.m_nCount;
    return list;
}

struct TCounts {
    int wq, wr, wb, wn, black;
    explicit TCounts(const TChessboard& p)
        : wq(p.m_byPieceCount[PC_WHITE_QUEENS]), wr(p.m_byPieceCount[PC_WHITE_ROOKS]),
          wb(p.m_byPieceCount[PC_WHITE_BISHOPS]), wn(p.m_byPieceCount[PC_WHITE_KNIGHTS]),
          black(p.m_byPieceCount[PC_BLACK_QUEENS] + p.m_byPieceCount[PC_BLACK_ROOKS] +
                p.m_byPieceCount[PC_BLACK_BISHOPS] + p.m_byPieceCount[PC_BLACK_KNIGHTS])
    {
    }
    int Officers() const { return wq + wr + wb + wn; }
};

// Squares strictly between two squares of one line hold nothing.
bool IsBetweenEmpty(const TChessboard& position, int f1, int r1, int f2, int r2)
{
    const int sf = Sign(f2 - f1), sr = Sign(r2 - r1);
    for (int f = f1 + sf, r = r1 + sr; f != f2 || r != r2; f += sf, r += sr)
        if (position.m_board[Square(f, r)] != EMPTY)
            return false;
    return true;
}

// Moving the piece on from to the destination opens its line to the White king.
bool ExposesWhiteKing(const TChessboard& position, uint8_t from, uint8_t to)
{
    const int kf = position.m_byWhiteKingFile, kr = position.m_byWhiteKingRank;
    const int df = FileOf(from) - kf, dr = RankOf(from) - kr;
    if (!(df == 0 || dr == 0 || std::abs(df) == std::abs(dr)))
        return false;
    const int tf = FileOf(to) - kf, tr = RankOf(to) - kr;
    const bool onLine = (tf == 0 && tr == 0) ||
                        (Sign(tf) == Sign(df) && Sign(tr) == Sign(dr) && (tf * dr == tr * df));
    return !onLine && position.IsPinnedToWhiteKing(FileOf(from), RankOf(from));
}

// A Black piece can take on the square.
bool BlackTakes(const TChessboard& position, uint8_t square)
{
    uint8_t attacker = 0;
    return position.FindLegalBlackAttacker(FileOf(square), RankOf(square), &attacker);
}

// The rook test of the reach step for a line next to the king: a rank line R with its square T next to the
// king, or (fileLine) a file line. Coordinates are exchanged for a file line.
bool RookTakesLine(const TChessboard& position, uint8_t rook, bool fileLine, int line, uint8_t target)
{
    const int rookLine = fileLine ? FileOf(rook) : RankOf(rook);
    if (rookLine == line) {
        int pieces = 0;
        uint8_t only = 255;
        const int sf = Sign(FileOf(target) - FileOf(rook)), sr = Sign(RankOf(target) - RankOf(rook));
        for (int f = FileOf(rook) + sf, r = RankOf(rook) + sr; Square(f, r) != target; f += sf, r += sr)
            if (position.m_board[Square(f, r)] != EMPTY)
                ++pieces, only = Square(f, r);
        if (pieces != 1)
            return false;
        if (position.m_board[only] & WHITE)
            return true;
        return !ExposesWhiteKing(position, rook, only) && !BlackTakes(position, only);
    }
    const uint8_t q = fileLine ? Square(line, RankOf(rook)) : Square(FileOf(rook), line);
    if (!IsBetweenEmpty(position, FileOf(rook), RankOf(rook), FileOf(q), RankOf(q)) ||
        (q != target && !IsBetweenEmpty(position, FileOf(q), RankOf(q), FileOf(target), RankOf(target))))
        return false;
    return (position.m_board[q] & WHITE) == 0 && !ExposesWhiteKing(position, rook, q) && !BlackTakes(position, q);
}

// The squares of the White rooks (tracked when the lists are valid) and queens, in the order the steps visit them.
int ListWhiteRooks(const TChessboard& position, uint8_t* out)
{
    int n = 0;
    if (position.m_bPieceSquaresValid) {
        for (int i = 0; i < position.m_byPieceCount[PC_WHITE_ROOKS] && i < 2; ++i)
            out[n++] = position.m_byWhiteRookSquares[i];
        return n;
    }
    for (uint8_t sq = 0; sq < 64 && n < 10; ++sq)
        if (position.m_board[sq] == WR)
            out[n++] = sq;
    return n;
}

// Step 2.5: a White queen or rook can take control of the line of the three flights; 3 when Black cannot take it.
bool ReachTestGivesThree(const TChessboard& position, bool fileLine, int d)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int line = fileLine ? kf + d : kr + d / 8;
    const uint8_t target = fileLine ? Square(line, kr) : Square(kf, line);
    const auto queenReaches = [&](uint8_t queen) {
        return fileLine ? CanWhiteQueenReachFileNextToBlackKing(position, line, kr, queen)
                        : CanWhiteQueenReachRankNextToBlackKing(position, kf, line, queen);
    };
    uint8_t rooks[10];
    const int rookCount = ListWhiteRooks(position, rooks);
    uint8_t found = 255;
    if (position.m_bPieceSquaresValid && position.m_byPieceCount[PC_WHITE_QUEENS] > 0 &&
        queenReaches(position.m_byWhiteQueenSquare))
        found = position.m_byWhiteQueenSquare;
    for (int i = 0; found == 255 && i < rookCount; ++i)
        if (RookTakesLine(position, rooks[i], fileLine, line, target))
            found = rooks[i];
    for (uint8_t sq = 0; found == 255 && !position.m_bPieceSquaresValid && sq < 64; ++sq)
        if (position.m_board[sq] == WQ && queenReaches(sq))
            found = sq;
    return found != 255 && !position.CanBlackCaptureWhiteQueenOrRook(found);
}

// Step 2 with the king lifted: 3 when four flights are judged unreal; otherwise the list may be recounted.
template <bool EdgeHalf, bool Reach>
bool FourFlightsUnreal(TChessboard& position, uint8_t limit, TFlightList& list)
{
    const TCounts c(position);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (list.m_nEffective == 4 && limit == 3 && c.wq + c.wr > 0) {
        if (c.wq > 0 && HasCornerFlightCluster(list.m_bySquares, list.m_nCount))
            return true;
        int perFile[8] = {}, perRank[8] = {};
        for (int i = 0; i < list.m_nCount; ++i)
            ++perFile[FileOf(list.m_bySquares[i])], ++perRank[RankOf(list.m_bySquares[i])];
        int d = 0;
        bool fileLine = false;
        for (int f = 0; f < 8 && d == 0; ++f)
            if (perFile[f] == 3)
                d = f - kf, fileLine = true;
        for (int r = 0; r < 8 && d == 0; ++r)
            if (perRank[r] == 3)
                d = 8 * (r - kr);
        if (d != 0) {
            const uint8_t s = static_cast<uint8_t>(Square(kf, kr) + d);
            bool innerFlight = false;
            for (int i = 0; i < list.m_nCount; ++i)
                innerFlight |= !IsEdgeSquare(list.m_bySquares[i]);
            if (IsEdgeSquare(s) && !innerFlight)
                return true;
            if (fileLine ? IsOnBoard(kf + 2 * d, 0) && DoesWhiteRookOrQueenHoldFile(position, kf + 2 * d)
                         : IsOnBoard(0, kr + 2 * Sign(d)) && DoesWhiteRookOrQueenHoldRank(position, kr + 2 * Sign(d)))
                return true;
            if constexpr (Reach) {
                if (ReachTestGivesThree(position, fileLine, d))
                    return true;
            }
            if (c.wq > 0 && c.wq + c.wr >= 2 && !CanBlackOfficerReachBlackKingZone(position))
                return true;
        }
    }
    // Recount without the undefended Black pieces next to the king that two White pieces attack.
    uint8_t removedSquares[8], removedPieces[8];
    int removed = 0;
    position.m_byBlackKingFile = 15;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int file = kf + df, rank = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(file, rank))
                continue;
            const uint8_t sq = Square(file, rank);
            uint8_t attackers[40];
            if ((position.m_board[sq] & BLACK) == 0 || position.IsSquareAttackedByBlack(file, rank) ||
                position.CollectWhiteAttackersWithKingPinMarkedXRay(file, rank, attackers) <= 1)
                continue;
            removedSquares[removed] = sq, removedPieces[removed++] = position.m_board[sq];
        }
    position.m_byBlackKingFile = static_cast<int8_t>(kf);
    for (int i = 0; i < removed; ++i)
        position.m_board[removedSquares[i]] = EMPTY;
    list = ListFlights<EdgeHalf>(position);
    for (int i = 0; i < removed; ++i)
        position.m_board[removedSquares[i]] = removedPieces[i];
    return false;
}

// Step 4.1, the cut test's rules: true sends the count to the flight-by-flight test.
template <bool Reach>
bool CutTestRulesExamine(const TChessboard& position)
{
    const TCounts c(position);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int wkf = position.m_byWhiteKingFile, wkr = position.m_byWhiteKingRank;
    const int e = std::min(EdgeDistance[kf], EdgeDistance[kr]);
    if (c.wr + c.wq > 1 && CanWhiteRookOrQueenReachBlackKingLine(position))
        return true;
    if (c.wq > 0 && c.Officers() > 1 && (e <= 1 || KingDistance(kf, kr, wkf, wkr) == 2))
        return true;
    uint8_t rooks[10];
    const int rookCount = ListWhiteRooks(position, rooks);
    for (int i = 0; i < rookCount; ++i) {
        const int rf = FileOf(rooks[i]), rr = RankOf(rooks[i]);
        const uint8_t onRank = Square(rf, kr), onFile = Square(kf, rr);
        if ((position.m_board[onRank] & WHITE) == 0 && IsBetweenEmpty(position, rf, kr, kf, kr) &&
            IsBetweenEmpty(position, rf, rr, rf, kr) && !position.IsSquareAttackedByBlack(rf, kr))
            return true;
        if ((position.m_board[onFile] & WHITE) == 0 && IsBetweenEmpty(position, kf, rr, kf, kr) &&
            IsBetweenEmpty(position, rf, rr, kf, rr) && !position.IsSquareAttackedByBlack(kf, rr))
            return true;
    }
    if (e == 1 && c.wq + c.wr > 0 && c.Officers() >= 2) {
        const auto heavyOnFile = [&](int file) {
            for (int r = 0; r < 8; ++r)
                if (IsWhiteRookOrQueen(position.m_board[Square(file, r)]))
                    return true;
            return false;
        };
        const auto heavyOnRank = [&](int rank) {
            for (int f = 0; f < 8; ++f)
                if (IsWhiteRookOrQueen(position.m_board[Square(f, rank)]))
                    return true;
            return false;
        };
        if ((kf == 1 && heavyOnFile(3)) || (kf == 6 && heavyOnFile(4)) || (kr == 1 && heavyOnRank(3)) ||
            (kr == 6 && heavyOnRank(4)))
            return true;
    }
    if constexpr (Reach) {
        // Black has just parried a check by interposing: the flights are looked at one by one.
        const TChessboard* parent = position.m_pParent;
        if (parent != nullptr && parent->m_chBlackKingChecker >= 0 &&
            position.m_lastMove.to != static_cast<uint8_t>(parent->m_chBlackKingChecker) &&
            position.BlackKingSquare() != position.m_lastMove.to)
            return true;
    }
    return false;
}

// A White queen near enough to the Black king to close flights.
bool QueenPasses(const TChessboard& position, uint8_t queen)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int qf = FileOf(queen), qr = RankOf(queen);
    if (KingDistance(qf, qr, kf, kr) <= 2)
        return true;
    if (std::abs(qf - kf) <= 1 && IsBetweenEmpty(position, qf, qr, qf, kr + Sign(qr - kr)))
        return true;
    if (std::abs(qr - kr) <= 1 && IsBetweenEmpty(position, qf, qr, kf + Sign(qf - kf), qr))
        return true;
    if (std::abs(std::abs(qf - kf) - std::abs(qr - kr)) <= 2) {
        const int sf = Sign(kf - qf), sr = Sign(kr - qr);
        for (int f = qf + sf, r = qr + sr; IsOnBoard(f, r); f += sf, r += sr) {
            if (KingDistance(f, r, kf, kr) <= 1)
                return true;
            if (position.m_board[Square(f, r)] != EMPTY)
                return false;
        }
    }
    return false;
}

// Step 4.2, the node searches' rules.
bool NodeRulesExamine(const TChessboard& position, int excess)
{
    const TCounts c(position);
    const bool light = c.Officers() <= 2 && c.wq + c.wr <= 1;
    if (excess >= 3 || light)
        return false;
    if (excess == 1)
        return true;
    TSquareList officers;
    if (ListBlackOfficersCoveringBlackKingZone(position, officers) != 0)
        return false;
    if (position.m_bPieceSquaresValid)
        return c.wq > 0 && QueenPasses(position, position.m_byWhiteQueenSquare);
    for (uint8_t sq = 0; sq < 64; ++sq)
        if (position.m_board[sq] == WQ && QueenPasses(position, sq))
            return true;
    return false;
}

// Step 5: true when every flight is closed.
template <bool EdgeHalf>
bool EveryFlightClosed(const TChessboard& position, const TFlightList& list, uint8_t limit)
{
    const TCounts c(position);
    for (int i = 0; i < list.m_nCount; ++i) {
        const uint8_t f = list.m_bySquares[i];
        const int count = EdgeHalf ? CountBlackKingFlightsFromEdgeHalf(position, FileOf(f), RankOf(f))
                                   : CountBlackKingFlightsFrom(position, FileOf(f), RankOf(f));
        if (count <= limit)
            continue;
        if (count == limit + 1 &&
            ((c.wq > 0 && HasQueenDoubleAttackNextTo(position, f)) ||
             (IsEdgeSquare(f) && c.wq + c.wr > 0 && c.Officers() > 2 && c.black == 0) ||
             (c.wr + c.wq >= 2 && HasWhiteRookOrQueenContactWithBlackKing(position) &&
              CountBlackKingSecondRingSquares(position) <= 5)))
            continue;
        if (c.wr + c.wq >= 3 && c.wn + c.wb >= 3 && CountBlackKingSecondRingSquaresCapped(position) <= 2)
            continue;
        return false;
    }
    return true;
}

template <bool EdgeHalf, bool Reach, bool AlwaysCutTestRules>
uint8_t CountEffectiveFlights(TChessboard& position, uint8_t limit, int8_t mode)
{
    TFlightList list;
    {
        TLiftedBlackKing lifted(position);
        list = ListFlights<EdgeHalf>(position);
        if (list.m_nEffective > limit && FourFlightsUnreal<EdgeHalf, Reach>(position, limit, list))
            return 3;
    }
    const uint8_t n = static_cast<uint8_t>(list.m_nEffective);
    if (n <= limit || (!AlwaysCutTestRules && mode == 0))
        return n;
    bool examine = true;
    if (AlwaysCutTestRules || mode == -1)
        examine = CutTestRulesExamine<Reach>(position);
    else if (mode != 1)
        examine = NodeRulesExamine(position, n - limit);
    return examine && EveryFlightClosed<EdgeHalf>(position, list, limit) ? 0 : n;
}

} // namespace

uint8_t CountEffectiveBlackKingFlightsWithReach(TChessboard& position, uint8_t limit, int8_t mode)
{
    return CountEffectiveFlights<false, true, false>(position, limit, mode);
}
uint8_t CountEffectiveBlackKingFlightsEdgeHalfWithReach(TChessboard& position, uint8_t limit, int8_t /*mode*/)
{
    return CountEffectiveFlights<true, true, true>(position, limit, -1);
}
uint8_t CountEffectiveBlackKingFlights(TChessboard& position, uint8_t limit, int8_t mode)
{
    return CountEffectiveFlights<false, false, false>(position, limit, mode);
}
uint8_t CountEffectiveBlackKingFlightsEdgeHalf(TChessboard& position, uint8_t limit, int8_t mode)
{
    return CountEffectiveFlights<true, false, false>(position, limit, mode);
}

bool HasBlackKingMoreFlightsEdgeOnce(TChessboard& position, uint8_t count)
{
    TLiftedBlackKing lifted(position);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    int counted = 0;
    bool edgeSeen = false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int file = kf + df, rank = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(file, rank) || (position.m_board[Square(file, rank)] & BLACK) != 0 ||
                position.IsSquareAttackedByWhite(file, rank))
                continue;
            if (IsEdgeSquare(file, rank)) {
                if (edgeSeen)
                    continue;
                edgeSeen = true;
            }
            if (++counted > count)
                return true;
        }
    return false;
}

uint8_t HasBlackKingCentralFlight(TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int file = kf + df, rank = kr + dr;
            if ((df == 0 && dr == 0) || file < 2 || file > 5 || rank < 2 || rank > 5)
                continue;
            TLiftedBlackKing lifted(position);
            if (!position.IsSquareAttackedByWhiteScan(file, rank))
                return 1;
        }
    return 0;
}
