// The Black king's surroundings: pieces next to it, flight squares and their counts after a move, White pieces
// that can come to cover a flight square, and the small helpers of the filter's edge heuristics.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

// Calls visit(file, rank) for each neighbour of (file, rank) on the board: file offsets outer, rank offsets inner,
// -1 to +1, the square itself skipped. A true answer stops the walk and is returned.
template <typename Visit>
bool ForEachNeighbour(int file, int rank, Visit&& visit)
{
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df != 0 || dr != 0) && IsOnBoard(f, r) && visit(f, r))
                return true;
        }
    return false;
}

// Flight count of the Black king; with kingLifted the king's own square counts as empty for the attack tests.
uint8_t CountFlights(const TChessboard& p, bool kingLifted)
{
    const uint8_t king = p.BlackKingSquare();
    uint8_t count = 0;
    ForEachNeighbour(p.m_byBlackKingFile, p.m_byBlackKingRank, [&](int f, int r) {
        if ((p.m_board[Square(f, r)] & BLACK) == 0
            && !(kingLifted ? IsSquareAttackedByWhiteWithBlackPieceLifted(p, f, r, king)
                            : p.IsSquareAttackedByWhite(f, r)))
            ++count;
        return false;
    });
    return count;
}

constexpr int Directions[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

// A line piece on a = (af, ar) moving in the directions [first, last) of Directions that the pin rule allows: true
// when a reachable square t is n itself or sees n along a line of the piece's kind with an empty path.
bool SliderReaches(const TChessboard& p, int af, int ar, int nf, int nr, bool straight, bool diagonal)
{
    for (const auto& d : Directions) {
        const bool isStraight = d[0] == 0 || d[1] == 0;
        if ((isStraight && !straight) || (!isStraight && !diagonal))
            continue;
        if (!p.PassesWhitePinRule(af, ar, af + d[0], ar + d[1]))
            continue;
        for (int f = af + d[0], r = ar + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t code = p.m_board[Square(f, r)];
            if ((code & WHITE) != 0)
                break;
            if (f == nf && r == nr)
                return true;
            const bool seesStraight = straight && AreStraight(f, r, nf, nr);
            const bool seesDiagonal = diagonal && AreDiagonal(f, r, nf, nr);
            if ((seesStraight || seesDiagonal) && IsPathEmpty(p.m_board, f, r, nf, nr))
                return true;
            if (code != EMPTY)
                break;
        }
    }
    return false;
}

// The piece on a steps to one of the four neighbours (orthogonal or diagonal) that holds no White piece, legally.
bool CanStepAside(const TChessboard& p, int af, int ar, bool orthogonal)
{
    for (const auto& d : Directions) {
        const bool isStraight = d[0] == 0 || d[1] == 0;
        if (isStraight != orthogonal)
            continue;
        const int f = af + d[0], r = ar + d[1];
        if (IsOnBoard(f, r) && (p.m_board[Square(f, r)] & WHITE) == 0 && p.PassesWhitePinRule(af, ar, f, r))
            return true;
    }
    return false;
}

// The castled rook (king side: on f1; queen side: on d1) sees n with e1 emptied.
bool CastledRookSees(const TChessboard& p, bool kingSide, int nf, int nr)
{
    const int rookFile = kingSide ? 5 : 3;
    if (nr == 0) {
        if (nf == rookFile)
            return true;
        return IsPathEmpty(p.m_board, rookFile, 0, nf, 0, 4);
    }
    if (nf != rookFile)
        return false;
    return IsPathEmpty(p.m_board, rookFile, 0, nf, nr, 4);
}

// The opened-line rule for a king, pawn or knight on a that shields a White slider aimed at n.
bool OpensLineByMove(const TChessboard& p, uint8_t a, int nf, int nr)
{
    const int af = FileOf(a), ar = RankOf(a);
    const uint8_t code = p.m_board[a];
    const bool king = code == WK;
    const bool straight = AreStraight(af, ar, nf, nr);
    const bool diagonal = AreDiagonal(af, ar, nf, nr);
    if (!straight && !diagonal)
        return false;
    const uint8_t* c = p.m_byPieceCount;
    if (straight && c[PC_WHITE_ROOKS] + c[PC_WHITE_QUEENS] == 0)
        return false;
    if (diagonal && c[PC_WHITE_BISHOPS] + c[PC_WHITE_QUEENS] == 0)
        return false;
    if (!IsPathEmpty(p.m_board, af, ar, nf, nr))
        return false;
    const int sf = Sign(af - nf), sr = Sign(ar - nr);
    if (straight ? !p.IsWhiteRookOrQueenOnRay(af, ar, sf, sr) : !p.IsWhiteBishopOrQueenOnRay(af, ar, sf, sr))
        return false;
    TMove moves[32];
    const uint8_t count = p.GenerateWhitePieceMoves(a, moves);
    const uint8_t n = Square(nf, nr);
    for (int i = 0; i < count; ++i) {
        const int tf = FileOf(moves[i].to), tr = RankOf(moves[i].to);
        bool leaves;
        if (straight)
            leaves = af == nf ? tf != af : tr != ar;
        else
            leaves = !IsSquareBetween(moves[i].to, a, n);
        if (!leaves)
            continue;
        if (king ? !p.IsSquareAttackedByBlackWithout(tf, tr, a) : p.PassesWhitePinRule(af, ar, tf, tr))
            return true;
    }
    return false;
}

bool PieceReachesFlight(const TChessboard& p, uint8_t a, int nf, int nr)
{
    const int af = FileOf(a), ar = RankOf(a);
    const uint8_t code = p.m_board[a];
    switch (code) {
    case WK: {
        if (KingDistance(af, ar, nf, nr) == 2) {
            TSquareList common;
            ListCommonNeighbourSquares(a, Square(nf, nr), common);
            for (int i = 0; i < common.m_byCount; ++i) {
                const uint8_t c = common.m_bySquares[i];
                if ((p.m_board[c] & WHITE) == 0 && !p.IsSquareAttackedByBlack(FileOf(c), RankOf(c)))
                    return true;
            }
        }
        if (a == 4 && p.m_chWhiteKingChecker < 0) {
            if ((nr == 0 || nf == 5) && p.m_board[7] == WR && p.CanWhiteCastle(true) && CastledRookSees(p, true, nf, nr))
                return true;
            if ((nr == 0 || nf == 3) && p.m_board[0] == WR && p.CanWhiteCastle(false)
                && CastledRookSees(p, false, nf, nr))
                return true;
        }
        return false;
    }
    case WP: {
        auto blackOn = [&](int f, int r) { return IsOnBoard(f, r) && (p.m_board[Square(f, r)] & BLACK) != 0; };
        auto emptyOn = [&](int f, int r) { return IsOnBoard(f, r) && p.m_board[Square(f, r)] == EMPTY; };
        if (nr >= 3) {
            const int dfile = std::abs(nf - af);
            if (dfile == 2 && nr == ar + 2) {
                const int mf = (af + nf) / 2;
                if (blackOn(mf, ar + 1) && p.PassesWhitePinRule(af, ar, mf, ar + 1))
                    return true;
            }
            if (dfile == 1 && nr == ar + 2 && emptyOn(af, ar + 1) && p.PassesWhitePinRule(af, ar, af, ar + 1))
                return true;
            if (dfile == 1 && ar == 1 && nr == 4 && emptyOn(af, 2) && emptyOn(af, 3)
                && p.PassesWhitePinRule(af, ar, af, 3))
                return true;
            if (dfile == 0 && nr == ar + 2)
                for (int cf = af - 1; cf <= af + 1; cf += 2)
                    if (blackOn(cf, ar + 1) && p.PassesWhitePinRule(af, ar, cf, ar + 1))
                        return true;
        }
        if (ar == 6) {
            for (int pf = af - 1; pf <= af + 1; ++pf) {
                if (!IsOnBoard(pf, 7) || (pf == nf && nr == 7))
                    continue;
                const bool ok = pf == af ? emptyOn(pf, 7) : blackOn(pf, 7);
                if (ok && p.PassesWhitePinRule(af, ar, pf, 7) && IsLineOrKnightPathClear(p, af, ar, pf, 7, nf, nr))
                    return true;
            }
        }
        return false;
    }
    case WB:
        return SliderReaches(p, af, ar, nf, nr, false, true);
    case WQ:
        return SliderReaches(p, af, ar, nf, nr, true, true);
    case WR: {
        if (AreStraight(af, ar, nf, nr)) {
            const int sf = Sign(nf - af), sr = Sign(nr - ar);
            int between = 0, last = -1;
            for (int f = af + sf, r = ar + sr; f != nf || r != nr; f += sf, r += sr)
                if (p.m_board[Square(f, r)] != EMPTY)
                    ++between, last = Square(f, r);
            return between == 1 && (p.m_board[last] & BLACK) != 0 && p.PassesWhitePinRule(af, ar, nf, nr);
        }
        const uint8_t corner1 = Square(nf, ar), corner2 = Square(af, nr);
        if (p.PassesWhitePinRule(af, ar, nf, ar) && IsPathEmpty(p.m_board, af, ar, nf, ar)
            && (p.m_board[corner1] & WHITE) == 0 && IsPathEmpty(p.m_board, nf, ar, nf, nr))
            return true;
        return p.PassesWhitePinRule(af, ar, af, nr) && IsPathEmpty(p.m_board, af, ar, af, nr)
               && (p.m_board[corner2] & WHITE) == 0 && IsPathEmpty(p.m_board, af, nr, nf, nr);
    }
    case WN:
        for (int i = 0; i < KnightJumps.m_byCount[KnightJumps.m_byRow[a]]; ++i) {
            const int j = a + KnightJumps.m_chOffsets[KnightJumps.m_byRow[a]][i];
            const int jf = FileOf(static_cast<uint8_t>(j)), jr = RankOf(static_cast<uint8_t>(j));
            if ((p.m_board[j] & WHITE) == 0 && std::abs(jf - nf) * std::abs(jr - nr) == 2
                && p.PassesWhitePinRule(af, ar, jf, jr))
                return true;
        }
        return false;
    default:
        return false;
    }
}

// Lines uncovered by the piece's own move (the queen opens none).
bool UncoversFlight(const TChessboard& p, uint8_t a, int nf, int nr)
{
    const int af = FileOf(a), ar = RankOf(a);
    const uint8_t code = p.m_board[a];
    const uint8_t* c = p.m_byPieceCount;
    if (code == WR || code == WB) {
        const bool rook = code == WR;
        const bool aimed = rook ? AreDiagonal(af, ar, nf, nr) : AreStraight(af, ar, nf, nr);
        const int sliders = rook ? c[PC_WHITE_BISHOPS] + c[PC_WHITE_QUEENS] : c[PC_WHITE_ROOKS] + c[PC_WHITE_QUEENS];
        if (!aimed || sliders == 0 || !IsPathEmpty(p.m_board, af, ar, nf, nr))
            return false;
        const int sf = Sign(af - nf), sr = Sign(ar - nr);
        const bool behind = rook ? p.IsWhiteBishopOrQueenOnRay(af, ar, sf, sr) : p.IsWhiteRookOrQueenOnRay(af, ar, sf, sr);
        return behind && CanStepAside(p, af, ar, rook);
    }
    if (code == WK || code == WP || code == WN)
        return OpensLineByMove(p, a, nf, nr);
    return false;
}

} // namespace

bool IsWhitePawnNextToBlackKing(const TChessboard& position)
{
    return ForEachNeighbour(position.m_byBlackKingFile, position.m_byBlackKingRank,
                            [&](int f, int r) { return position.m_board[Square(f, r)] == WP; });
}

bool IsProtectedWhitePawnNextToBlackKing(const TChessboard& position)
{
    return ForEachNeighbour(position.m_byBlackKingFile, position.m_byBlackKingRank, [&](int f, int r) {
        if (r <= 1 || position.m_board[Square(f, r)] != WP)
            return false;
        return (f > 0 && position.m_board[Square(f - 1, r - 1)] == WP)
               || (f < 7 && position.m_board[Square(f + 1, r - 1)] == WP);
    });
}

bool HasBlackPieceNearBlackKing(const TChessboard& position, int distance)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int reach = distance + 1;
    for (int r = std::min(7, kr + reach); r >= std::max(0, kr - reach); --r)
        for (int f = std::max(0, kf - reach); f <= std::min(7, kf + reach); ++f)
            if ((position.m_board[Square(f, r)] & BLACK) != 0 && (f != kf || r != kr))
                return true;
    return false;
}

bool CanWhitePieceReachBlackKingFlight(const TChessboard& position, uint8_t square)
{
    if (square > 63 || (position.m_board[square] & WHITE) == 0)
        return false;
    return ForEachNeighbour(position.m_byBlackKingFile, position.m_byBlackKingRank, [&](int nf, int nr) {
        return PieceReachesFlight(position, square, nf, nr) || UncoversFlight(position, square, nf, nr);
    });
}

bool IsBlackRookOrQueenOnRay(const uint8_t* board, int file, int rank, int fileStep, int rankStep)
{
    if (fileStep == 0 && rankStep == 0)
        return false;
    const int sq = FirstPieceOnRay(board, file, rank, fileStep, rankStep);
    return sq >= 0 && (board[sq] & 0x88) == 0x88;
}

bool IsBlackBishopOrQueenOnRay(const uint8_t* board, int file, int rank, int fileStep, int rankStep)
{
    if (fileStep == 0 && rankStep == 0)
        return false;
    const int sq = FirstPieceOnRay(board, file, rank, fileStep, rankStep);
    return sq >= 0 && (board[sq] & 0x84) == 0x84;
}

uint8_t ClampToInnerLine(int index)
{
    static constexpr uint8_t InnerLine[8] = {1, 1, 2, 3, 4, 5, 6, 6};
    return InnerLine[index & 7];
}

bool IsEdgeHeuristicActive(const TChessboard& position, bool withSurrounded)
{
    return (position.m_dwSpecialHeuristics & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE)) != 0
           || (withSurrounded && (position.m_dwSpecialHeuristics & SH_ASSERTBLACKKINGSURROUNDED) != 0);
}

bool IsOnMainDiagonal(uint8_t square)
{
    constexpr uint64_t MainDiagonals = 0x8040201008040201ULL | 0x0102040810204080ULL;
    return square < 64 && ((MainDiagonals >> square) & 1) != 0;
}

// ---- Flight counts -----------------------------------------------------------------------------------------

uint8_t CountBlackKingFlightSquares(const TChessboard& position) { return CountFlights(position, false); }

uint8_t CountBlackKingFlightSquaresKingLifted(const TChessboard& position)
{
    return CountBlackKingFlightsFrom(position, position.m_byBlackKingFile, position.m_byBlackKingRank);
}

uint8_t ListBlackKingFlightSquares(const TChessboard& position)
{
    uint8_t count = 0;
    uint8_t* out =
        position.m_pSearchContext != nullptr ? position.m_pSearchContext->m_state.m_byFlightSquares : nullptr;
    ForEachNeighbour(position.m_byBlackKingFile, position.m_byBlackKingRank, [&](int f, int r) {
        if ((position.m_board[Square(f, r)] & BLACK) == 0 && !position.IsSquareAttackedByWhite(f, r)) {
            if (out != nullptr)
                out[count] = Square(f, r);
            ++count;
        }
        return false;
    });
    return count;
}

uint8_t CountBlackKingFlightsFrom(const TChessboard& position, int file, int rank)
{
    const uint8_t king = position.BlackKingSquare();
    uint8_t count = 0;
    ForEachNeighbour(file, rank, [&](int f, int r) {
        const uint8_t s = Square(f, r);
        if ((s == king || (position.m_board[s] & BLACK) == 0)
            && !IsSquareAttackedByWhiteWithBlackPieceLifted(position, f, r, king))
            ++count;
        return false;
    });
    return count;
}

uint8_t CountBlackKingFlightsFromWithoutPiece(TChessboard& position, int file, int rank, uint8_t square)
{
    if (square > 63 || position.m_board[square] == EMPTY)
        return CountBlackKingFlightsFrom(position, file, rank);
    TemporaryPieceRemoval lifted(position, square);
    return CountBlackKingFlightsFrom(position, file, rank);
}

bool HasBlackKingTwoStepEscape(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const uint8_t king = position.BlackKingSquare();
    auto safe = [&](int f, int r) {
        return (position.m_board[Square(f, r)] & BLACK) == 0
               && !IsSquareAttackedByWhiteWithBlackPieceLifted(position, f, r, king);
    };
    return ForEachNeighbour(kf, kr, [&](int nf, int nr) {
        if (!safe(nf, nr))
            return false;
        return ForEachNeighbour(nf, nr, [&](int sf, int sr) { return KingDistance(sf, sr, kf, kr) > 1 && safe(sf, sr); });
    });
}

bool HasQueenSupportedSquareNear(const TChessboard& position, int file, int rank)
{
    static constexpr int Order[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
    if (position.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        return false; // m_byWhiteQueenSquare is stale without a queen
    for (const auto& d : Order) {
        const int f = file + d[0], r = rank + d[1];
        if (!IsOnBoard(f, r))
            continue;
        uint8_t entry;
        if (position.FindBlackAttackerPinMarked(f, r, &entry))
            continue;
        uint8_t entries[40];
        const uint8_t n = position.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, entries);
        if (n < 2)
            continue;
        for (int i = 0; i < n; ++i)
            if (entries[i] == position.m_byWhiteQueenSquare)
                return true;
    }
    return false;
}

bool IsSquareBackedByWhiteRookOrQueen(const TChessboard& position, int file, int rank)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    auto rookOrQueenFrom = [&](int f, int r, int df, int dr) {
        for (; IsOnBoard(f, r); f += df, r += dr)
            if ((position.m_board[Square(f, r)] & 0x48) == 0x48)
                return true;
        return false;
    };
    if (std::abs(file - kf) <= 1 && rank != kr) {
        const int m = Sign(rank - kr), o = kr + m;
        bool clear = true;
        for (int r = std::min(rank, o) + 1; r < std::max(rank, o); ++r)
            if (position.m_board[Square(file, r)] != EMPTY)
                clear = false;
        if (clear)
            return rookOrQueenFrom(file, rank + m, 0, m);
    }
    if (std::abs(rank - kr) > 1 || file == kf)
        return false;
    const int l = Sign(file - kf), m = kf + l;
    if (file != m)
        for (int f = std::min(file, m) + 1; f < std::max(file, m); ++f)
            if (position.m_board[Square(f, rank)] != EMPTY)
                return false;
    return rookOrQueenFrom(file + l, rank, l, 0);
}

bool DoesBlackPieceReachWhiteKingArea(const TChessboard& position, int file, int rank)
{
    const int a = file, b = rank, kf = position.m_byWhiteKingFile, kr = position.m_byWhiteKingRank;
    const uint8_t code = position.m_board[Square(a, b)];
    const int da = std::abs(a - kf), db = std::abs(b - kr);
    if (code == BN)
        return std::max(da, db) <= 3 && !(da > 2 && db > 2);
    if (code == BK)
        return KingDistance(a, b, kf, kr) == 2;
    if ((code & BLACK) != 0 && (code & KIND_ROOK) != 0) {
        // Walk toward the king's file (or rank) until a square within one of it; an occupied square stops.
        auto walk = [&](int f, int r, int df, int dr) {
            for (f += df, r += dr; IsOnBoard(f, r); f += df, r += dr) {
                if (df != 0 ? std::abs(f - kf) <= 1 : std::abs(r - kr) <= 1)
                    return true;
                if (position.m_board[Square(f, r)] != EMPTY)
                    return false;
            }
            return false;
        };
        if (da > 1 && db <= 1) {
            if (walk(a, b, Sign(kf - a), 0))
                return true;
        } else if (da <= 1) {
            if (db <= 1 || walk(a, b, 0, Sign(kr - b)))
                return true;
        }
        if ((code & KIND_BISHOP) == 0)
            return false;
    }
    if ((code & BLACK) != 0 && (code & KIND_BISHOP) != 0) {
        if (a == kf)
            return db < 3;
        if (b == kr)
            return da < 3;
        const int sf = Sign(kf - a), sr = Sign(kr - b);
        for (int f = a + sf, r = b + sr; IsOnBoard(f, r); f += sf, r += sr) {
            if (KingDistance(f, r, kf, kr) <= 1)
                return true;
            if (position.m_board[Square(f, r)] != EMPTY)
                return false;
        }
        return false;
    }
    if (b < kr || kr < b - 2)
        return false;
    return da < 3;
}

bool CanWhiteDenyInnerFlights(TChessboard& position)
{
    return AnyWhiteTrialMove(position, [](const TChessboard& c) {
        const bool innerFlight = ForEachNeighbour(c.m_byBlackKingFile, c.m_byBlackKingRank, [&](int f, int r) {
            return f >= 1 && f <= 6 && r >= 1 && r <= 6 && (c.m_board[Square(f, r)] & BLACK) == 0
                   && !c.IsSquareAttackedByWhite(f, r);
        });
        return !innerFlight;
    });
}

uint8_t CountBlackKingFlightsAfterMove(TChessboard& position, TMove move)
{
    TTrialSlot slot(position);
    const uint8_t result = position.IsWhiteToMove() ? slot.MakeWhite(move) : slot.MakeBlack(move, false);
    if (result == 0)
        return 0; // a refused move: callers pass legal moves
    if (result & 0x80)
        return 8;
    return CountFlights(slot.Child(), true);
}

uint8_t GetMaxBlackKingFlightsAfterReply(TChessboard& position)
{
    TMove moves[MOVE_BUFFER];
    const int generated = GenerateBlackTrialMoves(position, moves);
    if (generated > 255)
        throw ChessException(TOO_MANY_MOVES_MESSAGE); // the legality filter counts in one byte
    const uint8_t count = FilterLegalBlackMoves(position, moves, static_cast<uint8_t>(generated));
    TTrialSlot slot(position);
    uint8_t best = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t result = slot.MakeBlack(moves[i], false);
        if (result == 0)
            continue;
        if (result & 0x80)
            return 9;
        best = std::max(best, CountFlights(slot.Child(), true));
    }
    return best;
}

bool IsStrictlyBetweenOnBothAxes(int8_t x, int8_t y, int8_t x1, int8_t y1, int8_t x2, int8_t y2)
{
    auto between = [](int v, int v1, int v2) { return (v1 < v && v < v2) || (v2 < v && v < v1); };
    return between(x, x1, x2) && between(y, y1, y2);
}
