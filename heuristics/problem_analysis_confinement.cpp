// The king-confinement choice of the problem analysis: keep the Black king on the edge, within the extended
// edge, or surrounded. Edge rules first, then up to two confinement passes, then the rules after them and the
// strictness of the edge heuristic.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/analysis_mobility.h"
#include "heuristics/king_surroundings_tests.h"
#include "heuristics/problem_analysis_internal.h"

using board_lines::KingDistance;

namespace problem_analysis {

namespace {

constexpr uint32_t EDGE_FORMS = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE;
constexpr uint32_t CONFINEMENTS = EDGE_FORMS | SH_ASSERTBLACKKINGSURROUNDED;

// The working state of the rules: the counts, the edge-open flag E and the caches.
struct TConfinement {
    TChessboard& position;
    const TCounts& k;
    TConfinementInput& in;
    TProbeMap* map;
    TProbeCache& cache;
    TProblemAnalysis& out;
    int edgeOpen = 1; // E

    uint32_t& Mask() { return position.m_dwSpecialHeuristics; }
    TSearchState& State() { return StateOf(position); }

    // To set the edge: 0x4 strict, E = 0, surround off.
    void SetEdge()
    {
        Mask() = (Mask() | SH_KEEPKINGONTHEEDGE) & ~SH_ASSERTBLACKKINGSURROUNDED;
        State().m_bKeepKingOnEdgeStrict = 1;
        edgeOpen = 0;
    }
    void SwitchToSurround(bool alsoExtEdge)
    {
        Mask() &= ~(SH_KEEPKINGONTHEEDGE | (alsoExtEdge ? SH_KEEPKINGWITHINEXTEDGE : 0u));
        Mask() |= SH_ASSERTBLACKKINGSURROUNDED;
    }
    bool EdgeProbe()
    {
        const uint8_t almost = State().bKingMoveExceptions ? 1 : 0;
        return ProbeWithEdgeSettingCached(position, 1, almost, cache.m_byEdge[almost], map);
    }
    bool LooseEdgeProbe()
    {
        const uint8_t almost = State().bKingMoveExceptions ? 1 : 0;
        return ProbeWithEdgeSettingCached(position, 0, almost, cache.m_byLooseEdge[almost], map);
    }
};

// Black pieces other than pawns (the king included) with a legal move.
int CountMobileBlackPiecesExceptPawns(const TChessboard& position)
{
    int count = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code & BLACK) && (code & KIND_MASK) != KIND_PAWN && CanBlackPieceMoveLegally(position, FileOf(sq), RankOf(sq)))
            ++count;
    }
    return count;
}

// Distinct Black rooks attacking a square next to the White king.
int CountBlackRooksAttackingWhiteKingZone(const TChessboard& position)
{
    int count = 0;
    const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (position.m_board[sq] != BR)
            continue;
        bool attacks = false;
        for (int f = wf - 1; f <= wf + 1 && !attacks; ++f)
            for (int r = wr - 1; r <= wr + 1 && !attacks; ++r)
                attacks = f >= 0 && f < 8 && r >= 0 && r < 8 && (f != wf || r != wr) &&
                          position.DoesPieceAttackSquare(Square(f, r), sq);
        count += attacks ? 1 : 0;
    }
    return count;
}

// Squares next to the Black king on a free line (file or rank) to a White rook.
int CountWhiteRookLinesNearBlackKing(const TChessboard& position)
{
    int count = 0;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r) {
            if (f < 0 || f > 7 || r < 0 || r > 7 || (f == kf && r == kr))
                continue;
            bool seen = false;
            for (uint8_t sq = 0; sq < 64 && !seen; ++sq) {
                if (position.m_board[sq] != WR || (FileOf(sq) != f && RankOf(sq) != r) || sq == Square(f, r))
                    continue;
                const int df = f > FileOf(sq) ? 1 : f < FileOf(sq) ? -1 : 0;
                const int dr = r > RankOf(sq) ? 1 : r < RankOf(sq) ? -1 : 0;
                bool clear = true;
                for (int x = FileOf(sq) + df, y = RankOf(sq) + dr; x != f || y != r; x += df, y += dr)
                    clear = clear && position.m_board[Square(x, y)] == EMPTY;
                seen = clear;
            }
            count += seen ? 1 : 0;
        }
    return count;
}

bool WhitePawnOnSeventhOrEighth(const TChessboard& position)
{
    for (uint8_t sq = 48; sq < 64; ++sq)
        if (position.m_board[sq] == WP)
            return true;
    return false;
}

bool IsKeyRookOnKingsEdgeLine(TChessboard& position)
{
    const TSearchState& state = StateOf(position);
    const uint8_t key = state.m_byKeyFigureSquare;
    if (!(position.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) || key >= 64 || position.m_board[key] != WR)
        return false;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    return (FileOf(key) == kf && (kf == 0 || kf == 7)) || (RankOf(key) == kr && (kr == 0 || kr == 7));
}

// Step 26: the edge rules.
void ChooseEdge(TConfinement& c)
{
    const TCounts& k = c.k;
    TChessboard& position = c.position;
    TSearchState& state = c.State();
    if (k.edge != 0 && !(c.in.light && k.bq > 0)) {
        // Item 1. Not yet complete: the capturable sole guard of the king's zone and the pawn-wedge and line tests
        // of this item are not built; the item does not choose the edge yet.
        // Item 2.
        if (!(c.Mask() & SH_KEEPKINGONTHEEDGE) && k.flights <= 1) {
            if (k.wq >= 2)
                c.SetEdge();
            if (c.in.freeBlackOfficers == 0 && c.out.m_byMobileBlackPieces > 1 && IsReplyMapEmpty(position)) {
                c.Mask() |= SH_KEEPKINGONTHEEDGE;
                state.m_bKeepKingOnEdgeStrict = 1;
                if (c.EdgeProbe()) {
                    c.edgeOpen = 0;
                    c.Mask() &= ~SH_ASSERTBLACKKINGSURROUNDED;
                } else {
                    c.Mask() &= ~SH_KEEPKINGONTHEEDGE;
                }
            }
            // Not yet complete: the edge for a flightless king among heavy Black material needs the listed
            // material near the king and the non-losing Black moves, which are not built.
        }
        // Item 3. Not yet complete: White's moves taking the flights are not tested yet.
        // Item 4.
        if (!(c.Mask() & SH_KEEPKINGONTHEEDGE) && 2 * k.wmat < k.bmat && k.flights == 0 &&
            CanBlackGiveDangerousCheck(position))
            c.SetEdge();
    }
    // Item 5. Not yet complete: the king walled in by blocked pieces (W) waits for the blocked-piece passes, and
    // with three or more heavy White pieces the heavy-piece line test is not built: the edge is not chosen then.
    if (k.edge != 0 || k.wr + k.wqAdj >= 3)
        return;
    c.Mask() |= SH_KEEPKINGONTHEEDGE;
    const int t = (IsAnyBlackPieceEnPrise(position, 0) ? 1 : 0) + 2;
    if (!k.corner && !c.in.promotion && k.wqrAdj == 0 && c.in.freeBlackOfficers >= t &&
        CountMobileBlackPiecesExceptPawns(position) >= t && IsReplyMapEmpty(position)) {
        state.m_bKeepKingOnEdgeStrict = 0;
    } else {
        state.m_bKeepKingOnEdgeStrict = 1;
        if (!c.EdgeProbe()) {
            if (position.m_wPliesLeft >= 9 && !HasBlackOfficerUnwinnableMove(position) &&
                ProbeEdgeHeuristicAtDepth6(position, c.map))
                state.bKingMoveExceptions = 1;
            else
                state.m_bKeepKingOnEdgeStrict = 0;
        }
    }
    c.Mask() &= ~(SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED);
    if (!state.m_bKeepKingOnEdgeStrict && position.m_wPliesLeft >= 9 && k.flights <= 1 &&
        !HasBlackOfficerUnwinnableMove(position)) {
        state.m_bKeepKingOnEdgeStrict = 1;
        state.bKingMoveExceptions = 1;
    }
}

// Step 27: one confinement pass; true when the pass is to run again.
bool ConfinementPass(TConfinement& c, bool firstPass)
{
    const TCounts& k = c.k;
    TChessboard& position = c.position;
    TSearchState& state = c.State();
    uint32_t& mask = c.Mask();
    const int s = IsBlackKingSurroundedByOwnPieces(position) ? 1 : 0;
    const int bo = k.bq + k.br + k.bb + k.bn;
    uint8_t within = 0;

    // Item 2.
    if (k.edge >= 1 && !HasUnstoppableWhitePawn(position, &within)) {
        const bool edgeHeld = (mask & SH_KEEPKINGONTHEEDGE) && c.edgeOpen == 0;
        if ((k.wr + k.wqAdj == 0 && k.wb + k.wn <= 3) || (k.wqAdj == 0 && k.wr <= s + 1 && k.wb + k.wn <= 2)) {
            if (k.wqrAdj <= 1) {
                const bool fewHeavy = k.br + k.bq < 2;
                if (fewHeavy && k.woffAdj == 1) {
                    if (!c.in.unhemmed)
                        mask |= SH_DONTLOSEANYFIGURES;
                } else if (fewHeavy && k.flights == 0 &&
                           CountWhitePawnsNearBlackKing(position) >= 3 - std::max(0, k.woffAdj - 2)) {
                    // Straight to the surround rule without SH_DONTLOSEANYFIGURES.
                } else if (!c.in.unhemmed) {
                    // Not yet complete: the guarded White pawn beside the Black king is not tested; where the
                    // rule would need it, SH_DONTLOSEANYFIGURES is not chosen.
                    const bool crowdedByPawns = k.kdist <= 3 && CountWhitePawnsNearBlackKingWide(position) >= 4;
                    if (k.woffAdj < 3 || !crowdedByPawns)
                        mask |= SH_DONTLOSEANYFIGURES;
                }
            }
            if (k.flights <= 2 && !edgeHeld)
                c.SwitchToSurround(false);
            if (k.bp > 0)
                mask |= SH_DONTLETPROMOTEDQUEENMOVE;
        } else if (!edgeHeld) {
            const int minors = k.wb + k.wn;
            if (((k.wr + k.wqAdj == 0 && minors <= 4) ||
                 (k.wqAdj == 0 && k.wr <= s + 1 && (minors <= 3 || minors <= s + bo - k.wr + 1))) &&
                k.flights <= 2)
                c.SwitchToSurround(false);
        }
    }

    // Item 3.
    if (k.edge != 0 && k.kdist > 4 && k.woffAdj == 2 && k.wp == 0 && !c.in.unhemmed && k.wn == 1 && k.wq == 1 &&
        CountBlackPiecesInBox(position, 1) <= 1 && s == 0 && k.bmat > 3 * k.wmat / 2)
        mask |= SH_DONTLOSEANYFIGURES;

    // Item 4.
    c.in.light = false;
    if (k.kdist <= 3 && k.woff == 1 && k.wq + k.wr == 1 && WhitePawnOnSeventhOrEighth(position) && k.wp <= 2 &&
        k.bmat > k.wmat) {
        mask &= ~(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEENROOK | SH_DONTLETBLACKQUEENCHECKTWICE |
                  SH_ASSERTBLACKKINGSURROUNDED);
        mask |= SH_DONTLOSEANYFIGURES;
        state.DontLoseFiguresScope = 2;
        c.in.light = true;
        position.m_pProblem->m_bSafeMode = 1;
    }

    // Item 5. Not yet complete: the walled-in king and the flights after the defender exchange are not built;
    // they do not close the edge.
    if (c.edgeOpen == 1) {
        const bool closed =
            (k.flights == 0 && position.m_byBlackKingRank == 0 && CountBlackPawnsInBox(position, 2) >= 3) ||
            c.in.nonPawnMen <= 6 ||
            (2 * k.wmat <= k.bmat && k.wr + k.wq > 0 && k.bq == CountBlockedTrackedBlackQueens(position)) ||
            (k.corner && k.woff > 3 && HasSafeHeavyPieceBesideBlackKing(position) &&
             CountWhiteOfficersNearBlackKing(position) <= 1);
        if (closed)
            c.edgeOpen = 0;
        else if (k.wmat >= k.bmat)
            c.edgeOpen = 1;
        else
            c.edgeOpen = (k.wq + k.wr + k.wb + (CanWhiteForcePromotion(position) ? 1 : 0) > 1 || k.woff > 3 ||
                          ListWhitePiecesControllingBlackKingZoneWithKing(position, nullptr) >= 3)
                             ? 1
                             : 0;
    }

    // Item 6. Not yet complete: the surround test for a king on the edge (item 7) is not built.
    if (k.wmat <= k.bmat + 1 && k.flights <= 4 && c.out.m_byMobileBlackPieces > 1 &&
        CountBlackRooksAttackingWhiteKingZone(position) < 2 && k.edge >= 1) {
        const int whiteMen = 1 + k.woff + k.wp;
        const bool spared = (mask & SH_SINGLEQUEENMATE) || ((mask & SH_KEEPKINGONTHEEDGE) && c.edgeOpen == 0) ||
                            (k.woff <= 1 && whiteMen <= 5 && k.flights > 2);
        if (!spared)
            c.SwitchToSurround(false);
    }

    // Item 8.
    if (!(mask & EDGE_FORMS) && k.flights <= 1)
        mask |= SH_ASSERTBLACKKINGSURROUNDED;
    if (position.m_wPliesLeft >= 9) {
        if (c.in.blackMen > 2 || k.flights > 0)
            ChooseKeyWhiteFigure(position);
        if ((mask & SH_KEYWHITEFIGURE) && (mask & SH_KEEPKINGONTHEEDGE) && state.m_bKeepKingOnEdgeStrict) {
            c.cache.m_byEdge[0] = 255;
            if (!c.EdgeProbe()) {
                state.m_bKeepKingOnEdgeStrict = 0;
                if (k.edge != 0) {
                    mask &= ~SH_KEEPKINGONTHEEDGE;
                    return firstPass;
                }
            }
        }
    }
    return false;
}

// Step 28: the rules after the passes.
void AfterPasses(TConfinement& c)
{
    uint32_t& mask = c.Mask();
    if ((mask & SH_ASSERTBLACKKINGSURROUNDED) && IsKeyRookOnKingsEdgeLine(c.position))
        mask = (mask & ~SH_ASSERTBLACKKINGSURROUNDED) | SH_KEEPKINGONTHEEDGE;
    // Not yet complete: the queen-and-knight test against a loose king is not built; SH_DONTRECEDEBLACKKING does
    // not stay beside the surround heuristic.
    if (mask & SH_ASSERTBLACKKINGSURROUNDED)
        mask &= ~SH_DONTRECEDEBLACKKING;
    // Item 3. Not yet complete: the surround switch for an edge king against four or more officers needs the lone
    // heavy boxing piece and White's check sequence, which are not built.
    if (c.k.flights == 0 && c.k.wqrAdj < 3 && !(mask & EDGE_FORMS))
        mask |= SH_ASSERTBLACKKINGSURROUNDED;
    // Item 5: the figures blocked behind the key white figure; none are listed until the blocked-piece passes exist.
}

// Steps 33 to 36: the extended edge and the strictness of the edge heuristic.
void EdgeOptions(TConfinement& c)
{
    const TCounts& k = c.k;
    TChessboard& position = c.position;
    TSearchState& state = c.State();
    uint32_t& mask = c.Mask();
    // 33. Not yet complete: the line-piece test that chooses the surround here is not built.
    // 34.
    if (k.edge == 1 && !c.in.light) {
        if (!(mask & CONFINEMENTS)) {
            if (k.wr + k.wq > 0 && ProbeExtEdgeCached(position, c.cache.m_byExtEdge, c.map))
                mask |= SH_KEEPKINGWITHINEXTEDGE;
        } else if ((mask & CONFINEMENTS) == SH_ASSERTBLACKKINGSURROUNDED) {
            const uint8_t wall = ClassifyQueenAgainstPawnWall(position);
            const bool probe = wall != 0 || ((k.kdist == 2 ? 1 : 0) + k.wr + k.wq >= 2 && k.wb + k.wn >= 1 &&
                                             c.in.freeBlackOfficers == 0 && CountWhiteRookLinesNearBlackKing(position) > 1);
            if (probe) {
                const uint8_t corner = state.bEdgeIncludeInnerCorners;
                if (wall == 0)
                    state.bEdgeIncludeInnerCorners = 1;
                if (ProbeExtEdgeCached(position, c.cache.m_byExtEdgeAfterSurround, c.map)) {
                    mask |= SH_KEEPKINGWITHINEXTEDGE;
                    if (wall != 255)
                        mask &= ~SH_ASSERTBLACKKINGSURROUNDED;
                } else {
                    state.bEdgeIncludeInnerCorners = corner;
                }
            }
        }
    }
    // 35.
    if (k.flights <= 1 && (mask & SH_KEEPKINGONTHEEDGE) && !state.m_bKeepKingOnEdgeStrict && k.woffAdj >= 2 &&
        k.kdist <= 3 && CountWhitePawnsNearBlackKingWide(position) >= 3 && CountBlackPawnsInBox(position, 1) >= 2 &&
        ProbeExtEdgeCached(position, c.cache.m_byExtEdge, c.map))
        mask = (mask & ~SH_KEEPKINGONTHEEDGE) | SH_KEEPKINGWITHINEXTEDGE;
    // 36 item 1.
    if ((mask & EDGE_FORMS) && k.bq - CountBlockedTrackedBlackQueens(position) == 1 && k.wr + k.wq == 0 &&
        !c.in.promotion && k.br + k.bb + k.bn == 0) {
        for (uint8_t sq = 0; sq < 64; ++sq) {
            if (position.m_board[sq] != BQ)
                continue;
            if (!position.IsSquareAttackedByWhite(FileOf(sq), RankOf(sq))) {
                state.EdgeRelaxCaptures = 1;
                state.m_wEdgeReturnMoves = 0;
                state.bEdgeRelaxExtEdgeOnly = 0;
            }
            break;
        }
    }
    // 36 item 2.
    if ((mask & SH_KEEPKINGONTHEEDGE) && state.m_bKeepKingOnEdgeStrict && !c.EdgeProbe()) {
        state.m_bKeepKingOnEdgeStrict = 0;
        if (k.edge != 0)
            mask &= ~SH_KEEPKINGONTHEEDGE;
    }
    // 36 item 3.
    while ((mask & SH_KEEPKINGONTHEEDGE) && !state.m_bKeepKingOnEdgeStrict) {
        bool passed = k.edge == 0 && c.LooseEdgeProbe();
        if (!state.bKingMoveExceptions && IsBlackKingNearOpenCornerSquare(position)) {
            state.bEdgeIncludeInnerCorners = 1;
            passed = ProbeWithEdgeSetting(position, 0, 0, 0, c.map);
        }
        if (passed)
            break;
        if (state.bKingMoveExceptions) {
            state.bKingMoveExceptions = 0;
            continue;
        }
        if (state.m_wEdgeReturnMoves == 0) {
            mask &= ~SH_KEEPKINGONTHEEDGE;
            mask |= PrefersSurroundToExtendedEdge(position) ? SH_ASSERTBLACKKINGSURROUNDED : SH_KEEPKINGWITHINEXTEDGE;
        }
        break;
    }
    // 36 item 4.
    if (!(mask & EDGE_FORMS) && k.flights <= 2 && !c.in.light && k.woff > 2)
        mask |= SH_ASSERTBLACKKINGSURROUNDED;
}

} // namespace

void ChooseKingConfinement(TChessboard& position, const TCounts& k, TConfinementInput& in, TProbeMap* map,
                           TProbeCache& cache, TProblemAnalysis& out)
{
    TConfinement c{position, k, in, map, cache, out};
    ChooseEdge(c);
    if (ConfinementPass(c, true))
        ConfinementPass(c, false);
    AfterPasses(c);
    out.m_bEdgeOpen = static_cast<uint8_t>(c.edgeOpen);
}

void ChooseEdgeOptions(TChessboard& position, const TCounts& k, TConfinementInput& in, TProbeMap* map,
                       TProbeCache& cache, TProblemAnalysis& out)
{
    TConfinement c{position, k, in, map, cache, out};
    c.edgeOpen = out.m_bEdgeOpen;
    EdgeOptions(c);
}

} // namespace problem_analysis
