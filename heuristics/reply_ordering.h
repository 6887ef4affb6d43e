// Ordering of Black's replies to a White move: scores every reply, cuts the ones that need no search, sorts the
// rest with the likely refutations first, and may settle the node at once.
//
// Results: k >= 1 replies to search (entries 0..k-1, ascending score), 0 none, -1 doubtful, -2 no mate (a reply
// refutes White's move), -3 repetition. The searches below the heuristics reach these forms through the hooks
// that InstallReplyOrderingHooks sets (search/ cannot include this layer).
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "heuristics/reply_scoring.h"

// The compiled forms of the one ordering routine.
enum class TReplyOrderingForm : uint8_t {
    Full,                    // the heuristic cut test on every reply, the quicker-refutation probes after the sort
    Logging,                 // the same with the logging cut test; a move line before the early results
    WithoutEvaluator,        // no cut test, no probes; a FindForcedMate mask is narrowed to SH_FINDFORCEDMATE
    WithoutEvaluatorLogging, // the same, writing move lines
    Recording,               // the level search's form: refutations are noted with the problem, the call goes on
    RecordingLogging,        // the same, writing move lines and asking the logging cut test
};
constexpr bool IsLoggingForm(TReplyOrderingForm f)
{
    return f == TReplyOrderingForm::Logging || f == TReplyOrderingForm::WithoutEvaluatorLogging ||
           f == TReplyOrderingForm::RecordingLogging;
}
constexpr bool IsRecordingForm(TReplyOrderingForm f)
{
    return f == TReplyOrderingForm::Recording || f == TReplyOrderingForm::RecordingLogging;
}
constexpr bool IsFormWithoutEvaluator(TReplyOrderingForm f)
{
    return f == TReplyOrderingForm::WithoutEvaluator || f == TReplyOrderingForm::WithoutEvaluatorLogging;
}

template <TReplyOrderingForm Form>
int OrderBlackRepliesT(TChessboard& position, int count, TMove* replies);
extern template int OrderBlackRepliesT<TReplyOrderingForm::Full>(TChessboard&, int, TMove*);
extern template int OrderBlackRepliesT<TReplyOrderingForm::Logging>(TChessboard&, int, TMove*);
extern template int OrderBlackRepliesT<TReplyOrderingForm::WithoutEvaluator>(TChessboard&, int, TMove*);
extern template int OrderBlackRepliesT<TReplyOrderingForm::WithoutEvaluatorLogging>(TChessboard&, int, TMove*);
extern template int OrderBlackRepliesT<TReplyOrderingForm::Recording>(TChessboard&, int, TMove*);
extern template int OrderBlackRepliesT<TReplyOrderingForm::RecordingLogging>(TChessboard&, int, TMove*);

inline int OrderBlackRepliesFull(TChessboard& position, int count, TMove* replies)
{
    return OrderBlackRepliesT<TReplyOrderingForm::Full>(position, count, replies);
}

// Installs the reply orderings into the searches' hooks.
void InstallReplyOrderingHooks();

// ---- Steps of the frame, exposed for the tests ------------------------------------------------------------------
// The score byte of a cut reply (never searched); the clamp of the score formula stops at 126.
constexpr int8_t REPLY_CUT_SCORE = 127;

// The ascending sort of replies by their signed score byte; equal scores keep their order.
void SortRepliesByScore(TMove* replies, int count);
// 4 x points + adjustment in 16-bit arithmetic, clamped to -128..126.
int8_t ClampReplyScore(int16_t points, int16_t adjustment);

// The values computed once per call (after the entry duties) and at the start of every pass.
void SetUpReplyCallValues(TReplyScoring& s);
void SetUpReplyPassValues(TReplyScoring& s);


// What the admission of a made reply decided.
enum class TReplyAdmission : uint8_t {
    Admit,     // go on to the scoring
    NextReply, // the reply is settled (scored -128, or left unscored under a repetition)
    Return,    // the call ends with m_nResult
};
struct TAdmissionResult {
    TReplyAdmission m_kind = TReplyAdmission::Admit;
    int m_nResult = 0;
};
// The repetition test, the check block, the temporary register and the surrounded-king verdict step for the
// reply s.m_reply made on s.m_pChild (index i in the list). The recording forms note a refutation found by a
// check or a repetition and go on; the logging forms write a move line at a refutation by check.
template <bool Recording, bool Log>
TAdmissionResult AdmitReply(TReplyScoring& s, int i);
extern template TAdmissionResult AdmitReply<false, false>(TReplyScoring&, int);
extern template TAdmissionResult AdmitReply<false, true>(TReplyScoring&, int);
extern template TAdmissionResult AdmitReply<true, false>(TReplyScoring&, int);
extern template TAdmissionResult AdmitReply<true, true>(TReplyScoring&, int);

// The recording step: in a pass that rests on no special heuristic (solve kind 2, or mask 0) reply i refutes
// White's move; it is settled in the problem's move list and reported through the refutations callback.
void RecordRefutingReply(TReplyScoring& s, int i);

// The quicker-refutation probes after the sort (full and logging forms): the kept count last + 1, or -1, -2, -3
// when a short search after one of the kept replies settles the node. Nothing runs with a mask of 0.
// The recording forms take no verdict but a postponement's -3 and search the kept replies in any case.
template <bool Recording, bool Log>
int RunQuickerRefutationProbes(TReplyScoring& s, int last);
extern template int RunQuickerRefutationProbes<false, false>(TReplyScoring&, int);
extern template int RunQuickerRefutationProbes<false, true>(TReplyScoring&, int);
extern template int RunQuickerRefutationProbes<true, false>(TReplyScoring&, int);
extern template int RunQuickerRefutationProbes<true, true>(TReplyScoring&, int);

// After a Black reply (White to move): the black king has at least 5 flight squares (king lifted) before and
// after the reply, SH_ASSERTBLACKKINGSURROUNDED is in the mask and White has no quick mate. The logging form
// leaves SH_ASSERTBLACKKINGSURROUNDED as the cut reason.
template <bool Log>
bool IsAssertBlackKingSurroundedViolatedT(TChessboard& position);
extern template bool IsAssertBlackKingSurroundedViolatedT<false>(TChessboard&);
extern template bool IsAssertBlackKingSurroundedViolatedT<true>(TChessboard&);
// The surrounded-king assertion on a child made under a narrowed mask: the child is given the mask and parameter
// word of the call's entry, its watched unblock figure follows the reply, the test runs, and the child gets its
// own mask and word back. True: the assumption is broken.
template <bool Log>
bool IsSurroundedKingViolatedUnderMask(TChessboard& child, uint32_t mask, uint32_t params);
extern template bool IsSurroundedKingViolatedUnderMask<false>(TChessboard&, uint32_t, uint32_t);
extern template bool IsSurroundedKingViolatedUnderMask<true>(TChessboard&, uint32_t, uint32_t);
// Black king steps from q to an empty square of c3-f6 (64 unreachable), memoised in the caller's two arrays
// (filled with 255 before the first call); depth 0 for the starting square. With noCapture only empty squares
// are entered.
uint8_t CountKingStepsToCentre(const TChessboard& position, uint8_t q, uint8_t* attacked, uint8_t* memo, int depth,
                               bool noCapture);
// The black king's steps to the centre (0 on it), at most 6.
uint8_t BlackKingStepsToCentre(TChessboard& position);
// The same count over empty squares only, searched once from the king's square; at most 6.
uint8_t BlackKingStepsToCentreNoCapture(TChessboard& position);
// White, in check, has a legal answer: a king step, a capture of the checker or an interposition.
bool HasWhiteLegalEvasion(TChessboard& position);
// Flight squares of the White king, the king lifted off its square.
uint8_t CountWhiteKingFlightSquares(TChessboard& position);
// White to move: some legal White move leaves Black no checking reply that mates White and no checking reply
// after which White can no longer mate.
bool HasWhiteMoveAllowingNoCheck(TChessboard& position);
