// Small square and line helpers of the node candidate filter: promotion kinds, square-list distances, pieces
// around a square, checker squares, the Black king's short reach, pawn files, and the score comparisons of the
// filter's sorts.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/king_route_search.h"
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

constexpr int KnightFile[8] = {-2, -2, -1, -1, 1, 1, 2, 2};
constexpr int KnightRank[8] = {-1, 1, -2, 2, -2, 2, -1, 1};

// The squares next to both (f1, r1) and (f2, r2), on the board; calls visit(file, rank) for each, and stops when
// it returns true.
template <typename Visit>
bool AnyCommonNeighbour(int f1, int r1, int f2, int r2, Visit&& visit)
{
    for (int f = std::max(f1, f2) - 1; f <= std::min(f1, f2) + 1; ++f)
        for (int r = std::max(r1, r2) - 1; r <= std::min(r1, r2) + 1; ++r)
            if (IsOnBoard(f, r) && !(f == f1 && r == r1) && !(f == f2 && r == r2) && visit(f, r))
                return true;
    return false;
}

// The first White (W true) or Black piece checking the other king: pawns, line pieces, knights; 255 when none.
template <bool W>
uint8_t FindCheckingPiece(const TChessboard& p)
{
    const int kf = W ? p.m_byBlackKingFile : p.m_byWhiteKingFile, kr = W ? p.m_byBlackKingRank : p.m_byWhiteKingRank;
    const uint8_t own = W ? WHITE : BLACK, pawn = W ? WP : BP, knight = W ? WN : BN;
    const int pr = kr - (W ? 1 : -1);
    if (W ? kr > 1 : kr < 6)
        for (int f = kf - 1; f <= kf + 1; f += 2)
            if (IsOnBoard(f, pr) && p.m_board[Square(f, pr)] == pawn)
                return Square(f, pr);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            const int first = FirstPieceOnRay(p.m_board, kf, kr, df, dr);
            const uint8_t need = own | (df == 0 || dr == 0 ? KIND_ROOK : KIND_BISHOP);
            if (first >= 0 && (p.m_board[first] & need) == need)
                return static_cast<uint8_t>(first);
        }
    for (int i = 0; i < 8; ++i) {
        const int f = kf + KnightFile[i], r = kr + KnightRank[i];
        if (IsOnBoard(f, r) && p.m_board[Square(f, r)] == knight)
            return Square(f, r);
    }
    return 255;
}

} // namespace

uint8_t ListOtherPromotionKinds(uint8_t kind, uint8_t* out)
{
    static constexpr uint8_t Kinds[4] = {KIND_BISHOP, KIND_ROOK, KIND_QUEEN, KIND_KNIGHT};
    const uint8_t k = kind & KIND_MASK;
    if (k != KIND_BISHOP && k != KIND_ROOK && k != KIND_QUEEN && k != KIND_KNIGHT)
        return 0;
    uint8_t n = 0;
    for (uint8_t other : Kinds)
        if (other != k)
            out[n++] = other;
    return n;
}

namespace {

int ListDistance(int file, int rank, uint8_t square)
{
    const int df = std::abs(FileOf(square) - file), dr = std::abs(RankOf(square) - rank);
    return df + dr + 16 * std::max(df, dr);
}

} // namespace

uint8_t MinSquareListDistance(int file, int rank, const TSquareList64& list)
{
    int best = 127;
    for (int i = 0; i < list.m_byCount; ++i)
        best = std::min(best, ListDistance(file, rank, list.m_bySquares[i]));
    return static_cast<uint8_t>(best);
}

uint8_t MaxSquareListDistance(int file, int rank, const TSquareList64& list)
{
    int best = -1;
    for (int i = 0; i < list.m_byCount; ++i)
        best = std::max(best, ListDistance(file, rank, list.m_bySquares[i]));
    return static_cast<uint8_t>(best);
}

bool IsSquareListNearSquare(const TChessboard& position, const uint8_t* squares, int count, uint8_t square)
{
    const int af = FileOf(square), ar = RankOf(square);
    for (int i = 0; i < count; ++i) {
        const int sf = FileOf(squares[i]), sr = RankOf(squares[i]);
        const int d = KingDistance(sf, sr, af, ar);
        if (d <= 1)
            return true;
        if (d == 2 && i + 1 < count && AnyCommonNeighbour(sf, sr, af, ar, [&](int f, int r) {
                return (position.m_board[Square(f, r)] & WHITE) == 0 && !position.IsSquareAttackedByBlack(f, r);
            }))
            return true;
    }
    return false;
}

uint8_t IsBlackOfficerAdjacent(const uint8_t* board, int file, int rank)
{
    for (int f = file - 1; f <= file + 1; ++f)
        for (int r = rank - 1; r <= rank + 1; ++r) {
            if ((f == file && r == rank) || !IsOnBoard(f, r))
                continue;
            const uint8_t code = board[Square(f, r)];
            if (code == BB || code == BR || code == BQ || code == BN)
                return 1;
        }
    return 255;
}

uint8_t CountBlackPiecesAround(const uint8_t* board, int file, int rank)
{
    uint8_t n = 0;
    for (int f = file - 1; f <= file + 1; ++f)
        for (int r = rank - 1; r <= rank + 1; ++r)
            if ((f != file || r != rank) && IsOnBoard(f, r) && (board[Square(f, r)] & BLACK) != 0)
                ++n;
    return n;
}

void CountBlockedCommonNeighbours(const TChessboard& position, uint8_t& counter, int file1, int rank1, int file2,
                                  int rank2)
{
    const bool open = AnyCommonNeighbour(file1, rank1, file2, rank2, [&](int f, int r) {
        return (position.m_board[Square(f, r)] & WHITE) == 0 && !position.IsSquareAttackedByBlack(f, r);
    });
    if (!open)
        ++counter;
}

uint8_t CountEmptySquaresTowardBlackKing(const TChessboard& position, uint8_t square)
{
    const int sf = FileOf(square), sr = RankOf(square);
    const int df = board_lines::Sign(position.m_byBlackKingFile - sf), dr = board_lines::Sign(position.m_byBlackKingRank - sr);
    if (df == 0 && dr == 0)
        return 0;
    uint8_t n = 0;
    for (int dir = 1; dir >= -1; dir -= 2)
        for (int f = sf + dir * df, r = sr + dir * dr; IsOnBoard(f, r) && position.m_board[Square(f, r)] == EMPTY;
             f += dir * df, r += dir * dr)
            ++n;
    return n;
}

bool HasTwoWhiteLinePiecesOnRay(const TChessboard& position, int fileStep, int rankStep)
{
    if (fileStep == 0 && rankStep == 0)
        return false;
    const uint8_t need = WHITE | (fileStep == 0 || rankStep == 0 ? KIND_ROOK : KIND_BISHOP);
    int n = 0;
    for (int f = position.m_byBlackKingFile + fileStep, r = position.m_byBlackKingRank + rankStep; IsOnBoard(f, r);
         f += fileStep, r += rankStep)
        if ((position.m_board[Square(f, r)] & need) == need)
            ++n;
    return n > 1;
}

uint8_t FindLastMovedBlackOfficer(const TChessboard& position)
{
    const TChessboard* q = &position;
    for (int i = 0; i < 9 && q != nullptr && q->m_wPliesLeft < q->m_wPliesAtRoot; ++i) {
        const uint8_t to = q->m_lastMove.to;
        if (to < 64) {
            const uint8_t code = q->m_board[to];
            if (code == BB || code == BR || code == BQ || code == BN)
                return position.m_board[to] == code ? to : 255;
        }
        q = q->m_pParent != nullptr ? q->m_pParent->m_pParent : nullptr;
    }
    return 255;
}

uint8_t FindWhiteCheckingPiece(const TChessboard& position) { return FindCheckingPiece<true>(position); }
uint8_t FindBlackCheckingPiece(const TChessboard& position) { return FindCheckingPiece<false>(position); }

uint8_t GetBlackKingChecker(const TChessboard& position)
{
    const int8_t checker = position.m_chBlackKingChecker;
    if (checker != DOUBLE_CHECK)
        return static_cast<uint8_t>(checker);
    return position.m_pParent != nullptr ? position.m_lastMove.to : FindWhiteCheckingPiece(position);
}

uint8_t GetWhiteKingChecker(const TChessboard& position, int& file, int& rank)
{
    int8_t checker = position.m_chWhiteKingChecker;
    uint8_t square = static_cast<uint8_t>(checker);
    if (checker == DOUBLE_CHECK)
        square = position.m_pParent != nullptr ? position.m_lastMove.to : FindBlackCheckingPiece(position);
    if (square > 63)
        return EMPTY;
    file = FileOf(square);
    rank = RankOf(square);
    return position.m_board[square];
}

bool CanBlackKingReachSquareInTwo(const TChessboard& position, uint8_t square)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int sf = FileOf(square), sr = RankOf(square);
    const int d = KingDistance(kf, kr, sf, sr);
    if (d <= 1)
        return true;
    if (d > 2)
        return false;
    const uint8_t king = position.BlackKingSquare();
    return AnyCommonNeighbour(kf, kr, sf, sr,
                              [&](int f, int r) { return !IsSquareAttackedByWhiteWithBlackPieceLifted(position, f, r, king); });
}

bool CanBlackKingLeaveEdge(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int edge = std::min(EdgeDistance[kf], EdgeDistance[kr]);
    const uint8_t king = position.BlackKingSquare();
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r) {
            if ((f == kf && r == kr) || !IsOnBoard(f, r)
                || IsSquareAttackedByWhiteWithBlackPieceLifted(position, f, r, king))
                continue;
            const uint8_t code = position.m_board[Square(f, r)];
            if ((code & WHITE) != 0 || (code == EMPTY && edge < std::min(EdgeDistance[f], EdgeDistance[r])))
                return true;
        }
    return false;
}

void FindWhiteKingPathToBlackKing(const TChessboard& position, int8_t* out)
{
    out[0] = -1;
    out[1] = -1;
    TChessboard p = position; // the pawn-run test moves the White king for a moment
    const uint8_t whiteKing = p.WhiteKingSquare(), blackKing = p.BlackKingSquare();
    TKingSquareMap allowed{};
    for (uint8_t s = 0; s < 64; ++s) {
        const int f = FileOf(s), r = RankOf(s);
        if (s != blackKing && ((p.m_board[s] & WHITE) != 0 && s != whiteKing))
            continue;
        if (s != blackKing && p.IsSquareAttackedByBlackIgnoringKing(f, r))
            continue;
        const bool nextToKing = KingDistance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) <= 1;
        allowed[s] = nextToKing || !CanBlackPawnRunWithWhiteKingOn(p, s) ? 1 : 0;
    }
    const uint8_t mode = p.m_byRestrictionMode & 3;
    if ((p.m_dwSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) != 0 && mode != 0 && mode != 3)
        for (uint8_t s = 0; s < 64; ++s)
            if (((FileOf(s) + RankOf(s)) & 1) != (mode == 1 ? 1 : 0))
                allowed[s] = 0;
    // Not yet complete: with a White bishop, SH_KEEPKINGONTHEEDGE and the edge pass, the diagonals of the bishop
    // in range of the Black king would be closed where the White king gives the Black king a flight; the range
    // test of that bishop is not built, so those squares stay allowed.
    uint8_t route[64];
    const int8_t length = FindKingPath(p, static_cast<uint8_t>(FileOf(whiteKing)), static_cast<uint8_t>(RankOf(whiteKing)),
                                       p.m_byBlackKingFile, p.m_byBlackKingRank, allowed, route, 0, nullptr, -1);
    if (length > 1) {
        out[0] = static_cast<int8_t>(route[1]);
        out[1] = static_cast<int8_t>(length - 1);
    }
}

uint8_t GetWhiteKingPathLength(const TChessboard& position)
{
    int8_t path[2];
    FindWhiteKingPathToBlackKing(position, path);
    return path[1] > 0 ? static_cast<uint8_t>(path[1]) : 255;
}

int CompareMoveScores(const TMove& a, const TMove& b)
{
    return static_cast<int>(a.extra) - static_cast<int>(b.extra);
}

int CompareMoveScoresUnsigned(const TMove& a, const TMove& b)
{
    return static_cast<int>(static_cast<uint8_t>(a.extra)) - static_cast<int>(static_cast<uint8_t>(b.extra));
}

bool IsWhitePawnPathAttackedByBlack(const TChessboard& position, int file, int rank)
{
    if (rank >= 6 || file < 0 || file > 7)
        return false;
    for (int r = 6; r > rank; --r)
        if (position.IsSquareAttackedByBlack(file, r))
            return true;
    return false;
}

bool HasWhitePawnBelowOnFile(const uint8_t* board, int file, int rank)
{
    for (int r = 0; r < rank && r < 8; ++r)
        if (board[Square(file, r)] == WP)
            return true;
    return false;
}

bool HasBlackPawnAboveOnFile(const uint8_t* board, int file, int rank)
{
    for (int r = rank + 1; r <= 6; ++r)
        if (r >= 0 && board[Square(file, r)] == BP)
            return true;
    return false;
}

bool HasBlackPawnAheadOnAdjacentFiles(const TChessboard& position, int file, int rank)
{
    if (rank >= 6)
        return false;
    for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f)
        if (HasBlackPawnAboveOnFile(position.m_board, f, rank))
            return true;
    return false;
}

uint8_t FindSquareNotAttackedByBlackNear(const TChessboard& position, uint8_t a, uint8_t b)
{
    const auto span = [](int x, int y, int& low, int& high) {
        low = std::min(x, y), high = std::max(x, y);
        if (low == high)
            low = std::max(low - 1, 0), high = std::min(high + 1, 7);
    };
    int f0, f1, r0, r1;
    span(FileOf(a), FileOf(b), f0, f1);
    span(RankOf(a), RankOf(b), r0, r1);
    for (int f = f0; f <= f1; ++f)
        for (int r = r0; r <= r1; ++r) {
            const uint8_t s = Square(f, r);
            if (s != a && s != b && !position.IsSquareAttackedByBlack(f, r))
                return s;
        }
    return 255;
}

void DropKeyFigureAndFFM(TChessboard& position)
{
    for (uint32_t bit : {static_cast<uint32_t>(SH_KEYWHITEFIGURE), static_cast<uint32_t>(SH_FINDFORCEDMATE)})
        if ((position.m_dwSpecialHeuristics & bit) != 0) {
            position.m_dwSpecialHeuristics &= ~bit;
            position.m_dwHeurParams = position.ComputeHeurParams();
        }
}

uint8_t FindNearestSquareInList(const TSquareList64& list, uint8_t square)
{
    if (list.m_byCount == 0)
        return list.m_bySquares[0];
    uint8_t best = list.m_bySquares[0];
    int bestDistance = 8;
    for (int i = 0; i < list.m_byCount; ++i) {
        const uint8_t s = list.m_bySquares[i];
        const int d = KingDistance(FileOf(s), RankOf(s), FileOf(square), RankOf(square));
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
        }
    }
    return best;
}

bool IsSquareCoveredByBlackNonKing(const TChessboard& position, int file, int rank)
{
    uint8_t attackers[36];
    const uint8_t count = position.CollectLegalBlackAttackersWithKing(file, rank, attackers);
    for (int i = 0; i < count; ++i) {
        const uint8_t s = attackers[i] & 0x3F;
        const uint8_t code = position.m_board[s];
        if (code == BK)
            continue;
        // A pawn counts only when it is covered in turn; the chain ends at the pawns above it.
        if (code != BP || IsSquareCoveredByBlackNonKing(position, FileOf(s), RankOf(s)))
            return true;
    }
    return false;
}

bool CanWhiteKnightMoveToSquare(const TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank) || position.m_byPieceCount[PC_WHITE_KNIGHTS] == 0)
        return false;
    const uint8_t target = Square(file, rank);
    const uint8_t row = KnightJumps.m_byRow[target];
    for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
        const uint8_t s = static_cast<uint8_t>(target + KnightJumps.m_chOffsets[row][i]);
        if (position.m_board[s] != WN)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        if (!AreAligned(f, r, position.m_byWhiteKingFile, position.m_byWhiteKingRank)
            || !position.IsPinnedToWhiteKing(f, r))
            return true;
    }
    return false;
}
