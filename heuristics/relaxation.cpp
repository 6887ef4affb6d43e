#include "heuristics/relaxation.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/problem/heuristic_names.h"
#include "core/problem/settings.h"
#include "core/problem/ui_services.h"
#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_steps.h"
#include "heuristics/king_surroundings_tests.h"
#include "heuristics/problem_analysis.h"
#include "heuristics/start_position_check.h"
#include "platform/system.h"
#include "search/safe_moves.h"

using board_lines::KingDistance;

namespace {

std::atomic<TRelaxationClock> g_clock{nullptr};
std::atomic<int16_t> g_tickLock{0};
std::mutex g_logMutex;

uint64_t Now()
{
    const TRelaxationClock clock = g_clock.load();
    return clock != nullptr ? clock() : TickCount64();
}

// The piece counts and king geometry the steps read.
struct TMaterial {
    int wq, wr, wb, wn, wp, bq, br, bb, bn, bp;
    int woff, boff, wmat, bmat;
};

TMaterial MaterialOf(const TChessboard& p)
{
    const uint8_t* c = p.m_byPieceCount;
    TMaterial m{};
    m.wq = c[PC_WHITE_QUEENS];
    m.wr = c[PC_WHITE_ROOKS];
    m.wb = c[PC_WHITE_BISHOPS];
    m.wn = c[PC_WHITE_KNIGHTS];
    m.wp = c[PC_WHITE_PAWNS];
    m.bq = c[PC_BLACK_QUEENS];
    m.br = c[PC_BLACK_ROOKS];
    m.bb = c[PC_BLACK_BISHOPS];
    m.bn = c[PC_BLACK_KNIGHTS];
    m.bp = c[PC_BLACK_PAWNS];
    m.woff = m.wq + m.wr + m.wb + m.wn;
    m.boff = m.bq + m.br + m.bb + m.bn;
    m.wmat = 9 * m.wq + 5 * m.wr + 3 * (m.wb + m.wn) + m.wp;
    m.bmat = 9 * m.bq + 5 * m.br + 3 * (m.bb + m.bn) + m.bp;
    return m;
}

int EdgeBits(const TChessboard& p) { return (p.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3; }

int BlackKingEdgeDistance(const TChessboard& p)
{
    return std::min(EdgeDistance[p.m_byBlackKingFile], EdgeDistance[p.m_byBlackKingRank]);
}

bool IsBlackKingInCorner(const TChessboard& p)
{
    return (p.m_byBlackKingFile == 0 || p.m_byBlackKingFile == 7) &&
           (p.m_byBlackKingRank == 0 || p.m_byBlackKingRank == 7);
}

int KingsDistance(const TChessboard& p)
{
    return KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank);
}

// The Black king's flights counted with the king lifted from its square.
int FlightsWithKingLifted(const TChessboard& p)
{
    TChessboard copy = p;
    copy.m_board[p.BlackKingSquare()] = EMPTY;
    const int flights = CountBlackKingFlightSquares(copy);
    return flights;
}

// Black pieces next to the Black king, and how many squares lie next to it.
int BlackNeighbours(const TChessboard& p, int* squares)
{
    int count = 0;
    int total = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = p.m_byBlackKingFile + df;
            const int r = p.m_byBlackKingRank + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7)
                continue;
            ++total;
            count += (p.m_board[Square(f, r)] & BLACK) != 0;
        }
    }
    *squares = total;
    return count;
}

void Recompute(TChessboard& p) { p.m_dwHeurParams = p.ComputeHeurParams(); }

uint8_t MaskResult(const TChessboard& p) { return p.m_dwSpecialHeuristics != 0 ? RELAX_STEP : RELAX_NOTHING_LEFT; }

// ---- Position tests of the ladder ----

// A White rook or queen next to the Black king on its file or rank that Black cannot take.
bool HasSafeHeavyPieceBesideBlackKing(const TChessboard& p)
{
    static constexpr int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
        const int f = p.m_byBlackKingFile + step[0];
        const int r = p.m_byBlackKingRank + step[1];
        if (f < 0 || f > 7 || r < 0 || r > 7)
            continue;
        const uint8_t code = p.m_board[Square(f, r)];
        if (code != WR && code != WQ)
            continue;
        uint8_t attacker = 0;
        const bool kingTakes = !p.IsSquareAttackedByWhite(f, r);
        if (!kingTakes && !p.FindLegalBlackAttacker(f, r, &attacker))
            return true;
    }
    return false;
}

// White pieces other than pawns, king included, within king distance 4 of the Black king.
int CountWhiteOfficersNearBlackKing(const TChessboard& p)
{
    int count = 0;
    const uint8_t king = p.BlackKingSquare();
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if ((code & WHITE) && (code & KIND_MASK) != KIND_PAWN && KingDistance(s, king) <= 4)
            ++count;
    }
    return count;
}

// Every square next to the Black king holds a Black piece.
bool IsBlackKingFullyEnclosed(const TChessboard& p)
{
    int squares = 0;
    return BlackNeighbours(p, &squares) == squares;
}

// Some Black pawn that can move is guarded by a Black piece other than a pawn.
bool HasMobileBlackPawnDefendedByOfficer(const TChessboard& p)
{
    for (uint8_t s = 8; s < 64; ++s) {
        if (p.m_board[s] != BP)
            continue;
        const int f = FileOf(s);
        const int r = RankOf(s);
        const uint8_t below = p.m_board[Square(f, r - 1)];
        const bool mobile = below == EMPTY || below == BK || (f > 0 && (p.m_board[Square(f - 1, r - 1)] & WHITE)) ||
                            (f < 7 && (p.m_board[Square(f + 1, r - 1)] & WHITE));
        if (!mobile)
            continue;
        for (uint8_t g = 0; g < 64; ++g) {
            const uint8_t code = p.m_board[g];
            if ((code & BLACK) && (code & KIND_MASK) != KIND_PAWN && p.DoesPieceAttackSquare(s, g))
                return true;
        }
    }
    return false;
}

// Not yet complete: the material value of the listed figures near a square needs the figure-list pair test,
// which is not built; no figure counts, so the time rule is not held back by it.
int ListedBlackMaterialNearSquare(const TChessboard&, uint8_t) { return 0; }

// Not yet complete: the material and pawn-race evaluation of the problem analysis is not built here; code 0
// (no change) lets the FindForcedMate steps go on.
int EvaluateMaterialBalance(const TChessboard&, int, int, int) { return 0; }
void ApplyMaterialBalanceCode(TChessboard&, int) {}

bool ExtendedEdgeSealed(const TChessboard& p, int f, int r)
{
    if (p.CanWhitePawnCaptureOn(f, r))
        return true;
    if (r < 1 || p.m_board[Square(f, r)] != BP || p.m_board[Square(f, r - 1)] != WP)
        return false;
    for (int df : {-1, 1}) {
        const int g = f + df;
        if (g < 0 || g > 7)
            continue;
        if ((p.m_board[Square(g, r - 1)] & WHITE) || (p.m_board[Square(g, r)] & BLACK))
            return false;
    }
    return true;
}

// The almost-strict form of the strict edge rule fits the position.
bool PassesAlmostStrictTest(TChessboard& p, const TMaterial& m)
{
    const int bkf = p.m_byBlackKingFile;
    const int bkr = p.m_byBlackKingRank;
    if (m.wq == 1 && m.wr + m.wb + m.wn == 0 && m.boff >= 2 && KingsDistance(p) == 2 && EdgeBits(p) == 0 &&
        p.HasBlackKingFlightSquare(bkf, bkr) && !HasBlackKingTwoStepEscape(p))
        return true;
    int squares = 0;
    const int n = BlackNeighbours(p, &squares);
    if (n != squares - 1) {
        if (m.wq > 0 && CountWhitePiecesControllingBlackKingZoneWithKing(p) > 1 &&
            CountWhitePieceSafeMoves(p, FirstSquareHolding(p, WQ)) > 1)
            return true;
        if (m.woff + m.boff <= 3 && n == squares - 2)
            return true;
    }
    TSquareList mobile{};
    if (CountMobileBlackPieces(p, &mobile) == 1 && mobile.m_byCount == 1) {
        const uint8_t s = mobile.m_bySquares[0];
        if (p.m_board[s] == BR && KingDistance(s, p.BlackKingSquare()) <= 1 && m.wq == 1 &&
            CountMobileWhitePieces(p) < 3 && HasWhitePieceSafeMoveNoRepetition(p, FirstSquareHolding(p, WQ)))
            return true;
    }
    return false;
}

// Drops SH_DONTLETFIGUREUNBLOCK unless releasing the Black rooks shortens the list instead.
void DropFigureList(TChessboard& p, TSearchState& s)
{
    if (ReleaseRooksFromFigureList(p))
        return;
    p.m_dwSpecialHeuristics &= ~SH_DONTLETFIGUREUNBLOCK;
    s.bApplyDLFUDynamically = 0;
    s.bFilteredSearchActive = 0;
    if (s.m_bEnableHeurFallback)
        s.bRelaxFilterFlag = 1;
}

// The edge follow-up after SH_KEEPKINGONTHEEDGE is dropped; the result of the step.
uint8_t EdgeFollowUp(TChessboard& p, const TMaterial& m, int flights)
{
    const int16_t setup = p.m_shSetupFlags;
    const int d = BlackKingEdgeDistance(p);
    uint32_t& mask = p.m_dwSpecialHeuristics;
    auto keepWithinExtendedEdge = [&p, &mask]() {
        mask |= SH_KEEPKINGWITHINEXTEDGE;
        SetEdgeIncludeCornerIfSealed(p);
    };
    if (d == 0 && m.woff == 0 && !CanWhiteForcePromotion(p)) {
        const int f = p.m_byBlackKingFile;
        const int r = p.m_byBlackKingRank;
        int r0 = std::max(r - 3, 0);
        if (r0 == 2)
            r0 = 1;
        int boxPawns = 0;
        for (int bf = std::max(f - 3, 0); bf <= std::min(f + 3, 7); ++bf)
            for (int br = r0; br <= std::min(r + 3, 7); ++br)
                boxPawns += p.m_board[Square(bf, br)] == WP;
        if (flights <= 1 && m.wp > 0 && boxPawns >= 5) {
            mask |= SH_ASSERTBLACKKINGSURROUNDED;
            return RELAX_STEP;
        }
        return MaskResult(p);
    }
    if (d <= 1) {
        if ((setup & 0x2) == 0) {
            if (ShouldKeepKingWithinExtendedEdge(p))
                keepWithinExtendedEdge();
        } else if ((m.wr + m.wq > 0 || CanWhiteForcePromotion(p)) && !(m.wq > 0 && m.wr > 0 && m.bq > 0 && m.br > 0)) {
            keepWithinExtendedEdge();
        }
    }
    if (!(mask & SH_KEEPKINGWITHINEXTEDGE) && m.woff > 1 && flights < 3 &&
        m.woff + m.boff + m.wp + m.bp + 2 > 4 &&
        !(m.woff < 3 && m.wr + m.wq == 0 && (KingsDistance(p) > 2 || (m.wn == 2 && m.wp == 0))))
        mask |= SH_ASSERTBLACKKINGSURROUNDED;
    if ((setup & 0x2) && d < 2 && !(mask & SH_ASSERTBLACKKINGSURROUNDED))
        keepWithinExtendedEdge();
    if (!(mask & SH_KEEPKINGWITHINEXTEDGE) && flights < 2)
        mask |= SH_ASSERTBLACKKINGSURROUNDED;
    return MaskResult(p);
}

// The FindForcedMate steps (the mask has SH_FINDFORCEDMATE).
uint8_t RelaxFindForcedMate(TChessboard& p, TSearchState& s)
{
    uint32_t& mask = p.m_dwSpecialHeuristics;
    if (s.bFFMInitialEdgePass) {
        s.bFFMInitialEdgePass = 0;
        mask = s.InitialEdgePassSavedMask;
        Recompute(p);
        return MaskResult(p);
    }
    const TMaterial m = MaterialOf(p);
    const int widenings = s.bRunFFMCycleTwice ? s.FFMRelaxCountFirstCycle : s.m_byFFMRelaxationCount;
    if (int(s.m_byFFMMode) - int(s.m_byFFMStartMode) < widenings) {
        ++s.m_byFFMMode;
        if (s.m_byFFMMode == 4 && IsLoneQueenWithoutPromotion(p))
            s.m_byFFMMode = 5;
        Recompute(p);
        return RELAX_STEP;
    }
    if (s.m_byFFMMode == 5 && m.wq == 0 && (((p.m_shSetupFlags & 0x20) && m.bq > 0) || p.m_wPliesAtRoot < 22)) {
        s.m_byFFMMode = 6;
        Recompute(p);
        return RELAX_STEP;
    }
    if (s.m_byFFMWithOtherHeuristics == 1) {
        const int code = EvaluateMaterialBalance(p, m.wmat, m.bmat, FlightsWithKingLifted(p));
        if (code != 0) {
            ApplyMaterialBalanceCode(p, code);
            Recompute(p);
            return MaskResult(p);
        }
    }
    const bool timeRuleBarred =
        !(m.woff > 2 || (m.woff == 2 && m.wq == 0)) ||
        (IsBlackKingInCorner(p) && m.woff > 3 && HasSafeHeavyPieceBesideBlackKing(p) &&
         CountWhiteOfficersNearBlackKing(p) < 2) ||
        [&] {
            const int near = ListedBlackMaterialNearSquare(p, p.BlackKingSquare());
            return near != 0 && m.bmat - near < m.wmat;
        }() ||
        (m.wq > 0 && m.woff > 2 && CanWhiteQueenMove(p) && HasWhiteMoveThreateningMateInOne(p));
    TChessProblem* problem = p.m_pProblem;
    if (!timeRuleBarred && problem != nullptr) {
        // The tick table is shared by the problem's threads: its entries are read and written atomically, the
        // stamp under the process-wide tick lock.
        const uint8_t i = s.m_byRelaxationCount;
        std::atomic_ref<uint64_t> tick(problem->m_anPlyTicks[i]);
        if (tick.load(std::memory_order_relaxed) < problem->m_nSolveStartTick64) {
            int attempts = 0;
            while (g_tickLock.fetch_add(1) + 1 > 1) {
                g_tickLock.fetch_sub(1);
                if (++attempts % 100 == 0)
                    std::this_thread::yield();
            }
            tick.store(Now(), std::memory_order_relaxed);
            g_tickLock.fetch_sub(1);
        }
        const uint64_t calc = tick.load(std::memory_order_relaxed) - problem->m_nLastProgressTick;
        if (calc >= 800 && calc <= 1200) {
            SolvingUi().WriteProgramLog("Time dependent relaxation near the limit: calcTime=" + std::to_string(calc) +
                                        " msec.; limit=1000 msec. " +
                                        (calc < 1000 ? "(additional relaxation accepted)"
                                                     : "(additional relaxation refused)"));
        }
        if (calc < 1000 && s.m_byFFMMode < 6 && !(s.m_byFFMMode == 2 && m.wq > 0)) {
            ++s.m_byFFMMode;
            if (s.m_byFFMMode == 3 || s.m_byFFMMode == 5)
                ++s.m_byFFMMode;
            Recompute(p);
            return RELAX_TIME_STEP;
        }
    }
    if (s.bRunFFMCycleTwice) {
        s.bRunFFMCycleTwice = 0;
        s.m_byFFMMode = s.m_byFFMStartMode;
    } else {
        mask &= ~SH_FINDFORCEDMATE;
    }
    Recompute(p);
    return MaskResult(p);
}

// The ladder without SH_FINDFORCEDMATE: the first step that applies changes the mask or an option.
uint8_t RelaxLadder(TChessboard& p, TSearchState& s, bool figureListBack)
{
    uint32_t& mask = p.m_dwSpecialHeuristics;
    const TMaterial m = MaterialOf(p);
    auto clear = [&](uint32_t bits) {
        mask &= ~bits;
        Recompute(p);
        return MaskResult(p);
    };
    auto replace = [&](uint32_t from, uint32_t to) {
        mask = (mask & ~from) | to;
        Recompute(p);
        return RELAX_STEP;
    };
    auto noteKeyFigureSwap = [&] {
        if ((mask & SH_KEEPKINGONTHEEDGE) && (mask & SH_DONTLETFIGUREUNBLOCK) && s.m_bKeepKingOnEdgeStrict)
            s.RelaxStateA = 1;
    };
    const bool figureListOn = (mask & SH_DONTLETFIGUREUNBLOCK) || s.bFilteredSearchActive;

    if (mask & SH_SWEEPINGWHITEROOK)
        return clear(SH_SWEEPINGWHITEROOK);
    if (mask & SH_ZUGZWANG)
        return clear(SH_ZUGZWANG);
    if (mask & SH_SEASNAKE) {
        if (s.CandidateSelectionFlag == 0 && p.m_pProblem != nullptr)
            p.m_pProblem->m_bSafeMode = 1;
        return clear(SH_SEASNAKE);
    }
    if (mask & SH_ONECOLORPLAYPOSSIBLE) {
        p.m_byRestrictionMode &= static_cast<uint8_t>(~3);
        return clear(SH_ONECOLORPLAYPOSSIBLE);
    }
    if (mask & SH_KEEPKINGNEARCORNER)
        return clear(SH_KEEPKINGNEARCORNER);
    if ((mask & SH_KEEPKINGONTHEEDGE) && s.m_bKeepKingOnEdgeStrict && s.bAlmostStrictKeepKingOnTheEdge &&
        s.bEdgeSetWithFlights)
        return replace(SH_KEEPKINGONTHEEDGE, SH_ASSERTBLACKKINGSURROUNDED);
    if (s.bFigureListReturnLimit && figureListOn && s.FreeBlackOfficerCount > 2) {
        DropFigureList(p, s);
        Recompute(p);
        return MaskResult(p);
    }
    if (mask & SH_DONTLEAVEMAINDIAGONAL)
        return clear(SH_DONTLEAVEMAINDIAGONAL);
    if ((mask & SH_KEYWHITEFIGURE) && m.woff > 1 && IsBlackKingInCorner(p) && IsBlackKingFullyEnclosed(p)) {
        mask &= ~SH_KEYWHITEFIGURE;
        noteKeyFigureSwap();
        Recompute(p);
        return MaskResult(p);
    }
    if ((mask & SH_KEEPKINGONTHEEDGE) && s.m_bKeepKingOnEdgeStrict) {
        if ((mask & SH_DONTLETFIGUREUNBLOCK) && !figureListBack && m.woff == 1 && s.m_byTrackedPieceCount > 2) {
            s.RelaxStateB = 1;
            mask &= ~SH_DONTLETFIGUREUNBLOCK;
            Recompute(p);
            return RELAX_STEP;
        }
        if (!s.bAlmostStrictKeepKingOnTheEdge && PassesAlmostStrictTest(p, m)) {
            s.bAlmostStrictKeepKingOnTheEdge = 1;
            Recompute(p);
            return RELAX_STEP;
        }
        if (EdgeBits(p) == 0) {
            s.m_bKeepKingOnEdgeStrict = 0;
            if (s.MobileBlackPieceCount >= 2 &&
                (((p.m_shSetupFlags & 0x2) == 0 && m.wr + m.wq == 2 && m.wb > 0 &&
                  !p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank)) ||
                 PrefersSurroundToExtendedEdge(p)))
                mask = (mask & ~SH_KEEPKINGONTHEEDGE) | SH_ASSERTBLACKKINGSURROUNDED;
            Recompute(p);
            return RELAX_STEP;
        }
    }
    if (s.bFigureListReturnLimit && figureListOn) {
        DropFigureList(p, s);
        Recompute(p);
        return MaskResult(p);
    }
    if (mask & SH_KEYWHITEFIGURE) {
        mask &= ~SH_KEYWHITEFIGURE;
        noteKeyFigureSwap();
        Recompute(p);
        return RELAX_STEP;
    }
    if ((mask & SH_DONTLETBLACKQUEENCHECKTWICE) && s.bBlackQueenCheckSpecial)
        return clear(SH_DONTLETBLACKQUEENCHECKTWICE);
    if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && s.bPromotedQueenRuleRelaxed)
        return clear(SH_DONTLETPROMOTEDQUEENMOVE);
    if (s.m_byTrackedPieceCount > 0 && !s.bFigureListEff) {
        s.bFigureListEff = 1;
        Recompute(p);
        return RELAX_STEP;
    }
    if (mask & SH_SINGLEQUEENMATE)
        return clear(SH_SINGLEQUEENMATE);
    // SH_DONTLOSEANYFIGURES kept for later gives way to the surround rule first (the next step always applies).
    if (mask & SH_DONTLOSEANYFIGURES) {
        if (!(p.m_shSetupFlags & 0x400))
            return clear(SH_DONTLOSEANYFIGURES);
        for (uint8_t sq = 0; sq < 64; ++sq)
            if (p.m_board[sq] == WP && IsWhitePawnUnstoppable(p, sq))
                return clear(SH_DONTLOSEANYFIGURES);
        if (!((mask & SH_ASSERTBLACKKINGSURROUNDED) && m.wr + m.wq == 0 && m.woff < 4))
            return clear(SH_DONTLOSEANYFIGURES);
    }
    if (mask & SH_ASSERTBLACKKINGSURROUNDED) {
        if (s.bSurroundedStrict) {
            s.bSurroundedStrict = 0;
            Recompute(p);
            return MaskResult(p);
        }
        return clear(SH_ASSERTBLACKKINGSURROUNDED);
    }
    if (mask & SH_KEEPKINGONTHEEDGE) {
        mask &= ~SH_KEEPKINGONTHEEDGE;
        const uint8_t result = EdgeFollowUp(p, m, FlightsWithKingLifted(p));
        Recompute(p);
        return result;
    }
    if (figureListOn) {
        bool skip = false;
        if ((mask & SH_KEEPKINGWITHINEXTEDGE) && !HasMobileBlackMinorOrMajorPiece(p) &&
            !HasMobileBlackPawnDefendedByOfficer(p)) {
            uint8_t attackers[36];
            const uint8_t count =
                p.CollectLegalBlackAttackers(p.m_byBlackKingFile, p.m_byBlackKingRank, attackers);
            skip = std::all_of(attackers, attackers + count,
                               [&p](uint8_t entry) { return (p.m_board[entry & 63] & KIND_MASK) == KIND_PAWN; });
        }
        if (!skip) {
            if (DropMinorPiecesFromFigureList(p)) {
                Recompute(p);
                return MaskResult(p);
            }
            mask &= ~SH_DONTLETFIGUREUNBLOCK;
            s.bApplyDLFUDynamically = 0;
            s.bFilteredSearchActive = 0;
            Recompute(p);
            return MaskResult(p);
        }
    }
    if (mask & SH_KEEPKINGWITHINEXTEDGE) {
        if (s.bStrictExtendedEdge) {
            s.bStrictExtendedEdge = 0;
            Recompute(p);
            return MaskResult(p);
        }
        mask &= ~SH_KEEPKINGWITHINEXTEDGE;
        if (FlightsWithKingLifted(p) <= 1 || ClassifyQueenAgainstPawnWall(p) != 0)
            mask |= SH_ASSERTBLACKKINGSURROUNDED;
        Recompute(p);
        return MaskResult(p);
    }
    for (uint32_t bit : {uint32_t(SH_DONTLETBLACKQUEENCHECKTWICE), uint32_t(SH_SKIPWORSTWHITEMOVES),
                         uint32_t(SH_SAVEQUEENROOK), uint32_t(SH_AREKINGSNEAR)})
        if (mask & bit)
            return clear(bit);
    mask = 0;
    Recompute(p);
    return RELAX_NOTHING_LEFT;
}

uint8_t RelaxWhiteToMove(TChessboard& p, TSearchState& s)
{
    uint32_t& mask = p.m_dwSpecialHeuristics;
    ++s.m_byRelaxationCount;
    bool figureListBack = false;
    if (s.RelaxStateB) {
        s.RelaxStateB = 0;
        mask |= SH_DONTLETFIGUREUNBLOCK;
        figureListBack = true;
    }
    if (s.RelaxStateA) {
        if (mask & SH_DONTLETFIGUREUNBLOCK) {
            mask = (mask & ~SH_DONTLETFIGUREUNBLOCK) | SH_KEYWHITEFIGURE;
            Recompute(p);
            return RELAX_STEP;
        }
        mask = (mask | SH_DONTLETFIGUREUNBLOCK) & ~SH_KEYWHITEFIGURE;
        s.RelaxStateA = 0;
    }
    if (mask & SH_FINDFORCEDMATE)
        return RelaxFindForcedMate(p, s);
    return RelaxLadder(p, s, figureListBack);
}

uint8_t RelaxStep(TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return RELAX_NOTHING_LEFT;
    TSearchState& s = p.m_pSearchContext->m_state;
    s.bRelaxFilterFlag = 0;
    if (!p.IsWhiteToMove()) {
        if (p.m_pParent == nullptr)
            return RELAX_NOTHING_LEFT;
        const TChessboard saved = p;
        const uint8_t result = RelaxStep(*p.m_pParent);
        p = saved;
        if (result == RELAX_NOTHING_LEFT && p.m_dwSpecialHeuristics == 0)
            return result;
        p.m_dwSpecialHeuristics = result != RELAX_NOTHING_LEFT ? p.m_pParent->m_dwSpecialHeuristics : 0;
        p.m_dwHeurParams = p.m_pParent->m_dwHeurParams;
        Recompute(p);
        return result;
    }
    // An empty mask has nothing to relax (the figure-list options alone make no pass of their own).
    if (p.m_dwSpecialHeuristics == 0 && !s.RelaxStateB)
        return RELAX_NOTHING_LEFT;
    if (!s.bLetRelaxHeuristics) {
        p.m_dwSpecialHeuristics = 0;
        p.m_dwHeurParams = 0;
        return RELAX_NOTHING_LEFT;
    }
    return RelaxWhiteToMove(p, s);
}

// Writes the "AFTER " line on every way out of a step, an exception included.
struct TAfterLine {
    const TChessboard& m_position;
    ~TAfterLine()
    {
        try {
            WriteRelaxationLog(m_position, false);
        } catch (...) {
            // A log line that cannot be built is skipped like a log file that cannot be opened.
        }
    }
};

} // namespace

void SetRelaxationClock(TRelaxationClock clock) { g_clock.store(clock); }

uint8_t TryRelaxSpecialHeuristics(TChessboard& position)
{
    WriteRelaxationLog(position, true);
    const TAfterLine after{position};
    return RelaxStep(position);
}

bool RelaxFFMToExtEdge(TChessboard& position)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    TSearchState& s = position.m_pSearchContext->m_state;
    if (!s.bFFMInitialEdgePass || !(position.m_dwSpecialHeuristics & SH_FINDFORCEDMATE))
        return false;
    s.InitialEdgePassSavedMask = position.m_dwSpecialHeuristics;
    position.m_dwSpecialHeuristics &= ~(SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED);
    position.m_dwSpecialHeuristics |= SH_KEEPKINGWITHINEXTEDGE;
    Recompute(position);
    return true;
}

void WriteRelaxationLog(const TChessboard& position, bool before)
{
    const TChessProblem* problem = position.m_pProblem;
    const bool on = problem != nullptr ? problem->m_settings.m_bTryRelaxSpecialHeuristicsLog != 0
                                       : Settings()->m_bTryRelaxSpecialHeuristicsLog != 0;
    if (!on)
        return;
    const std::string heuristics = HeuristicsToText(position);
    const int threadId = position.m_pSearchContext != nullptr ? position.m_pSearchContext->m_state.m_shThreadId : 0;
    std::lock_guard<std::mutex> guard(g_logMutex);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    char thread[16];
    std::snprintf(thread, sizeof thread, "%d", threadId);
    FILE* file = std::fopen("./TryRelaxSpecialHeuristics.log", "a");
    if (file == nullptr)
        return;
    std::fprintf(file, "%s %s th=%s %s\n", stamp, before ? "BEFORE" : "AFTER ", thread, heuristics.c_str());
    std::fclose(file);
}

bool IsLoneQueenWithoutPromotion(TChessboard& position)
{
    const TMaterial m = MaterialOf(position);
    if (m.wq != 1 || m.wr + m.wb + m.wn != 0)
        return false;
    const uint8_t blocked =
        position.m_pSearchContext != nullptr ? position.m_pSearchContext->m_state.BlockedBlackPieceCount : 0;
    return !CanWhiteForcePromotion(position) && EdgeBits(position) == 0 && m.boff == blocked;
}

bool ShouldKeepKingWithinExtendedEdge(TChessboard& position)
{
    const TMaterial m = MaterialOf(position);
    const TMenCounts men = CountMenByKind(position);
    if ((men.m_byOfficers + men.m_byPawns < 13 || men.m_byWhiteOfficers + men.m_byWhitePawns < 6) &&
        CountWhitePiecesNearBlackKingWide(position) < 3 && m.wq + m.wr == 0 && CanWhiteForcePromotion(position)) {
        int squares = 0;
        return m.bmat < m.wmat || m.bq == 0 || FlightsWithKingLifted(position) < 2 ||
               CountBlackKingSecondRingFreeSquares(position) < 4 || BlackNeighbours(position, &squares) > 1;
    }
    if (men.m_byWhiteOfficers < 4 && m.wq + m.wr == 0) {
        int free = 0;
        const uint8_t king = position.BlackKingSquare();
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t code = position.m_board[s];
            if (KingDistance(s, king) > 3 || (code != EMPTY && !(code & WHITE) && code != BK))
                continue;
            free += !position.IsSquareAttackedByWhite(FileOf(s), RankOf(s));
        }
        if (IsBlackKingInCorner(position))
            return free > 6;
        if (EdgeBits(position) == 0)
            return free > 8;
    }
    return false;
}

bool SetEdgeIncludeCornerIfSealed(TChessboard& position)
{
    const int f = position.m_byBlackKingFile;
    const int r = position.m_byBlackKingRank;
    if (f == 3 || f == 4 || r == 3 || position.m_pSearchContext == nullptr)
        return false;
    const int fa = f < 3 ? 3 : 4;
    const int fb = f < 3 ? 2 : 5;
    const int ra = r < 3 ? 3 : 4;
    const int rb = r < 3 ? 2 : 5;
    if (!ExtendedEdgeSealed(position, fa, rb) || !ExtendedEdgeSealed(position, fb, ra) ||
        !ExtendedEdgeSealed(position, fa, ra))
        return false;
    position.m_pSearchContext->m_state.bEdgeIncludeCorner = 1;
    return true;
}

bool ReleaseRooksFromFigureList(TChessboard& position)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    TSearchState& s = position.m_pSearchContext->m_state;
    if (s.ReleasableBlackRooks.m_byCount == 0 || s.m_byTrackedPieceCount == 0)
        return false;
    bool removed = false;
    for (int k = 0; k < s.ReleasableBlackRooks.m_byCount; ++k) {
        const uint8_t rook = s.ReleasableBlackRooks.m_bySquares[k];
        const int count = std::min<int>(s.m_byTrackedPieceCount, 8);
        for (int i = 0; i < count; ++i) {
            if (s.m_byTrackedPieceSquaresAux[i] != rook)
                continue;
            if (!removed)
                s.FigureListPreviousCount = s.m_byTrackedPieceCount;
            removed = true;
            const int last = count - 1;
            std::swap(s.m_byTrackedPieceSquaresAux[i], s.m_byTrackedPieceSquaresAux[last]);
            std::swap(s.m_byTrackedPieceRootSquares[i], s.m_byTrackedPieceRootSquares[last]);
            std::swap(position.m_byMovedBlackPieces[i], position.m_byMovedBlackPieces[last]);
            --s.m_byTrackedPieceCount;
            break;
        }
    }
    s.ReleasableBlackRooks.Clear();
    return removed && s.m_byTrackedPieceCount > 0;
}

bool DropMinorPiecesFromFigureList(TChessboard& position)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    TSearchState& s = position.m_pSearchContext->m_state;
    if (s.m_byTrackedPieceCount <= 1 || (position.m_pProblem != nullptr && position.m_pProblem->m_bAnalysingPosition))
        return false;
    // The kept entries as (square, root square) pairs in ascending square order, without repetition.
    uint8_t kept[8][2];
    int keptCount = 0;
    int minors = 0;
    bool queen = false;
    const int count = std::min<int>(s.m_byTrackedPieceCount, 8);
    for (int i = 0; i < count; ++i) {
        const uint8_t square = s.m_byTrackedPieceSquaresAux[i];
        const uint8_t code = square < 64 ? position.m_board[square] : EMPTY;
        if (code == BB || code == BN) {
            ++minors;
            continue;
        }
        if (std::any_of(kept, kept + keptCount, [square](const uint8_t* e) { return e[0] == square; }))
            continue;
        queen = queen || code == BQ;
        int at = keptCount++;
        while (at > 0 && kept[at - 1][0] > square) {
            kept[at][0] = kept[at - 1][0];
            kept[at][1] = kept[at - 1][1];
            --at;
        }
        kept[at][0] = square;
        kept[at][1] = s.m_byTrackedPieceRootSquares[i];
    }
    if (!queen || minors == 0)
        return false;
    s.FigureListPreviousCount = s.m_byTrackedPieceCount;
    std::fill(std::begin(s.m_byTrackedPieceSquaresAux), std::end(s.m_byTrackedPieceSquaresAux), 255);
    std::fill(std::begin(s.m_byTrackedPieceRootSquares), std::end(s.m_byTrackedPieceRootSquares), 255);
    std::fill(std::begin(position.m_byMovedBlackPieces), std::end(position.m_byMovedBlackPieces), 255);
    for (int i = 0; i < keptCount; ++i) {
        s.m_byTrackedPieceSquaresAux[i] = kept[i][0];
        s.m_byTrackedPieceRootSquares[i] = kept[i][1];
        position.m_byMovedBlackPieces[i] = kept[i][0];
    }
    s.m_byTrackedPieceCount = static_cast<uint8_t>(keptCount);
    s.FigureListMinorCount = 0;
    return true;
}
