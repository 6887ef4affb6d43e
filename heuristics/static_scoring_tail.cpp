// The common tail of the static pass's terms: the king walk in a restricted move mode, the lone Black bishop's
// colour, the leading pawn on the 7th rank, the lone-pawn net; the Black pawn counterplay (with the once-only
// restart); a Black pawn left mobile, the Black-pawn endings' officer and sweeping-rook terms and the no-move
// probe of the precalculated data.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/pawn_races.h"
#include "heuristics/pawn_stoppers.h"
#include "heuristics/node_filter_helpers.h"
#include "heuristics/static_scoring.h"
#include "heuristics/static_scoring_terms.h"

using namespace static_terms;

namespace {

constexpr uint16_t FLAG_LONE_BISHOP = 0x10;

// The material balance of the head terms, for the leading-pawn rules.
int Balance(const TStaticCandidate& c) { return static_cast<int8_t>(static_cast<uint8_t>(c.m_byBlackGain - c.m_byCaptureValue)); }

void ApplyLeadingPawnOnSeventh(TChessboard& child, const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const uint8_t lead = static_cast<uint8_t>(x.m_chLeadPawn);
    const TMove& m = c.m_move;
    const int f = FileOf(lead);
    const uint8_t front = static_cast<uint8_t>(lead + 8);
    const int d = Balance(c);
    if (x.m_bLeadPawnStopped) {
        const bool covered = child.IsSquareAttackedByWhite(f, 7);
        if (covered && !x.m_bLeadPawnQueeningCovered)
            c.AddPoints(-1);
        else if (!covered && x.m_bLeadPawnQueeningCovered)
            c.AddPoints(1);
        if (!x.m_bLeadPawnAttacked && m.from != lead) {
            TChessboard lifted = child;
            lifted.m_board[lead] = EMPTY;
            const bool held = m.to == static_cast<uint8_t>(x.m_chLeadPawnStopper)
                              || child.IsSquareAttackedByWhite(FileOf(m.to), RankOf(m.to));
            if (!lifted.IsSquareAttackedByBlack(f, 7) && held)
                c.AddPoints(-2);
        }
        if (x.m_bLeadPawnBlocked && GivesCheck(child) && m.from == front) {
            c.AddPoints(-1);
            if (d >= 1)
                c.AddPoints(-std::max(d, 5));
        }
    } else if (x.m_bLeadPawnBlocked && m.from == front) {
        c.AddPoints(-1);
        if (GivesCheck(child))
            c.AddPoints(-1);
        if (d >= 1)
            c.AddPoints(-std::max(d, 5));
    }
}

bool IsLineOpen(const TChessboard& p, uint8_t from, uint8_t to)
{
    const int df = FileOf(to) - FileOf(from), dr = RankOf(to) - RankOf(from);
    if (from == to || (df != 0 && dr != 0 && std::abs(df) != std::abs(dr)))
        return false;
    const int sf = Sign(df), sr = Sign(dr);
    for (int f = FileOf(from) + sf, r = RankOf(from) + sr; f != FileOf(to) || r != RankOf(to); f += sf, r += sr)
        if (p.m_board[Square(f, r)] != EMPTY)
            return false;
    return true;
}

// The lone queen against a runaway Black pawn: leaving the square in front of it, taking it, checking with it
// attacked, blocking it.
void ApplyQueenBlockade(TChessboard& p, TChessboard& child, const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    const uint8_t b = static_cast<uint8_t>(x.m_chRunawayPawnStop), pawn = static_cast<uint8_t>(b + 8);
    const int pf = FileOf(pawn), pr = RankOf(pawn);
    if (m.from == b) {
        if (m.to != pawn)
            c.AddPoints(1);
        return;
    }
    if (m.to == pawn) {
        if (x.m_bRunawayPawnLoose
            && (Chebyshev(pawn, p.BlackKingSquare()) >= 2 || child.IsSquareAttackedByWhite(pf, pr))
            && !child.IsSquareAttackedByBlackIgnoringKing(pf, pr))
            c.AddPoints(-5);
    } else if (child.m_chBlackKingChecker == static_cast<int8_t>(m.to) && !x.m_bQueenStopsRunaway && x.m_bRunawayPawnLoose) {
        const bool kingHolds = Chebyshev(pawn, child.BlackKingSquare()) == 1 && !child.IsSquareAttackedByWhite(pf, pr);
        if (!kingHolds && IsLineOpen(p, m.to, pawn) && !child.IsSquareAttackedByBlackIgnoringKing(pf, pr)
            && !child.IsSquareAttackedByBlackIgnoringKing(FileOf(m.to), RankOf(m.to))
            && (Chebyshev(m.to, child.BlackKingSquare()) >= 2 || child.IsSquareAttackedByWhite(FileOf(m.to), RankOf(m.to)))) {
            if (CanBlackSavePieceOnSquare(child, pf, pr))
                return;
            c.AddPoints(x.m_otherBlackPawns.m_byCount >= 3 ? -6 : -4);
        }
    }
    if (m.to == b) {
        c.AddPoints(-3);
    } else if (m.to != pawn && IsLineOpen(p, m.to, b)) {
        const uint8_t blocker[1] = {m.to};
        if (!IsBlackKingBoxedAfterPawnBlock(child, FileOf(b), RankOf(b) + 1, blocker, 1))
            c.AddPoints(-2);
    }
}

// The undefended Black minor piece of a queen ending, and the Black king's region after the move.
void ApplyMinorAndRegionTerms(TChessboard& p, TChessboard& child, const TNodeFilterState& state,
                              const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    if (x.m_chBlackMinor >= 0 && x.m_bBlackMinorLoose) {
        const uint8_t minor = static_cast<uint8_t>(x.m_chBlackMinor);
        if (m.to == minor) {
            c.AddPoints(-7);
        } else {
            const uint8_t* queen = std::find(child.m_board, child.m_board + 64, WQ);
            const uint8_t q = static_cast<uint8_t>(queen - child.m_board);
            const bool queenThere = queen != child.m_board + 64;
            const bool queenChecks = queenThere && child.m_chBlackKingChecker == static_cast<int8_t>(q);
            const bool aligned = queenThere && IsLineOpen(child, q, minor);
            const bool threat = (queenChecks && aligned)
                                || (GivesCheck(child) && child.IsSquareAttackedByWhite(FileOf(minor), RankOf(minor)))
                                || (queenThere && IsBlackPiecePinnedBy(child, q));
            if (threat && queenThere && !CanBlackCaptureWhitePiece(child, q)
                && !CanBlackSavePieceOnSquare(child, FileOf(minor), RankOf(minor)))
                c.AddPoints(-5);
        }
    }
    const bool bishop = x.m_chBlackMinor >= 0 && p.m_board[x.m_chBlackMinor] == BB;
    if (bishop && x.m_byKingsDistance < 4 && p.m_wPliesLeft >= 19 && IsCheckWithoutCapture(child))
        c.AddBonus(-2);
    if (p.m_wPliesLeft < 17)
        return;
    if (x.m_chBlackMinor >= 0 && x.m_byBishopShield >= 8 && m.to != static_cast<uint8_t>(x.m_chBlackMinor) && bishop
        && c.m_byBishopShieldAfter < 5 && (!x.m_bRestrictedMode || c.m_byKingApproachAfter >= x.m_byKingApproachDistance))
        c.AddBonus(18);
    const bool officerTaken = c.m_byCaptured != 0 && (c.m_byCaptured & KIND_MASK) != KIND_PAWN;
    const bool farPawn = (c.m_byMoving & KIND_MASK) == KIND_PAWN && Chebyshev(m.to, p.BlackKingSquare()) >= 3;
    if (officerTaken || x.m_byKingApproachDistance >= 32 || farPawn)
        return;
    const int g = CountBlackKingRegionSpan(child) - x.m_byBlackKingRegionSpan;
    if (x.m_bRestrictedMode || x.m_bOfficerCaptureWins || x.m_bQueenHuntOpen || (g < 0 && c.m_byBishopShieldAfter < x.m_byBishopShield))
        c.AddBonus(g);
    else
        c.AddPoints(g);
    (void)state;
}

// Manhattan-like king walk measure of the king routes: the smaller difference plus twice the larger.
int WalkMeasure(uint8_t a, uint8_t b)
{
    const int df = std::abs(FileOf(a) - FileOf(b)), dr = std::abs(RankOf(a) - RankOf(b));
    return std::min(df, dr) + 2 * std::max(df, dr);
}

// The Black king's way to its pawns after the move against the node. True when the White king's route terms may
// follow (the rating did not change).
bool ApplyBlackKingRouteTerm(TChessboard& p, TChessboard& child, const TNodeFilterState& state,
                             const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    if (state.m_bRookVersusSplitPawns && x.m_chLeadPawn >= 0) {
        const int r = m.from == static_cast<uint8_t>(x.m_chLeadPawn) ? RankOf(m.to) : RankOf(static_cast<uint8_t>(x.m_chLeadPawn));
        if (8 - r < p.m_byBlackKingRank - 1)
            return false;
    }
    bool k = RateBlackKingRouteToPawns(child, x.m_joinedBlackPawns) != 0;
    const bool kingCaptures = (c.m_byMoving & KIND_MASK) == KIND_KING && c.m_byCaptured != 0;
    if (!k && x.m_bBlackKingAwayFromPawns && kingCaptures) {
        // Not yet complete: whether the White king can block the Black king's route belongs to the node-filter
        // helpers; it is taken to fail.
        k = !CanBlackKingReachSquareInTwo(child, m.from);
    }
    if (k == static_cast<bool>(x.m_bBlackKingAwayFromPawns))
        return true;
    const int d = (k ? 1 : 0) - x.m_bBlackKingAwayFromPawns;
    int q = x.m_chLowPawn;
    if (q < 0)
        for (int i = 0; i < x.m_joinedBlackPawns.m_byCount; ++i) {
            const uint8_t s = x.m_joinedBlackPawns.m_bySquares[i];
            if (child.m_board[s] == BP && (q < 0 || RankOf(s) < RankOf(static_cast<uint8_t>(q))))
                q = s;
        }
    if (q < 0)
        return false;
    const TChessboard& kings = k ? p : child;
    const int u = WalkMeasure(kings.WhiteKingSquare(), static_cast<uint8_t>(q));
    const int e = WalkMeasure(kings.BlackKingSquare(), static_cast<uint8_t>(q));
    if (u >= e)
        c.AddPoints(-8 * d);
    else if (x.m_byRookFileBetweenPawns != 0 && p.m_byWhiteKingRank < p.m_byBlackKingRank)
        c.AddBonus(-d);
    else if (u >= e - 3 || (c.m_byCaptured != 0 && Chebyshev(m.to, p.BlackKingSquare()) == 2))
        c.AddBonus(-20 * d);
    else
        c.AddBonus(-4 * d);
    return false;
}

// Mutual blockade: the White king's steps along its routes to the undefended Black pawns.
void ApplyWhiteKingRouteTerms(TChessboard& p, TChessboard& child, const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    const int lists = x.m_undefendedPawnsA.m_byCount + x.m_undefendedPawnsB.m_byCount;
    int pointsShare = 0, bonusShare = 0;
    if (c.m_byCaptured != 0) {
        c.AddPoints(x.m_defendedColumnPawns.Contains(m.to) && lists >= 2 ? -1 : -6);
    } else {
        bool routed = false;
        for (const TSquareList* list : {&x.m_undefendedPawnsB, &x.m_undefendedPawnsA}) {
            if (list == &x.m_undefendedPawnsA && routed)
                break;
            for (int i = 0; i < list->m_byCount; ++i) {
                const uint8_t q = list->m_bySquares[i];
                const bool strong = x.m_defendedColumnPawns.Contains(q) && lists >= 2;
                const int first = x.m_chFirstRouteStep[q], second = x.m_chSecondRouteStep[q];
                routed = routed || first >= 0 || second >= 0;
                uint8_t t = static_cast<uint8_t>(Chebyshev(q, child.WhiteKingSquare()));
                if (t == 2)
                    CountBlockedCommonNeighbours(child, t, FileOf(q), RankOf(q), child.m_byWhiteKingFile,
                                                 child.m_byWhiteKingRank);
                const int change = t - Chebyshev(q, p.WhiteKingSquare());
                if (first >= 0)
                    pointsShare += m.to == first ? (strong ? -2 : -4) : (strong ? change : 2 * change);
                if (second >= 0) {
                    if (m.to == second)
                        pointsShare += strong ? -1 : -2;
                    else if (strong)
                        bonusShare += 2 * change;
                    else
                        pointsShare += change;
                }
            }
        }
        c.AddPoints(pointsShare);
        c.AddBonus(bonusShare);
    }
    const bool officerAfter = IsBlackOfficerAdjacent(p.m_board, FileOf(m.to), RankOf(m.to)) == 1;
    const bool officerBefore = IsBlackOfficerAdjacent(p.m_board, FileOf(m.from), RankOf(m.from)) == 1;
    if (officerAfter && !officerBefore) {
        c.AddPoints(-1);
        if (bonusShare + 4 * pointsShare >= 1) {
            c.AddPoints(-pointsShare);
            c.AddBonus(-bonusShare);
        }
    }
}

// 255 when the Black king stands on no edge line; else whether the square is more than `margin` ranks or files away
// from the king's edge line (the rank edge first when the king stands in a corner).
uint8_t RookDistanceFromKingEdgeLine(const TChessboard& p, uint8_t square, int margin)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (kr == 0 || kr == 7)
        return std::abs(RankOf(square) - kr) > margin ? 1 : 0;
    if (kf == 0 || kf == 7)
        return std::abs(FileOf(square) - kf) > margin ? 1 : 0;
    return 255;
}

bool RooksShareLine(const TChessboard& p)
{
    int rooks[2], n = 0;
    for (uint8_t s = 0; s < 64 && n < 2; ++s)
        if (p.m_board[s] == WR)
            rooks[n++] = s;
    return n == 2 && (FileOf(static_cast<uint8_t>(rooks[0])) == FileOf(static_cast<uint8_t>(rooks[1]))
                      || RankOf(static_cast<uint8_t>(rooks[0])) == RankOf(static_cast<uint8_t>(rooks[1])));
}

// The double-rook squeeze of SH_KEEPKINGWITHINEXTEDGE: a rook move that changes whether the rooks stand together and
// away from the king's edge line.
void ApplyDoubleRookSqueeze(const TChessboard& p, const TChessboard& child, TStaticCandidate& c)
{
    if ((p.m_dwSpecialHeuristics & SH_KEEPKINGWITHINEXTEDGE) == 0 || p.m_byPieceCount[PC_WHITE_ROOKS] != 2
        || p.m_byPieceCount[PC_WHITE_QUEENS] != 0 || c.m_byMoving != WR)
        return;
    const uint8_t a = RookDistanceFromKingEdgeLine(p, c.m_move.from, 1);
    const uint8_t a2 = RookDistanceFromKingEdgeLine(child, c.m_move.to, 2);
    if (a == 255 || a2 == 255)
        return;
    const int s = RooksShareLine(p) ? 1 : 0, s2 = RooksShareLine(child) ? 1 : 0;
    const int near2 = a2 == 0 ? 1 : 0, near = a == 0 ? 1 : 0;
    if (s + near2 != s2 + near)
        c.AddPoints(s2 - near2 + near - s < 1 ? 4 : -4);
}

// A queen promotion Black cannot take at once.
bool IsPromotionSafe(const TChessboard& after, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t king = after.WhiteKingSquare();
    const bool kingTakes = Chebyshev(king, square) == 1 && !after.IsSquareAttackedByBlackWithout(f, r, king);
    if (after.m_chWhiteKingChecker >= 0 && after.m_chWhiteKingChecker != static_cast<int8_t>(square))
        return !kingTakes;
    uint8_t entry;
    return !kingTakes && !after.FindLegalWhiteAttacker(f, r, &entry);
}

// A White officer reaches the path of the Black pawn on the square in time.
bool CanWhiteOfficerInterceptPawn(const TChessboard& p, uint8_t square) { return CanWhiteOfficerStopPawn(p, square); }

// A Black pawn that can still move after the candidate: a move after which White can no longer mate, a queen
// promotion White cannot take, or a step White's officers cannot intercept.
void ApplyMobileBlackPawnTerm(TChessboard& child, const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    if (x.m_chLowPawn >= 0 && x.m_chLowPawn < 24)
        return;
    const uint8_t pawn = FindMobileLowBlackPawn(child);
    // The node's low pawn counts as uninterceptable while no officer is known to intercept it.
    if (pawn >= 64 || (x.m_chLowPawn >= 0 && RankOf(pawn) >= x.m_byLowPawnRank))
        return;
    TMove moves[predicates::MOVE_BUFFER];
    const int count = child.GenerateBlackPieceMoves(pawn, moves);
    predicates::TTrialSlot slot(child);
    for (int i = 0; i < count; ++i) {
        const uint8_t promotion = moves[i].PromotionKind();
        if (promotion != 0 && promotion != KIND_QUEEN)
            continue;
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 255) {
            c.AddPoints(8);
            return;
        }
        if (made == 0)
            continue;
        if (promotion == KIND_QUEEN) {
            if (IsPromotionSafe(slot.Child(), moves[i].to)) {
                c.AddPoints(3);
                return;
            }
        } else if (!CanWhiteOfficerInterceptPawn(slot.Child(), moves[i].to)) {
            c.AddPoints(2);
            return;
        }
    }
}

// The score falls by the probe's drop (points four times its sixteenths, bonus the rest).
void ApplyNoMoveProbe(TChessboard& p, TChessboard& child, const TNodeFilterState& state, const TStaticNodeFeatures& x,
                      TStaticCandidate& c)
{
    if (!state.m_bRookVersusSplitPawns)
        return;
    const TMove& m = c.m_move;
    const uint8_t kind = c.m_byMoving & KIND_MASK;
    if (!(kind == KIND_KING || (kind == KIND_PAWN && RankOf(m.to) != 7)) || x.m_chLeadPawn < 0)
        return;
    const int r = m.from == static_cast<uint8_t>(x.m_chLeadPawn) ? RankOf(m.to) : RankOf(static_cast<uint8_t>(x.m_chLeadPawn));
    if (7 - r >= p.m_byBlackKingRank - 1)
        return;
    const uint16_t v = ProbeNoMovePrecalc(child);
    if (v != 0) {
        const int t = NoMoveProbeScoreDrop(v);
        if (t <= 128) {
            c.AddPoints(-4 * (t / 16));
            c.AddBonus(-(t % 16));
        } else {
            c.AddPoints(-32);
            c.AddBonus(128 - t);
        }
    }
    if (kind == KIND_KING && HasPassedWhitePawnBelow(child.m_board, m.to)) {
        c.AddPoints(1);
        if (p.m_byBlackKingRank < 7)
            c.AddPoints(1);
    }
}

// The balance of the Black pawns before and after the move (Black-pawn endings).
void ApplyBlackPawnBalance(TChessboard& p, TChessboard& child, const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    if (child.m_byPieceCount[PC_BLACK_PAWNS] == 0) {
        c.AddPoints(-4);
        return;
    }
    const TMove& m = c.m_move;
    const bool list = x.m_otherBlackPawns.m_byCount != 0 && p.m_byPieceCount[PC_WHITE_QUEENS] != 0;
    uint8_t after[7];
    int nAfter = AnalyseBlackPawnCounters(child, list ? &x.m_joinedBlackPawns : nullptr, after);
    const uint8_t* before = x.m_byPawnCounters;
    if ((c.m_byMoving & KIND_MASK) == KIND_KING) {
        const uint8_t officer = FindFirstWhiteOfficer(p);
        for (int i = 0; i < x.m_passedBlackPawns.m_byCount; ++i) {
            const uint8_t q = x.m_passedBlackPawns.m_bySquares[i];
            if (Chebyshev(m.to, q) == 1 && x.m_byStopperVerdicts[q] != 0 && CanWhitePieceStopBlackPawn(child, q, officer, 2)) {
                after[0] = static_cast<uint8_t>(std::max(after[0] - 1, 0));
                after[1] = static_cast<uint8_t>(std::max(after[1] - 1, 0));
                --nAfter;
                after[2] = std::max(after[2], before[2]);
                after[3] = std::max(after[3], before[3]);
                break;
            }
        }
    }
    const int d = child.m_byPieceCount[PC_BLACK_PAWNS] - p.m_byPieceCount[PC_BLACK_PAWNS];
    const int n = x.m_nBlackPawnAnalysis;
    const int a3 = d + n >= 4 ? 3 - d : n;
    const int a1 = std::min(nAfter, 3);
    const int a2 = d + before[1] >= 3 ? 2 - d : before[1];
    const int c2 = std::min<int>(after[1], 2);
    int s = 0, e = 0;
    const bool captureOnPawnSquare = c.m_byCaptured != 0
                                     && ((RankOf(m.to) < 5 && (x.m_runningBlackPawns.Contains(m.to) || x.m_otherBlackPawns.Contains(m.to)))
                                         || RankOf(m.to) <= 1);
    const auto lowerPawnIn = [&](const TSquareList& list) {
        for (int i = 0; i < list.m_byCount; ++i)
            if (RankOf(list.m_bySquares[i]) < RankOf(m.to))
                return true;
        return false;
    };
    if (captureOnPawnSquare) {
        s = 4 * d;
        if (!GivesCheck(child) && IsFileEmptyBelow(p.m_board, m.to) && !IsFileBelowAttackedByWhite(p, m.to))
            s -= lowerPawnIn(x.m_joinedBlackPawns) ? 1 : 2;
    } else if (m.to >= 8 && p.WhiteKingSquare() == m.to - 8
               && (lowerPawnIn(x.m_otherBlackPawns) || lowerPawnIn(x.m_runningBlackPawns))) {
        e = 6 * d;
    } else {
        s = 3 * d;
    }
    const int kingDistance = Chebyshev(m.to, p.BlackKingSquare());
    int h = e + 8 * d + 5 * a2 + 3 * a3 - 5 * c2 - 3 * a1;
    if (!(c.m_byCaptured != 0 && kingDistance == before[2]))
        h += 2 * after[2] - 2 * before[2];
    const int k = c.m_byCaptured != 0 && kingDistance == before[3] ? h : h + after[3] - before[3];
    int r = k;
    if (x.m_byRookFileBetweenPawns == 0) {
        const int u = c.m_byCaptured == BP && RankOf(m.to) <= 2 && x.m_joinedBlackPawns.Contains(m.to) ? 11 : 0;
        r = 2 * before[5] + 8 * before[6] + before[4] + k - u - 2 * after[5] - 8 * after[6] - after[4];
    }
    int w = 0;
    if (x.m_byWhiteOfficers == 1 && child.m_byPieceCount[PC_BLACK_PAWNS] >= 2
        && CanWhiteStopTwoBlackPawns(child, x.m_passedBlackPawns))
        w = 1;
    else if (x.m_bTwoPawnsStoppable && c.m_byCaptured == BP)
        w = 1;
    c.AddPoints(4 * x.m_bTwoPawnsStoppable + s - 4 * w);
    c.AddBonus(r);
}

// The mobile-pawn test lifts a pawn while it looks; it works on a copy of the child.
bool HasMobileBlackPawnOn(const TChessboard& child)
{
    TChessboard copy = child;
    return HasMobileBlackPawn(copy);
}

// Black-pawn endings: the pawn balance, a White officer left capturable, the sweeping rook's king taking a pawn
// between two pawns.
void ApplyBlackPawnEndingTerms(TChessboard& child, const TNodeFilterState& state, const TStaticNodeFeatures& x,
                               TStaticCandidate& c, TChessboard& p)
{
    if (state.m_byBlackPawnsOnlyRating == 0)
        return;
    ApplyBlackPawnBalance(p, child, x, c);
    if (x.m_byRookFileBetweenPawns != 0)
        ApplyRookAgainstTwoPawns(p, child, x, c);
    if (IsWhiteOfficerCapturable(child))
        c.AddPoints(5);
    const TMove& m = c.m_move;
    if ((p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) != 0 && p.m_byPieceCount[PC_WHITE_ROOKS] != 0
        && (c.m_byMoving & KIND_MASK) == KIND_KING && c.m_byCaptured == BP && m.to >= 8 && m.to < 56
        && p.m_board[m.to - 8] == BP && p.m_board[m.to + 8] == BP
        && !child.IsSquareAttackedByBlack(FileOf(m.to), RankOf(m.to) - 1)
        && !child.IsSquareAttackedByBlack(FileOf(m.to), RankOf(m.to) + 1))
        c.AddPoints(3);
    // The White king beside a pair of Black pawns, holding the file in front of the far one.
    const int step = Sign(FileOf(m.to) - FileOf(m.from)), g = FileOf(m.to) + step, tr = RankOf(m.to);
    if ((c.m_byMoving & KIND_MASK) == KIND_KING && c.m_byCaptured == 0 && tr >= 2 && step != 0 && g >= 0 && g < 8
        && child.m_board[Square(g, tr - 1)] == BP && child.m_board[Square(FileOf(m.from), tr)] == BP
        && !p.IsSquareAttackedByBlack(FileOf(m.from), tr) && DoesWhiteControlBox(child, g, g, tr - 2, 255))
        c.AddPoints(1);
}

// What the mobile low pawn's own moves threaten after the candidate: a capture down-left (4 low, else 3) or
// down-right (2, 3 low) or a push (2, 3 low) where White neither supports nor covers the squares below.
void ApplyLowPawnMoveTerm(TChessboard& child, const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const uint8_t pawn = static_cast<uint8_t>(x.m_chLowPawn);
    const int f = FileOf(pawn), r = RankOf(pawn);
    int v = 0;
    const auto captureFree = [&](int tf) {
        return (child.m_board[Square(tf, r - 1)] & WHITE) != 0 && child.PassesBlackPinRule(f, r, tf, r - 1)
               && HasNoWhiteSupportBelow(child, tf, r - 1) && !IsBoxAttackedByWhite(child, tf, tf, r - 1, pawn);
    };
    if (f > 0 && captureFree(f - 1))
        v = r < 2 ? 4 : 3;
    else if (f < 7 && captureFree(f + 1))
        v = r <= 1 ? 3 : 2;
    else if (child.m_board[pawn - 8] == EMPTY && !DoesWhiteControlBox(child, f, f, r - 1, pawn)
             && HasNoWhiteSupportBelow(child, f, r - 1))
        v = r <= 1 ? 3 : 2;
    if (v >= 3 && !GivesCheck(child) && r == 1) {
        TChessboard& node = *child.m_pParent;
        if (c.m_bPromotesToQueen) {
            // Both tests play on the node's next slot, which holds the child: the child is kept aside meanwhile.
            const TChessboard saved = child;
            const bool stoppable = HasWhitePawnOnSeventhReadyToRun(node) && CanWhiteStopBlackPromotion(node, f, r) >= 1;
            child = saved;
            if (stoppable)
                v += 3;
        }
        c.AddBonus(2);
    }
    if (v > 0
        && !(GivesCheck(child) && !child.IsSquareAttackedByBlack(f, r) && child.IsSquareAttackedByWhite(f, r)
             && !CanOtherBlackPieceReachSquare(child, f, r))) {
        if (r < 3)
            c.AddPoints(v);
        else
            c.AddBonus(2 * v);
    }
}

// Black pawn counterplay of the mobile low pawn on the 2nd rank: can White hold the square in front of it, and
// does blocking it box the Black king in? True when the pass is to restart.
bool ApplyLowPawnBlockTerm(TChessboard& child, const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const uint8_t pawn = static_cast<uint8_t>(x.m_chLowPawn);
    if (pawn >= 16)
        return false;
    const int f = FileOf(pawn), r = RankOf(pawn);
    const uint8_t front = static_cast<uint8_t>(pawn - 8);
    uint8_t attackers[40];
    const uint8_t piece = child.m_board[pawn];
    const int counter = PieceCountIndex(piece);
    child.m_board[pawn] = EMPTY;
    if (counter >= 0)
        --child.m_byPieceCount[counter];
    const uint8_t k = child.CollectLegalWhiteAttackersWithKing(f, r - 1, attackers);
    child.m_board[pawn] = piece;
    if (counter >= 0)
        ++child.m_byPieceCount[counter];
    int blocked;
    if (child.m_board[front] != EMPTY || IsLowBlackPawnPinned(child, pawn, false)) {
        blocked = 1;
    } else if (k < 2 && (k == 0 || (attackers[0] == child.WhiteKingSquare()
                                    && child.IsSquareAttackedByBlackWithout(f, r - 1, pawn)))) {
        blocked = 0;
    } else if (IsBlackKingBoxedAfterPawnBlock(child, f, r, attackers, k)) {
        if (x.m_bPassRestarted == 0)
            return true;
        blocked = 0;
    } else {
        blocked = 1;
    }
    const int d = blocked - (x.m_bLowPawnStoppable ? 1 : 0);
    if (d >= 0 || !GivesCheck(child) || child.IsSquareAttackedByBlack(f, r) || !child.IsSquareAttackedByWhite(f, r)
        || CanOtherBlackPieceReachSquare(child, f, r)) {
        c.AddPoints(-d);
        if (Officers(child, 1) == 0 && (x.m_byWhiteOfficers >= 2 || x.m_chLeadPawn >= 0))
            c.AddBonus(-6 * d);
    }
    return false;
}

} // namespace

void ApplyRookAgainstTwoPawns(const TChessboard& p, const TChessboard& child, const TStaticNodeFeatures& x,
                              TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    const int file = x.m_byRookFileBetweenPawns;
    const uint8_t home = Square(file, 0);
    const int wf = p.m_byWhiteKingFile, wr = p.m_byWhiteKingRank, bf = p.m_byBlackKingFile, br = p.m_byBlackKingRank;
    const int cwf = child.m_byWhiteKingFile, cwr = child.m_byWhiteKingRank, tf = FileOf(m.to), tr = RankOf(m.to);
    const bool quiet = c.m_byCaptured == 0;
    const bool kingMove = p.m_board[m.from] == WK, rookMove = p.m_board[m.from] == WR;
    const bool rookHome = p.m_board[home] == WR, childRookHome = child.m_board[home] == WR;
    const bool near = std::abs(bf - file) == 1;
    const uint8_t blackKing = p.BlackKingSquare();
    const bool kingCloses = kingMove && ((bf == file && m.to + 16 == blackKing) || (near && tf == bf));
    // a. By the White king's rank, quiet moves only.
    if (quiet && wr == 2) {
        if (cwr == 1) {
            if (br == 3 || br == 4)
                c.AddPoints(5);
        } else if (wf == file) {
            if (bf == file) {
                if (br == 4 && rookMove && m.to == home)
                    c.AddPoints(HasMobileBlackPawnOn(child) ? 1 : -5);
                if (br == 5 && childRookHome && kingMove && m.to == Square(file, 3))
                    c.AddPoints(-5);
            } else if ((br == 4 || br == 5) && near && childRookHome && kingMove && tf == bf && tr < 3) {
                c.AddPoints(-5);
            }
        } else if (cwf == file && near && !childRookHome) {
            c.AddPoints(cwr == br - 2 ? -12 : -5);
        }
    } else if (quiet && wr == 3 && wf == file) {
        if (!childRookHome) {
            if (br == 5 && near && cwf == file)
                c.AddPoints(-5);
        } else if (br == 5 && std::abs(bf - file) <= 1 && cwf == bf) {
            c.AddPoints(-5);
            if (cwr != 3) {
                c.AddPoints(2);
                if (child.WhiteKingSquare() + 8 == p.WhiteKingSquare())
                    c.AddPoints(4);
            }
        } else if ((br == 6 || br == 7) && kingCloses) {
            c.AddPoints(-5);
        }
    } else if (quiet && wr == 4 && br == 7) {
        if (!(childRookHome && wf == file)) {
            if (cwr == 3 && cwf != file)
                c.AddPoints(-5);
        } else if (kingCloses) {
            c.AddPoints(-5);
        }
    }
    // b to e: the White king on the Black king's side of the rook's file.
    enum class TNext { C, D, E } next = TNext::C;
    if (std::abs(file - bf) <= 1 && (cwf == file || cwf == bf) && cwr >= 2) {
        if (cwr == wr - 1) {
            c.AddPoints(1);
        } else if (!(br >= wr + 3 && (wr >= 4 || wf != file))) {
            if (!rookHome || bf == file)
                c.AddPoints(-2);
            if (cwf == file) {
                if (cwf == bf)
                    c.AddPoints(-2);
                if (bf != file) {
                    next = TNext::D;
                } else {
                    if (cwr == br - 2 && rookMove && m.from != home && m.to != home)
                        c.AddPoints(3);
                    next = TNext::E;
                }
            }
        }
    }
    if (next == TNext::C)
        next = bf == file ? TNext::E : TNext::D;
    if (next == TNext::D) {
        if (bf == wf && rookMove && m.to == home && wr > br - 3)
            c.AddPoints(-3);
    } else if (rookHome && quiet && m.from == home) {
        c.AddPoints(2);
    }
    // f. The White king's file against the Black king's.
    if (br < cwr + 4 || (cwr <= 3 && cwf == file)) {
        const int gap = std::abs(cwf - bf);
        if (quiet)
            c.AddBonus(4 * gap);
        else
            c.AddBonus(tr >= 2 && HasWhitePawnBelowOnFile(p.m_board, tf, tr) ? gap : 2 * gap);
    }
}

int NoMoveProbeScoreDrop(uint16_t plies)
{
    // Longer mates than 57 plies keep the drop of 56 (20): the formula's numerator would turn negative.
    const int half = std::min<int>(plies / 2, 28);
    return (2240 - 80 * half) / 28 + 20;
}

void ApplyPawnAndQueenTail(TChessboard& p, TChessboard& child, const TNodeFilterState& state,
                           const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    // Not yet complete: White's capture on an allowed square of the restricted mode is not known (taken as none).
    if ((p.m_byRestrictionMode & 3) != 0 && (c.m_byMoving & KIND_MASK) != KIND_KING && x.m_bRestrictedMode
        && c.m_byCaptured == 0) {
        const int w = KingsWalkChange(c.m_byKingApproachAfter, x.m_byKingApproachDistance);
        if (state.m_byBlackPawnsOnlyRating == 0 || x.m_chLowPawn < 0 || x.m_otherBlackPawns.m_byCount < 2
            || x.m_otherBlackPawns.Contains(m.to))
            c.AddPoints(w);
        c.AddBonus(2 * w);
    }
    if ((static_cast<uint16_t>(p.m_shSetupFlags) & FLAG_LONE_BISHOP) != 0) {
        const uint8_t* bishop = std::find(p.m_board, p.m_board + 64, BB);
        if (bishop != p.m_board + 64) {
            const int square = static_cast<int>(bishop - p.m_board);
            if (SquareColour(m.to) != SquareColour(square)) {
                if ((c.m_byMoving & KIND_MASK) != KIND_BISHOP)
                    c.AddPoints(-2);
            } else {
                c.AddPoints(1);
                if ((c.m_byMoving & KIND_MASK) == KIND_PAWN && m.PromotionKind() == 0 && m.to < 56 && p.m_board[m.to + 8] != EMPTY)
                    c.AddPoints(3);
            }
        }
    }
    if (x.m_chLeadPawn >= 0 && RankOf(static_cast<uint8_t>(x.m_chLeadPawn)) == 6)
        ApplyLeadingPawnOnSeventh(child, x, c);
    if (p.m_byPieceCount[PC_WHITE_PAWNS] == 1 && x.m_bBlackKingExposed && x.m_bLeadPawnAttacked && !x.m_bLeadPawnDefended
        && x.m_chLeadPawn >= 0) {
        const uint8_t s = m.from == static_cast<uint8_t>(x.m_chLeadPawn) ? m.to : static_cast<uint8_t>(x.m_chLeadPawn);
        if (child.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) {
            c.AddPoints(-3);
            if (!child.IsSquareAttackedByBlack(FileOf(s), RankOf(s)))
                c.AddPoints(m.from == static_cast<uint8_t>(x.m_chLeadPawn) ? -4 : -1);
        }
    }
    if (state.m_chQueenEndingClass != 0 && x.m_chRunawayPawnStop >= 0 && c.m_byMoving == WQ)
        ApplyQueenBlockade(p, child, x, c);
    ApplyMinorAndRegionTerms(p, child, state, x, c);
    ApplyDoubleRookSqueeze(p, child, c);
    // A pawn given up in a pawn ending (or beside one White minor piece) while White's pawn play still wins.
    const int minors = p.m_byPieceCount[PC_WHITE_BISHOPS] + p.m_byPieceCount[PC_WHITE_KNIGHTS];
    const int officers = minors + p.m_byPieceCount[PC_WHITE_QUEENS] + p.m_byPieceCount[PC_WHITE_ROOKS];
    if (c.m_byMoving == WP && c.m_byBlackGain != 0 && p.m_byPieceCount[PC_WHITE_PAWNS] >= 2 && !x.m_bPromotionInReach
        && (officers == 0 || (officers == 1 && minors == 1)) && DoesRecapturedPawnStillWin(child, m.to))
        c.AddPoints(-static_cast<int>(c.m_byBlackGain) - 2);
    // Not yet complete: the pawn wall needs the file the problem analysis keeps (not kept yet).
}

bool ApplyBlackPawnCounterplay(TChessboard& child, const TNodeFilterState& state, const TStaticNodeFeatures& x,
                               TStaticCandidate& c)
{
    if (state.m_chMutualBlockade > 0 || x.m_chLowPawn < 0)
        return false;
    if (GivesCheck(child) && state.m_byBlackPawnsOnlyRating == 0)
        return false;
    if (c.m_move.to == static_cast<uint8_t>(x.m_chLowPawn))
        return false;
    const uint8_t pawn = static_cast<uint8_t>(x.m_chLowPawn), front = static_cast<uint8_t>(pawn - 8);
    if (!IsLowBlackPawnPinned(child, pawn, false))
        ApplyLowPawnMoveTerm(child, x, c);
    if (x.m_bPawnUninterceptable && Chebyshev(child.WhiteKingSquare(), front) == 1
        && !child.IsSquareAttackedByBlack(FileOf(front), RankOf(front))) {
        const TChessboard& node = *child.m_pParent;
        bool beside = false;
        for (const int df : {-1, 1})
            beside = beside || (IsOnBoard(FileOf(front) + df, RankOf(front))
                                && (node.m_board[Square(FileOf(front) + df, RankOf(front))] & WHITE) != 0);
        if (!beside)
            c.AddPoints(-3);
    }
    return ApplyLowPawnBlockTerm(child, x, c);
}

void ApplyRouteAndEndingTail(TChessboard& p, TChessboard& child, const TNodeFilterState& state,
                             const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    // The king routes: under a mutual blockade always; otherwise only with a mobile low pawn or listed Black pawns.
    const bool pawns = x.m_chLowPawn >= 0 || x.m_runningBlackPawns.m_byCount != 0 || x.m_otherBlackPawns.m_byCount != 0;
    if ((pawns || state.m_chMutualBlockade > 0) && ApplyBlackKingRouteTerm(p, child, state, x, c)
        && (c.m_byMoving & KIND_MASK) == KIND_KING)
        ApplyWhiteKingRouteTerms(p, child, x, c);
    // Not yet complete: the prepared lists of forcing moves need the deeper material-gain searches of the
    // node-filter helpers.
    ApplyMobileBlackPawnTerm(child, x, c);
    // Promotion threats: White's material gain after every Black reply.
    if ((p.m_byRestrictionMode & 3) == 0 && !x.m_bOfficerCaptureWins && !c.m_bPromotesToQueen) {
        const TChessboard* parent = p.m_pParent;
        const bool afterPromotion = parent != nullptr && parent->m_lastMove.PromotionKind() == KIND_QUEEN;
        if (afterPromotion) {
            if (CanWhiteAnswerEveryReplyWithGain(child, x.m_byMaterialGainDepth, x.m_byBlackKingEdgeDistance))
                c.AddPoints(-4);
        } else if (CanWhiteAnswerEveryReplyWithGain(child, 1, x.m_byBlackKingEdgeDistance)) {
            c.AddPoints(Officers(child, 1) == 1 ? -4 : -2);
        }
    }
    ApplyBlackPawnEndingTerms(child, state, x, c, p);
    ApplyNoMoveProbe(p, child, state, x, c);
}
