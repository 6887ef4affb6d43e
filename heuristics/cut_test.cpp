#include "heuristics/cut_test.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_hooks.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_steps.h"
#include "heuristics/cut_steps_pending.h"
#include "heuristics/register_mate_tests.h"
#include "search/candidate_screening.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

using board_lines::KingDistance;

namespace {

// ---- Shared terms ----------------------------------------------------------------------------------------------

int MovesLeft(const TChessboard& p) { return (p.m_wPliesLeft + 1) / 2; }

int EdgeOf(const TChessboard& p) { return (p.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3; }

int KingsApart(const TChessboard& p)
{
    return KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank);
}

bool IsCornerSquare(int file, int rank) { return (file == 0 || file == 7) && (rank == 0 || rank == 7); }

bool IsBlackKingInCorner(const TChessboard& p) { return IsCornerSquare(p.m_byBlackKingFile, p.m_byBlackKingRank); }

int Count(const TChessboard& p, int index) { return p.m_byPieceCount[index]; }

bool IsOfficer(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return kind == KIND_QUEEN || kind == KIND_ROOK || kind == KIND_BISHOP || kind == KIND_KNIGHT;
}

// The Black king's flights counted with its square emptied, so that a White line through it covers the squares
// behind it.
int LiftedFlights(const TChessboard& p) { return CountBlackKingFlightsFrom(p, p.m_byBlackKingFile, p.m_byBlackKingRank); }

// White, to move, mates in one; with Black to move or without a context (nothing can be played) no mate is known.
bool MatesInOne(TChessboard& p) { return p.m_pSearchContext != nullptr && p.IsWhiteToMove() && HasWhiteMateInOne(p); }

// The position at which the thread's outermost running quicker-mate search started, its parent; null when none.
const TChessboard* QuickerMateAnchor(const TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return nullptr;
    const TSearchState& state = StateOf(p);
    if (state.m_byQuickerMateNesting == 0 || state.m_pQuickerMateOuterPosition == nullptr)
        return nullptr;
    return state.m_pQuickerMateOuterPosition->m_pParent;
}

// The White moves by which a running quicker-mate search has shortened the search (0 outside one).
int QuickerMateMovesCut(const TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return 0;
    const TSearchState& state = StateOf(p);
    return state.m_byQuickerMateNesting != 0 ? static_cast<int16_t>(state.m_wQuickerMateDepth) : 0;
}

// ---- Three moves to mate -------------------------------------------------------------------------------------

bool HasWhitePawnOnRanksFiveToSeven(const TChessboard& p)
{
    for (int s = 32; s < 56; ++s)
        if (p.m_board[s] == WP)
            return true;
    return false;
}

bool HasBlackPawnAboveKingOnFile(const TChessboard& p)
{
    for (int r = p.m_byBlackKingRank + 1; r <= 6; ++r)
        if (p.m_board[Square(p.m_byBlackKingFile, r)] == BP)
            return true;
    return false;
}

// With little White material: a Black king too free, or too far from the White king and pawns, for the few
// White moves left.
bool IsCutByThreeMovesToMate(const TChessboard& p)
{
    const int plies = p.m_wPliesLeft;
    const int e = EdgeOf(p);
    const int heavy = Count(p, PC_WHITE_QUEENS) + Count(p, PC_WHITE_ROOKS);
    const int minor = Count(p, PC_WHITE_BISHOPS) + Count(p, PC_WHITE_KNIGHTS);
    if (heavy > 1)
        return false;

    // A: five plies left: the Black king with many flights now and before White's last move.
    if (plies == 5 && p.m_bPieceSquaresValid && !HasWhitePawnOnRanksFiveToSeven(p) && e != 0) {
        int now = 0, before = 0;
        if (heavy == 0)
            now = e == 1 ? 6 : 5, before = 5;
        else if (e >= 2)
            now = 6, before = 6;
        else if (Count(p, PC_WHITE_QUEENS) == 0)
            now = 7, before = 6;
        if (now != 0 && LiftedFlights(p) >= now && p.m_pParent != nullptr && LiftedFlights(*p.m_pParent) >= before)
            return true;
    }

    if (plies >= 15)
        return false;
    const int m = MovesLeft(p);
    const int kd = KingsApart(p);
    const uint16_t promotion = EstimateWhitePromotionMoves(p);
    const bool noPawn = Count(p, PC_WHITE_PAWNS) == 0;
    const TChessboard* anchor = QuickerMateAnchor(p);
    if ((heavy == 0 && minor <= 2) || minor == 0) {
        int pieces = 0;
        for (uint8_t c : p.m_byPieceCount)
            pieces += c;
        if (anchor != nullptr && anchor->m_wPliesLeft + 5 >= anchor->m_wPliesAtRoot && pieces < 6)
            return false;
        if (e != 0)
            return CountBlackPiecesAround(p.m_board, p.m_byBlackKingFile, p.m_byBlackKingRank) <= 1
                   && CountWhitePawnsNearBlackKing(p) <= 1 && LiftedFlights(p) >= 5
                   && CountBlackKingSecondRingFlights(p) >= 12 && kd + e - 2 >= m && (noPawn || m < promotion + 3);
        return heavy + minor <= 1 && kd >= m + 2
               && (anchor == nullptr || anchor->m_wPliesLeft + 7 < anchor->m_wPliesAtRoot)
               && CountBlackPiecesNearBlackKing(p) == 0 && !HasBlackPawnAboveKingOnFile(p)
               && CountWhitePawnsNearBlackKingWide(p) == 0 && (noPawn || promotion > m + 1);
    }
    if (minor == 1 && plies < 9)
        return kd - 2 >= m && e >= m && CountBlackPiecesAround(p.m_board, p.m_byBlackKingFile, p.m_byBlackKingRank) == 0
               && promotion >= m && CountBlackPiecesNearBlackKing(p) <= 1;
    return false;
}

// ---- White mated ------------------------------------------------------------------------------------------------

// A White pawn beside the checking pawn that has just double-stepped can take it en passant.
bool CanWhiteTakeCheckerEnPassant(const TChessboard& p, int cf, int cr)
{
    const TMove& last = p.m_lastMove;
    if (cr != 4 || p.m_board[Square(cf, cr)] != BP || last.to != Square(cf, cr) || last.from != Square(cf, 6))
        return false;
    const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
    for (int df : {-1, 1}) {
        const int f = cf + df;
        if (f < 0 || f > 7 || p.m_board[Square(f, 4)] != WP)
            continue;
        TMove capture{};
        capture.from = Square(f, 4);
        capture.to = Square(cf, 5);
        if (p.DoesWhiteEnPassantExposeKing(capture))
            continue;
        if (!board_lines::AreAligned(kf, kr, f, 4) || ((f == 0 || f == 7) && kf != f) || kr == 4
            || !p.IsPinnedToWhiteKing(f, 4))
            return true;
    }
    return false;
}

// ---- Key line and key diagonal --------------------------------------------------------------------------------

bool IsKeyLineMove(const TChessboard& p)
{
    const int8_t file = p.m_pProblem != nullptr ? p.m_pProblem->m_nKeyLine : -1;
    const TMove& m = p.m_lastMove;
    if (file < 0 || file > 7 || m.from > 63 || m.to > 63 || m.from == m.to)
        return false;
    return FileOf(m.from) == file && FileOf(m.to) == file && (p.m_board[m.to] & KIND_ROOK) != 0
           && (p.m_board[m.to] & KIND_KNIGHT) == 0;
}

bool IsKeyDiagonalMove(const TChessboard& p)
{
    if (p.m_pProblem == nullptr)
        return false;
    const uint16_t key = static_cast<uint16_t>(p.m_pProblem->m_shKeyDiagonal);
    const TMove& m = p.m_lastMove;
    if (m.from > 63 || m.to > 63 || m.from == m.to)
        return false;
    const uint8_t kind = p.m_board[m.to] & KIND_MASK;
    return (kind == KIND_BISHOP || kind == KIND_QUEEN) && IsOnKeyDiagonal(m.from, key) && IsOnKeyDiagonal(m.to, key);
}

// ---- The Black queen checking again ----------------------------------------------------------------------------

// White was in check in `earlier` by a double check or by the piece on `square`.
bool WasCheckedFrom(const TChessboard& earlier, uint8_t square)
{
    return earlier.m_chWhiteKingChecker == static_cast<int8_t>(DOUBLE_CHECK)
           || earlier.m_chWhiteKingChecker == static_cast<int8_t>(square);
}

bool IsCutByQueenCheckingTwice(const TChessboard& p)
{
    const TMove& m = p.m_lastMove;
    if (p.m_chWhiteKingChecker < 0 || m.to > 63 || p.m_board[m.to] != BQ)
        return false;
    const TChessboard* p2 = p.m_pParent != nullptr ? p.m_pParent->m_pParent : nullptr;
    const TChessboard* p3 = p2 != nullptr ? p2->m_pParent : nullptr;
    if (p3 == nullptr || !WasCheckedFrom(*p2, m.from))
        return false;
    const int qf = FileOf(m.to), qr = RankOf(m.to);
    if ((qf == 0 || qf == 7 || qr == 0 || qr == 7) && KingDistance(FileOf(m.from), RankOf(m.from), qf, qr) <= 1)
        return false;
    const int whiteQueens = Count(p, PC_WHITE_QUEENS);
    if (!(whiteQueens <= 1 && KingsApart(p) >= 3)) {
        const TChessboard* p4 = p3->m_pParent;
        if (p4 == nullptr || p4->m_pParent == nullptr || p4->m_chWhiteKingChecker < 0)
            return false;
    }
    if (IsQueenPawnCornerPattern(p) && !HasBlackQueenCheckedFourTimes(p))
        return false;
    if (CanWhiteWinLastMovedPiece(p))
        return false;
    if (whiteQueens <= 1)
        return true;
    uint8_t attacker;
    return !p.FindLegalWhiteAttacker(qf, qr, &attacker);
}

// ---- Kings near ----------------------------------------------------------------------------------------------

// The outcome of the cut test's own steps.
enum class TOwnStep : uint8_t {
    Pass,     // the next step runs
    Doubtful, // the cut test returns 1 with the step's bit as the reason
    Keep,     // the cut test returns 0 at once (White is shown to mate, or the assumption harmless)
};

TOwnStep KingsNearStep(TChessboard& p)
{
    if (p.m_pParent != nullptr && p.m_pParent->m_lastMove.PromotionKind() != 0)
        return TOwnStep::Pass;
    const int queens = Count(p, PC_WHITE_QUEENS);
    if (queens >= 2 || (queens == 1 && WhiteOfficers(p) > 1))
        return TOwnStep::Pass;
    if (queens == 1 && HasWhiteSafePromotion(p))
        return TOwnStep::Pass;
    if (KingsApart(p) <= MovesLeft(p) + QuickerMateMovesCut(p) + 1 || CanWhitePromoteAgainstBareKing(p))
        return TOwnStep::Pass;

    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int e = EdgeOf(p);
    if (e == 0 && kr >= 2) {
        const int low = kr >= 6 ? kr - 3 : 1;
        if (HasWhitePawnInRectangle(p, std::max(0, kf - 1), low, std::min(7, kf + 1), kr - 1)
            && ListWhitePiecesControllingBlackKingZoneWithKing(p, nullptr) >= 3)
            return TOwnStep::Pass;
    }

    const bool corner = IsBlackKingInCorner(p);
    bool mateKnown = false;
    if (queens != 0 && Count(p, PC_BLACK_ROOKS) == 1 && Count(p, PC_BLACK_QUEENS) + Count(p, PC_BLACK_BISHOPS)
                                                             + Count(p, PC_BLACK_KNIGHTS) == 0
        && (corner || e == 0)) {
        if (!corner) {
            if (!MatesInOne(p))
                return TOwnStep::Doubtful;
            mateKnown = true;
        }
        for (int s = 0; s < 64; ++s)
            if (p.m_board[s] == BR) {
                if (KingDistance(FileOf(static_cast<uint8_t>(s)), RankOf(static_cast<uint8_t>(s)), kf, kr) == 1)
                    return mateKnown ? TOwnStep::Keep : TOwnStep::Pass;
                break;
            }
    }
    if (!corner && p.HasBlackKingFlightSquare(kf, kr))
        return TOwnStep::Doubtful;
    return (mateKnown || MatesInOne(p)) ? TOwnStep::Keep : TOwnStep::Doubtful;
}

// ---- King near a corner ---------------------------------------------------------------------------------------

bool IsOutsideCornerZone(const TChessboard& p)
{
    const int limit = p.m_pSearchContext != nullptr ? StateOf(p).KingNearCornerLimit : 0;
    const int ef = EdgeDistance[p.m_byBlackKingFile & 7], er = EdgeDistance[p.m_byBlackKingRank & 7];
    return limit >= 1 ? ef + er > limit : std::max(ef, er) > -limit;
}

// ---- Reduction to a position of the precalculated data -------------------------------------------------------

bool HasBlackPawnAroundBlackKing(const TChessboard& p)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r)
            if (IsOnBoard(f, r) && p.m_board[Square(f, r)] == BP)
                return true;
    return false;
}

bool IsCutByReduction(TChessboard& p)
{
    if (p.m_wPliesLeft <= 17 || Count(p, PC_BLACK_PAWNS) > 3 || WhiteOfficers(p) + BlackOfficers(p) > 4
        || Count(p, PC_WHITE_KNIGHTS) > 1 || HasBlackPawnAroundBlackKing(p))
        return false;
    const TChessboard saved = p;
    const bool lost = IsReducedPositionLostForWhite(p);
    p = saved;
    return lost;
}

// ---- The steps in their order ---------------------------------------------------------------------------------

// What one run of the steps decided: the verdict and, for a cut, the reason (writeReason false: leave the word).
struct TCutOutcome {
    uint8_t m_byVerdict = CUT_KEEP;
    int32_t m_nReason = 0;
    bool m_bWriteReason = false;
};

TCutOutcome Cut(uint8_t verdict, int32_t reason) { return {verdict, reason, true}; }

// Runs a step of the local form: Doubtful and Keep end the test.
bool Ends(TOwnStep step, uint32_t reason, TCutOutcome& out)
{
    if (step == TOwnStep::Doubtful)
        out = Cut(CUT_DOUBTFUL, static_cast<int32_t>(reason));
    else if (step == TOwnStep::Keep)
        out = TCutOutcome{};
    return step != TOwnStep::Pass;
}

// Runs a heuristic step: a cut (with the step's reason) or an accept ends the test.
bool Ends(const TCutStepResult& step, TCutOutcome& out)
{
    if (step.m_outcome == TCutStepOutcome::Cut)
        out = Cut(CUT_DOUBTFUL, step.m_nReason);
    else if (step.m_outcome == TCutStepOutcome::Accept)
        out = TCutOutcome{};
    return step.m_outcome != TCutStepOutcome::Pass;
}

TCutOutcome RunCutSteps(TChessboard& p, TMove* move)
{
    const uint32_t mask = p.m_dwSpecialHeuristics;
    TCutOutcome out;

    if ((mask & SH_3MOVESTOMATE) && IsCutByThreeMovesToMate(p))
        return Cut(CUT_DOUBTFUL, static_cast<int32_t>(SH_3MOVESTOMATE));

    // White mated: no mate can follow; the reason word stays as it was.
    if (p.m_chWhiteKingChecker >= 0 && !p.HasWhiteKingFlightSquare() && !CanWhiteParryCheckWithoutKing(p))
        return TCutOutcome{CUT_IMPOSSIBLE, 0, false};

    bool undecided = false;
    if (mask != 0 && p.m_wPliesLeft != 0) {
        if ((mask & SH_SAVEQUEENROOK) && Ends(CutStepSaveQueenRook(p, move, undecided), out))
            return out;
        if ((mask & SH_DONTLETFIGUREUNBLOCK) && Ends(CutStepFigureUnblock(p, move, undecided), out))
            return out;
        if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && Ends(CutStepPromotedQueen(p, move, undecided), out))
            return out;
        if ((mask & SH_DONTLETPROMOTEDFIGUREMOVE) && Ends(CutStepPromotedFigure(p, move, undecided), out))
            return out;
        if ((mask & SH_KEYLINE) && IsKeyLineMove(p))
            return Cut(CUT_DOUBTFUL, SH_KEYLINE);
        if ((mask & SH_KEYDIAGONAL) && IsKeyDiagonalMove(p))
            return Cut(CUT_DOUBTFUL, SH_KEYDIAGONAL);
        if ((mask & SH_DONTLETBLACKQUEENCHECKTWICE) && IsCutByQueenCheckingTwice(p))
            return Cut(CUT_DOUBTFUL, SH_DONTLETBLACKQUEENCHECKTWICE);
        if ((mask & SH_DONTLOSEANYFIGURES) && Ends(CutStepDontLoseFigures(p, move, undecided), out))
            return out;
        if ((mask & SH_AREKINGSNEAR) && Ends(KingsNearStep(p), SH_AREKINGSNEAR, out))
            return out;
        if ((mask & SH_KEEPKINGNEARCORNER) && IsOutsideCornerZone(p) && !MatesInOne(p))
            return Cut(CUT_DOUBTFUL, SH_KEEPKINGNEARCORNER);
        if ((mask & SH_KEEPKINGONTHEEDGE) && Ends(CutStepKingOnEdge(p, move, undecided), out))
            return out;
        if ((mask & SH_KEEPKINGWITHINEXTEDGE) && Ends(CutStepKingWithinExtendedEdge(p, move, undecided), out))
            return out;
        if ((mask & SH_ASSERTBLACKKINGSURROUNDED)
            && Ends(CutStepSurroundedKing(p, move, undecided), out))
            return out;
        if ((mask & SH_CAPTUREKNIGHT) && Ends(CutStepCaptureKnight(p, move, undecided), out))
            return out;
        if ((mask & SH_KEYWHITEFIGURE) && Ends(CutStepKeyWhiteFigure(p, move, undecided), out))
            return out;
        if ((mask & (SH_REDUCTIONTOGLOBREGPOS | SH_ZUGZWANGTRIANGLES)) && IsCutByReduction(p))
            return Cut(CUT_DOUBTFUL, static_cast<int32_t>(SH_REDUCTIONTOGLOBREGPOS));
        if ((mask & SH_DONTLEAVEMAINDIAGONAL) && Ends(CutStepMainDiagonal(p, move, undecided), out))
            return out;
        if ((mask & SH_SEASNAKE) && Ends(CutStepSeaSnake(p, move, undecided), out))
            return out;
        if ((mask & SH_SWEEPINGWHITEROOK) && Ends(CutStepSweepingWhiteRook(p, move, undecided), out))
            return out;
        if ((mask & SH_ONECOLORPLAYPOSSIBLE) && (p.m_byRestrictionMode & 3) != 0 && DidPromotedBlackPieceMove(p)
            && !MatesInOne(p))
            return Cut(CUT_DOUBTFUL, SH_ONECOLORPLAYPOSSIBLE);
    }

    if (mask != 0 || p.m_wPliesAtRoot >= 6) {
        int32_t code = 0;
        const uint8_t verdict = RunImpossibilityTests(p, &code);
        if (verdict != 0)
            return Cut(verdict, code);
    }
    out.m_byVerdict = undecided ? CUT_KEEP_UNDECIDED : CUT_KEEP;
    return out;
}

uint8_t CutTestHook(TChessboard& position, TMove* move) { return HeuristicCutTest(position, move); }

} // namespace

template <bool Log>
uint8_t RunHeuristicCutTest(TChessboard& position, TMove* move)
{
    TSearchState* state = position.m_pSearchContext != nullptr ? &position.m_pSearchContext->m_state : nullptr;
    if (state != nullptr)
        ++state->m_byCutTestNesting;
    const TCutOutcome outcome = RunCutSteps(position, move);
    if (state != nullptr) {
        --state->m_byCutTestNesting;
        if constexpr (Log) {
            if (outcome.m_bWriteReason)
                state->m_nDoubtfulReason = outcome.m_nReason;
        }
    }
    return outcome.m_byVerdict;
}

template uint8_t RunHeuristicCutTest<false>(TChessboard&, TMove*);
template uint8_t RunHeuristicCutTest<true>(TChessboard&, TMove*);

void InstallCutTestHook()
{
    SetScreeningCutTest(&CutTestHook);
    // The predicates below the search ask the evaluator's five-ply mate by check through the rules layer's hooks.
    SearchHooks.m_pfnHasWhiteMateInThreeByCheck = &HasWhiteMateInThreeByCheck;
}

// ---- Predicates ---------------------------------------------------------------------------------------------------

bool CanWhiteParryCheckWithoutKing(const TChessboard& p)
{
    const int8_t checker = p.m_chWhiteKingChecker;
    if (checker < 0 || checker == static_cast<int8_t>(DOUBLE_CHECK))
        return false;
    const int cf = FileOf(static_cast<uint8_t>(checker)), cr = RankOf(static_cast<uint8_t>(checker));
    const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;

    uint8_t pairs[40];
    uint64_t count = 0;
    p.CollectWhiteCapturersForEvasion(cf, cr, pairs, count);
    for (uint64_t i = 0; i < count; ++i)
        if (p.PassesWhitePinRule(pairs[2 * i], pairs[2 * i + 1], cf, cr))
            return true;

    const int df = cf - kf, dr = cr - kr;
    const bool line = (df == 0 || dr == 0 || std::abs(df) == std::abs(dr)) && std::max(std::abs(df), std::abs(dr)) > 1
                      && (p.m_board[checker] & KIND_MASK) != KIND_KNIGHT;
    if (line) {
        const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        for (int f = kf + sf, r = kr + sr; f != cf || r != cr; f += sf, r += sr) {
            uint8_t interposers[40];
            if (p.CollectWhiteInterposers(static_cast<int8_t>(f), static_cast<int8_t>(r), interposers) != 0)
                return true;
        }
    }
    return CanWhiteTakeCheckerEnPassant(p, cf, cr);
}

uint8_t CountBlackOfficersAroundBlackKing(const TChessboard& p)
{
    if (BlackOfficers(p) == 0)
        return 0;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    uint8_t n = 0;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r)
            if (IsOnBoard(f, r) && (p.m_board[Square(f, r)] & BLACK) && IsOfficer(p.m_board[Square(f, r)]))
                ++n;
    return n;
}

bool AreBlackOfficersHemmedIn(const TChessboard& p)
{
    static constexpr int8_t Knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static constexpr int8_t Steps[8][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if (!(code & BLACK) || !IsOfficer(code))
            continue;
        const int f = s & 7, r = s >> 3;
        const uint8_t kind = code & KIND_MASK;
        const int8_t(*targets)[2] = kind == KIND_KNIGHT ? Knight : Steps;
        const int first = kind == KIND_ROOK ? 4 : 0;
        const int last = kind == KIND_BISHOP ? 4 : 8;
        for (int i = first; i < last; ++i) {
            const int tf = f + targets[i][0], tr = r + targets[i][1];
            if (!IsOnBoard(tf, tr))
                continue;
            const uint8_t t = p.m_board[Square(tf, tr)];
            if (!(t & BLACK) || t == BK)
                return false;
        }
    }
    return true;
}

bool IsBlackRookOutOfReach(const TChessboard& p)
{
    int rook = -1;
    for (int s = 0; s < 64 && rook < 0; ++s)
        if (p.m_board[s] == BR)
            rook = s;
    if (rook < 0)
        return true;
    const int rf = rook & 7, rr = rook >> 3;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int df = std::abs(rf - kf), dr = std::abs(rr - kr);
    if (std::max(df, dr) <= 1 || p.IsSquareAttackedByWhite(rf, rr) || df == dr)
        return false;
    if (std::max(df, dr) <= 2) {
        // The two kings on one diagonal with only empty squares between, a Black bishop or queen beyond the Black
        // king: the rook stands where a check would fork it.
        const int wf = p.m_byWhiteKingFile, wr = p.m_byWhiteKingRank;
        const int kdf = kf - wf, kdr = kr - wr;
        if (kdf != 0 && std::abs(kdf) == std::abs(kdr) && board_lines::IsPathEmpty(p.m_board, wf, wr, kf, kr)) {
            const int beyond = board_lines::FirstPieceOnRay(p.m_board, kf, kr, (kdf > 0) - (kdf < 0), (kdr > 0) - (kdr < 0));
            if (beyond >= 0 && (p.m_board[beyond] == BB || p.m_board[beyond] == BQ))
                return false;
        }
    }
    if (Count(p, PC_WHITE_KNIGHTS) != 0) {
        if ((df == 0 && (dr == 2 || dr == 4)) || (dr == 0 && (df == 2 || df == 4)) || (df == 1 && dr == 3))
            return false;
    }
    return true;
}

bool IsBlackQueenTrapped(TChessboard& p, uint8_t square)
{
    const int qf = FileOf(square), qr = RankOf(square);
    for (int sf = -1; sf <= 1; ++sf)
        for (int sr = -1; sr <= 1; ++sr) {
            if (sf == 0 && sr == 0)
                continue;
            for (int f = qf + sf, r = qr + sr; IsOnBoard(f, r); f += sf, r += sr) {
                const uint8_t code = p.m_board[Square(f, r)];
                if (code & BLACK)
                    break;
                if (!p.CanWhitePawnCaptureOn(f, r)) {
                    if (!p.IsSquareAttackedByWhite(f, r))
                        return false;
                    const uint8_t queen = p.m_board[square];
                    p.m_board[square] = EMPTY;
                    const bool covered = p.IsSquareAttackedByBlack(f, r);
                    p.m_board[square] = queen;
                    if (covered)
                        return false;
                }
                if (code != EMPTY)
                    break;
            }
        }
    return true;
}

bool CanWhiteWinLastMovedPiece(const TChessboard& p)
{
    const uint8_t t = p.m_lastMove.to;
    if (t > 63 || p.m_chWhiteKingChecker == static_cast<int8_t>(DOUBLE_CHECK))
        return false;
    const int tf = FileOf(t), tr = RankOf(t);
    if (p.CanWhitePawnCaptureOn(tf, tr))
        return true;
    auto cheapest = [&](const uint8_t* list, int n, int* unmarked) {
        int best = 100;
        *unmarked = 0;
        for (int i = 0; i < n; ++i)
            if ((list[i] & 0xC0) == 0) {
                ++*unmarked;
                best = std::min(best, MaterialValue(p.m_board[list[i] & 63]));
            }
        return best;
    };
    uint8_t white[40], black[40];
    int whiteCount = 0, blackCount = 0;
    const int bestWhite = cheapest(white, p.CollectWhiteAttackersWithKingPinMarked(tf, tr, white), &whiteCount);
    if (whiteCount == 0)
        return false;
    if (bestWhite < MaterialValue(WQ))
        return true;
    const int bestBlack = cheapest(black, p.CollectBlackAttackersWithKingPinMarked(tf, tr, black), &blackCount);
    if (blackCount == 0)
        return true;
    return bestBlack == MaterialValue(BK) && whiteCount > blackCount;
}

bool IsQueenPawnCornerPattern(const TChessboard& p)
{
    for (int side = 0; side < 2; ++side) {
        // Black king h7 / a7, queen f7 / c7, pawn g7 / b7, g8 / b8 empty, White king within two of g6 / b6.
        const int kf = side == 0 ? 7 : 0, qf = side == 0 ? 5 : 2, pf = side == 0 ? 6 : 1;
        if (p.m_byBlackKingFile != kf || p.m_byBlackKingRank != 6 || p.m_board[Square(qf, 6)] != WQ
            || p.m_board[Square(pf, 6)] != WP || p.m_board[Square(pf, 7)] != EMPTY
            || KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, pf, 5) > 2)
            continue;
        if (!p.IsSquareAttackedByBlackIgnoringKing(qf, 6) && !p.IsSquareAttackedByBlackIgnoringKing(pf, 6))
            return true;
    }
    return false;
}

bool HasBlackQueenCheckedFourTimes(const TChessboard& p)
{
    const TChessboard* q = &p;
    for (int steps = 0; steps < 3; ++steps) {
        const TMove& m = q->m_lastMove;
        if (m.to > 63 || q->m_board[m.to] != BQ || q->m_pParent == nullptr || q->m_pParent->m_pParent == nullptr)
            return false;
        const TChessboard* earlier = q->m_pParent->m_pParent;
        if (!WasCheckedFrom(*earlier, m.from))
            return false;
        q = earlier;
    }
    return true;
}

bool CanWhitePawnOutrunBareKing(const TChessboard& p)
{
    if (Count(p, PC_WHITE_PAWNS) == 0 || WhiteOfficers(p) < 2 || BlackOfficers(p) + Count(p, PC_BLACK_PAWNS) != 0)
        return false;
    for (int s = 8; s < 56; ++s)
        if (p.m_board[s] == WP && 7 - (s >> 3) <= MovesLeft(p))
            return true;
    return false;
}

bool CanWhitePromoteAgainstBareKing(TChessboard& p)
{
    if (Count(p, PC_WHITE_PAWNS) == 0 || WhiteOfficers(p) <= 1)
        return false;
    const int blackPieces = BlackOfficers(p) + Count(p, PC_BLACK_PAWNS);
    if (blackPieces == 0)
        return CanWhitePawnOutrunBareKing(p);
    if (blackPieces != 1 || p.m_pSearchContext == nullptr || !p.IsWhiteToMove())
        return false;
    TMove captures[248];
    int n = 0;
    for (int s = 0; s < 64 && n < 248 - 32; ++s)
        if (p.m_board[s] & WHITE)
            n += p.GenerateWhitePieceCaptures(static_cast<uint8_t>(s), captures + n);
    for (int i = 0; i < n; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove move = captures[i];
        if (child.MakeWhiteMove(&move) != 0 && CanWhitePawnOutrunBareKing(child))
            return true;
    }
    return false;
}

// ---- The impossibility tests ------------------------------------------------------------------------------------

uint8_t RunImpossibilityTests(TChessboard& p, int32_t* code)
{
    const int plies = p.m_wPliesLeft;
    const int m = MovesLeft(p);
    const int d = KingsApart(p);
    const int e = EdgeOf(p);
    const int wq = Count(p, PC_WHITE_QUEENS), wr = Count(p, PC_WHITE_ROOKS), wb = Count(p, PC_WHITE_BISHOPS);
    const int wn = Count(p, PC_WHITE_KNIGHTS), wp = Count(p, PC_WHITE_PAWNS);
    const int bp = Count(p, PC_BLACK_PAWNS);
    auto verdict = [&](uint8_t v, int32_t c) {
        *code = c;
        return v;
    };
    // A White pawn in the window from which it reaches the 8th rank within White's moves left.
    auto advancedPawn = [&] {
        for (int s = std::max(0, 56 - 8 * m); s < 56; ++s)
            if (p.m_board[s] == WP)
                return true;
        return false;
    };
    const int halfPlies = plies / 2;

    bool toC = false;
    if (wr <= 1 && wb + wn + wq == 0 && !advancedPawn()) {
        // A: the king, pawns and at most one rook.
        if (!HasBlackPieceNearBlackKing(p, halfPlies + 1) && CountWhitePawnsInBlackKingBox(p, m + 1) <= 1
            && d + 2 * e - 2 > m)
            return verdict(CUT_IMPOSSIBLE, -2);
        toC = true;
    }
    if (!toC && wq == 0 && wr == 0) {
        // B: no heavy piece.
        if (wb + wn == 1 && plies >= 2 && (wp == 0 || p.NoWhitePawnCanPromoteInTime())) {
            if (p.CountBlackPawnsInKingBox(halfPlies) == 0 && CountBlackOfficersAroundBlackKing(p) == 0)
                return verdict(CUT_IMPOSSIBLE, -3);
            if (e != 0 && LiftedFlights(p) > (d == 3 ? 5 : 4))
                return verdict(CUT_DOUBTFUL, -4);
            if (BlackOfficers(p) != 0 && !AreBlackOfficersHemmedIn(p) && !IsBlackKingInCorner(p) && LiftedFlights(p) > 2)
                return verdict(CUT_DOUBTFUL, -5);
        }
        if (wb <= 2 && wn <= 1 && e >= m && !HasBlackPieceNearBlackKing(p, halfPlies + 1)
            && CountWhitePawnsInBlackKingBox(p, m + 1) == 0 && !advancedPawn())
            return verdict(CUT_IMPOSSIBLE, -6);
        if (wb == 0 && wn == 2 && CountWhitePawnsInBlackKingBox(p, m + 1) == 0 && !advancedPawn()
            && CountBlackPiecesAround(p.m_board, p.m_byBlackKingFile, p.m_byBlackKingRank) + p.CountBlackPawnsNearBlackKing() <= 1
            && d > m + 1)
            return verdict(CUT_IMPOSSIBLE, -9);
    }

    // C: pieces without pawns and rooks.
    if (wp != 0 || wr != 0)
        return 0;
    const int around = CountBlackPiecesAround(p.m_board, p.m_byBlackKingFile, p.m_byBlackKingRank);
    if (wq == 0) {
        if (wn == 1 && wb == 1 && e >= 1 && around <= 1 && d + e > m)
            return verdict(CUT_IMPOSSIBLE, -10);
        if (wb == 2 && wn == 0 && bp <= 1 && e >= m)
            return verdict(CUT_DOUBTFUL, -11);
        if (wb + wn == 2 && Count(p, PC_BLACK_ROOKS) >= 1 && e >= 1 && bp <= 1 && around == 0 && IsBlackRookOutOfReach(p))
            return verdict(CUT_DOUBTFUL, -12);
        return 0;
    }
    if (wq == 1 && wn == 0 && wb == 0 && Count(p, PC_BLACK_QUEENS) >= 1 && d >= 4) {
        int q = 0;
        while (q < 64 && p.m_board[q] != BQ)
            ++q;
        const int qf = q & 7, qr = q >> 3;
        const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
        const int dq = KingDistance(qf, qr, kf, kr);
        const int f = LiftedFlights(p);
        const bool sharesLine = qf == kf || qr == kr || std::abs(qf - kf) == std::abs(qr - kr);
        if (((dq == 1 && f >= 3) || (dq != 1 && f >= 4 && !sharesLine))
            && !IsBlackQueenTrapped(p, static_cast<uint8_t>(q)) && !p.IsSquareAttackedByWhite(qf, qr))
            return verdict(CUT_DOUBTFUL, -13);
    }
    return 0;
}
