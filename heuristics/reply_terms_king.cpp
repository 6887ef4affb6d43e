// Score terms of the Black-reply ordering (see reply_scoring.h) for Black king moves: the wrong-bishop pawn, the
// edge heuristics, the surrounded king's flights, the race against a lone White pawn, the king's edge value, the
// White pieces and Black pawns around the king's old and new squares, the pawn races, and White's checks left.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_terms_a.h"

using board_lines::KingDistance;
using reply_terms_a::BlackKingEdgeDistance;
using reply_terms_a::IsCornerSquare;
using reply_terms_a::IsEdgeSquare;
using reply_terms_a::LoneMinorOrdinal;

namespace {

bool HasBit(uint32_t mask, uint32_t bit) { return (mask & bit) != 0; }
bool HasWhiteHeavyPiece(const TChessboard& p)
{
    return p.m_byPieceCount[PC_WHITE_QUEENS] + p.m_byPieceCount[PC_WHITE_ROOKS] != 0;
}

// The low-material condition of a position: one White officer, or two without a White queen or rook, or
// SH_KEEPKINGONTHEEDGE with a Black officer and three or more Black pawns near promotion.
bool IsLowMaterial(const TChessboard& p)
{
    const int officers = WhiteOfficers(p);
    if (officers == 1 || (officers == 2 && !HasWhiteHeavyPiece(p)))
        return true;
    return HasBit(p.m_dwSpecialHeuristics, SH_KEEPKINGONTHEEDGE) && BlackOfficers(p) != 0
           && CountBlackPawnsNearPromotion(p, true) >= 3;
}

// An attacker list's count less its pinned entries, and less an entry behind a pinned one along its chain.
int EffectiveAttackerCount(const uint8_t* entries, int count)
{
    int n = count;
    bool chain = false;
    for (int i = 0; i < count; ++i) {
        if (chain) {
            if ((entries[i - 1] & 0x80) != 0)
                --n;
            else
                chain = false;
        }
        if ((entries[i] & 0x40) != 0) {
            --n;
            if ((entries[i] & 0x80) != 0)
                chain = true;
        }
    }
    return n;
}

// The edge value of the king's new square, with the set-up flags, the running pawns and the captured piece.
int KingEdgeValue(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const int d = BlackKingEdgeDistance(a);
    const bool corner = IsCornerSquare(r.m_byTo);
    const int base = s.m_pass.m_chKingEdgeBase;
    const auto value = [&](int cornerValue, int edgeValue) { return d > 0 ? 1 - d : corner ? cornerValue : edgeValue; };
    if ((b.m_shSetupFlags & 0x8) != 0)
        return value(3, 1) - base;
    if (s.m_call.m_bRunningPawnSignal) {
        if (s.m_call.m_bLightScoring)
            return 0;
        const int limit = KingDistance(a.WhiteKingSquare(), a.BlackKingSquare()) >= 4 || WhiteOfficers(a) <= 1 ? 1 : 2;
        if (CountBlackKingFlightSquaresKingLifted(a) > limit)
            return 0;
    }
    if ((b.m_shSetupFlags & 0x2) == 0)
        return value(8, 4) - base;
    int j = value(20, 12) - base;
    if (j == 0) {
        if (d == 0 && b.m_byPieceCount[PC_WHITE_QUEENS] + b.m_byPieceCount[PC_WHITE_ROOKS] < 2)
            r.m_shPoints -= 2;
        return 0;
    }
    j += 8 * board_lines::Sign(j / 4);
    if (j > 0 && r.m_byCapturedOrdinal >= 2)
        j = 0;
    return j;
}

// A Black pawn on a square next to the king's new square. `applied` is the edge value added by the reply, taken
// back at most once.
void ScorePawnBesideKing(TReplyScoring& s, uint8_t n, int& applied)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const TReplyCallValues& call = s.m_call;
    const int pf = FileOf(n), pr = RankOf(n);
    const bool pinnedBefore = !b.PassesBlackPinRule(pf, pr, pf, pr - 1);
    const bool pinnedAfter = !a.PassesBlackPinRule(pf, pr, pf, pr - 1);
    const bool listed = call.m_runningPawns.Contains(n);
    const bool safe = IsBlackPawnSafe(a, pf, pr, 0) != 0;
    const bool noHeavy = !HasWhiteHeavyPiece(a);
    const bool fewOfficers = WhiteOfficers(a) <= 1 || (WhiteOfficers(a) <= 2 && noHeavy);
    const auto unstoppable = [&] { return !call.m_bShortHorizon && pr == 1 && CanWhiteStopBlackPromotion(a, pf, 1) < 1; };
    const auto withdraw = [&] {
        if (applied > 0) {
            r.m_shAdjustment -= applied;
            applied = 0;
        }
    };
    // The pawn's promotion charge: `points` off when White cannot stop it, one more and the edge value back with
    // few White officers.
    const auto charge = [&](int points) {
        if (!unstoppable())
            return;
        r.m_shPoints -= points;
        if (fewOfficers) {
            r.m_shPoints -= 1;
            withdraw();
        }
    };
    const uint8_t king = a.BlackKingSquare();
    if (listed) {
        if (!safe) {
            r.m_shAdjustment += noHeavy ? 4 : 1;
        } else if (pinnedBefore && !pinnedAfter) {
            int c = 0;
            if (KingDistance(Square(pf, pr - 1), king) == 1) {
                c = 2;
                for (int rank = pr - 2; rank >= 0; --rank)
                    if (KingDistance(Square(pf, rank), king) != 1)
                        c = 1;
            }
            r.m_shAdjustment -= 2 + c;
            charge(1);
        } else if (!pinnedBefore && !pinnedAfter && unstoppable()) {
            r.m_shPoints -= 1;
        }
        return;
    }
    if (safe) {
        bool lowerRunner = false;
        for (int i = 0; i < call.m_runningPawns.m_byCount; ++i)
            lowerRunner = lowerRunner || RankOf(call.m_runningPawns.m_bySquares[i]) < pr;
        const bool keepEdge = HasBit(a.m_dwSpecialHeuristics, SH_KEEPKINGONTHEEDGE) && BlackOfficers(a) != 0
                              && CountBlackPawnsNearPromotion(a, true) >= 3;
        r.m_shAdjustment -= noHeavy || ((WhiteOfficers(a) == 1 || keepEdge) && !lowerRunner) ? 4 : 1;
        charge(2);
        return;
    }
    if (!IsLowMaterial(a) || HasPawnOrWhiteKingInFileZone(a, pf, pr))
        return;
    if (n == r.m_byTo + 8 && r.m_byCapturedKind == 0) {
        r.m_shAdjustment += 2;
        return;
    }
    const uint8_t oldKing = r.m_byFrom;
    if (KingDistance(n, oldKing) <= 1)
        return;
    if (a.IsSquareAttackedByWhite(pf, pr) && !a.IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(pf, pr, oldKing)) {
        r.m_shPoints -= 1;
        return;
    }
    const uint8_t below = a.m_board[Square(pf, pr - 1)];
    const bool whiteBelow = (below & WHITE) != 0 && below != WQ && below != WK;
    if ((a.IsSquareAttackedByWhite(pf, pr - 1) || whiteBelow)
        && !a.IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(pf, pr - 1, oldKing))
        r.m_shAdjustment -= 3;
}

// White pieces left behind and Black pawns beside the new square, officers abandoned next to the old one.
void ScoreNeighbourhood(TReplyScoring& s, int& applied)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t f = r.m_byFrom, t = r.m_byTo;
    const bool pawnLists = s.m_call.m_runningPawns.m_byCount != 0 || s.m_call.m_secondPawns.m_byCount != 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            const int nf = FileOf(t) + dx, nr = RankOf(t) + dy;
            if (IsOnBoard(nf, nr)) {
                const uint8_t n = Square(nf, nr);
                const uint8_t code = b.m_board[n];
                if ((code & WHITE) != 0 && KingDistance(n, f) >= 2 && !a.IsSquareAttackedByWhite(nf, nr)) {
                    if (code == WP && HasPawnOrWhiteKingAhead(b, nf, nr) && pawnLists)
                        r.m_shAdjustment -= 1;
                    else
                        r.m_shPoints -= 1;
                }
                if (code == BP)
                    ScorePawnBesideKing(s, n, applied);
            }
            const int mf = FileOf(f) + dx, mr = RankOf(f) + dy;
            if (r.m_byCapturedOrdinal >= 2 || !IsOnBoard(mf, mr))
                continue;
            const uint8_t m = Square(mf, mr);
            const uint8_t officer = b.m_board[m];
            const uint8_t kind = officer & KIND_MASK;
            if ((officer & BLACK) == 0 || kind == KIND_KING || kind == KIND_PAWN || KingDistance(m, t) < 2)
                continue;
            uint8_t white[40], black[40];
            const int whites = a.CollectWhiteAttackersWithKingPinMarkedXRay(mf, mr, white);
            if (whites == 0)
                continue;
            const int blacks = a.CollectBlackAttackersWithKingPinMarkedXRay(mf, mr, black);
            if (EffectiveAttackerCount(white, whites) > EffectiveAttackerCount(black, blacks))
                r.m_shPoints += LoneMinorOrdinal(s, officer, true);
        }
}

// The pawn-race sums of a pawn list for a king square: distance weights, pawns next to the king, and pawns whose
// next squares the king reaches. Bytes, as the race tables keep them.
struct TRaceSums {
    uint8_t m_by1 = 0, m_by2 = 0, m_by3 = 0;
};

TRaceSums SumPawnRace(const TSquareList& list, uint8_t king)
{
    static constexpr uint8_t Weight[8] = {0, 8, 4, 2, 2, 1, 1, 0};
    TRaceSums sums;
    for (int i = 0; i < list.m_byCount; ++i) {
        const uint8_t pawn = list.m_bySquares[i];
        const int w = Weight[RankOf(pawn)];
        const int e = KingDistance(pawn, king);
        sums.m_by1 = static_cast<uint8_t>(sums.m_by1 + (e - 1) * w);
        if (e != 1)
            continue;
        sums.m_by2 = static_cast<uint8_t>(sums.m_by2 + w);
        if (RankOf(pawn) >= 1 && KingDistance(static_cast<uint8_t>(pawn - 8), king) == 1) {
            sums.m_by3 = static_cast<uint8_t>(sums.m_by3 + w);
            if (RankOf(pawn) >= 2 && KingDistance(static_cast<uint8_t>(pawn - 16), king) == 1)
                sums.m_by3 = static_cast<uint8_t>(sums.m_by3 + w);
        }
    }
    return sums;
}

void ScorePawnRaces(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const auto deltas = [&](const TSquareList& list, int& d1, int& d2, int& d3) {
        const TRaceSums after = SumPawnRace(list, a.BlackKingSquare()), before = SumPawnRace(list, b.BlackKingSquare());
        d1 = after.m_by1 - before.m_by1;
        d2 = after.m_by2 - before.m_by2;
        d3 = after.m_by3 - before.m_by3;
    };
    int d1, d2, d3;
    const TSquareList& second = s.m_call.m_secondPawns;
    if (second.m_byCount != 0) {
        deltas(second, d1, d2, d3);
        r.m_shAdjustment += d1 / 4 - d2 / 2 - d3 / 2;
        if (second.m_byCount >= 2 && CountLowSquaresNearBlackKing(a, second) >= 2)
            r.m_shPoints -= 2;
    }
    const TSquareList& running = s.m_call.m_runningPawns;
    if (running.m_byCount != 0) {
        deltas(running, d1, d2, d3);
        if (HasWhiteHeavyPiece(b))
            r.m_shAdjustment += d1 / 8 - d3 / 4 - d2 / 4;
        else
            r.m_shAdjustment += d1 / 16 - d3 / 8 - d2 / 8;
    }
}

// SH_FINDFORCEDMATE: White's checks that Black cannot answer by taking the checker.
void ScoreForcedMateChecks(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    int base = r.m_shPoints;
    if ((CountUndefendedWhiteOfficersNextToBlackKing(a) >> 8) >= 2)
        base -= 1;
    TMove checks[TChessboard::MAX_GENERATED_MOVES + 1];
    const int k = ListWhiteUncapturableChecks(a, checks);
    if (a.m_chWhiteKingChecker >= 0) {
        r.m_shPoints = static_cast<int16_t>(base + k);
    } else if (k == 0
               || (k == 1 && b.m_byPieceCount[PC_WHITE_QUEENS] == 0 && CountBlackKingFlightsAfterMove(a, checks[0]) >= 4)) {
        r.m_shPoints = static_cast<int16_t>(base - (CanWhitePawnCheckBlackKing(a) ? 1 : 3));
    } else {
        int add = k;
        if (!HasWhiteHeavyPiece(a) && CountBlackKingFlightSquaresKingLifted(a) > s.m_pass.m_byBlackKingFlights)
            add /= 2;
        r.m_shPoints = static_cast<int16_t>(
            base + add + BestCaptureByWhiteCheck(a, checks, k, s.m_call.m_bPromotingBlackPawn));
    }
    TMove scratch[TChessboard::MAX_GENERATED_MOVES + 1];
    if (AddWhiteSixthRankPawnMoves(a, 0, scratch) != 0)
        r.m_shPoints += 1;
}

// Lone White pawn (set-up flag 0x400): the king takes it, or the change of its distance to the pawn's front square.
void ScoreLoneWhitePawn(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    uint8_t pawn = 0;
    while (pawn < 64 && b.m_board[pawn] != WP)
        ++pawn;
    if (pawn >= 56)
        return;
    if (r.m_byTo == pawn) {
        r.m_shPoints -= b.m_byPieceCount[PC_WHITE_BISHOPS] + b.m_byPieceCount[PC_WHITE_KNIGHTS] <= 1 ? 3 : 1;
        return;
    }
    const uint8_t front = static_cast<uint8_t>(pawn + 8);
    const auto distance = [front](uint8_t square) {
        const int df = std::abs(FileOf(square) - FileOf(front)), dr = std::abs(RankOf(square) - RankOf(front));
        return 2 * std::max(df, dr) + std::min(df, dr);
    };
    r.m_shAdjustment += static_cast<int8_t>(distance(r.m_byTo) - distance(r.m_byFrom));
}

} // namespace

void ScoreReplyBlackKingMove(TReplyScoring& s)
{
    TReplyValues& r = s.m_reply;
    if (r.m_byMovingPiece != BK)
        return;
    ++s.m_pass.m_byKingReplies;
    if (r.m_bCentreDistanceChanged)
        return;
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    const TReplyCallValues& call = s.m_call;
    const uint32_t mask = b.m_dwSpecialHeuristics;
    const uint8_t f = r.m_byFrom, t = r.m_byTo;
    const uint8_t wrongBishopPawn = s.m_pass.m_byWrongBishopPawn;
    if ((b.m_wStateFlags & SF_WRONG_BISHOP) != 0 && wrongBishopPawn < 64)
        r.m_shPoints += static_cast<int8_t>(ScoreSquareForBlackKing(a, FileOf(wrongBishopPawn), RankOf(wrongBishopPawn)))
                        - s.m_pass.m_chWrongBishopPawnScore;
    const int ef = EdgeDistance[FileOf(f)], er = EdgeDistance[RankOf(f)];
    if (HasBit(mask, SH_KEEPKINGONTHEEDGE)) {
        if (BlackKingEdgeDistance(a) != 0)
            r.m_shAdjustment -= ef + er + 4;
    } else if (HasBit(mask, SH_KEEPKINGWITHINEXTEDGE)) {
        if (std::min(ef, er) < std::min(EdgeDistance[FileOf(t)], EdgeDistance[RankOf(t)]))
            r.m_shAdjustment -= ef + er + 2;
    }
    if (HasBit(mask, SH_ASSERTBLACKKINGSURROUNDED) && !call.m_bLightScoring) {
        const int flights = CountBlackKingFlightSquaresKingLifted(a), before = s.m_pass.m_byBlackKingFlights;
        if (flights >= before || (r.m_byCapturedKind == 0 && a.m_chWhiteKingChecker < 0))
            r.m_shAdjustment += 2 * (before - flights);
    }
    const uint8_t* c = b.m_byPieceCount;
    bool neighbourhood = false;
    if ((b.m_shSetupFlags & 0x400) != 0 && c[PC_WHITE_PAWNS] == 1 && c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] == 0) {
        ScoreLoneWhitePawn(s);
    } else {
        int applied = 0;
        const int j = KingEdgeValue(s);
        if (!HasBit(mask, SH_ASSERTBLACKKINGSURROUNDED) || j < 0 || IsEdgeSquare(t)) {
            r.m_shAdjustment += j;
            applied = j;
        }
        const bool bound = s.m_pass.m_byBlackKingFlights <= 1
                           && (c[PC_WHITE_QUEENS] != 0
                               || (c[PC_WHITE_ROOKS] != 0
                                   && c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] >= 2));
        if (!HasBit(mask, SH_FINDFORCEDMATE) && !call.m_bLightScoring && !bound) {
            ScoreNeighbourhood(s, applied);
            neighbourhood = true;
        }
    }
    if (call.m_bShortHorizon)
        return;
    if (neighbourhood && call.m_bLowMaterial)
        ScorePawnRaces(s);
    if (HasBit(mask, SH_SAVEQUEENROOK) && !HasWhiteUncapturableCheck(a)) {
        if (a.m_byPieceCount[PC_BLACK_QUEENS] == 0)
            r.m_shAdjustment -= 3;
        else
            r.m_shPoints -= 2;
    }
    if (HasBit(mask, SH_FINDFORCEDMATE))
        ScoreForcedMateChecks(s);
}
