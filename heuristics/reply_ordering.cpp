// Black-reply ordering: the frame (see reply_ordering.h). One template serves every compiled form; the score
// terms are plain functions of reply_terms_*.cpp, the set-up values live in reply_setup.cpp and the admission of
// each reply in reply_admission.cpp.
#include "heuristics/reply_ordering.h"
#include "heuristics/reply_reduced.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_test.h"
#include "search/analysis_log.h"
#include "search/search_support.h"

namespace {

// The exit duties of every return: the context's ordering-active byte back to its entry value, and the mask and
// parameter word of a narrowed FindForcedMate call back to the entry values.
class TOrderingExit {
public:
    TOrderingExit(TChessboard& position, const TReplyCallValues& call) : m_position(position), m_call(call) {}
    ~TOrderingExit()
    {
        LeaveReplyOrdering(m_position, m_call.m_bySavedOrderingActive);
        if (m_call.m_bNarrowed && (m_position.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) != 0) {
            m_position.m_dwSpecialHeuristics = m_call.m_dwSavedMask;
            m_position.m_dwHeurParams = m_call.m_dwSavedParams;
        }
    }
    TOrderingExit(const TOrderingExit&) = delete;
    TOrderingExit& operator=(const TOrderingExit&) = delete;

private:
    TChessboard& m_position;
    const TReplyCallValues& m_call;
};


// Entry duties: the ordering-active byte and the outermost ordered position, the narrowing of the mask.
template <TReplyOrderingForm Form>
void EnterOrdering(TChessboard& position, TReplyCallValues& call)
{
    call.m_bRecording = IsRecordingForm(Form);
    call.m_bySavedOrderingActive = EnterReplyOrdering(position);
    call.m_dwSavedMask = position.m_dwSpecialHeuristics;
    call.m_dwSavedParams = position.m_dwHeurParams;
    if constexpr (IsFormWithoutEvaluator(Form)) {
        if (position.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) {
            call.m_bNarrowed = true;
            position.m_dwSpecialHeuristics = SH_FINDFORCEDMATE;
            position.m_dwHeurParams = FindForcedMateParameterWord(position);
        }
    }
}

// The pre-pass of a Black king in check with room to run: the replies after which Black survives White's checks
// for three plies come forward by 5.
void RunCheckSurvivalPrePass(TReplyScoring& s)
{
    TChessboard& position = *s.m_pPosition;
    for (int i = 0; i < s.m_nCount; ++i) {
        TMove& reply = s.m_pReplies[i];
        TChessboard& child = CopyToChildSlot(position);
        TMove move = reply;
        const uint8_t made = child.MakeBlackMove(&move, false);
        if (made == 0 || (made & 0x80) != 0)
            continue;
        if (CanBlackSurviveChecks(child, 3))
            reply.extra = static_cast<int8_t>(std::max(-128, reply.extra - 5));
    }
}

// A refused reply that the chess rules allow was forbidden by a special heuristic: a mate found is conditional
// on the heuristics, which the problem notes for the solving report.
void NoteReplyDroppedByHeuristics(TChessboard& position, const TMove& reply)
{
    TChessProblem* problem = position.m_pProblem;
    if (problem == nullptr || problem->m_bRepliesDroppedByHeuristics.load(std::memory_order_relaxed) != 0)
        return;
    // The copy without the heuristics' marks: no mask, no move restriction, no marked pawn.
    TChessboard& child = CopyToChildSlot(position);
    child.m_dwSpecialHeuristics = 0;
    child.m_byRestrictionMode &= static_cast<uint8_t>(~3u);
    if ((child.m_board[reply.from] & KIND_MASK) == KIND_PAWN)
        child.m_board[reply.from] = BP;
    TMove move = reply;
    if (child.MakeBlackMoveForReplay(&move, false) != 0)
        problem->m_bRepliesDroppedByHeuristics.store(1, std::memory_order_relaxed);
}

int CompareMoveScoresForQsort(const void* a, const void* b)
{
    return CompareMoveScores(*static_cast<const TMove*>(a), *static_cast<const TMove*>(b));
}

// The ascending sort by the signed score byte: the runtime's quicksort for a lone White knight under
// SH_KEEPKINGONTHEEDGE, the standard sort otherwise (both unstable; they differ among equal scores only).
void SortReplies(const TReplyScoring& s)
{
    const TChessboard& position = *s.m_pPosition;
    const uint8_t* counts = position.m_byPieceCount;
    const bool loneKnight = counts[PC_WHITE_KNIGHTS] == 1 && counts[PC_WHITE_QUEENS] == 0 &&
                            counts[PC_WHITE_ROOKS] == 0 && counts[PC_WHITE_BISHOPS] == 0;
    if (loneKnight && (position.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE) != 0)
        std::qsort(s.m_pReplies, static_cast<size_t>(s.m_nCount), sizeof(TMove), &CompareMoveScoresForQsort);
    else
        SortRepliesByScore(s.m_pReplies, s.m_nCount);
}

// Is the one Black piece that moves a safe neighbour of its king? Then the list is not scored a second time.
bool IsSafeKingNeighbour(const TChessboard& position, uint8_t square)
{
    const int df = std::abs(FileOf(square) - position.m_byBlackKingFile);
    const int dr = std::abs(RankOf(square) - position.m_byBlackKingRank);
    return std::max(df, dr) == 1 && !position.IsSquareAttackedByWhite(FileOf(square), RankOf(square));
}

} // namespace

// The parameter word of a call narrowed to SH_FINDFORCEDMATE alone, from the context's FindForcedMate settings.
uint32_t FindForcedMateParameterWord(const TChessboard& position)
{
    const TSearchState& state = position.m_pSearchContext->m_state;
    const int f = state.m_byFFMMode;
    const int v = static_cast<int8_t>(state.m_byFFMWithOtherHeuristics);
    const int b = state.bFFMInitialEdgePass;
    // Not yet complete: the heuristic-parameters flag of the context is not kept yet; it reads as clear.
    const int k = 0;
    const int word = state.bRunFFMCycleTwice != 0 ? 16 * f + 2 * k + b - 18 : 2 * (v + 8 * f + k) + b - 28;
    return static_cast<uint32_t>(word);
}

uint8_t EnterReplyOrdering(TChessboard& position)
{
    TSearchState& state = position.m_pSearchContext->m_state;
    const uint8_t saved = state.m_byReplyOrderingActive;
    if (saved == 0)
        state.m_pOutermostOrderedPosition = &position;
    state.m_byReplyOrderingActive = 1;
    return saved;
}

void LeaveReplyOrdering(TChessboard& position, uint8_t saved)
{
    position.m_pSearchContext->m_state.m_byReplyOrderingActive = saved;
}

int8_t ClampReplyScore(int16_t points, int16_t adjustment)
{
    const int16_t score = static_cast<int16_t>(4 * points + adjustment);
    return static_cast<int8_t>(std::clamp<int16_t>(score, -128, 126));
}

void SortRepliesByScore(TMove* replies, int count)
{
    // Insertion sort: short lists, no allocation, and replies of equal score keep their generation order (the
    // order the searches used before the replies were scored).
    for (int i = 1; i < count; ++i) {
        const TMove reply = replies[i];
        int j = i;
        for (; j > 0 && replies[j - 1].extra > reply.extra; --j)
            replies[j] = replies[j - 1];
        replies[j] = reply;
    }
}

template <TReplyOrderingForm Form>
int OrderBlackRepliesT(TChessboard& position, int count, TMove* replies)
{
    constexpr bool Log = IsLoggingForm(Form);
    constexpr bool Recording = IsRecordingForm(Form);
    constexpr bool CutTest = !IsFormWithoutEvaluator(Form);
    // Without a search context there is no stack to play the replies on: generation order, nothing cut.
    if (position.m_pSearchContext == nullptr)
        return count;

    TReplyScoring s;
    s.m_pPosition = &position;
    s.m_pReplies = replies;
    s.m_nCount = count;
    EnterOrdering<Form>(position, s.m_call);
    const TOrderingExit exit(position, s.m_call);
    SetUpReplyCallValues(s);

    for (;;) {
        SetUpReplyPassValues(s);
        for (int i = 0; i < count; ++i) {
            TChessboard& child = CopyToChildSlot(position);
            s.m_pChild = &child;
            TMove move = replies[i];
            const uint8_t made = child.MakeBlackMove(&move, false);
            if (made == 0) {
                replies[i].extra = REPLY_CUT_SCORE;
                if (position.m_dwSpecialHeuristics != 0)
                    NoteReplyDroppedByHeuristics(position, replies[i]);
                continue;
            }
            if (made & 0x80) {
                replies[0] = replies[i];
                return 1;
            }
            TReplyValues& r = s.m_reply;
            r = TReplyValues{};
            r.m_move = replies[i];
            r.m_nIndex = i;
            r.m_byFrom = move.from;
            r.m_byTo = move.to;
            r.m_byFromFile = static_cast<uint8_t>(FileOf(move.from));
            r.m_byFromRank = static_cast<uint8_t>(RankOf(move.from));
            r.m_byToFile = static_cast<uint8_t>(FileOf(move.to));
            r.m_byToRank = static_cast<uint8_t>(RankOf(move.to));
            r.m_byMovingPiece = position.m_board[move.from];
            r.m_byCapturedKind = move.to != move.from ? position.m_board[move.to] & KIND_MASK : 0;
            r.m_byCapturedOrdinal = static_cast<uint8_t>(ReplyPieceOrdinal(r.m_byCapturedKind));

            const TAdmissionResult admission = AdmitReply<Recording, Log>(s, i);
            if (admission.m_kind == TReplyAdmission::Return)
                return admission.m_nResult;
            if (admission.m_kind == TReplyAdmission::NextReply)
                continue;

            // The cut test: a cut settles the node, or in the recording forms notes the refutation.
            int16_t start = 0;
            if constexpr (CutTest) {
                if (position.m_bySolveKind <= 1) {
                    TMove record = replies[i];
                    const uint8_t verdict = RunHeuristicCutTest<Log>(child, &record);
                    if (verdict == CUT_DOUBTFUL || verdict == CUT_IMPOSSIBLE) {
                        if constexpr (Recording)
                            RecordRefutingReply(s, i);
                        if constexpr (Log)
                            LogMove(child, &replies[i], true);
                        if constexpr (!Recording)
                            return verdict == CUT_DOUBTFUL ? -1 : -2;
                    }
                    if (verdict == CUT_KEEP_UNDECIDED)
                        start = -2;
                }
            }
            // A repetition in this pass: the call ends with -3 after the loop; the rest are made, not scored.
            if (s.m_pass.m_bRepetition)
                continue;

            r.m_shPoints = start;
            r.m_shAdjustment = start;
            ScoreReplyChecksAndPins(s);
            ScoreReplySpecialHeuristics(s);
            ScoreReplyCapturesAndPromotions(s);
            ScoreReplyBlackKingMove(s);
            ScoreReplyOfficerMove(s);
            ScoreReplyBlackPawnMove(s);
            ScoreReplyQueenThreats(s);
            ScoreReplyClosingTerms(s);
            replies[i].extra = ClampReplyScore(r.m_shPoints, r.m_shAdjustment);
        }

        if (s.m_pass.m_bRepetition) {
            uint16_t& word = position.m_pSearchContext->m_state.m_wPlyMoveIndex[position.m_wPliesLeft];
            word = std::max(word, s.m_pass.m_wRepetitionReach);
            return -3;
        }
        if (!s.m_call.m_bShortHorizon && position.m_wPliesLeft >= 17 && !s.m_pass.m_bUncapturableCheck &&
            s.m_call.m_byQuickerRefutationNesting == 0 && IsBlackInCheck(position) &&
            s.m_pass.m_byBlackKingFlights >= 2)
            RunCheckSurvivalPrePass(s);
        SortReplies(s);

        // One Black piece moves (not a pawn, no king reply, no check), and it is no safe neighbour of its king:
        // the list is scored once more, the terms that know the second pass scoring it differently.
        bool rookStep = s.m_pass.m_bSecondPass;
        if (!s.m_pass.m_bSecondPass && s.m_pass.m_byKingReplies == 0 && !IsBlackInCheck(position) && count != 0 &&
            AreRepliesFromOneSquare(position, replies, count)) {
            if (!IsSafeKingNeighbour(position, replies[0].from)) {
                s.m_pass.m_bSecondPass = true;
                continue;
            }
            rookStep = true;
        }
        if (rookStep && position.m_wPliesLeft >= 12 && position.m_board[replies[0].from] == BR)
            PreferRookMovesBesideWhiteKing(position, replies, count);
        break;
    }

    int kept = count;
    while (kept > 0 && replies[kept - 1].extra == REPLY_CUT_SCORE)
        --kept;
    if constexpr (CutTest) {
        if (kept > 0)
            return RunQuickerRefutationProbes<Recording, Log>(s, kept - 1);
    }
    return kept;
}

template int OrderBlackRepliesT<TReplyOrderingForm::Full>(TChessboard&, int, TMove*);
template int OrderBlackRepliesT<TReplyOrderingForm::Logging>(TChessboard&, int, TMove*);
template int OrderBlackRepliesT<TReplyOrderingForm::WithoutEvaluator>(TChessboard&, int, TMove*);
template int OrderBlackRepliesT<TReplyOrderingForm::WithoutEvaluatorLogging>(TChessboard&, int, TMove*);
template int OrderBlackRepliesT<TReplyOrderingForm::Recording>(TChessboard&, int, TMove*);
template int OrderBlackRepliesT<TReplyOrderingForm::RecordingLogging>(TChessboard&, int, TMove*);


void InstallReplyOrderingHooks()
{
    ReplyOrderingHooks.m_pfnFull = &OrderBlackRepliesT<TReplyOrderingForm::Full>;
    ReplyOrderingHooks.m_pfnLogged = &OrderBlackRepliesT<TReplyOrderingForm::Logging>;
    ReplyOrderingHooks.m_pfnWithoutEvaluator = &OrderBlackRepliesT<TReplyOrderingForm::WithoutEvaluator>;
    ReplyOrderingHooks.m_pfnWithoutEvaluatorLogged = &OrderBlackRepliesT<TReplyOrderingForm::WithoutEvaluatorLogging>;
    ReplyOrderingHooks.m_pfnRecording = &OrderBlackRepliesT<TReplyOrderingForm::Recording>;
    ReplyOrderingHooks.m_pfnRecordingLogged = &OrderBlackRepliesT<TReplyOrderingForm::RecordingLogging>;
    ReplyOrderingHooks.m_pfnReduced = &OrderBlackRepliesReducedImpl;
}
