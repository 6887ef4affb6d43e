// The reduced ordering of Black's replies: the ordering of the short mate tests, the node filter's helpers and
// the level searches. It plays every reply on a copy of the position, asks the position-heuristics evaluator
// after each one, scores the rest with a smaller set of terms than the full ordering, sorts them (lowest score
// first), may score a list of one piece's replies a second time, and drops the cut replies.
//
// Results: n >= 1 replies to search (entries 0..n-1, ascending score; 1 also when a reply after which White can
// no longer mate was found, which then stands first), 0 none, -1 doubtful, -2 no mate, -3 stop or repetition.
//
// Three compiled forms of one frame:
//   TReducedForm::Evaluator       the silent form with the evaluator and the quicker-refutation probe;
//   TReducedForm::EvaluatorLogged the same, asking the evaluator's logging form and logging the reply it cut;
//   TReducedForm::ShortMateTests  the form of the short mate tests: no evaluator and no probe, the FindForcedMate
//                                 mask substituted for the call, and the surrounded-king verdict after each reply
//                                 (it never answers -2).
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "heuristics/reply_scoring.h"
#include "register/position_analysis_cache.h"

enum class TReducedForm : uint8_t { Evaluator, EvaluatorLogged, ShortMateTests };

template <TReducedForm Form>
int OrderBlackRepliesReducedT(TChessboard& position, int count, TMove* replies);
extern template int OrderBlackRepliesReducedT<TReducedForm::Evaluator>(TChessboard&, int, TMove*);
extern template int OrderBlackRepliesReducedT<TReducedForm::EvaluatorLogged>(TChessboard&, int, TMove*);
extern template int OrderBlackRepliesReducedT<TReducedForm::ShortMateTests>(TChessboard&, int, TMove*);

inline int OrderBlackRepliesReduced(TChessboard& position, int count, TMove* replies)
{
    return OrderBlackRepliesReducedT<TReducedForm::Evaluator>(position, count, replies);
}
inline int OrderBlackRepliesReducedLog(TChessboard& position, int count, TMove* replies)
{
    return OrderBlackRepliesReducedT<TReducedForm::EvaluatorLogged>(position, count, replies);
}
inline int OrderBlackRepliesReducedForShortMateTests(TChessboard& position, int count, TMove* replies)
{
    return OrderBlackRepliesReducedT<TReducedForm::ShortMateTests>(position, count, replies);
}

// The entry the searches' hook points at: withEvaluator picks the evaluator form, otherwise the form of the
// short mate tests.
int OrderBlackRepliesReducedImpl(TChessboard& position, int count, TMove* replies, bool withEvaluator);

// ---- The reduced score terms, in the order the frame runs them ---------------------------------------------
// Each reads the state the frame filled (B, A, the reply, the per-call and per-pass values) and adds to
// m_reply.m_shPoints / m_reply.m_shAdjustment.

// Checks, pins, a released pawn, the special heuristics and the main-diagonal piece.
void ScoreReducedChecksAndPins(TReplyScoring& s);
// Captures: the captured piece's ordinal, a captured pawn, White's heavy material, the promotion race.
void ScoreReducedCaptures(TReplyScoring& s);
// A piece stepping next to its king, promotions (with the quicker-refutation probe after a checking promotion
// in the evaluator forms) and Black king moves. Returns 0, or the call's result when the probe ends it (-1, -2,
// -3).
int ScoreReducedKingStepPromotionAndKing(TReplyScoring& s);
// Terms of the moving Black pawn, bishop, knight, rook or queen.
void ScoreReducedMovingPiece(TReplyScoring& s);
// Threats to the White queen: the full ordering's group, every covering condition taken as met.
void ScoreReducedQueenThreats(TReplyScoring& s);
// The leading White pawn, a stopped White promotion, a square left next to the Black king, solve kind 2.
void ScoreReducedClosingTerms(TReplyScoring& s);

// The per-pass values the reduced terms read, from B before any reply (also sets the line-count caches to 255).
void SetUpReducedPass(TReplyScoring& s);
// The per-reply values of a reply made on s.m_pChild (squares, moving piece, captured kind; both sums 0).
void SetUpReducedReply(TReplyScoring& s, const TMove& reply);

// ---- What the reduced ordering takes from the shared set-up and admission of the full ordering --------------
// Defined with the full ordering's frame (reply_ordering.cpp, reply_admission.cpp), but for the sea-snake record.

// Outcomes of the repetition test of a reply (its child in s.m_pChild).
enum class TReplyRepetition : uint8_t {
    Admit,        // no repetition that counts: score the reply
    ScoredFirst,  // a repetition far back: the reply's score byte has been set to -128; next reply
    Flagged,      // s.m_pass.m_bRepetition is set and the reach lowered; next reply
    EndsCall,     // the repetition-depth word has been raised; the call returns -3
};
TReplyRepetition TestReplyRepetition(TReplyScoring& s, TMove& reply);
// The context's ordering-active byte: set on entry (the position becomes the outermost ordered one when the byte
// was clear); the saved byte is put back on every exit.
uint8_t EnterReplyOrdering(TChessboard& position);
void LeaveReplyOrdering(TChessboard& position, uint8_t saved);
// The heuristic parameter word that goes with the FindForcedMate mask alone, from the search context's settings.
uint32_t FindForcedMateParameterWord(const TChessboard& position);
// The surrounded-king verdict on a child made under the substituted FindForcedMate mask: the child is given the
// entry mask and parameter word, its watched unblock figure follows the reply, the silent test runs, and the
// child gets the FindForcedMate mask and its parameter word back. True: the assumption is broken.
bool IsSurroundedKingVerdictAfterReply(TChessboard& child, const TMove& reply, uint32_t entryMask,
                                       uint32_t entryParams);
// The White promotion tests and the capture tests are those of reply_scoring.h.
// The thread's sea-snake record of the position's search (its squares K, A and B, and the record the position-
// analysis cache is keyed with); null without one.
struct TReplySeaSnake {
    const TSeaSnakeSquares* m_pSquares = nullptr;
    uint8_t m_byKing = 255;
    uint8_t m_byFirst = 255;
    uint8_t m_bySecond = 255;
};
bool GetReplySeaSnake(const TChessboard& position, TReplySeaSnake& out);
