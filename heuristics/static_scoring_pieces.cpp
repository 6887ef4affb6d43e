// The static pass's terms by the moving piece: rooks and queens towards the Black king, the knight hunt, the
// leading pawn, king paths, bishop and queen diagonals, knights and pawns in races, and the White king's moves.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/pawn_races.h"
#include "heuristics/static_scoring.h"
#include "heuristics/static_scoring_terms.h"

using namespace static_terms;

namespace {

constexpr uint16_t FLAG_LEADING_PAWN = 0x8;
constexpr uint16_t FLAG_LONE_BISHOP = 0x10;
constexpr uint8_t CENTRE_DISTANCE[8] = {3, 2, 1, 0, 0, 1, 2, 3};

bool SetupFlag(const TChessboard& p, uint16_t bit) { return (static_cast<uint16_t>(p.m_shSetupFlags) & bit) != 0; }

bool IsPathEmpty(const TChessboard& p, uint8_t from, uint8_t to)
{
    const int sf = Sign(FileOf(to) - FileOf(from)), sr = Sign(RankOf(to) - RankOf(from));
    for (int f = FileOf(from) + sf, r = RankOf(from) + sr; f != FileOf(to) || r != RankOf(to); f += sf, r += sr)
        if (p.m_board[Square(f, r)] != EMPTY)
            return false;
    return true;
}

bool OnDiagonal(uint8_t a, uint8_t b) { return std::abs(FileOf(a) - FileOf(b)) == std::abs(RankOf(a) - RankOf(b)); }

bool KnightHuntOn(const TChessboard& p, const TStaticNodeFeatures& x)
{
    return (p.m_dwSpecialHeuristics & SH_CAPTUREKNIGHT) != 0 && x.m_chKnightSquare >= 0;
}

// Black king flights of the child with the king lifted.
int CountFlights(const TChessboard& child)
{
    TChessboard lifted = child;
    lifted.m_board[child.BlackKingSquare()] = EMPTY;
    int flights = 0;
    AnyNeighbour(child.m_byBlackKingFile, child.m_byBlackKingRank, [&](int f, int r, uint8_t s) {
        flights += (child.m_board[s] & BLACK) == 0 && !lifted.IsSquareAttackedByWhiteScan(f, r) ? 1 : 0;
        return false;
    });
    return flights;
}

// Rook and queen moves: the capture of a checker beside the Black king, the knight hunt, the approach to the king.
void ApplyHeavyPieceTerms(TChessboard& p, TChessboard& child, const TNodeFilterState& state,
                          const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    if ((x.m_chWhiteCheckerPiece & (BLACK | KIND_ROOK)) == (BLACK | KIND_ROOK) && x.m_chWhiteCheckerSquare >= 0
        && m.to == static_cast<uint8_t>(x.m_chWhiteCheckerSquare) && Chebyshev(m.to, p.BlackKingSquare()) == 1) {
        // The capture beside the Black king stays when another White piece holds the square.
        if (IsSquareHeldByOtherWhitePiece(p, m.to, m.from)) {
            const int checker = std::min(EdgeDistance[FileOf(m.to)], EdgeDistance[RankOf(m.to)]);
            const int king = std::min(EdgeDistance[p.m_byBlackKingFile], EdgeDistance[p.m_byBlackKingRank]);
            c.AddBonus(checker - king);
        } else {
            c.AddPoints(-MaterialValue(x.m_chWhiteCheckerPiece));
        }
    }
    bool hunted = false;
    if (KnightHuntOn(p, x) && !x.m_bKnightDefended) {
        const uint8_t k = static_cast<uint8_t>(x.m_chKnightSquare);
        if (m.to == k) {
            c.AddPoints(-3);
            hunted = true;
        } else if ((FileOf(m.to) == FileOf(k) || RankOf(m.to) == RankOf(k)) && IsPathEmpty(child, m.to, k)) {
            c.AddPoints(GivesCheck(child) ? -2 : -1);
            hunted = true;
        }
        if (x.m_chRookApproachSquare >= 0 && m.to == static_cast<uint8_t>(x.m_chRookApproachSquare))
            c.AddPoints(-1);
    }
    if (!hunted && !state.m_bRookVersusSplitPawns && state.m_byBlackPawnsOnlyRating == 0 && !x.m_bPromotionInReach) {
        const uint8_t king = p.BlackKingSquare();
        int u = Manhattan(m.from, king) - Manhattan(m.to, king);
        const bool rook = (c.m_byMoving & KIND_MASK) == KIND_ROOK;
        const bool rookChecks = child.m_chBlackKingChecker == static_cast<int8_t>(m.to);
        if (rook && !(x.m_chLowPawn >= 0 && (!rookChecks || CountFlights(child) >= 2)))
            u += Sign(u) * std::min(std::abs(u), 4);
        c.AddBonus(-u);
    }
    if (x.m_bPromotionInReach && c.m_byCaptured == 0 && x.m_byHangingHeavyValue != 0) {
        const bool near = Chebyshev(m.to, p.BlackKingSquare()) <= 2 && !child.IsSquareAttackedByWhite(FileOf(m.to), RankOf(m.to));
        if (near || CanWhitePawnBelowRun(p, FileOf(m.to), RankOf(m.to)))
            c.AddBonus(1);
    }
}

// The leading White pawn that Black could catch after the move.
void ApplyLeadingPawnTerm(TChessboard& child, const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    if (x.m_chLeadPawn < 0)
        return;
    const uint8_t pawn = c.m_move.from == static_cast<uint8_t>(x.m_chLeadPawn) ? c.m_move.to : static_cast<uint8_t>(x.m_chLeadPawn);
    if (child.CanWhitePawnCaptureOn(FileOf(pawn), RankOf(pawn)))
        return;
    if (!CanBlackCatchWhitePiece(child, pawn, child.m_wPliesLeft >= 3 ? 3 : 1))
        return;
    if (!x.m_bLeadPawnOtherMove) {
        c.AddPoints(2);
        c.m_bSkipPawnTerms = c.m_move.from == static_cast<uint8_t>(x.m_chLeadPawn) ? 1 : 0;
    } else {
        c.AddPoints(1);
    }
}

void ApplyKingPathTerm(const TChessboard& child, const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    int8_t path[2] = {-1, -1};
    FindWhiteKingPathToBlackKing(child, path);
    if (path[1] >= 0)
        c.AddBonus(8 * (path[1] - (x.m_chKingPathLength < 0 ? 12 : x.m_chKingPathLength)));
    else if (x.m_chKingPathLength >= 1)
        c.AddBonus(8 * (12 - x.m_chKingPathLength));
}

// The knight hunt of a bishop or queen: taking the knight, or standing three squares from it on its file or rank
// (the nearer the centre the better), a losing square counted.
void ApplyDiagonalKnightHunt(const TChessboard& p, const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    const uint8_t k = static_cast<uint8_t>(x.m_chKnightSquare);
    const auto threeAway = [&](uint8_t s) {
        return (FileOf(s) == FileOf(k) && std::abs(RankOf(s) - RankOf(k)) == 3)
               || (RankOf(s) == RankOf(k) && std::abs(FileOf(s) - FileOf(k)) == 3);
    };
    if (m.to == k) {
        c.AddPoints(-2);
    } else if (threeAway(m.to)) {
        c.AddBonus(-((EdgeDistance[FileOf(m.to)] + EdgeDistance[RankOf(m.to)]) / 2) - 1);
        if (c.m_byCaptureValue < c.m_byBlackGain) {
            bool pawnTakes = false;
            if (p.m_byPieceCount[PC_BLACK_PAWNS] != 0 && RankOf(m.to) < 6)
                for (const int df : {-1, 1}) {
                    const int f = FileOf(m.to) + df, r = RankOf(m.to) + 1;
                    pawnTakes = pawnTakes
                                || (IsOnBoard(f, r) && p.m_board[Square(f, r)] == BP && p.PassesBlackPinRule(f, r, FileOf(m.to), RankOf(m.to)));
                }
            if (!pawnTakes)
                c.AddPoints(c.m_byCaptureValue - c.m_byBlackGain);
        }
    }
    if (threeAway(m.from))
        c.AddBonus((EdgeDistance[FileOf(m.from)] + EdgeDistance[RankOf(m.from)]) / 2 + 1);
}

// Bishop and queen moves: the knight hunt, the diagonal to a Black king on the edge, then centralisation and
// mobility. True when the piece terms end.
bool ApplyDiagonalTerms(TChessboard& p, TChessboard& child, const TNodeFilterState& state,
                        const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    const uint8_t king = p.BlackKingSquare();
    // The hunt asks for the Black king off the edge lines' inner ring (bit 0x10 of the state flags).
    if (KnightHuntOn(p, x) && (p.m_wStateFlags & 0x10) != 0) {
        ApplyDiagonalKnightHunt(p, x, c);
        return true;
    }
    if (x.m_bBlackKingInCorner || x.m_byBlackKingEdgeDistance == 0) {
        if (OnDiagonal(m.from, king)) {
            c.AddPoints(OnDiagonal(m.to, king) ? 1 : x.m_bBlackKingInCorner ? 5 : 3);
            return true;
        }
    }
    const int centre = std::max(CENTRE_DISTANCE[FileOf(m.to)], CENTRE_DISTANCE[RankOf(m.to)])
                       - std::max(CENTRE_DISTANCE[FileOf(m.from)], CENTRE_DISTANCE[RankOf(m.from)]);
    const int m0 = CountDiagonalMobility(p, m.from), m1 = CountDiagonalMobility(child, m.to);
    int h = centre - ((m1 - m0) >> 1);
    if (state.m_chMutualBlockade > 0)
        h /= 2;
    if ((c.m_byMoving & KIND_MASK) == KIND_QUEEN) {
        c.AddBonus(h / 2);
        return false;
    }
    c.AddBonus(h);
    const auto nearKing = [king](const TChessboard& b, uint8_t s) {
        return CanReachBlackKingBoxDiagonally(b, s, king) || CanBishopStepInward(b, s);
    };
    if (!nearKing(p, m.from) && nearKing(child, m.to) && !CanBlackCaptureWhitePiece(child, m.to))
        c.AddPoints(-1);
    return false;
}

void ApplyKnightTerms(TChessboard& p, TChessboard& child, const TStaticNodeFeatures& x, TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    const uint8_t king = p.BlackKingSquare();
    int d = Chebyshev(m.from, king) - Chebyshev(m.to, king);
    const bool whiteHeavy = p.m_byPieceCount[PC_WHITE_ROOKS] + p.m_byPieceCount[PC_WHITE_QUEENS] != 0;
    if (!(c.m_byCaptured != 0 && x.m_runningBlackPawns.Contains(m.to)))
        d *= whiteHeavy ? 8 : 7;
    const bool blackHeavy = child.m_byPieceCount[PC_BLACK_ROOKS] + child.m_byPieceCount[PC_BLACK_QUEENS] != 0;
    const bool noPawnLists = x.m_runningBlackPawns.m_byCount == 0 && x.m_otherBlackPawns.m_byCount == 0;
    if (!blackHeavy && (noPawnLists || whiteHeavy)) {
        const bool hanging = x.m_chHangingHeavySquare >= 0 && m.from == static_cast<uint8_t>(x.m_chHangingHeavySquare);
        c.AddBonus(hanging && FindBlackCounterThreat(child) >= 64 ? -Sign(d) : -d);
    } else {
        c.AddBonus(-Sign(d));
    }
    if (whiteHeavy)
        return;
    if (x.m_chLowPawn >= 0 || !noPawnLists)
        c.AddBonus(3 * x.m_byKnightRaceRatings[m.from]
                   - 3 * RateBlackPawnRace(child, m.to, static_cast<uint8_t>(x.m_chLowPawn), x.m_runningBlackPawns,
                                           x.m_otherBlackPawns));
    if (x.m_bWhitePawnsWinRace && x.m_chLowPawn >= 0) {
        const uint8_t low = static_cast<uint8_t>(x.m_chLowPawn);
        if (Chebyshev(m.from, low) >= 4)
            c.AddPoints(Chebyshev(m.to, low) - Chebyshev(m.from, low));
    }
}

void ApplyPawnTerms(TChessboard& p, TChessboard& child, const TNodeFilterState& state, const TStaticNodeFeatures& x,
                    TStaticCandidate& c)
{
    if (c.m_bSkipPawnTerms || c.m_byBlackGain != 0)
        return;
    const TMove& m = c.m_move;
    const int r = RankOf(m.from), tf = FileOf(m.to), tr = RankOf(m.to);
    if (r == 6) {
        c.AddPoints(c.m_bPromotesToQueen ? -8 : -3);
        if (c.m_bPromotesToQueen && p.m_wPliesLeft >= 6 && CanWhiteAnswerEveryReplyWithGain(child, 5, x.m_byBlackKingEdgeDistance))
            c.AddPoints(-1);
        return;
    }
    if ((p.m_wPliesLeft + 1) / 2 < 7 - r)
        return;
    const bool run = CanWhitePawnRunPastMinorPieces(child, r, tf, tr);
    const bool leaning = SetupFlag(p, FLAG_LONE_BISHOP);
    if (run) {
        int e = leaning || x.m_bWhitePawnsWinRace ? -2 : -5;
        const int k = 7 - r;
        const int mk = std::max(std::abs(p.m_byBlackKingFile - tf), std::abs(p.m_byBlackKingRank - 7));
        int a = 6 - tr;
        if (k < mk) {
            --a;
            if (k < mk - 1)
                --a;
        }
        if (k == mk - 1 && m.from == static_cast<uint8_t>(x.m_chLeadPawn) && !HasFartherRunningWhitePawnOnRank(p, m.from))
            --e;
        if (!x.m_bWhitePawnsWinRace && !HasRunningWhitePawnAbove(p, m.from) && IsRunningBlackPawnOnFile(p, m.from, m.to))
            --e;
        if (x.m_bOfficerCaptureWins && tr < 5) {
            c.AddBonus((a + 4 * e) / 4);
        } else {
            c.AddBonus(a);
            c.AddPoints(e);
        }
    } else {
        c.AddPoints(leaning || tr < 4 ? -1 : -2);
    }
    if (r == 1 && tr == 2 && FileOf(m.from) == tf)
        c.AddBonus(run ? 2 : 1);
    if (state.m_byBlackPawnsOnlyRating != 0) {
        const int white = Chebyshev(m.to, child.WhiteKingSquare()), black = Chebyshev(m.to, child.BlackKingSquare());
        if (white < black || (white == 1 && black == 1))
            c.AddBonus(-6);
    }
}

// ---- The White king's moves ----
int CountBlackPawnsAround(const uint8_t* board, uint8_t square)
{
    int count = 0;
    for (int f = FileOf(square) - 2; f <= FileOf(square) + 2; ++f)
        for (int r = RankOf(square) - 2; r <= RankOf(square) + 2; ++r)
            count += IsOnBoard(f, r) && board[Square(f, r)] == BP ? 1 : 0;
    return count;
}

// The rook's route to a check on the king's new square through the corner square is open.
bool IsRookRouteOpen(TChessboard& child, uint8_t rook, uint8_t corner, uint8_t target)
{
    if (corner == rook || corner == target)
        return false;
    if (!IsPathEmpty(child, rook, corner) || !IsPathEmpty(child, corner, target) || (child.m_board[corner] & BLACK) != 0)
        return false;
    const int f = FileOf(corner), r = RankOf(corner);
    uint8_t list[40];
    const int w = child.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, list);
    const bool kingOnly = w == 1 && (list[0] & 63) == child.WhiteKingSquare();
    const int b = child.CollectBlackAttackersWithKingPinMarkedXRay(f, r, list);
    if (w == 0 || w < b - 1 || (kingOnly && w < b))
        return true;
    const bool edge = ((child.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3) == 0;
    const bool light = child.m_byPieceCount[PC_BLACK_PAWNS] + child.m_byPieceCount[PC_BLACK_QUEENS]
                           + child.m_byPieceCount[PC_BLACK_BISHOPS] + child.m_byPieceCount[PC_BLACK_KNIGHTS]
                       == 0;
    if (!edge || !kingOnly || !light)
        return false;
    TChessboard moved = child;
    moved.m_board[child.WhiteKingSquare()] = EMPTY;
    moved.PutPiece(corner, WK);
    moved.m_board[rook] = EMPTY;
    return !moved.HasBlackKingFlightSquare(moved.m_byBlackKingFile, moved.m_byBlackKingRank);
}

void ApplyKingTerms(TChessboard& p, TChessboard& child, const TNodeFilterState& state, const TStaticNodeFeatures& x,
                    TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    const int tf = FileOf(m.to), tr = RankOf(m.to);
    if (x.m_bRookAgainstDoubledPawns) {
        if (p.m_byWhiteKingRank >= p.m_byBlackKingRank)
            return;
        const int lo = std::min(x.m_byRookPatternFiles[0], x.m_byRookPatternFiles[1]);
        const int hi = std::max(x.m_byRookPatternFiles[0], x.m_byRookPatternFiles[1]);
        if (c.m_byCaptured != 0 && (tf == x.m_byRookPatternFiles[0] || tf == x.m_byRookPatternFiles[1]))
            c.AddPoints(-4);
        if (tf < lo || tf > hi)
            c.AddPoints(tr + 2 < p.m_byBlackKingRank ? 1 : 3);
        else
            c.AddPoints(-2);
        if (std::abs(tf - p.m_byBlackKingFile) <= 1)
            c.AddPoints(-2);
        return;
    }
    const bool blackLight = p.m_byPieceCount[PC_BLACK_QUEENS] + p.m_byPieceCount[PC_BLACK_BISHOPS]
                                + p.m_byPieceCount[PC_BLACK_KNIGHTS]
                            == 0;
    if (x.m_chWhiteCheckerPiece == BR && blackLight && x.m_chWhiteCheckerSquare >= 0) {
        const uint8_t rook = static_cast<uint8_t>(x.m_chWhiteCheckerSquare);
        if (m.to == rook) {
            c.AddBonus(-1);
        } else if (GivesCheck(child)) {
            c.AddPoints(-1);
        } else {
            const int n = (IsRookRouteOpen(child, rook, Square(FileOf(rook), tr), m.to) ? 1 : 0)
                          + (IsRookRouteOpen(child, rook, Square(tf, RankOf(rook)), m.to) ? 1 : 0);
            c.AddBonus(n == 0 ? -3 : n == 2 ? 1 : 0);
        }
    }
    if (x.m_bNoOfficers && x.m_blackPawnRunSquares.m_byCount != 0) {
        // Pawn endings: the king's way to the loose Black pawns (high nibble: the larger difference) and to its own
        // loose pawns.
        const int g = MinSquareListDistance(tf, tr, x.m_blackPawnRunSquares);
        const auto high = [](int v) { return static_cast<int8_t>(static_cast<uint8_t>(v)) >> 4; };
        const auto low = [](int v) { return v & 15; };
        c.AddPoints(high(g) - high(x.m_chBlackPawnRun));
        c.AddBonus(low(g) - low(x.m_chBlackPawnRun));
        if (!(high(g) < high(x.m_chBlackPawnRun) && high(x.m_chBlackPawnRun) + 1 == high(x.m_chBlackPawnRunSecond))) {
            const int8_t h = static_cast<int8_t>(MaxSquareListDistance(tf, tr, x.m_loosePawnSquares));
            const int8_t before = static_cast<int8_t>(x.m_byLoosePawnDistance);
            c.AddBonus(h > before ? 1 : h < before ? -1 : 0);
        }
        return;
    }
    const bool pawnRuns = x.m_chLowPawn < 0 || !x.m_bPawnUninterceptable || x.m_byStopperVerdicts[x.m_chLowPawn] != 0;
    if (!pawnRuns || state.m_chMutualBlockade > 0 || state.m_bRookVersusSplitPawns)
        return;
    const int w = KingsWalkChange(c.m_byKingApproachAfter, x.m_byKingApproachDistance);
    if (x.m_bRestrictedMode) {
        if (state.m_byBlackPawnsOnlyRating == 0 || x.m_chLowPawn < 0 || x.m_otherBlackPawns.m_byCount < 2
            || x.m_otherBlackPawns.Contains(m.to))
            c.AddPoints(w);
        c.AddBonus(2 * w);
    } else {
        const uint8_t king = p.BlackKingSquare();
        int cd = Chebyshev(m.to, king), sd = Manhattan(m.to, king);
        uint8_t entry;
        // The lowest Black pawn of the joined list left in the child is not below the king's new rank.
        int lowest = -1;
        for (int i = 0; i < x.m_joinedBlackPawns.m_byCount; ++i) {
            const uint8_t s = x.m_joinedBlackPawns.m_bySquares[i];
            if (child.m_board[s] == BP && (lowest < 0 || RankOf(s) < lowest))
                lowest = RankOf(s);
        }
        const bool pawnsBehind = c.m_byCaptureValue >= 3 || x.m_joinedBlackPawns.m_byCount == 0 || (lowest >= 0 && lowest >= tr);
        if (c.m_byCaptured != 0 && !c.m_bRaceCapture && c.m_byBlackGain == 0
            && (p.m_chWhiteKingChecker >= 0 || !p.FindLegalWhiteAttacker(tf, tr, &entry)) && pawnsBehind) {
            cd = x.m_byKingsDistance - 1;
            sd = x.m_byKingsDistanceSum - 2;
        }
        const int v = (cd - x.m_byKingsDistance) - (x.m_byKingsDistanceSum - sd) / 2;
        const bool lowQuiet = x.m_chLowPawn < 0 || x.m_byStopperVerdicts[x.m_chLowPawn] == 0;
        const bool toBonus = (x.m_chWhiteCheckerPiece & BLACK) != 0 && (x.m_chWhiteCheckerPiece & KIND_MASK) >= KIND_ROOK;
        int bonusShare = 0, pointsShare = 0;
        if (toBonus || (lowQuiet && (x.m_bBlackKingExposed || state.m_byBlackPawnsOnlyRating != 0))
            || (lowQuiet && x.m_otherBlackPawns.m_byCount != 0
                && (x.m_byWhiteOfficers == 1
                    || (x.m_byWhiteOfficers == 2 && p.m_byPieceCount[PC_WHITE_ROOKS] + p.m_byPieceCount[PC_WHITE_QUEENS] == 0))))
            bonusShare = v;
        else if (x.m_bPromotionInReach
                 || (x.m_byBlackOfficers >= 2 && p.m_byPieceCount[PC_WHITE_QUEENS] != 0 && p.m_byPieceCount[PC_WHITE_PAWNS] != 0))
            pointsShare = v;
        else if ((p.m_wStateFlags & SF_KING_LEFT_EDGE) != 0)
            bonusShare = 5 * (cd - x.m_byKingsDistance) + (5 * sd - 5 * x.m_byKingsDistanceSum) / 2;
        else
            pointsShare = (sd - x.m_byKingsDistanceSum) + 2 * (cd - x.m_byKingsDistance);
        const int combined = bonusShare + 4 * pointsShare;
        bool skip = false;
        if (p.m_wPliesLeft >= 17 && combined != 0 && w != 0 && (combined <= 0) != (w <= 0)) {
            bonusShare = 0;
            pointsShare = w;
        }
        if (p.m_wPliesLeft >= 23 && bonusShare + 4 * pointsShare < -8 && CountBlackPawnsAround(child.m_board, m.to) >= 3
            && GetWhiteKingPathLength(child) > x.m_byKingsDistance + 1)
            skip = true;
        if (!skip) {
            c.AddBonus(bonusShare);
            c.AddPoints(pointsShare);
        }
    }
    c.AddBonus(-Sign(CountBlackPiecesAround(p.m_board, tf, tr) - x.m_byBlackPiecesAroundWhiteKing));
}

} // namespace

void ApplyPieceTerms(TChessboard& p, TChessboard& child, const TNodeFilterState& state, const TStaticNodeFeatures& x,
                     TStaticCandidate& c)
{
    const uint8_t kind = c.m_byMoving & KIND_MASK;
    if ((kind & KIND_ROOK) != 0)
        ApplyHeavyPieceTerms(p, child, state, x, c);
    if (SetupFlag(p, FLAG_LEADING_PAWN))
        ApplyLeadingPawnTerm(child, x, c);
    const uint32_t near = SH_AREKINGSNEAR | SH_ONECOLORPLAYPOSSIBLE;
    if ((p.m_dwSpecialHeuristics & near) == near)
        ApplyKingPathTerm(child, x, c);
    switch (kind) {
    case KIND_BISHOP:
    case KIND_QUEEN: ApplyDiagonalTerms(p, child, state, x, c); break;
    case KIND_KNIGHT: ApplyKnightTerms(p, child, x, c); break;
    case KIND_PAWN: ApplyPawnTerms(p, child, state, x, c); break;
    case KIND_KING: ApplyKingTerms(p, child, state, x, c); break;
    default: break;
    }
}
