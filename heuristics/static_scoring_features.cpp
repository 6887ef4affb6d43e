// The features of a node that the static scoring pass reads, computed once before its walk over the candidates.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/material_gain_searches.h"
#include "heuristics/pawn_races.h"
#include "heuristics/pawn_stoppers.h"
#include "heuristics/node_filter_helpers.h"
#include "heuristics/static_scoring.h"
#include "heuristics/static_scoring_terms.h"
#include "heuristics/sweeping_rook.h"

namespace {

bool OnRim(int file, int rank) { return file == 0 || file == 7 || rank == 0 || rank == 7; }

int Distance(uint8_t a, uint8_t b) { return std::max(std::abs(FileOf(a) - FileOf(b)), std::abs(RankOf(a) - RankOf(b))); }

int Count(const TChessboard& p, int index) { return p.m_byPieceCount[index]; }

// Can White meet the advance of the mobile low pawn: two attackers of the square in front, a piece there, a pin,
// or a lone attacker other than a king that Black cannot chase off?
void RateLowPawn(const TChessboard& p, TStaticNodeFeatures& x)
{
    const uint8_t low = FindMobileLowBlackPawn(p);
    if (low >= 64)
        return;
    const int f = FileOf(low), r = RankOf(low);
    x.m_chLowPawn = static_cast<int8_t>(low);
    x.m_byLowPawnFile = static_cast<uint8_t>(f);
    x.m_byLowPawnRank = static_cast<uint8_t>(r);
    x.m_bLowPawnCovered = p.IsSquareAttackedByWhite(f, r) ? 1 : 0;
    x.m_bPawnUninterceptable = CanWhiteOfficerStopPawn(p, low) ? 0 : 1;
    const uint8_t front = static_cast<uint8_t>(low - 8);
    uint8_t attackers[40];
    uint8_t n;
    if (r == 1) {
        TChessboard lifted = p;
        lifted.m_board[low] = EMPTY;
        --lifted.m_byPieceCount[PC_BLACK_PAWNS];
        n = lifted.CollectLegalWhiteAttackersWithKing(f, r - 1, attackers);
    } else {
        n = p.CollectLegalWhiteAttackersWithKing(f, r - 1, attackers);
    }
    const bool advances = n < 2 && p.m_board[front] == EMPTY && !IsLowBlackPawnPinned(p, low, true)
                          && (n == 0 || (attackers[0] == p.WhiteKingSquare()
                                         && p.IsSquareAttackedByBlackWithout(f, r - 1, low)));
    x.m_bLowPawnStoppable = advances ? 0 : 1;
    // The White king outside the pawn's square, no queen, rook or bishop, and White's running pawns winning.
    const int kingDistance = Distance(p.WhiteKingSquare(), low);
    if (Count(p, PC_WHITE_QUEENS) + Count(p, PC_WHITE_ROOKS) + Count(p, PC_WHITE_BISHOPS) == 0 && r + 1 < kingDistance) {
        TChessboard work = p;
        x.m_bWhitePawnsWinRace = DoWhitePawnsWinRace(work, low) ? 1 : 0;
    }
}

void RateLeadingPawn(TChessboard& p, TStaticNodeFeatures& x)
{
    x.m_chLeadPawn = FindLeadingWhitePawn(p);
    if (x.m_chLeadPawn < 0)
        return;
    const uint8_t lead = static_cast<uint8_t>(x.m_chLeadPawn);
    const int f = FileOf(lead), r = RankOf(lead);
    x.m_bLeadPawnOtherMove = HasOtherWhitePawnSafeMove(p, lead) ? 1 : 0;
    x.m_bLeadPawnDefended = p.IsSquareAttackedByWhite(f, r) ? 1 : 0;
    x.m_bLeadPawnAttacked = p.IsSquareAttackedByBlack(f, r) ? 1 : 0;
    x.m_bLeadPawnBlocked = (p.m_board[lead + 8] & WHITE) != 0 ? 1 : 0;
    if (r == 6) {
        TChessboard lifted = p;
        lifted.m_board[lead] = EMPTY;
        --lifted.m_byPieceCount[PC_WHITE_PAWNS];
        uint8_t attackers[40];
        const uint8_t n = lifted.CollectLegalBlackAttackersWithKing(f, 7, attackers);
        x.m_bLeadPawnStopped = n != 0 ? 1 : 0;
        if (n != 0) {
            x.m_chLeadPawnStopper = static_cast<int8_t>(attackers[0] & 63);
            x.m_bLeadPawnQueeningCovered = lifted.IsSquareAttackedByWhite(f, 7) ? 1 : 0;
        }
    }
}

void RateBlackPawns(TChessboard& p, const TNodeFilterState& state, TStaticNodeFeatures& x)
{
    x.m_runningBlackPawns.Clear();
    x.m_otherBlackPawns.Clear();
    if (x.m_byWhiteOfficers < 3) {
        uint8_t flags[23];
        ListRunningBlackPawnsWithCapture(p, x.m_runningBlackPawns, flags, x.m_otherBlackPawns);
    } else {
        ClassifyRunningBlackPawns(p, x.m_runningBlackPawns, x.m_otherBlackPawns);
    }
    x.m_joinedBlackPawns = x.m_runningBlackPawns;
    for (int i = 0; i < x.m_otherBlackPawns.m_byCount; ++i)
        x.m_joinedBlackPawns.AddUnique(x.m_otherBlackPawns.m_bySquares[i]);
    x.m_passedBlackPawns.Clear();
    CollectPassedBlackPawns(p, x.m_joinedBlackPawns, x.m_passedBlackPawns);
    if (x.m_chLowPawn >= 0)
        x.m_byStopperVerdicts[x.m_chLowPawn] = 0;
    if (x.m_byWhiteOfficers == 1) {
        const uint8_t officer = FindFirstWhiteOfficer(p);
        for (int i = 0; i < x.m_passedBlackPawns.m_byCount; ++i) {
            const uint8_t s = x.m_passedBlackPawns.m_bySquares[i];
            x.m_byStopperVerdicts[s] = CanWhitePieceStopBlackPawn(p, s, officer, 3) ? 1 : 0;
        }
    }
    x.m_blockedBlackPawns.Clear();
    ListBlockedBlackPawns(p, x.m_blockedBlackPawns);
    // The knights' race against the Black pawns (no White rook or queen).
    const bool pawns = x.m_chLowPawn >= 0 || x.m_runningBlackPawns.m_byCount != 0 || x.m_otherBlackPawns.m_byCount != 0;
    if (Count(p, PC_WHITE_KNIGHTS) != 0 && Count(p, PC_WHITE_ROOKS) + Count(p, PC_WHITE_QUEENS) == 0 && pawns)
        for (uint8_t s = 0; s < 64; ++s)
            if (p.m_board[s] == WN) {
                x.m_byKnightRaceRatings[s] = RateBlackPawnRace(p, s, static_cast<uint8_t>(x.m_chLowPawn),
                                                               x.m_runningBlackPawns, x.m_otherBlackPawns);
                if (x.m_byKnightRaceRatings[s] != 0)
                    x.m_bWhitePawnsWinRace = 0;
            }
    (void)state;
}

// The loose Black officer of light material endings.
void RateLooseOfficer(const TChessboard& p, TStaticNodeFeatures& x)
{
    const int minors = Count(p, PC_WHITE_BISHOPS) + Count(p, PC_WHITE_KNIGHTS);
    const bool whiteLight = x.m_byWhiteOfficers == 1 || (x.m_byWhiteOfficers == 2 && minors == 2);
    if (Count(p, PC_WHITE_PAWNS) != 0 || !whiteLight || x.m_byBlackOfficers == 0
        || (x.m_bBlackKingInCorner && IsBlackKingGuarded(p)))
        return;
    const uint8_t o = FindFirstBlackOfficer(p);
    if (o >= 64 || Distance(o, p.BlackKingSquare()) < 2 || p.IsSquareAttackedByBlack(FileOf(o), RankOf(o)))
        return;
    x.m_bLooseOfficer = 1;
    x.m_chLooseOfficerSquare = static_cast<int8_t>(o);
    x.m_bLooseOfficerAttacked = p.IsSquareAttackedByWhite(FileOf(o), RankOf(o)) ? 1 : 0;
}

// The knight hunt of SH_CAPTUREKNIGHT: the knight, and the square beyond it where the first White rook belongs.
void RateKnightHunt(const TChessboard& p, TStaticNodeFeatures& x)
{
    const bool blocked = p.m_pSearchContext != nullptr && p.m_pSearchContext->m_state.m_bCaptureKnightSuspended != 0;
    if ((p.m_dwSpecialHeuristics & SH_CAPTUREKNIGHT) == 0 || Count(p, PC_BLACK_KNIGHTS) == 0 || blocked)
        return;
    const uint8_t* knight = std::find(p.m_board, p.m_board + 64, BN);
    const uint8_t k = static_cast<uint8_t>(knight - p.m_board);
    x.m_chKnightSquare = static_cast<int8_t>(k);
    x.m_bKnightDefended = p.IsSquareAttackedByBlack(FileOf(k), RankOf(k)) ? 1 : 0;
    const uint8_t* rook = std::find(p.m_board, p.m_board + 64, WR);
    if (rook == p.m_board + 64)
        return;
    const int rf = FileOf(static_cast<uint8_t>(rook - p.m_board)), rr = RankOf(static_cast<uint8_t>(rook - p.m_board));
    const int kf = FileOf(k), kr = RankOf(k), bf = p.m_byBlackKingFile, br = p.m_byBlackKingRank;
    const int f2 = kf + 2 * ((kf > bf) - (kf < bf)), r2 = kr + 2 * ((kr > br) - (kr < br));
    const bool f2On = f2 >= 0 && f2 < 8, r2On = r2 >= 0 && r2 < 8;
    int square;
    if (f2 == rf && r2On)
        square = Square(rf, r2);
    else if (r2 == rr && f2On)
        square = Square(f2, rr);
    else if (std::abs(rf - kf) == 2 && r2On)
        square = Square(rf, r2);
    else if (f2On)
        square = Square(f2, rr);
    else if (!r2On)
        square = -1;
    else
        square = Square(rf, r2);
    x.m_chRookApproachSquare = static_cast<int8_t>(square);
}

// Does the White queen hold the square in front of the runaway pawn: a Black pawn attacking the queen (not pinned
// to its king) spoils it; otherwise White must attack the pawn's square, Black's pieces other than the king not
// defend it, and not (the Black king beside it with fewer than two White attackers).
void RateRunawayPawn(const TChessboard& p, uint8_t s, TStaticNodeFeatures& x)
{
    x.m_bRunawayPawnLoose = p.IsSquareAttackedByBlackIgnoringKing(FileOf(s), RankOf(s)) ? 0 : 1;
    const uint8_t* queen = std::find(p.m_board, p.m_board + 64, WQ);
    if (p.m_bPieceSquaresValid && Count(p, PC_WHITE_QUEENS) != 0 && p.m_byWhiteQueenSquare < 64)
        queen = p.m_board + p.m_byWhiteQueenSquare;
    if (queen == p.m_board + 64)
        return;
    const uint8_t q = static_cast<uint8_t>(queen - p.m_board);
    const int qf = FileOf(q), qr = RankOf(q), kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const bool kingOnEdge = ((p.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3) == 0;
    if (Count(p, PC_BLACK_PAWNS) != 0 && qr < 6) {
        for (const int side : {-1, 1}) {
            const int pf = qf + side, pr = qr + 1;
            if (!IsOnBoard(pf, pr) || p.m_board[Square(pf, pr)] != BP)
                continue;
            if (pf != kf && pr != kr && std::abs(pf - kf) != std::abs(pr - kr))
                return; // an attacking pawn no pin holds
            const bool rim = pr == 0 || pr == 7 || (side < 0 && pf == 0) || (side > 0 && pf == 7);
            const bool sameRim = ((pf == 0 || pf == 7) && pf == kf) || ((pr == 0 || pr == 7) && pr == kr);
            if (rim && !(kingOnEdge && sameRim))
                return;
            const bool captureLine = side < 0 ? pf + pr == kf + kr : pf - pr == kf - kr;
            if (captureLine || !p.IsPinnedToBlackKing(pf, pr))
                return;
            if (side > 0)
                break; // a pinned pawn on the right ends the look without a verdict
        }
    }
    uint8_t attackers[40];
    const bool few = p.CollectWhiteAttackersWithKingPinMarkedXRay(FileOf(s), RankOf(s), attackers) < 2;
    x.m_bQueenStopsRunaway = p.IsSquareAttackedByWhite(FileOf(s), RankOf(s)) && x.m_bRunawayPawnLoose
                                     && !(Distance(s, p.BlackKingSquare()) <= 1 && few)
                                 ? 1
                                 : 0;
}

// Mutual blockade: the White king's routes to the undefended Black pawns.
void RateUndefendedPawns(TChessboard& p, TStaticNodeFeatures& x)
{
    ClassifyUndefendedBlackPawns(p, x.m_undefendedPawnsA, x.m_undefendedPawnsB);
    const uint8_t king = p.WhiteKingSquare();
    for (const TSquareList* list : {&x.m_undefendedPawnsA, &x.m_undefendedPawnsB})
        for (int i = 0; i < list->m_byCount; ++i) {
            const uint8_t d = list->m_bySquares[i];
            uint8_t step = 255;
            const bool route = FindWhiteKingRouteToPawn(p, king, d, 255, step);
            if (route)
                x.m_chFirstRouteStep[d] = static_cast<int8_t>(step);
            if (IsBlackPawnColumnDefended(p.m_board, d))
                x.m_defendedColumnPawns.AddUnique(d);
            uint8_t second = 255;
            if (route && step != d && (p.m_board[step] & BLACK) != 0 && FindWhiteKingRouteToPawn(p, king, d, step, second))
                x.m_chSecondRouteStep[d] = static_cast<int8_t>(second);
        }
}

void RateBlackPawnEnding(TChessboard& p, const TNodeFilterState& state, TStaticNodeFeatures& x)
{
    if (state.m_byBlackPawnsOnlyRating == 0)
        return;
    const bool list = x.m_otherBlackPawns.m_byCount != 0 && Count(p, PC_WHITE_QUEENS) != 0;
    x.m_nBlackPawnAnalysis = AnalyseBlackPawnCounters(p, list ? &x.m_joinedBlackPawns : nullptr, x.m_byPawnCounters);
    x.m_bTwoPawnsStoppable = x.m_byWhiteOfficers == 1 && Count(p, PC_BLACK_PAWNS) >= 2
                                     && CanWhiteStopTwoBlackPawns(p, x.m_passedBlackPawns)
                                 ? 1
                                 : 0;
    x.m_byRookFileBetweenPawns = FindRookFileBetweenPromotingPawns(p, x.m_joinedBlackPawns);
}

} // namespace

int AnalyseBlackPawnCounters(TChessboard& p, const TSquareList* pawns, uint8_t* counters)
{
    TBlackPawnCounters c;
    const int result = AnalyseBlackPawns(p, c, pawns);
    const uint8_t values[7] = {c.m_byAttacked,      c.m_byWinnable,    c.m_byKingDistanceA, c.m_byKingDistanceB,
                               c.m_byAttackedLow,   c.m_byWinnableLow, c.m_byStranded};
    std::copy(values, values + 7, counters);
    return result;
}

bool IsLowBlackPawnPinned(const TChessboard& p, uint8_t pawn, bool fileCounts)
{
    const int f = FileOf(pawn), r = RankOf(pawn);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const bool line = (fileCounts && f == kf) || r == kr || std::abs(f - kf) == std::abs(r - kr);
    if (!line)
        return false;
    if (OnRim(f, r)) {
        // On the rim only a pin along the Black king's own rim line counts, the king on the edge.
        const bool kingOnEdge = ((p.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3) == 0;
        const bool sameRimLine = ((f == 0 || f == 7) && f == kf) || ((r == 0 || r == 7) && r == kr);
        if (!kingOnEdge || !sameRimLine)
            return false;
    }
    return p.IsPinnedToBlackKing(f, r);
}

void ComputeStaticNodeFeatures(TChessboard& p, const TNodeFilterState& state, TStaticNodeFeatures& x)
{
    x = TStaticNodeFeatures{};
    x.m_byWhiteOfficers = state.m_byWhiteOfficers;
    x.m_byBlackOfficers = state.m_byBlackOfficers;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    x.m_bBlackKingInCorner = (kf % 7 == 0 && kr % 7 == 0) ? 1 : 0;
    x.m_byBlackKingEdgeDistance = static_cast<uint8_t>((p.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3);
    const int plies = p.m_wPliesLeft;
    // The queen ending's Black minor piece.
    if (state.m_chQueenEndingClass != 0) {
        const uint8_t* minor = std::find(p.m_board, p.m_board + 64, BN);
        if (minor == p.m_board + 64)
            minor = std::find(p.m_board, p.m_board + 64, BB);
        if (minor != p.m_board + 64) {
            const uint8_t s = static_cast<uint8_t>(minor - p.m_board);
            x.m_chBlackMinor = static_cast<int8_t>(s);
            x.m_bBlackMinorLoose = p.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) ? 0 : 1;
        }
        const uint8_t runaway = FindRunawayBlackPawn(p);
        x.m_chRunawayPawnStop = runaway < 64 ? static_cast<int8_t>(runaway - 8) : -1;
        if (runaway < 64)
            RateRunawayPawn(p, runaway, x);
    }
    RateLeadingPawn(p, x);
    x.m_bTwoKnightsEnding = Count(p, PC_WHITE_KNIGHTS) == 2 && x.m_byWhiteOfficers == 2 && Count(p, PC_WHITE_PAWNS) == 0
                                    && x.m_byBlackOfficers == 0
                                ? 1
                                : 0;
    RateLowPawn(p, x);
    x.m_bPromotionForced = CanWhiteForcePromotion(p) ? 1 : 0;
    x.m_bPromotionInReach = x.m_bPromotionForced || CanWhitePawnPromoteInTime(p) ? 1 : 0;
    x.m_bNoOfficers = x.m_byWhiteOfficers == 0 && x.m_byBlackOfficers == 0 ? 1 : 0;
    // Not yet complete: White's pawn race against the Black minor piece belongs to the mate search's endgame tests
    // (not built); only the promotion with the minor piece lifted counts.
    x.m_bPromotionAfterMinor = x.m_bPromotionInReach
                                       || (state.m_chQueenEndingClass != 0 && x.m_chBlackMinor >= 0
                                           && CanWhitePromoteWithoutPiece(p, static_cast<uint8_t>(x.m_chBlackMinor)))
                                   ? 1
                                   : 0;
    x.m_bPawnEndingWon = x.m_bPromotionForced && x.m_bNoOfficers && IsWhitePawnEndingWon(p) ? 1 : 0;
    x.m_byEntombedWhiteOfficers = CountEntombedWhiteOfficers(p);
    x.m_blackPawnRunSquares.Clear();
    x.m_loosePawnSquares.Clear();
    if (x.m_bNoOfficers) {
        x.m_chBlackPawnRun = RateBlackKingPawnDefence(p, x.m_blackPawnRunSquares, &x.m_chBlackPawnRunSecond);
        x.m_byLoosePawnDistance = MaxWhiteKingDistanceToLoosePawns(p, x.m_loosePawnSquares);
    }
    const int minors = Count(p, PC_WHITE_BISHOPS) + Count(p, PC_WHITE_KNIGHTS);
    if (Count(p, PC_WHITE_ROOKS) + Count(p, PC_WHITE_QUEENS) == 0 && minors <= 2 && x.m_byBlackOfficers != 0) {
        int around = 0;
        static_terms::AnyNeighbour(kf, kr, [&](int, int, uint8_t s) {
            around += (p.m_board[s] & BLACK) != 0 ? 1 : 0;
            return false;
        });
        x.m_bBlackKingExposed = around < 2 ? 1 : 0;
    }
    if (Count(p, PC_WHITE_ROOKS) == 1 && x.m_byWhiteOfficers == 1 && x.m_byBlackOfficers == 0
        && Count(p, PC_BLACK_PAWNS) != 0 && FindDoubledPawnRookPattern(p, x.m_byRookPatternFiles))
        x.m_bRookAgainstDoubledPawns = 1;
    RateBlackPawns(p, state, x);
    RateBlackPawnEnding(p, state, x);
    std::fill(x.m_chFirstRouteStep, x.m_chFirstRouteStep + 64, static_cast<int8_t>(-1));
    std::fill(x.m_chSecondRouteStep, x.m_chSecondRouteStep + 64, static_cast<int8_t>(-1));
    x.m_undefendedPawnsA.Clear();
    x.m_undefendedPawnsB.Clear();
    x.m_defendedColumnPawns.Clear();
    if (state.m_chMutualBlockade > 0)
        RateUndefendedPawns(p, x);
    const bool blackPawns = x.m_chLowPawn >= 0 || x.m_runningBlackPawns.m_byCount != 0 || x.m_otherBlackPawns.m_byCount != 0;
    x.m_bBlackKingAwayFromPawns = state.m_chMutualBlockade <= 0 && blackPawns
                                          && RateBlackKingRouteToPawns(p, x.m_joinedBlackPawns) != 0
                                      ? 1
                                      : 0;
    RateLooseOfficer(p, x);
    RateKnightHunt(p, x);
    if (p.m_chWhiteKingChecker >= 0) {
        int file = 0, rank = 0;
        x.m_chWhiteCheckerPiece = GetWhiteKingChecker(p, file, rank);
        x.m_chWhiteCheckerSquare = static_cast<int8_t>(Square(file, rank));
    }
    x.m_chHangingHeavySquare = static_cast<int8_t>(FindHangingWhiteHeavyPiece(p));
    if (x.m_chHangingHeavySquare >= 64 || x.m_chHangingHeavySquare < 0)
        x.m_chHangingHeavySquare = -1;
    else
        x.m_byHangingHeavyValue = static_cast<uint8_t>(MaterialValue(p.m_board[x.m_chHangingHeavySquare]));
    x.m_byBlackPiecesAroundWhiteKing = CountBlackPiecesAround(p.m_board, p.m_byWhiteKingFile, p.m_byWhiteKingRank);
    const int df = std::abs(p.m_byWhiteKingFile - kf), dr = std::abs(p.m_byWhiteKingRank - kr);
    x.m_byKingsDistance = static_cast<uint8_t>(std::max(df, dr));
    x.m_byKingsDistanceSum = static_cast<uint8_t>(df + dr);
    const uint32_t near = SH_AREKINGSNEAR | SH_ONECOLORPLAYPOSSIBLE;
    if ((p.m_dwSpecialHeuristics & near) == near) {
        int8_t path[2] = {-1, -1};
        FindWhiteKingPathToBlackKing(p, path);
        x.m_chKingPathLength = path[1];
    }
    x.m_chPromotionGuard = static_cast<int8_t>(FindGuardOfWhitePromotionSquare(p));
    if (static_cast<uint8_t>(x.m_chPromotionGuard) >= 64)
        x.m_chPromotionGuard = -1;
    x.m_bWhitePawnPromotesNow = FindPromotionPawnSquare(p) < 64 ? 1 : 0;
    x.m_byKingApproachDistance = plies >= 17 ? GetWhiteKingApproachDistance(p) : 255;
    x.m_byBlackKingRegionSpan = state.m_chQueenEndingClass != 0 && plies >= 17
                                    ? CountBlackKingRegionSpan(p)
                                    : static_cast<uint8_t>(x.m_byBlackKingEdgeDistance + 1);
    if (plies >= 17 && state.m_chQueenEndingClass != 0 && x.m_chBlackMinor >= 0 && p.m_board[x.m_chBlackMinor] == BB) {
        const uint8_t* queen = std::find(p.m_board, p.m_board + 64, WQ);
        x.m_byBishopShield = RateBishopShieldOfBlackKing(p, static_cast<uint8_t>(x.m_chBlackMinor),
                                                         static_cast<uint8_t>(queen - p.m_board));
    }
    const bool queenEnding = state.m_chQueenEndingClass != 0 && !x.m_bPromotionInReach && !x.m_bPromotionForced
                             && x.m_byBishopShield == 255;
    x.m_bRestrictedMode = (queenEnding && x.m_byKingApproachDistance < 5) || (p.m_byRestrictionMode & 3) == 1
                                  || (p.m_byRestrictionMode & 3) == 2
                              ? 1
                              : 0;
    x.m_bQueenHuntOpen = queenEnding && x.m_byKingApproachDistance >= 5 ? 1 : 0;
    for (int i = 0; i < x.m_blockedBlackPawns.m_byCount && x.m_bQueenHuntOpen && !x.m_bBlockedPawnCaptured; ++i)
        x.m_bBlockedPawnCaptured = CanWhiteTakeAtOnce(p, x.m_blockedBlackPawns.m_bySquares[i]) ? 1 : 0;
    x.m_bOfficerCaptureWins = (p.m_byRestrictionMode & 3) == 0 && CanWhiteWinBlackOfficerByCapture(p) ? 1 : 0;
    // After White's queen promotion: a gain of 2 forced within 3 plies shortens the promotion threats' search.
    const TChessboard* parent = p.m_pParent;
    if (parent != nullptr && parent->m_lastMove.PromotionKind() == KIND_QUEEN && parent->m_lastMove.from != parent->m_lastMove.to)
        x.m_byMaterialGainDepth = CanWhiteForceMaterialGain(p, 3, 2, 0, -1) ? 1 : 3;
}
