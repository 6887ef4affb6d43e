// The Black king's surroundings as the mating heuristics see them: a zone score, the own pieces around it, its
// unattacked inner neighbours, the edge it stands on, how far the White king has to come, a corner mate pattern,
// repeated Black queen checks, and whether White's officers or queen can land next to it.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

int KingRing(const TChessboard& p)
{
    return std::min(EdgeDistance[p.m_byBlackKingFile], EdgeDistance[p.m_byBlackKingRank]);
}

// Black pieces on the Black king's neighbour squares, and how many neighbour squares there are.
void CountOwnNeighbours(const TChessboard& p, int& pieces, int& squares)
{
    pieces = squares = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = p.m_byBlackKingFile + df, r = p.m_byBlackKingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            ++squares;
            pieces += (p.m_board[Square(f, r)] & BLACK) != 0;
        }
}

template <int Low, int High>
bool HasUnattackedNeighbourWithin(const TChessboard& p)
{
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = p.m_byBlackKingFile + df, r = p.m_byBlackKingRank + dr;
            if ((df == 0 && dr == 0) || f < Low || f > High || r < Low || r > High)
                continue;
            if (!p.IsSquareAttackedByWhite(f, r))
                return true;
        }
    return false;
}

// The White king may stand on the square in the approach walk (see GetWhiteKingApproachDistance).
bool MayEnter(TChessboard& p, int f, int r, uint8_t whiteKing, int flights)
{
    const uint8_t s = Square(f, r);
    if (s != whiteKing && (p.m_board[s] & WHITE))
        return false;
    if (KingDistance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1)
        return true;
    const uint8_t mode = p.m_byRestrictionMode & 3;
    if (mode == 0 || mode == 3)
        return true;
    if (((f + r) & 1) != (mode & 1))
        return false;
    bool flightTest;
    if (s == whiteKing) {
        flightTest = flights == 0;
    } else if (flights != 0) {
        flightTest = true;
    } else {
        // The count must stay 0 with the White king moved there.
        p.m_board[s] = WK;
        const uint8_t wf = p.m_byWhiteKingFile, wr = p.m_byWhiteKingRank;
        p.m_byWhiteKingFile = static_cast<uint8_t>(f);
        p.m_byWhiteKingRank = static_cast<uint8_t>(r);
        uint8_t moved;
        {
            TemporaryPieceRemoval blackKing(p, p.BlackKingSquare());
            moved = CountBlackKingFlightSquares(p);
        }
        p.m_byWhiteKingFile = wf;
        p.m_byWhiteKingRank = wr;
        p.m_board[s] = EMPTY;
        flightTest = moved == 0;
    }
    return flightTest && !CanBlackPawnRunWithWhiteKingOn(p, s);
}

} // namespace

uint16_t ScoreBlackKingZone(TChessboard& position)
{
    const TChessboard& p = position;
    int score = CountWhiteSafeChecks(position);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    uint8_t entries[40];
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            if (KingDistance(f, r, kf, kr) == 2) {
                score += p.CollectLegalWhiteAttackersWithKing(f, r, entries);
                score -= p.CollectLegalBlackAttackers(f, r, entries);
                continue;
            }
            const uint8_t white = p.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, entries);
            for (int i = 0; i < white; ++i) {
                if (entries[i] & 0xC0)
                    score += 1;
                else
                    score += p.m_board[entries[i]] == WQ ? 3 : 2;
            }
            if ((p.m_board[Square(f, r)] & BLACK) && white > 1)
                score += 1;
            const uint8_t black = p.CollectBlackAttackersPinMarkedXRay(f, r, entries);
            for (int i = 0; i < black; ++i)
                score -= (entries[i] & 0xC0) ? 1 : 2;
        }
    return static_cast<uint16_t>(score);
}

bool HasFewBlackPiecesAroundBlackKing(const TChessboard& position)
{
    int pieces, squares;
    CountOwnNeighbours(position, pieces, squares);
    if (squares == 3)
        return pieces == 0;
    return pieces <= (KingRing(position) == 0 ? 1 : 3);
}

bool IsBlackKingSurroundedByOwnPieces(const TChessboard& position)
{
    int pieces, squares;
    CountOwnNeighbours(position, pieces, squares);
    return pieces == squares;
}

bool HasBlackKingInnerUnattackedNeighbour(const TChessboard& position)
{
    return HasUnattackedNeighbourWithin<1, 6>(position);
}

bool HasBlackKingCentralUnattackedNeighbour(const TChessboard& position)
{
    return HasUnattackedNeighbourWithin<2, 5>(position);
}

uint8_t GetBlackKingEdgeSide(const TChessboard& position)
{
    const int f = position.m_byBlackKingFile, r = position.m_byBlackKingRank;
    const int ring = KingRing(position);
    if (ring > 1)
        return 255;
    const int low = ring, high = 7 - ring;
    if ((f == low || f == high) && (r == low || r == high))
        return 255;
    if (f == low)
        return 1;
    if (f == high)
        return 3;
    return r == low ? 0 : 2;
}

void SpreadKingApproachDistances(TChessboard& position, int8_t* distances, TSquareList64& frontier,
                                 uint8_t whiteKing, int flights)
{
    while (frontier.m_byCount != 0) {
        TSquareList64 next{};
        for (int i = 0; i < frontier.m_byCount; ++i) {
            const uint8_t from = frontier.m_bySquares[i];
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = FileOf(from) + df, r = RankOf(from) + dr;
                    if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                        continue;
                    const uint8_t s = Square(f, r);
                    if (distances[s] >= 0 || !MayEnter(position, f, r, whiteKing, flights))
                        continue;
                    distances[s] = static_cast<int8_t>(distances[from] + 1);
                    if (!position.IsSquareAttackedByBlackIgnoringKing(f, r))
                        next.AddUnique(s);
                }
        }
        frontier = next;
    }
}

uint8_t GetWhiteKingApproachDistance(TChessboard& position)
{
    TChessboard& p = position;
    const uint8_t whiteKing = p.WhiteKingSquare();
    int flights;
    {
        TemporaryPieceRemoval blackKing(p, p.BlackKingSquare());
        flights = CountBlackKingFlightSquares(p);
    }
    int8_t distances[64];
    for (int8_t& d : distances)
        d = -1;
    const uint8_t start = p.BlackKingSquare();
    distances[start] = 0;
    TSquareList64 frontier{};
    frontier.AddUnique(start);
    {
        TemporaryPieceRemoval lifted(p, whiteKing);
        SpreadKingApproachDistances(p, distances, frontier, whiteKing, flights);
    }
    const int d = distances[whiteKing];
    return d < 2 ? 255 : static_cast<uint8_t>(d - 2);
}

int CompareKingDistances(uint8_t a, uint8_t b)
{
    if (a == 255)
        return b == 255 ? 0 : 6;
    if (b == 255)
        return 250;
    return static_cast<int8_t>(static_cast<uint8_t>(a - b));
}

bool IsQueenPawnCornerMatePattern(const TChessboard& position)
{
    const TChessboard& p = position;
    auto pattern = [&](const char* king, const char* queen, const char* pawn, const char* near, const char* empty) {
        auto sq = [](const char* n) { return Square(n[0] - 'a', n[1] - '1'); };
        const uint8_t q = sq(queen), w = sq(pawn), n = sq(near);
        return p.BlackKingSquare() == sq(king) && p.m_board[q] == WQ && p.m_board[w] == WP &&
               KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, FileOf(n), RankOf(n)) <= 2 &&
               p.m_board[sq(empty)] == EMPTY && !p.IsSquareAttackedByBlackIgnoringKing(FileOf(q), RankOf(q)) &&
               !p.IsSquareAttackedByBlackIgnoringKing(FileOf(w), RankOf(w));
    };
    return pattern("h7", "f7", "g7", "g6", "g8") || pattern("a7", "c7", "b7", "b6", "b8");
}

bool HasBlackQueenCheckedRepeatedly(const TChessboard& position)
{
    if (position.m_chWhiteKingChecker < 0)
        return false;
    const TChessboard* p = &position;
    int checks = 0;
    while (p->m_pParent != nullptr && p->m_lastMove.to < 64 && p->m_board[p->m_lastMove.to] == BQ) {
        const TChessboard* r = p->m_pParent->m_pParent;
        if (r == nullptr || r->m_pParent == nullptr)
            return false;
        const int check = r->m_chWhiteKingChecker;
        if (check < 0 || (check != 64 && check != p->m_lastMove.from))
            return false;
        if (++checks >= 4)
            return true;
        p = r;
    }
    return false;
}

bool CanWhiteOfficerTakeOn(const TChessboard& position, int file, int rank)
{
    const TChessboard& p = position;
    const uint8_t s = Square(file, rank);
    const uint8_t code = p.m_board[s];
    if (code == EMPTY) {
        uint8_t fileRank[2];
        return p.FindWhitePieceAttacker(file, rank, fileRank);
    }
    if (code & WHITE)
        return false;
    if (p.m_chWhiteKingChecker >= 0 && p.m_chWhiteKingChecker != s)
        return false; // only the king could take, and it is no officer
    uint8_t entries[40];
    const uint8_t n = p.CollectLegalWhiteAttackers(file, rank, entries);
    for (int i = 0; i < n; ++i) {
        const uint8_t attacker = p.m_board[entries[i] & 0x3F];
        if (attacker != WP && attacker != WK)
            return true;
    }
    return false;
}

bool IsEdgeSquareHeldOnlyByBlackKnight(const TChessboard& position, uint8_t square)
{
    const TChessboard& p = position;
    const int f = FileOf(square), r = RankOf(square);
    if (f >= 1 && f <= 6 && r >= 1 && r <= 6)
        return false;
    uint8_t entries[40];
    const uint8_t n = p.CollectLegalBlackAttackersWithKing(f, r, entries);
    bool knight = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t code = p.m_board[entries[i] & 0x3F];
        if (code == BN)
            knight = true;
        else if (code != BK)
            return false;
    }
    if (!knight)
        return false;
    return !IsBlackKingNextTo(p, f, r) || p.IsSquareAttackedByWhite(f, r);
}

bool CanWhiteQueenMakeSupportedContact(TChessboard& position, uint8_t queen)
{
    TChessboard& p = position;
    const int qf = FileOf(queen), qr = RankOf(queen);
    auto supported = [&](int f, int r) {
        const uint8_t n = Square(f, r);
        if ((p.m_board[n] & WHITE) || !AreAligned(qf, qr, f, r) || !IsWhiteMovePinFree(p, queen, n) ||
            !IsPathEmpty(p.m_board, qf, qr, f, r))
            return false;
        TemporaryPieceRemoval lifted(p, queen);
        uint8_t entry;
        if (p.FindLegalBlackAttacker(f, r, &entry))
            return false;
        return p.FindWhiteAttackerKingFirstPinMarked(f, r, &entry);
    };
    const int checker = p.m_chWhiteKingChecker;
    if (checker < 0) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = p.m_byBlackKingFile + df, r = p.m_byBlackKingRank + dr;
                if ((df != 0 || dr != 0) && IsOnBoard(f, r) && supported(f, r))
                    return true;
            }
        return false;
    }
    if (checker == 64)
        return false;
    const int cf = FileOf(static_cast<uint8_t>(checker)), cr = RankOf(static_cast<uint8_t>(checker));
    return IsBlackKingNextTo(p, cf, cr) && supported(cf, cr);
}
