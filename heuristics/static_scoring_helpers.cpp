// Small tests of the static pass's terms: diagonal mobility, king walks, Black king steps, pawn boxes, counter
// threats, held squares, bishop steps, the leading White pawn and the runaway Black pawn.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/material_gain_searches.h"
#include "heuristics/pawn_races.h"
#include "heuristics/static_scoring.h"
#include "heuristics/static_scoring_terms.h"
#include "core/predicates/predicate_support.h"

namespace {

constexpr int DIAGONALS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

int Distance(int f1, int r1, int f2, int r2) { return std::max(std::abs(f1 - f2), std::abs(r1 - r2)); }

int WeightedDistance(int f1, int r1, int f2, int r2)
{
    const int df = std::abs(f1 - f2), dr = std::abs(r1 - r2);
    return dr + 16 * std::max(df, dr) + df;
}

template <typename Fits>
bool HasFreeBlackKingNeighbour(const TChessboard& p, Fits&& fits)
{
    return static_terms::AnyNeighbour(p.m_byBlackKingFile, p.m_byBlackKingRank, [&](int f, int r, uint8_t) {
        return fits(f, r) && !p.IsSquareAttackedByWhite(f, r);
    });
}

} // namespace

uint8_t CountDiagonalMobility(const TChessboard& p, uint8_t square)
{
    uint8_t count = 0;
    for (const auto& d : DIAGONALS)
        for (int f = FileOf(square) + d[0], r = RankOf(square) + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t code = p.m_board[Square(f, r)];
            if (code != EMPTY) {
                count = static_cast<uint8_t>(count + ((code & BLACK) != 0 ? 1 : 0));
                break;
            }
            ++count;
        }
    return count;
}

int8_t KingsWalkChange(uint8_t after, uint8_t before)
{
    if (after == 255 && before == 255)
        return 0;
    if (after == 255)
        return 6;
    if (before == 255)
        return -6;
    return static_cast<int8_t>(after - before);
}

bool CanBlackKingStepOffRim(const TChessboard& p)
{
    return HasFreeBlackKingNeighbour(p, [](int f, int r) { return f >= 1 && f <= 6 && r >= 1 && r <= 6; });
}

bool CanBlackKingStepToCentre(const TChessboard& p)
{
    return HasFreeBlackKingNeighbour(p, [](int f, int r) { return f >= 2 && f <= 5 && r >= 2 && r <= 5; });
}

bool HasBlackPawnInBox(const uint8_t* board, int firstFile, int firstRank, int lastFile)
{
    for (int f = std::max(0, firstFile); f <= std::min(7, lastFile); ++f)
        for (int r = std::max(0, firstRank); r <= 6; ++r)
            if (board[Square(f, r)] == BP)
                return true;
    return false;
}

uint8_t FindBlackCounterThreat(const TChessboard& p)
{
    const uint8_t order[3][2] = {{WQ, WQ}, {WR, WR}, {WB, WN}};
    for (const auto& kinds : order)
        for (uint8_t s = 0; s < 64; ++s) {
            if (p.m_board[s] != kinds[0] && p.m_board[s] != kinds[1])
                continue;
            const int f = FileOf(s), r = RankOf(s);
            uint8_t attackers[40];
            const uint8_t n = p.CollectLegalBlackAttackersWithKing(f, r, attackers);
            const bool defended = n != 0 && p.IsSquareAttackedByWhite(f, r);
            for (int i = 0; i < n; ++i) {
                const uint8_t a = p.m_board[attackers[i] & 63];
                const bool cheaper = a != BK && MaterialValue(a) < MaterialValue(p.m_board[s]);
                if (cheaper || !defended)
                    return s;
            }
        }
    return 255;
}

bool IsBlackKingGuarded(const TChessboard& p)
{
    return static_terms::AnyNeighbour(p.m_byBlackKingFile, p.m_byBlackKingRank,
                                      [&](int, int, uint8_t s) { return (p.m_board[s] & BLACK) != 0; });
}

bool IsSquareHeldByOtherWhitePiece(const TChessboard& p, uint8_t square, uint8_t from)
{
    uint8_t attackers[40];
    const uint8_t n = p.CollectWhiteAttackersWithKingPinMarked(FileOf(square), RankOf(square), attackers);
    return n >= 2 || (n == 1 && (attackers[0] & 63) != from);
}

bool CanBishopStepInward(const TChessboard& p, uint8_t square)
{
    const uint8_t side = p.m_board[square] & (WHITE | BLACK);
    const int f = FileOf(square), r = RankOf(square);
    for (const auto& d : DIAGONALS) {
        const int tf = f + d[0], tr = r + d[1];
        if (tf < 1 || tf > 6 || tr < 1 || tr > 6 || (p.m_board[Square(tf, tr)] & side) != 0)
            continue;
        if (side == WHITE ? p.PassesWhitePinRule(f, r, tf, tr) : p.PassesBlackPinRule(f, r, tf, tr))
            return true;
    }
    return false;
}

// Built from its one-line description: the most advanced rank first, then the freest file ahead.
int8_t FindLeadingWhitePawn(const TChessboard& p)
{
    int best = -1, bestRank = -1, bestBlocked = 99;
    for (uint8_t s = 8; s < 56; ++s) {
        if (p.m_board[s] != WP)
            continue;
        int blocked = 0;
        for (int r = RankOf(s) + 1; r <= 7; ++r)
            blocked += p.m_board[Square(FileOf(s), r)] != EMPTY ? 1 : 0;
        if (RankOf(s) > bestRank || (RankOf(s) == bestRank && blocked < bestBlocked)) {
            best = s;
            bestRank = RankOf(s);
            bestBlocked = blocked;
        }
    }
    return static_cast<int8_t>(best);
}

uint8_t FindRunawayBlackPawn(const TChessboard& p)
{
    uint8_t found = 255;
    for (uint8_t s = 8; s < 32; ++s) {
        if (p.m_board[s] != BP)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        if (found != 255 && r > RankOf(found))
            break;
        const uint8_t front = p.m_board[s - 8];
        if ((front & WHITE) != 0) {
            if (front == WQ)
                return 255;
            continue;
        }
        bool guarded = false;
        for (int ff = std::max(0, f - 1); ff <= std::min(7, f + 1) && !guarded; ++ff)
            for (int rr = 0; rr < r && !guarded; ++rr)
                guarded = p.m_board[Square(ff, rr)] == WP;
        if (guarded) {
            for (const int df : {-1, 1})
                if (IsOnBoard(f + df, r - 1) && p.m_board[Square(f + df, r - 1)] == WP)
                    return 255;
            continue;
        }
        if (r + 1 < Distance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, r)) {
            if (p.IsSquareAttackedByBlack(f, r - 1))
                return 255;
            if (found == 255)
                found = s;
        }
    }
    return found;
}

int8_t RateBlackKingPawnDefence(const TChessboard& p, TSquareList64& pawns, int8_t* second)
{
    pawns.Clear();
    int best = 127, bestBlack = 127;
    for (uint8_t s = 8; s < 56; ++s) {
        if (p.m_board[s] != BP || Distance(FileOf(s), RankOf(s), p.m_byBlackKingFile, p.m_byBlackKingRank) <= 1)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        bool protectedByPawn = false;
        for (const int df : {-1, 1})
            protectedByPawn = protectedByPawn
                              || (IsOnBoard(f + df, r + 1) && p.m_board[Square(f + df, r + 1)] == BP
                                  && p.PassesBlackPinRule(f + df, r + 1, f, r));
        if (protectedByPawn)
            continue;
        pawns.AddUnique(s);
        const int w = WeightedDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, r);
        if (w < best) {
            best = w;
            bestBlack = WeightedDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, f, r);
        }
    }
    if (second != nullptr)
        *second = static_cast<int8_t>(std::min(bestBlack, 127));
    return static_cast<int8_t>(std::min(best, 127));
}

// Built from its one-line description: a White pawn is loose when no other White pawn stands on a neighbouring
// file below it (from where it could come to protect it).
uint8_t MaxWhiteKingDistanceToLoosePawns(const TChessboard& p, TSquareList64& pawns)
{
    pawns.Clear();
    int best = -1;
    for (uint8_t s = 8; s < 56; ++s) {
        if (p.m_board[s] != WP)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        bool covered = false;
        for (const int df : {-1, 1})
            for (int rr = 1; rr < r && !covered; ++rr)
                covered = IsOnBoard(f + df, rr) && p.m_board[Square(f + df, rr)] == WP;
        if (covered)
            continue;
        pawns.AddUnique(s);
        best = std::max(best, WeightedDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, r));
    }
    return best < 0 ? 255 : static_cast<uint8_t>(std::min(best, 254));
}

uint8_t RateBishopShieldOfBlackKing(TChessboard& p, uint8_t bishop, uint8_t queen)
{
    TChessboard work = p;
    if (queen < 64 && work.m_board[queen] != EMPTY) {
        if (const int index = PieceCountIndex(work.m_board[queen]); index >= 0)
            --work.m_byPieceCount[index];
        work.m_board[queen] = EMPTY;
        work.RebuildWhitePieceSquares();
    }
    int best = 255;
    static_terms::AnyNeighbour(p.m_byBlackKingFile, p.m_byBlackKingRank, [&](int, int, uint8_t s) {
        if (SquareColour(s) != SquareColour(bishop) || (work.m_board[s] & BLACK) != 0)
            return false;
        int8_t distances[64];
        std::fill(distances, distances + 64, static_cast<int8_t>(-1));
        distances[s] = 0;
        TSquareList64 frontier;
        frontier.Clear();
        frontier.AddUnique(s);
        FillBlackBishopDistancesSafe(work, distances, frontier, bishop);
        if (distances[bishop] >= 0)
            best = std::min<int>(best, distances[bishop]);
        return false;
    });
    return static_cast<uint8_t>(best);
}

bool IsCheckWithoutCapture(const TChessboard& p)
{
    const int8_t checker = p.m_chBlackKingChecker;
    if (checker < 0)
        return false;
    if (checker >= 64)
        return true;
    const int f = FileOf(static_cast<uint8_t>(checker)), r = RankOf(static_cast<uint8_t>(checker));
    uint8_t entry;
    const bool kingTakes = Distance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1
                           && !p.IsAttackedByWhiteWithSquareEmptied(f, r, p.BlackKingSquare());
    return !kingTakes && !p.FindLegalBlackAttacker(f, r, &entry);
}

uint8_t RateStopSquaresFreed(const TChessboard& p, const TSquareList& squares)
{
    uint8_t rating = 0;
    for (int i = 0; i < squares.m_byCount; ++i) {
        const uint8_t s = squares.m_bySquares[i];
        if (!CanWhiteTakeAtOnce(p, s))
            continue;
        if (FileOf(s) % 7 == 0 || RankOf(s) % 7 == 0)
            return 2;
        rating = 1;
    }
    return rating;
}

namespace {

bool IsBlackOfficer(uint8_t code) { return (code & BLACK) != 0 && (code & KIND_MASK) >= KIND_BISHOP; }

// The capture from -> to played on the child slot (a pawn reaching the 8th rank becomes a queen): Black then takes
// no White officer at once.
bool CaptureKeepsOfficers(TChessboard& p, uint8_t from, uint8_t to)
{
    predicates::TTrialSlot slot(p);
    const bool promotes = p.m_board[from] == WP && RankOf(to) == 7;
    return slot.MakeWhite(MakeMove(from, to, promotes ? KIND_QUEEN : 0)) != 0 && !IsWhiteOfficerCapturable(slot.Child());
}

// The cheapest White attacker of the square that is neither pinned nor behind another (only rooks under the
// sweeping rook), when it is worth less than the prey or meets no recapture; 255 when none.
uint8_t CheapestWinningAttacker(const TChessboard& p, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    uint8_t attackers[40];
    const uint8_t n = p.CollectWhiteAttackersPinMarked(f, r, attackers);
    const bool rooksOnly = (p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) != 0;
    uint8_t best = 255;
    for (int i = 0; i < n; ++i) {
        if ((attackers[i] & 0xC0) != 0)
            continue;
        const uint8_t s = attackers[i] & 63, code = p.m_board[s];
        if (code == WK || (rooksOnly && code != WR))
            continue;
        if (best == 255 || MaterialValue(code) < MaterialValue(p.m_board[best]))
            best = s;
    }
    if (best == 255)
        return 255;
    uint8_t entry;
    const bool cheaper = MaterialValue(p.m_board[best]) < MaterialValue(p.m_board[square]);
    const bool noRecapture = !p.FindLegalBlackAttacker(f, r, &entry)
                             && (n > 1 || Distance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) > 1);
    return cheaper || noRecapture ? best : 255;
}

} // namespace

bool CanWhiteWinBlackOfficerByCapture(TChessboard& p)
{
    const uint8_t king = p.WhiteKingSquare();
    if (p.m_chWhiteKingChecker >= 0) {
        TChessboard lifted = p;
        lifted.m_board[king] = EMPTY;
        if (static_terms::AnyNeighbour(p.m_byWhiteKingFile, p.m_byWhiteKingRank, [&](int f, int r, uint8_t s) {
                return IsBlackOfficer(p.m_board[s]) && !lifted.IsSquareAttackedByBlack(f, r) && CaptureKeepsOfficers(p, king, s);
            }))
            return true;
        if (p.m_chWhiteKingChecker >= 64)
            return false;
        const uint8_t checker = static_cast<uint8_t>(p.m_chWhiteKingChecker);
        const uint8_t by = IsBlackOfficer(p.m_board[checker]) ? CheapestWinningAttacker(p, checker) : 255;
        if (by != 255 && CaptureKeepsOfficers(p, by, checker))
            return true;
    }
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackOfficer(p.m_board[s]))
            continue;
        const uint8_t by = CheapestWinningAttacker(p, s);
        if (by != 255 && CaptureKeepsOfficers(p, by, s))
            return true;
    }
    return false;
}

namespace {

// The position with the piece on `lifted` taken off (its counter too), or the position itself.
TChessboard Lifted(const TChessboard& p, uint8_t lifted)
{
    TChessboard q = p;
    if (lifted < 64 && q.m_board[lifted] != EMPTY) {
        if (const int index = PieceCountIndex(q.m_board[lifted]); index >= 0)
            --q.m_byPieceCount[index];
        const bool white = (q.m_board[lifted] & WHITE) != 0;
        q.m_board[lifted] = EMPTY;
        if (white)
            q.RebuildWhitePieceSquares();
    }
    return q;
}

} // namespace

bool DoesWhiteControlBox(const TChessboard& position, int firstFile, int lastFile, int lastRank, uint8_t lifted)
{
    const TChessboard p = Lifted(position, lifted);
    for (int f = std::max(0, firstFile); f <= std::min(7, lastFile); ++f)
        for (int r = 0; r <= std::min(7, lastRank); ++r) {
            if (p.IsSquareAttackedByBlackIgnoringKing(f, r))
                continue;
            if (Distance(f, r, p.m_byWhiteKingFile, p.m_byWhiteKingRank) == 1)
                return true;
            uint8_t attackers[40];
            if (Distance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1
                && p.CollectWhiteAttackersWithKingPinMarked(f, r, attackers) >= 2)
                return true;
        }
    return false;
}

bool IsBoxAttackedByWhite(const TChessboard& position, int firstFile, int lastFile, int lastRank, uint8_t lifted)
{
    const TChessboard p = Lifted(position, lifted);
    for (int f = std::max(0, firstFile); f <= std::min(7, lastFile); ++f)
        for (int r = 0; r <= std::min(7, lastRank); ++r)
            if (p.IsSquareAttackedByWhiteScan(f, r))
                return true;
    return false;
}

bool HasWhitePawnOnSeventhReadyToRun(TChessboard& p)
{
    for (int f = 0; f < 8; ++f) {
        if (p.m_board[Square(f, 6)] != WP || p.m_board[Square(f, 7)] != EMPTY || p.IsSquareAttackedByBlack(f, 6)
            || p.IsSquareAttackedByBlack(f, 7))
            continue;
        if (!CanOtherBlackPieceReachSquare(p, f, 7))
            return true;
    }
    return false;
}

bool CanWhiteAnswerEveryReplyWithGain(TChessboard& position, int plies, int edgeLimit)
{
    // Black's replies make the even ply of the gain search; White's answer follows within the plies.
    return !position.IsWhiteToMove() && CanWhiteForceMaterialGain(position, plies + 1, 1, 0, edgeLimit);
}

bool FindWhiteKingRouteToPawn(TChessboard& position, uint8_t from, uint8_t target, uint8_t obstacle, uint8_t& firstStep)
{
    uint8_t route[64], cache[64];
    int8_t memo[64];
    std::fill(route, route + 64, static_cast<uint8_t>(255));
    std::fill(cache, cache + 64, static_cast<uint8_t>(255));
    std::fill(memo, memo + 64, static_cast<int8_t>(-1));
    if (obstacle < 64)
        cache[obstacle] = 1; // a preset unsafe square is never entered
    route[0] = from;
    if (!FindWhiteKingRoute(position, 1, route, from, target, cache, memo))
        return false;
    firstStep = route[1] < 64 ? route[1] : target;
    return true;
}

uint8_t RateBlackKingRouteToPawns(TChessboard& position, const TSquareList& pawns)
{
    const int whiteOfficers = position.m_byPieceCount[PC_WHITE_QUEENS] + position.m_byPieceCount[PC_WHITE_ROOKS]
                              + position.m_byPieceCount[PC_WHITE_BISHOPS] + position.m_byPieceCount[PC_WHITE_KNIGHTS];
    const int blackOfficers = position.m_byPieceCount[PC_BLACK_QUEENS] + position.m_byPieceCount[PC_BLACK_ROOKS]
                              + position.m_byPieceCount[PC_BLACK_BISHOPS] + position.m_byPieceCount[PC_BLACK_KNIGHTS];
    if (blackOfficers != 0 || whiteOfficers > 1)
        return 0;
    TChessboard work = position;
    if (whiteOfficers == 1) {
        for (uint8_t s = 0; s < 64; ++s)
            if ((work.m_board[s] & WHITE) != 0 && (work.m_board[s] & KIND_MASK) >= KIND_BISHOP) {
                --work.m_byPieceCount[PieceCountIndex(work.m_board[s])];
                work.m_board[s] = EMPTY;
                work.RebuildWhitePieceSquares();
                break;
            }
    }
    int count = 0, total = 0, longest = 0;
    for (int i = 0; i < pawns.m_byCount; ++i) {
        const uint8_t q = pawns.m_bySquares[i];
        if (work.m_board[q] != BP)
            continue;
        const int8_t length = FindBlackKingRoute(work, work.BlackKingSquare(), q, nullptr);
        if (length < 0)
            return 1;
        ++count;
        total += length;
        longest = std::max<int>(longest, length);
    }
    if (count == 0)
        return 1;
    return 2 * total > 10 * count || (total > 4 * count && longest > 7) ? 255 : 0;
}

bool CanWhitePromoteWithoutPiece(TChessboard& position, uint8_t square)
{
    TChessboard work = position;
    if (const int index = PieceCountIndex(work.m_board[square]); index >= 0)
        --work.m_byPieceCount[index];
    const bool white = (work.m_board[square] & WHITE) != 0;
    work.m_board[square] = EMPTY;
    if (white)
        work.RebuildWhitePieceSquares();
    return CanWhitePawnPromoteInTime(work);
}

// Built from its description: the squares the Black king would need are those next to both it and the promotion
// square, and the promotion square itself.
bool IsWhitePawnEndingWon(const TChessboard& p)
{
    for (int f = 0; f < 8; ++f) {
        const uint8_t promotion = Square(f, 7);
        if (p.m_board[Square(f, 6)] != WP || p.m_board[promotion] != EMPTY)
            continue;
        const int d = Distance(f, 7, p.m_byBlackKingFile, p.m_byBlackKingRank);
        if (d > 2)
            return true;
        bool covered = p.IsSquareAttackedByWhite(f, 7);
        static_terms::AnyNeighbour(f, 7, [&](int nf, int nr, uint8_t) {
            if (Distance(nf, nr, p.m_byBlackKingFile, p.m_byBlackKingRank) <= 1 && !p.IsSquareAttackedByWhite(nf, nr))
                covered = false;
            return !covered;
        });
        if (covered)
            return true;
    }
    return false;
}

bool AnyWhitePawnUnstoppable(const TChessboard& p)
{
    for (uint8_t s = 8; s < 56; ++s)
        if (p.m_board[s] == WP && IsWhitePawnUnstoppable(p, s))
            return true;
    return false;
}

uint8_t CountEntombedWhiteOfficers(const TChessboard& p)
{
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if ((p.m_board[s] & WHITE) != 0 && (p.m_board[s] & KIND_MASK) >= KIND_BISHOP && IsWhitePieceEntombed(p, s))
            ++count;
    return count;
}
