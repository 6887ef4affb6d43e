// The reduced reply ordering: its frame and its compiled forms (see reply_reduced.h).
#include "heuristics/reply_reduced.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_test.h"
#include "heuristics/reply_reduced_support.h"
#include "heuristics/static_scoring.h"
#include "search/analysis_log.h"

using namespace reduced_reply;

void SetUpReducedReply(TReplyScoring& s, const TMove& reply)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    r = TReplyValues{};
    r.m_move = reply;
    r.m_byFrom = reply.from;
    r.m_byTo = reply.to;
    r.m_byFromFile = static_cast<uint8_t>(FileOf(reply.from));
    r.m_byFromRank = static_cast<uint8_t>(RankOf(reply.from));
    r.m_byToFile = static_cast<uint8_t>(FileOf(reply.to));
    r.m_byToRank = static_cast<uint8_t>(RankOf(reply.to));
    r.m_byMovingPiece = b.m_board[reply.from];
    r.m_byCapturedKind = reply.to != reply.from ? static_cast<uint8_t>(b.m_board[reply.to] & KIND_MASK) : 0;
}

namespace {

// The scoring body; 0, or the call's result when a term ends it.
int ScoreReducedReply(TReplyScoring& s)
{
    ScoreReducedChecksAndPins(s);
    ScoreReducedCaptures(s);
    if (const int ended = ScoreReducedKingStepPromotionAndKing(s))
        return ended;
    ScoreReducedMovingPiece(s);
    ScoreReducedQueenThreats(s);
    ScoreReducedClosingTerms(s);
    return 0;
}

// 4 x points + adjustment in 16-bit arithmetic, clamped to -128..126 (127 marks a cut reply).
int8_t ReplyScoreByte(const TReplyValues& r)
{
    const int16_t score = static_cast<int16_t>(4 * r.m_shPoints + r.m_shAdjustment);
    return static_cast<int8_t>(std::clamp<int>(score, -128, 126));
}

int CompareScoresForQsort(const void* a, const void* b)
{
    return CompareMoveScores(*static_cast<const TMove*>(a), *static_cast<const TMove*>(b));
}

// Ascending by the signed score byte; the order of equal scores is not defined.
void SortRepliesByScoreByte(const TChessboard& position, TMove* replies, int count)
{
    const uint8_t* c = position.m_byPieceCount;
    if (c[PC_WHITE_KNIGHTS] == 1 && c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] == 0 &&
        (position.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE))
        std::qsort(replies, static_cast<size_t>(count), sizeof(TMove), CompareScoresForQsort);
    else
        std::sort(replies, replies + count, [](const TMove& a, const TMove& b) { return a.extra < b.extra; });
}

// The number of replies up to the last one that is not cut.
int CountKeptReplies(const TMove* replies, int count)
{
    while (count > 0 && replies[count - 1].extra == 127)
        --count;
    return count;
}

// Second pass decision after the sort of the first: the list holds the replies of one piece only, which does not
// stand on a safe square next to its king. 0 drop now, 1 rook step then drop, 2 score again.
int SecondPassDecision(const TChessboard& position, const TReplyScoring& s, TMove* replies, int count)
{
    if (s.m_pass.m_byKingReplies != 0 || position.m_chBlackKingChecker >= 0 || count == 0)
        return 0;
    if (!AreRepliesFromOneSquare(position, replies, count))
        return 0;
    const uint8_t from = replies[0].from;
    if (KingDistance(from, position.BlackKingSquare()) == 1 && !position.IsSquareAttackedByWhite(FileOf(from), RankOf(from)))
        return 1;
    return 2;
}

void PreferRookMoves(const TChessboard& position, TMove* replies, int count)
{
    if (count > 0 && position.m_wPliesLeft >= 12 && position.m_board[replies[0].from] == BR)
        PreferRookMovesBesideWhiteKing(position, replies, count);
}

} // namespace

void SetUpReducedPass(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TReplyPassValues& p = s.m_pass;
    const uint8_t* c = b.m_byPieceCount;
    p.m_byKingReplies = 0;
    p.m_bRepetition = false;
    p.m_wRepetitionReach = 599;

    p.m_byLeadingWhitePawn = 255;
    if ((b.m_shSetupFlags & 0x8) || s.m_call.m_byWhiteOfficers == 0) {
        const int8_t pawn = FindLeadingWhitePawn(b);
        if (pawn >= 0) {
            p.m_byLeadingWhitePawn = static_cast<uint8_t>(pawn);
            p.m_byLeadingPawnFile = static_cast<uint8_t>(FileOf(pawn));
            p.m_byLeadingPawnRank = static_cast<uint8_t>(RankOf(pawn));
            p.m_bLeadingPawnAttacked = b.IsSquareAttackedByBlack(FileOf(pawn), RankOf(pawn));
            p.m_bLeadingPawnStopAttacked = pawn < 56 && b.IsSquareAttackedByBlack(FileOf(pawn), RankOf(pawn) + 1);
        }
    }

    const int d = (b.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3;
    const bool corner = (b.m_byBlackKingFile == 0 || b.m_byBlackKingFile == 7) &&
                        (b.m_byBlackKingRank == 0 || b.m_byBlackKingRank == 7);
    if (d > 0)
        p.m_chKingEdgeBase = static_cast<int8_t>(1 - d);
    else if (b.m_shSetupFlags & 0x8)
        p.m_chKingEdgeBase = corner ? 3 : 1;
    else if (b.m_shSetupFlags & 0x2)
        p.m_chKingEdgeBase = corner ? 20 : 12;
    else
        p.m_chKingEdgeBase = corner ? 8 : 4;

    p.m_byWhiteHeavyAndBishops = static_cast<uint8_t>(c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS]);
    std::fill(&p.m_byLineCountCache[0][0], &p.m_byLineCountCache[0][0] + 2 * 64, uint8_t{255});
    p.m_bWhitePromotion = WhitePromotionScan(b);

    const int white = 3 * (c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS]) + 9 * c[PC_WHITE_QUEENS] +
                      5 * c[PC_WHITE_ROOKS] + c[PC_WHITE_PAWNS];
    const int black = 3 * (c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS]) + 9 * c[PC_BLACK_QUEENS] +
                      5 * c[PC_BLACK_ROOKS] + c[PC_BLACK_PAWNS];
    p.m_bMaterialBalance = (b.m_shSetupFlags & 0x100) || 2 * white - 2 <= black;

    p.m_byTrackedDiagonalPiece = 255;
    if ((b.m_dwSpecialHeuristics & SH_DONTLEAVEMAINDIAGONAL) && b.m_pSearchContext != nullptr &&
        b.m_pSearchContext->m_state.MainDiagonalBlackPiece != 255) {
        const uint8_t square = b.TrackRootPieceSquare(b.m_pSearchContext->m_state.MainDiagonalBlackPiece);
        if (square != 255 &&
            std::abs(FileOf(square) - b.m_byBlackKingFile) == std::abs(RankOf(square) - b.m_byBlackKingRank))
            p.m_byTrackedDiagonalPiece = square;
    }

    p.m_byWrongBishopPawn = 255;
    if (b.m_wStateFlags & SF_WRONG_BISHOP) {
        for (int sq = 63; sq >= 0; --sq) {
            if (b.m_board[sq] != WP)
                continue;
            p.m_byWrongBishopPawn = static_cast<uint8_t>(sq);
            p.m_byWrongBishopPawnFile = static_cast<uint8_t>(FileOf(sq));
            p.m_byWrongBishopPawnRank = static_cast<uint8_t>(RankOf(sq));
            p.m_chWrongBishopPawnScore = static_cast<int8_t>(ScoreSquareForBlackKing(b, FileOf(sq), RankOf(sq)));
            break;
        }
    }
    p.m_bLoneHeavyCapture = b.m_bySolveKind == 2 && CanBlackCaptureLoneHeavyPiece(b);
}

template <TReducedForm Form>
int OrderBlackRepliesReducedT(TChessboard& position, int count, TMove* replies)
{
    constexpr bool shortMateTests = Form == TReducedForm::ShortMateTests;
    TSearchState& state = position.m_pSearchContext->m_state;
    TReplyScoring s;
    s.m_pPosition = &position;
    s.m_pReplies = replies;
    s.m_nCount = count;

    // Entry: the short mate tests order under the FindForcedMate mask alone when it is set.
    const uint32_t entryMask = position.m_dwSpecialHeuristics;
    const uint32_t entryParams = position.m_dwHeurParams;
    bool substituted = false;
    if constexpr (shortMateTests) {
        if (entryMask & SH_FINDFORCEDMATE) {
            position.m_dwHeurParams = FindForcedMateParameterWord(position);
            position.m_dwSpecialHeuristics = SH_FINDFORCEDMATE;
            substituted = true;
        }
    }
    s.m_call.m_dwSavedMask = entryMask;
    s.m_call.m_dwSavedParams = entryParams;
    s.m_call.m_bySavedOrderingActive = EnterReplyOrdering(position);
    const auto finish = [&](int result) {
        LeaveReplyOrdering(position, s.m_call.m_bySavedOrderingActive);
        if (substituted) {
            position.m_dwSpecialHeuristics = entryMask;
            position.m_dwHeurParams = entryParams;
        }
        return result;
    };
    if (static_cast<int8_t>(state.m_byKeySquare) >= 0) {
        s.m_call.m_byKeyFigureSquare =
            (position.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) ? FindKeyWhiteFigure(position).m_bySquare : uint8_t{255};
        state.m_byKeyFigureSquare = s.m_call.m_byKeyFigureSquare;
    }
    s.m_call.m_byWhiteOfficers = static_cast<uint8_t>(WhiteOfficers(position));
    s.m_call.m_byBlackOfficers = static_cast<uint8_t>(BlackOfficers(position));
    s.m_call.m_bNoPromotionProbe = shortMateTests;
    const bool surroundedVerdict = shortMateTests && substituted && position.m_bySolveKind <= 1 &&
                                   state.m_byFFMWithOtherHeuristics == 255 && state.bRunFFMCycleTwice == 0;

    for (bool secondPass = false;; secondPass = true) {
        s.m_pass.m_bSecondPass = secondPass;
        SetUpReducedPass(s);
        for (int i = 0; i < count; ++i) {
            TMove& reply = replies[i];
            TChessboard& child = *ChildSlot(position);
            child = position;
            child.m_pParent = &position;
            TMove made = reply; // the move maker writes its en-passant flag into the fourth byte
            const uint8_t verdict = child.MakeBlackMove(&made, false);
            if (verdict == 0) {
                reply.extra = 127;
                continue;
            }
            if (verdict == 255) {
                replies[0] = reply;
                return finish(1);
            }
            s.m_pChild = &child;
            SetUpReducedReply(s, reply);
            switch (TestReplyRepetition(s, reply)) {
            case TReplyRepetition::Admit: break;
            case TReplyRepetition::ScoredFirst:
            case TReplyRepetition::Flagged: continue;
            case TReplyRepetition::EndsCall: return finish(-3);
            }
            int16_t start = 0;
            if constexpr (shortMateTests) {
                if (surroundedVerdict && IsSurroundedKingVerdictAfterReply(child, reply, entryMask, entryParams))
                    return finish(-1);
            } else if (position.m_bySolveKind <= 1) {
                const uint8_t cut = Form == TReducedForm::EvaluatorLogged ? HeuristicCutTestLog(child, &reply)
                                                                          : HeuristicCutTest(child, &reply);
                if (cut == CUT_DOUBTFUL || cut == CUT_IMPOSSIBLE) {
                    if constexpr (Form == TReducedForm::EvaluatorLogged)
                        LogMove(child, &reply, true);
                    return finish(-static_cast<int>(cut));
                }
                if (cut == CUT_KEEP_UNDECIDED)
                    start = -2;
            }
            if (s.m_pass.m_bRepetition)
                continue;
            s.m_reply.m_shPoints = start;
            s.m_reply.m_shAdjustment = start;
            if (const int ended = ScoreReducedReply(s))
                return finish(ended);
            reply.extra = ReplyScoreByte(s.m_reply);
        }
        if (s.m_pass.m_bRepetition) {
            uint16_t& depth = state.m_wPlyMoveIndex[position.m_wPliesLeft];
            depth = std::max(depth, s.m_pass.m_wRepetitionReach);
            return finish(-3);
        }
        SortRepliesByScoreByte(position, replies, count);
        const int decision = secondPass ? 1 : SecondPassDecision(position, s, replies, count);
        if (decision == 2)
            continue;
        if (decision == 1)
            PreferRookMoves(position, replies, count);
        return finish(CountKeptReplies(replies, count));
    }
}

template int OrderBlackRepliesReducedT<TReducedForm::Evaluator>(TChessboard&, int, TMove*);
template int OrderBlackRepliesReducedT<TReducedForm::EvaluatorLogged>(TChessboard&, int, TMove*);
template int OrderBlackRepliesReducedT<TReducedForm::ShortMateTests>(TChessboard&, int, TMove*);

int OrderBlackRepliesReducedImpl(TChessboard& position, int count, TMove* replies, bool withEvaluator)
{
    return withEvaluator ? OrderBlackRepliesReduced(position, count, replies)
                         : OrderBlackRepliesReducedForShortMateTests(position, count, replies);
}
