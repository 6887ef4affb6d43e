// The candidate trial and its five members (one template), and the follow-up tests of the node filter.
#include "heuristics/candidate_trial.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_test.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_n.h"
#include "search/mate_in_two.h"
#include "search/node_search.h"
#include "search/safe_moves.h"
#include "search/search_support.h"
#include "search/short_mate_tests.h"

namespace {

using board_lines::KingDistance;

// Marks of the position's flag words that the trial reads.
constexpr uint16_t SETUP_GLOBAL_REGISTER_PROBE = 0x800;
constexpr uint16_t SETUP_NO_FORCED_PROMOTION = 0x2;
constexpr uint16_t PATH_TRIAL_FOLLOW_UP = 0x4;
constexpr uint8_t DEEP_PROBE = 255;

// What tells the members apart.
struct TMemberTraits {
    bool m_bRecording;       // the probes note the mating move
    bool m_bScoreEvery;      // m_cScore counts every qualifying reply
    bool m_bExtendedDepth;   // the probe depth of rich positions
    bool m_bInCheckFlag;     // m_bUncapturableCheckReply is evaluated
    TTrialMember m_retry;    // the member the quick retry calls
};
constexpr TMemberTraits Traits(TTrialMember member)
{
    switch (member) {
    case TTrialMember::Try:
        return {false, false, false, true, TTrialMember::Try};
    case TTrialMember::TryShortSearch:
        return {true, false, false, true, TTrialMember::TryShortSearch};
    case TTrialMember::Rescore:
        return {false, true, false, true, TTrialMember::Try};
    case TTrialMember::RescoreShortSearch:
        return {true, true, false, true, TTrialMember::TryShortSearch};
    case TTrialMember::AtSolveStep:
        return {false, false, true, false, TTrialMember::AtSolveStep};
    }
    return {false, false, false, true, TTrialMember::Try};
}

int Officers(const TChessboard& p, bool white) { return white ? WhiteOfficers(p) : BlackOfficers(p); }
bool IsOnEdge(uint8_t s) { return FileOf(s) % 7 == 0 || RankOf(s) % 7 == 0; }
bool IsCorner(uint8_t s) { return FileOf(s) % 7 == 0 && RankOf(s) % 7 == 0; }
bool IsNextTo(uint8_t a, int file, int rank) { return KingDistance(FileOf(a), RankOf(a), file, rank) == 1; }
int PliesBelowRoot(const TChessboard& p) { return p.m_wPliesAtRoot - p.m_wPliesLeft; }
uint8_t Bump(uint8_t count) { return static_cast<uint8_t>(std::min(count + 1, 255)); }

// A Black officer of A (the position after a reply) beside the White queen's capture; not yet complete: the test
// whether Black's minor pieces stand defended in the centre belongs to the position predicates and is not built,
// so the queen-check pattern is never found.
bool IsDefendedBlackMinorCentralisation(const TChessboard&) { return false; }
// Not yet complete: the search layer's test whether the queen wins a Black officer cannot be linked here yet (a
// reply finder of the same name lives in both layers); it is asked only behind the test above, which never holds.
bool CanQueenWinBlackOfficer(TChessboard&, uint8_t) { return true; }

// Not yet complete: the material-risk assessment of a non-pawn candidate (its second verdict included) belongs to
// the position predicates; until it is built the risk is whether Black can take the moved piece at once.
void AssessCandidateMaterialRisk(const TChessboard& p, TCandidateTrial& trial)
{
    trial.m_bMaterialAtRisk = trial.m_move.from != trial.m_move.to && DoesWhiteMoveHangPiece(p, trial.m_move) != 0;
    trial.m_bSecondaryRisk = 0;
}

// Not yet complete: the single-surviving-reply test of the figure-unblock analysis is not built; it holds only
// under SH_DONTLETFIGUREUNBLOCK, and no flag is set until it is.
bool TestSingleSurvivingReply(const TChessboard&) { return false; }

// Not yet complete: the king's capture near the edge with its follow-up test is not built; the capture is taken
// as one that wins the piece (the risk stays).
bool TestBlackKingCaptureNearEdge(const TChessboard&, uint8_t) { return false; }

// Not yet complete: the per-piece mobility tests of the blocked-pawn pattern are not built; every Black officer
// counts as mobile, so only a king move marks the pattern possible.
bool TestBlackFigureMobility(const TChessboard&, uint8_t) { return true; }

// Not yet complete: the king-shuttle check test and the unblock analysis of a Black move are not built; no
// shuttle is found.
bool TestKingShuttleSquare(TChessboard&, uint8_t) { return false; }
uint8_t ScoreBlackMoveByUnblockAnalysis(TChessboard&, const TMove&) { return 0; }

// The main table of the temporary register with the restriction-mode marker: a mate stored within the plies
// left (longer than `shorterThan` plies when given). A no-mate proof and no answer are both no mate.
bool IsMateInRegister(TChessboard& a, uint16_t shorterThan = 0)
{
    if (ProbeMainTable(a, a.m_wPliesLeft, a.m_wPliesLeft) != REG_MATE)
        return false;
    return shorterThan == 0 || ProbeMainTable(a, shorterThan, a.m_wPliesLeft) != REG_MATE;
}

// The plies of the probe copy: never more than the position's own, so that the probe's subtree stays in the slots
// below the trial's positions (a copy with more plies would make its moves into the slot of the trial position).
uint16_t ProbePlies(const TChessboard& a, uint16_t wanted)
{
    if (wanted >= a.m_wPliesLeft)
        return a.m_wPliesLeft;
    return static_cast<uint16_t>(wanted | 1);
}

// A copy of A into the slot below it, with A's parent as its parent and the given plies left.
TChessboard& ProbeCopy(TChessboard& a, uint16_t plies)
{
    TChessboard& copy = *ChildSlot(a);
    copy = a;
    copy.m_pParent = a.m_pParent;
    copy.m_wPliesLeft = plies;
    return copy;
}

template <bool Recording>
bool ProbeMateInOne(TChessboard& a)
{
    if constexpr (Recording)
        return FindWhiteMateInOne(a);
    return HasWhiteMateInOne(a);
}


template <bool Recording>
bool ProbeNode(TChessboard& a)
{
    if constexpr (Recording)
        return SearchMateNodeRecordingMove(a, 1) == 1;
    return SearchMateNode(a, 1) == 1;
}

// The verdict with the count held clear of the next range.
uint16_t Verdict(uint16_t base, int n)
{
    const int most = base == TRIAL_REFUTED ? TRIAL_MAX_REFUTED_SURVIVORS : TRIAL_MAX_SURVIVORS;
    return static_cast<uint16_t>(base + std::min(n, most));
}

// Probe depth of the trial (in plies for White after a reply), the first rule that applies.
template <TTrialMember Member>
uint8_t ChooseProbeDepth(TChessboard& p, TChessboard& c, const TMove& move, uint8_t captured, bool quick,
                         bool promotionFlag, bool blackCaptured, int replies)
{
    constexpr TMemberTraits traits = Traits(Member);
    const int cPlies = c.m_wPliesLeft;
    const uint8_t moved = c.m_board[move.to];
    const int kingsApart = KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile,
                                        p.m_byBlackKingRank);
    const int pawnFile = FileOf(move.to);
    uint8_t d = 3;
    bool chosen = false;
    // 1. A pawn on the 7th rank with a safe and open way to the promotion square, in line with the Black king.
    if (moved == WP && RankOf(move.to) == 6) {
        const uint8_t promotion = static_cast<uint8_t>(move.to + 8);
        const int kf = c.m_byBlackKingFile, kr = c.m_byBlackKingRank;
        bool lineOpen = board_lines::AreAligned(pawnFile, 7, kf, kr) && !(pawnFile == kf && kr == 7);
        if (lineOpen) {
            const int df = (kf > pawnFile) - (kf < pawnFile), dr = (kr > 7) - (kr < 7);
            for (int f = pawnFile + df, r = 7 + dr; (f != kf || r != kr) && lineOpen; f += df, r += dr)
                lineOpen = c.m_board[Square(f, r)] == EMPTY;
        }
        if (c.m_board[promotion] == EMPTY && IsSafeFromBlackCapture(c, move.to)
            && !c.IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(pawnFile, 7, move.to)
            && (!IsNextTo(promotion, kf, kr) || c.IsAttackedByWhiteWithSquareEmptied(pawnFile, 7, move.to))
            && lineOpen) {
            d = static_cast<uint8_t>(std::min(cPlies - 1, 7));
            chosen = true;
        }
    }
    // 2. Four White queens take a rook or a queen.
    if (!chosen && c.m_byPieceCount[PC_WHITE_QUEENS] >= 4 && (captured & KIND_ROOK) != 0
        && (captured & KIND_KNIGHT) == 0) {
        d = static_cast<uint8_t>(std::min(cPlies - 1, 7));
        chosen = true;
    }
    // 3. A capture of a watched figure that the set-up singled out, the kings close.
    if (!chosen && captured != EMPTY && (captured & KIND_MASK) != KIND_PAWN && kingsApart == 2
        && Officers(p, true) <= 2 && IsMarkedUnblockFigure(p, move.to) && IsSafeFromBlackCapture(c, move.to)) {
        d = 7;
        chosen = true;
    }
    if (!chosen && quick) {
        d = promotionFlag ? 3 : 1;
        chosen = true;
    }
    if (!chosen) {
        const bool rich = traits.m_bExtendedDepth && p.m_wPliesLeft >= 13
                          && WhiteOfficers(p) + BlackOfficers(p) >= 11;
        if (p.m_wPliesLeft >= 62 || rich) {
            d = blackCaptured ? 7 : 5;
        } else if (p.m_wPliesLeft == p.m_wPliesAtRoot) {
            const uint8_t* n = p.m_byPieceCount;
            if (p.m_wPliesAtRoot >= 21 && c.m_chBlackKingChecker < 0 && replies <= 10)
                d = DEEP_PROBE;
            else if (p.m_wPliesAtRoot >= 23 && kingsApart == 2 && n[PC_WHITE_ROOKS] >= 2 && n[PC_WHITE_QUEENS] == 0
                     && n[PC_BLACK_QUEENS] == 0 && CountHeavyPieceLines(p) >= 2)
                d = 7;
        }
    }
    if (captured != EMPTY && d < 5 && !c.IsSquareAttackedByBlack(FileOf(move.to), RankOf(move.to))
        && p.m_wPliesLeft >= 13) {
        d = static_cast<uint8_t>(d + 2);
        if (d < 5 && PliesBelowRoot(p) == 2)
            d = static_cast<uint8_t>(d + 2);
    }
    if (d > 3 && d != DEEP_PROBE && (p.m_dwSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) != 0
        && (p.m_byRestrictionMode & 3) != 0)
        d = 3;
    return d;
}

// The reply's probe: true when White still mates after it.
template <TTrialMember Member>
bool ProbeReply(TChessboard& p, TChessboard& a, uint8_t e, bool pawnDoubleStep)
{
    constexpr bool recording = Traits(Member).m_bRecording;
    const bool checkingFirst =
        (e == 1 && (PliesBelowRoot(p) <= 2
                    || (p.m_wPliesLeft >= 23 && (PliesBelowRoot(p) <= 4 || IsDeepFindForcedMateMode(p)))))
        || pawnDoubleStep;
    bool mate;
    if (checkingFirst)
        mate = recording ? FindWhiteCheckingMateInTwo(a) : HasWhiteCheckingMateInTwo(a);
    else
        mate = ProbeMateInOne<recording>(a);
    if (e <= 1 || mate)
        return mate;
    // Not yet complete: the short-search members' own mate-within-three-plies test is not built; the full test
    // stands in for them too (it notes no mating move).
    if (e == 3 || a.m_wPliesLeft <= 3)
        return HasWhiteMateWithinThreePlies(a);
    const uint16_t plies = ProbePlies(a, e == DEEP_PROBE ? 9 : e);
    TChessboard& searched = plies == a.m_wPliesLeft ? a : ProbeCopy(a, plies);
    if (e == DEEP_PROBE) {
        TChessboard lifted = p;
        TemporaryPieceRemoval king(lifted, lifted.BlackKingSquare());
        if (CountBlackKingFlightSquares(lifted) < 2 && WhiteOfficers(p) > 1) {
            searched.m_dwSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
            searched.m_dwHeurParams = searched.ComputeHeurParams();
        }
    }
    return ProbeNode<recording>(searched);
}

// The rook-sweep test of a surviving officer reply ending on the first rank.
bool PutsPieceEnPriseToSweepingRook(TChessboard& a, const TMove& r)
{
    uint8_t rook = 64;
    for (uint8_t s = 0; s < 64 && rook == 64; ++s)
        if (a.m_board[s] == WR)
            rook = s;
    if (rook >= 8 || RankOf(r.to) != 0)
        return false;
    const int lo = std::min<int>(rook, r.to), hi = std::max<int>(rook, r.to);
    for (int s = lo + 1; s < hi; ++s)
        if (a.m_board[s] != EMPTY)
            return false;
    const int kf = a.m_byWhiteKingFile, kr = a.m_byWhiteKingRank;
    if (board_lines::AreAligned(FileOf(rook), RankOf(rook), kf, kr) && kr != 0
        && a.IsPinnedToWhiteKing(FileOf(rook), RankOf(rook)))
        return false;
    uint8_t attacker;
    if (a.FindLegalBlackAttackerWithSquareEmptied(FileOf(r.to), 0, &attacker, rook))
        return false;
    return !IsNextTo(r.to, a.m_byBlackKingFile, a.m_byBlackKingRank)
           || a.IsAttackedByWhiteWithSquareEmptied(FileOf(r.to), 0, rook);
}

// The mating move the recording probe noted is a White rook leaving the first rank for an empty square, off the
// Black king's lines.
bool IsRookSweepMate(const TChessboard& a, const TMove& m)
{
    if (m.from == m.to || m.from >= 8 || a.m_board[m.from] != WR || RankOf(m.to) == 0 || a.m_board[m.to] != EMPTY)
        return false;
    return FileOf(m.from) != a.m_byBlackKingFile && RankOf(m.from) != a.m_byBlackKingRank;
}

} // namespace

template <TTrialMember Member>
uint16_t TryCandidateMoveImpl(TChessboard& p, TCandidateTrial& trial, bool quick, bool pinnedOfficers, int unused,
                              bool inCheck)
{
    constexpr TMemberTraits traits = Traits(Member);
    const TMove move = trial.m_move;
    const uint32_t mask = p.m_dwSpecialHeuristics;
    const bool atRoot = p.m_wPliesLeft == p.m_wPliesAtRoot;
    TSearchState& state = StateOf(p);
    TChessProblem* problem = p.m_pProblem;

    // 1. Preliminary values.
    const bool blackCaptured = p.m_pParent != nullptr && p.m_lastMove.from != p.m_lastMove.to
                               && p.m_pParent->m_board[p.m_lastMove.to] != EMPTY;
    const int whiteOfficers = WhiteOfficers(p);
    const bool fewWhiteOfficers =
        whiteOfficers < 3
        || (whiteOfficers == 3
            && 3 - CountImmobileWhiteOfficers(p) - (IsProtectedBlackPawnBlockadedOnSecondRank(p) ? 1 : 0) < 3);
    const bool sweep = (mask & SH_SWEEPINGWHITEROOK) != 0;

    // 2. The candidate.
    const uint8_t captured = move.from != move.to ? p.m_board[move.to] : EMPTY;
    const uint8_t mover = p.m_board[move.from];
    TChessboard& c = CopyToChildSlot(p);
    trial.m_pPosition = &c;
    if (move.from == move.to) {
        if (p.m_chWhiteKingChecker >= 0 || !c.MakeNullMoveAtWhiteKing())
            return TRIAL_ILLEGAL;
    } else {
        TMove played = move;
        if (c.MakeWhiteMove(&played) == 0)
            return TRIAL_ILLEGAL;
    }
    // 3. Check flags.
    if (c.m_chBlackKingChecker >= 0) {
        trial.m_bCheck = 1;
        trial.m_bDoubleOrDiscoveredCheck =
            c.m_chBlackKingChecker == DOUBLE_CHECK || c.m_chBlackKingChecker != move.to ? 1 : 0;
    }
    // With fewer than three plies White has no move left after a reply: every legal reply survives, and the
    // positions after the replies are not made (their plies would run below zero).
    if (p.m_wPliesLeft < 3) {
        TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
        const int count = GenerateBlackReplyList(c, replies);
        const int legal = FilterLegalBlackMoves(c, replies, static_cast<uint8_t>(count));
        trial.m_cReplies = static_cast<uint8_t>(legal);
        trial.m_bMate = legal == 0 && c.m_chBlackKingChecker >= 0 ? 1 : 0;
        return Verdict(0, legal);
    }
    // 4. Pinned officers.
    if (pinnedOfficers) {
        TSquareList pinned{};
        ListPinnedWhiteOfficers(c, pinned);
        trial.m_cPinnedOfficers = pinned.m_byCount;
    }
    // 5. Repetition of the candidate.
    const bool repetitionTest = p.m_bySolveKind >= 2 || (problem != nullptr && problem->m_byRepetitionSetting != 0);
    if (repetitionTest && FindSameSideRepetition(c)) {
        trial.m_bRepetition = 1;
        return TRIAL_REPETITION;
    }
    // 6. Material risk and the promotion flag.
    bool promotionFlag = false;
    if (c.m_board[move.to] == WP && move.from != move.to) {
        trial.m_bMaterialAtRisk = GetWinnableLoneHeavyPieceValue(c) != 0 ? 1 : 0;
        if (move.to >= 48)
            promotionFlag = HasAvailableWhitePromotion(c);
    } else if (move.from != move.to) {
        AssessCandidateMaterialRisk(p, trial);
    }
    // 7. Tempo markers.
    const uint16_t markerC = GetTempoMarker(c, true);
    const uint16_t markerQ = markerC == 0 && p.m_pParent != nullptr ? GetTempoMarker(*p.m_pParent, false) : 0;
    // 8. Black's replies.
    TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
    int count = GenerateBlackReplyList(c, replies);
    if (atRoot)
        count = FilterLegalBlackMoves(c, replies, static_cast<uint8_t>(count));
    // 9. Probe depth.
    uint8_t d = ChooseProbeDepth<Member>(p, c, move, captured, quick, promotionFlag, blackCaptured, count);
    state.m_nTrialProbeDepth = d == DEEP_PROBE ? 9 : d;
    (void)unused;

    // 10. Start of the replies.
    int n = 0;
    trial.m_bPromotionThreatHolds = 1;
    TSquareList blockedPawns{};
    bool noCaptureSurvived = true;
    int survivors[2] = {-1, -1};
    int safeMovers = -1;
    const bool pawnDoubleStep = (mover & KIND_MASK) == KIND_PAWN && move.to == move.from + 16;
    const bool cutTest = p.m_bySolveKind <= 1;
    const bool positionAnalysis = problem != nullptr && problem->m_bDefenceSearch != 0;
    const bool quickerMate = state.m_byQuickerMateNesting != 0 && static_cast<int16_t>(state.m_wQuickerMateDepth) > 0;
    const int queenCheck = c.m_chBlackKingChecker >= 0 && c.m_chBlackKingChecker < 64
                                   && c.m_board[c.m_chBlackKingChecker] == WQ
                               ? c.m_chBlackKingChecker
                               : -1;
    const auto cutOutcome = [&]() {
        trial.m_bCut = 1;
        trial.m_bOfficerCheckReply = 1;
        trial.m_bCheckReply = 1;
        trial.m_cScore = Bump(trial.m_cScore);
        ++trial.m_shCuts;
        return Verdict(TRIAL_CUT, n);
    };
    // 11. The replies.
    for (int i = 0; i < count; ++i) {
        const TMove r = replies[i];
        TChessboard& a = CopyToChildSlot(c);
        TMove made = r;
        const uint8_t result = a.MakeBlackMove(&made, false);
        if (result == 0)
            continue;
        trial.m_cReplies = Bump(trial.m_cReplies);
        if (result == 255) {
            trial.m_bRefuted = 1;
            trial.m_bPromotionThreatHolds = 0;
            return Verdict(TRIAL_REFUTED, n);
        }
        if (trial.m_bPromotionThreatHolds && (r.to == move.to || !CanSeventhRankPawnAdvance(a)))
            trial.m_bPromotionThreatHolds = 0;
        // 11.2 Precalculated data; a value that cannot be read is no answer.
        bool mated = false;
        if ((a.m_shSetupFlags & SETUP_GLOBAL_REGISTER_PROBE) != 0 && !positionAnalysis
            && IsFreeOfCastlingAndEnPassant(a)) {
            const uint16_t v = ReadPrecalculatedPlies(a, SearchHooks.m_pfnGetGlobalRegisterForSearch);
            if (v != PRECALCULATED_PLIES_UNKNOWN) {
                if (v == 0 || v > p.m_wPliesLeft) {
                    trial.m_bRefuted = 1;
                    return Verdict(TRIAL_REFUTED, n);
                }
                continue; // settled as mated, without statistics
            }
        }
        // 11.3 The White piece on the reply's square.
        const int capturedValue = r.from != r.to ? MaterialValue(c.m_board[r.to]) : 0;
        // 11.4 and 11.5: repetition, cut test.
        if (FindSameSideRepetition(a))
            return cutOutcome();
        if (cutTest) {
            const uint8_t verdict = HeuristicCutTest(a);
            if (verdict == 1 || verdict == 2)
                return cutOutcome();
        }
        if constexpr (traits.m_bRecording)
            state.m_mateMove = TMove{};
        // 11.6 Aggregated register (Black's-defence analysis).
        const bool registerUsable =
            a.m_wPliesAtRoot > 9 && (a.m_wPliesLeft > 2 || quickerMate) && IsRegisterReady(a) && problem != nullptr;
        if (positionAnalysis && registerUsable && IsMateInRegister(a)) {
            trial.m_bRegisterMate = 1;
            mated = true;
        }
        if (!mated) {
            // 11.7 Probe depth of the reply.
            uint8_t e = d;
            if (p.m_wPliesLeft >= 17 && (markerC != 0 || markerQ != 0) && !quickerMate && a.m_board[r.to] != BP
                && e < 7 && CanLastMovedPieceBeCaptured(a)) {
                if (safeMovers < 0) {
                    safeMovers = CountBlackPiecesWithSafeMove(c);
                    a = c;
                    a.m_pParent = &c;
                    made = r;
                    a.MakeBlackMove(&made, false);
                }
                if (safeMovers <= 1)
                    e = static_cast<uint8_t>(7 + 2 * (markerQ != 0 ? 1 : 0));
            }
            // 11.8 Probe.
            mated = ProbeReply<Member>(p, a, e, pawnDoubleStep);
        }
        if (!mated) {
            // 11.9 Surviving reply.
            if (n < 2)
                survivors[n] = i;
            ++n;
            trial.m_lastSurvivingReply = r;
            const bool takesMoved = r.to == move.to && r.from != r.to;
            if (takesMoved) {
                trial.m_cCapturesOfMovedPiece = Bump(trial.m_cCapturesOfMovedPiece);
                if (!IsNextTo(r.to, p.m_byBlackKingFile, p.m_byBlackKingRank)
                    && !(FileOf(r.to) == p.m_byBlackKingFile && RankOf(r.to) == p.m_byBlackKingRank))
                    trial.m_cFarCapturesOfMovedPiece = Bump(trial.m_cFarCapturesOfMovedPiece);
                noCaptureSurvived = false;
            }
            if (r.PromotionKind() != 0) {
                trial.m_cPromotionReplies = Bump(trial.m_cPromotionReplies);
                if (!a.IsSquareAttackedByWhite(FileOf(r.to), RankOf(r.to))
                    || a.IsSquareAttackedByBlackIgnoringKing(FileOf(r.to), RankOf(r.to)))
                    trial.m_cSafePromotionReplies = Bump(trial.m_cSafePromotionReplies);
            }
            const int16_t zone = static_cast<int16_t>(ScoreBlackKingZone(a));
            trial.m_shMinKingZoneScore = std::min(trial.m_shMinKingZoneScore, zone);
            if (takesMoved)
                trial.m_shMinKingZoneScoreAfterCapture = std::min(trial.m_shMinKingZoneScoreAfterCapture, zone);
            if (d == DEEP_PROBE) {
                if (IsBlackPawnBlocked(a, r.to, true)) {
                    blockedPawns.AddUnique(r.from);
                } else {
                    d = 3;
                    state.m_nTrialProbeDepth = 3;
                }
            }
            const uint8_t piece = a.m_board[r.to];
            if (piece == BP) {
                trial.m_cPawnReplies = Bump(trial.m_cPawnReplies);
                if ((mask & SH_DONTLETFIGUREUNBLOCK) != 0 && IsSquareAttackedByListedFigure(p, r.from))
                    trial.m_cUnblockingPawnReplies = Bump(trial.m_cUnblockingPawnReplies);
            } else if (piece == BK) {
                trial.m_cKingReplies = Bump(trial.m_cKingReplies);
                if (IsOnEdge(r.to) && !IsCorner(r.from))
                    trial.m_cKingToEdgeReplies = Bump(trial.m_cKingToEdgeReplies);
            } else {
                if (sweep && r.PromotionKind() == 0 && PutsPieceEnPriseToSweepingRook(a, r))
                    trial.m_cRookSweepReplies = Bump(trial.m_cRookSweepReplies);
                if (traits.m_bScoreEvery || trial.m_cScore == 0) {
                    const bool safe = !a.CanWhitePawnCaptureOn(FileOf(r.to), RankOf(r.to))
                                      && (!a.IsSquareAttackedByWhite(FileOf(r.to), RankOf(r.to))
                                          || a.IsSquareAttackedByBlack(FileOf(r.to), RankOf(r.to)));
                    if (capturedValue > 1 || safe)
                        trial.m_cScore = Bump(trial.m_cScore);
                }
            }
            // 11.9.8 A watched figure left its square.
            if ((mask & SH_DONTLETFIGUREUNBLOCK) != 0) {
                const uint8_t k = FindMovedPieceIndex(c, r.from);
                if (k < 8) {
                    const uint8_t q = state.m_byTrackedPieceRootSquares[k];
                    // Not yet complete: the search state keeps no near-tolerance flag of the unblock heuristic;
                    // the strict form (the figure must stay on its square) is used.
                    if (r.to != q && !CanWhiteCaptureOnSquare(a, FileOf(r.to), RankOf(r.to)))
                        trial.m_cStrayFigureReplies = Bump(trial.m_cStrayFigureReplies);
                }
            }
            // 11.9.9 Queen-check pattern.
            if (!trial.m_bQueenCheckParried && fewWhiteOfficers && queenCheck >= 0
                && c.m_chBlackKingChecker != DOUBLE_CHECK && r.to != queenCheck && piece != BQ
                && a.DoesPieceAttackSquare(r.to, static_cast<uint8_t>(queenCheck))
                && !(IsNextTo(static_cast<uint8_t>(queenCheck), c.m_byBlackKingFile, c.m_byBlackKingRank)
                     && !c.IsSquareAttackedByWhite(FileOf(queenCheck), RankOf(queenCheck)))) {
                uint8_t attacker;
                uint8_t attackers[40];
                const bool guarded =
                    a.FindLegalBlackAttacker(FileOf(r.to), RankOf(r.to), &attacker)
                    || (IsNextTo(r.to, a.m_byBlackKingFile, a.m_byBlackKingRank)
                        && c.CollectWhiteAttackersWithKingPinMarkedXRay(FileOf(r.to), RankOf(r.to), attackers) < 2);
                if (guarded && !HasWhitePieceSafeMoveNoRepetition(a, static_cast<uint8_t>(queenCheck))
                    && IsDefendedBlackMinorCentralisation(a)
                    && !CanQueenWinBlackOfficer(a, static_cast<uint8_t>(queenCheck)))
                    trial.m_bQueenCheckParried = 1;
            }
            // 11.9.10 A checking reply.
            if (a.m_chWhiteKingChecker >= 0) {
                trial.m_bCheckReply = 1;
                if (piece != BP) {
                    trial.m_bOfficerCheckReply = 1;
                    if (traits.m_bInCheckFlag && inCheck && !trial.m_bUncapturableCheckReply)
                        trial.m_bUncapturableCheckReply = CanLastMovedPieceBeCaptured(a) ? 0 : 1;
                }
            }
            // 11.9.11 A White officer taken.
            if (capturedValue == 3 || capturedValue == 5 || capturedValue == 9)
                trial.m_cOfficerCaptures = Bump(trial.m_cOfficerCaptures);
            // 11.9.12 The watched pawn.
            const int w = trial.m_cWatchedPawnSquare;
            if (w >= 0 && w < 56 && move.from != w) {
                if (r.to == w) {
                    trial.m_bWatchedPawnTaken = 1;
                } else if (!trial.m_bWatchedPawnStopped && piece == BK
                           && KingDistance(FileOf(r.to), RankOf(r.to), FileOf(static_cast<uint8_t>(w + 8)),
                                           RankOf(static_cast<uint8_t>(w + 8))) <= 1
                           && !a.IsSquareAttackedByWhite(FileOf(static_cast<uint8_t>(w + 8)),
                                                         RankOf(static_cast<uint8_t>(w + 8)))) {
                    if (RankOf(static_cast<uint8_t>(w)) < 6
                        || !CanWhitePawnPromoteSafely(a, static_cast<uint8_t>(w), false))
                        trial.m_bWatchedPawnStopped = 1;
                }
            }
            // 11.9.13 Plain register lookup: a long stored mate is noted; the reply stays a survivor.
            if (!atRoot && !positionAnalysis && registerUsable && IsMateInRegister(a, 3))
                trial.m_bRegisterMate = 1;
            continue;
        }
        // 11.10 Mated reply.
        if (r.to == move.to && r.from != r.to && !IsNextTo(r.to, p.m_byBlackKingFile, p.m_byBlackKingRank))
            trial.m_cFarCapturesOfMovedPiece = Bump(trial.m_cFarCapturesOfMovedPiece);
        // The rook-sweep mates are counted by the recording members only: the plain probes note no mating move.
        if constexpr (traits.m_bRecording)
            if (sweep && IsRookSweepMate(a, state.m_mateMove))
                trial.m_cRookSweepMates = Bump(trial.m_cRookSweepMates);
    }

    if (n == 0) {
        // 12. Every reply mated.
        if (trial.m_cReplies == 0 && c.m_chBlackKingChecker >= 0)
            trial.m_bMate = 1;
    } else if (n == 1) {
        // 13.1 One survivor.
        const TMove r = replies[survivors[0]];
        const uint8_t taken = c.m_board[r.to];
        if (r.from != r.to && taken != EMPTY && taken != WP
            && (move.PromotionKind() == 0 || !c.CanWhitePawnCaptureOn(FileOf(r.to), RankOf(r.to)))) {
            const bool inner = FileOf(r.to) >= 1 && FileOf(r.to) <= 6 && RankOf(r.to) >= 1 && RankOf(r.to) <= 6;
            if (inner || c.m_board[r.from] != BK || !TestBlackKingCaptureNearEdge(c, r.to))
                trial.m_bMaterialAtRisk = 1;
            noCaptureSurvived = false;
        }
        if (captured == EMPTY) {
            TChessboard& a = CopyToChildSlot(c);
            TMove made = r;
            trial.m_bSingleReplyFlag = a.MakeBlackMove(&made, false) != 0 && TestSingleSurvivingReply(a) ? 1 : 0;
        }
    } else if (n == 2 && quick) {
        // 13.2 The retry: a full trial of the member the table names, with the caller's fields kept.
        TCandidateTrial retry(trial.m_move);
        retry.m_cCallerTag = trial.m_cCallerTag;
        retry.m_cWatchedPawnSquare = trial.m_cWatchedPawnSquare;
        retry.m_shCallerValue = trial.m_shCallerValue;
        retry.m_pFollowUps = trial.m_pFollowUps;
        trial = retry;
        return TryCandidateMoveImpl<traits.m_retry>(p, trial, false, pinnedOfficers, 0, inCheck);
    } else if (n == 2 && (p.m_shSetupFlags & PATH_TRIAL_FOLLOW_UP) != 0
               && (p.m_shSetupFlags & SETUP_NO_FORCED_PROMOTION) == 0) {
        // 13.3 Two survivors in a full position.
        int pieces = 2;
        for (int k = 0; k < 10; ++k)
            pieces += p.m_byPieceCount[k];
        int guards = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = c.m_byBlackKingFile + df, rk = c.m_byBlackKingRank + dr;
                if ((df != 0 || dr != 0) && IsOnBoard(f, rk) && (c.m_board[Square(f, rk)] & BLACK) != 0)
                    ++guards;
            }
        if (pieces > 11 && guards > 1) {
            const auto takesOfficer = [&](const TMove& r) {
                const int v = r.from != r.to ? MaterialValue(c.m_board[r.to]) : 0;
                return v == 3 || v == 5 || v == 9;
            };
            const TMove first = replies[survivors[0]], second = replies[survivors[1]];
            if (takesOfficer(first) || takesOfficer(second)) {
                const int free = WhiteOfficers(p) - CountEntombedWhitePieces(p)
                                 - (IsProtectedBlackPawnBlockadedOnSecondRank(p) ? 1 : 0);
                bool decreased = false;
                for (int k = 0; k < 2 && free <= 2; ++k) {
                    const TMove r = k == 0 ? first : second;
                    if (!takesOfficer(r))
                        continue;
                    TChessboard& a = CopyToChildSlot(c);
                    TMove made = r;
                    if (a.MakeBlackMove(&made, false) == 0 || SearchMateInN(a, p.m_wPliesLeft < 30 ? 6 : 8) != 1)
                        continue;
                    // Not yet complete: the problem keeps no map of noted mate positions yet; nothing is noted.
                    --n;
                    if (!decreased && IsSameMove(r, trial.m_lastSurvivingReply))
                        trial.m_lastSurvivingReply = k == 0 ? second : first;
                    decreased = true;
                    trial.m_cOfficerCaptures = static_cast<uint8_t>(trial.m_cOfficerCaptures - 1);
                    const uint8_t piece = c.m_board[r.from];
                    if (piece == BP) {
                        trial.m_cPawnReplies = static_cast<uint8_t>(trial.m_cPawnReplies - 1);
                        if ((mask & SH_DONTLETFIGUREUNBLOCK) != 0 && IsSquareAttackedByListedFigure(p, r.from))
                            trial.m_cUnblockingPawnReplies = static_cast<uint8_t>(trial.m_cUnblockingPawnReplies - 1);
                    } else if (piece == BK) {
                        trial.m_cKingReplies = static_cast<uint8_t>(trial.m_cKingReplies - 1);
                        if (IsOnEdge(r.to) && !IsCorner(r.from))
                            trial.m_cKingToEdgeReplies = static_cast<uint8_t>(trial.m_cKingToEdgeReplies - 1);
                    }
                }
            } else if (first.from == c.BlackKingSquare() && second.from == c.BlackKingSquare()
                       && (mask & SH_DONTLETFIGUREUNBLOCK) == 0) {
                const uint8_t f1 = ScoreBlackMoveByUnblockAnalysis(c, first);
                const uint8_t f2 = ScoreBlackMoveByUnblockAnalysis(c, second);
                if (f1 != 0 || f2 != 0) {
                    const TMove shuttle = f2 >= f1 ? first : second;
                    const TMove other = f2 >= f1 ? second : first;
                    TChessboard& a = CopyToChildSlot(c);
                    TMove made = shuttle;
                    if (a.MakeBlackMove(&made, false) != 0 && TestKingShuttleSquare(a, other.to))
                        trial.m_bKingShuttle = 1;
                }
            }
        }
    }
    // 13.4 The material risk is withdrawn when no capture survived and White has no lone heavy piece to lose.
    if (trial.m_bMaterialAtRisk && noCaptureSurvived && GetWinnableLoneHeavyPieceValue(c) < 2)
        trial.m_bMaterialAtRisk = 0;

    // 14. Blocked-pawn pattern.
    if (d == DEEP_PROBE && !trial.m_bMaterialAtRisk && c.m_chBlackKingChecker < 0
        && !CanBlackOccupySquareSafely(c, FileOf(move.to), RankOf(move.to)) && !HasWhiteMateInOneAfterPass(c)) {
        const int legal = FilterLegalBlackMoves(c, replies, static_cast<uint8_t>(count));
        bool possible = false, failed = false;
        for (int i = 0; i < legal && !failed; ++i) {
            const TMove r = replies[i];
            const uint8_t piece = c.m_board[r.from];
            if (piece == BP) {
                if (!IsNextTo(r.from, c.m_byBlackKingFile, c.m_byBlackKingRank)
                    && !IsNextTo(r.to, c.m_byBlackKingFile, c.m_byBlackKingRank))
                    continue;
                TChessboard& a = CopyToChildSlot(c);
                TMove made = r;
                if (a.MakeBlackMove(&made, false) != 0 && !HasWhiteMateInOne(a))
                    failed = true;
            } else if (!possible && (piece == BK || !TestBlackFigureMobility(c, r.from))) {
                possible = true;
            }
        }
        if (possible && !failed) {
            trial.m_bBlockedPawnPattern = 1;
            for (int i = 0; i < blockedPawns.m_byCount && blockedPawns.m_byCount < 23; ++i) {
                const int above = blockedPawns.m_bySquares[i] + 8;
                if (above < 64 && c.m_board[above] == BP)
                    blockedPawns.AddUnique(static_cast<uint8_t>(above));
            }
            trial.m_blockedPawnSquares = blockedPawns;
        }
    }
    // 15.
    return Verdict(0, n);
}

template uint16_t TryCandidateMoveImpl<TTrialMember::Try>(TChessboard&, TCandidateTrial&, bool, bool, int, bool);
template uint16_t TryCandidateMoveImpl<TTrialMember::TryShortSearch>(TChessboard&, TCandidateTrial&, bool, bool, int,
                                                                   bool);
template uint16_t TryCandidateMoveImpl<TTrialMember::Rescore>(TChessboard&, TCandidateTrial&, bool, bool, int, bool);
template uint16_t TryCandidateMoveImpl<TTrialMember::RescoreShortSearch>(TChessboard&, TCandidateTrial&, bool, bool,
                                                                       int, bool);
template uint16_t TryCandidateMoveImpl<TTrialMember::AtSolveStep>(TChessboard&, TCandidateTrial&, bool, bool, int,
                                                                bool);

// ---- Follow-up tests -------------------------------------------------------------------------------------------
bool IsMarkedUnblockFigure(const TChessboard& position, uint8_t square)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    const int watched = std::min<int>(StateOf(position).m_byTrackedPieceCount, 8);
    for (int k = 0; k < watched; ++k)
        if (position.m_byMovedBlackPieces[k] == square) {
            // Not yet complete: the search state keeps no list of the set-up analysis squares yet, so no starting
            // square is singled out by it and no watched figure is marked.
            return false;
        }
    return false;
}

bool CanWhitePieceEscapeAfterBlackMove(TChessboard& position, uint8_t square, const TMove& move)
{
    TChessboard& after = CopyToChildSlot(position);
    TMove made = move;
    after.MakeBlackMove(&made, true);
    if ((after.m_board[square] & WHITE) == 0)
        return false;
    return HasWhitePieceMoveToUnattackedSquare(after, square);
}

bool HasForcedWhiteMateAfterBlackMove(TChessboard& position, const TMove& move)
{
    TChessboard& after = CopyToChildSlot(position);
    TMove made = move;
    after.MakeBlackMove(&made, true);
    // Not yet complete: the restricted forced-mate search of the position predicates is not built; the complete
    // mate-within-three-plies test stands in (every mate it reports is real).
    return HasWhiteMateWithinThreePlies(after);
}
