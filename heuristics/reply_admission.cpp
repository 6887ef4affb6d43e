// Black-reply ordering: the admission of a made reply before it is scored (repetition, checks on the White king,
// the temporary register, the surrounded-king verdict).
#include <algorithm>

#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_test.h"
#include "heuristics/reply_ordering.h"
#include "heuristics/reply_reduced.h"
#include "register/temporary_register.h"
#include "core/predicates/position_predicates.h"
#include "search/analysis_log.h"
#include "search/level_reply_search.h"
#include "search/mate_in_two.h"
#include "search/safe_moves.h"
#include "search/search_support.h"

template <bool Log>
bool IsSurroundedKingViolatedUnderMask(TChessboard& c, uint32_t mask, uint32_t params)
{
    const uint32_t narrowedMask = c.m_dwSpecialHeuristics, narrowedParams = c.m_dwHeurParams;
    c.m_dwSpecialHeuristics = mask;
    c.m_dwHeurParams = params;
    // The narrowed move did not follow a watched figure: its entry takes the reply's destination.
    if (c.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) {
        const TSearchState& state = c.m_pSearchContext->m_state;
        for (int k = 0; k < state.m_byTrackedPieceCount && k < 8; ++k) {
            if (c.m_byMovedBlackPieces[k] == c.m_lastMove.from) {
                c.m_byMovedBlackPieces[k] = c.m_lastMove.to;
                break;
            }
        }
    }
    const bool violated = IsAssertBlackKingSurroundedViolatedT<Log>(c);
    c.m_dwSpecialHeuristics = narrowedMask;
    c.m_dwHeurParams = narrowedParams;
    return violated;
}
template bool IsSurroundedKingViolatedUnderMask<false>(TChessboard&, uint32_t, uint32_t);
template bool IsSurroundedKingViolatedUnderMask<true>(TChessboard&, uint32_t, uint32_t);

namespace {

// Parent steps from the position up to the first position with the given plies left; 65535 when none.
uint16_t StepsUpToPlies(const TChessboard& position, uint16_t plies)
{
    uint16_t steps = 0;
    for (const TChessboard* p = &position; p != nullptr; p = p->m_pParent, ++steps) {
        if (p->m_wPliesLeft == plies)
            return steps;
    }
    return 0xFFFF;
}

// A repetition of a distant ancestor is confirmed when that ancestor repeats an earlier position itself.
bool IsRepetitionConfirmedThreefold(const TChessboard& position, uint16_t a)
{
    const TChessboard* ancestor = nullptr;
    const TSearchContext* context = position.m_pSearchContext;
    if (a >= 14 && a + 1 < POSITION_STACK_SIZE && context->m_pPositionStack[a + 1].m_wPliesLeft == a)
        ancestor = &context->m_pPositionStack[a + 1];
    for (const TChessboard* p = &position; ancestor == nullptr && p != nullptr; p = p->m_pParent) {
        if (p->m_wPliesLeft == a)
            ancestor = p;
    }
    if (ancestor == nullptr)
        return false;
    const TChessboard* earlier = FindRepeatedAncestor(*ancestor);
    return earlier != nullptr && IsCountedRepetition(*ancestor, *earlier);
}

// Step 1: the repetition test.
template <bool Recording>
TAdmissionResult TestRepetition(TReplyScoring& s, int i)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& c = *s.m_pChild;
    const bool lenient = b.m_bySolveKind >= 2 || (b.m_pProblem != nullptr && b.m_pProblem->m_bSafeMode != 0);
    if ((lenient && b.m_wPliesLeft < 14) || c.m_pParent == nullptr || c.m_pParent->m_pParent == nullptr)
        return {};
    const TChessboard* ancestor = FindRepeatedAncestor(c);
    if (ancestor == nullptr || !IsCountedRepetition(c, *ancestor))
        return {};
    const uint16_t a = ancestor->m_wPliesLeft;
    TSearchState& state = b.m_pSearchContext->m_state;
    const uint16_t d = state.m_byQuickerMateNesting != 0 ? StepsUpToPlies(c, a)
                                                         : static_cast<uint16_t>(a - c.m_wPliesLeft);
    if (!lenient) {
        if constexpr (Recording)
            RecordRefutingReply(s, i);
        uint16_t& word = state.m_wPlyMoveIndex[b.m_wPliesLeft];
        word = std::max(word, a);
        return {TReplyAdmission::Return, -3};
    }
    const bool confirmed = (d < 5 && state.m_byQuickerMateNesting == 0) || b.m_wPliesLeft >= 16 ||
                           IsRepetitionConfirmedThreefold(b, a);
    if (!confirmed)
        return {};
    if (d >= 5) {
        s.m_pReplies[i].extra = -128;
        return {TReplyAdmission::NextReply, 1}; // 1: scored first, not flagged
    }
    if constexpr (Recording)
        RecordRefutingReply(s, i);
    s.m_pass.m_bRepetition = true;
    s.m_pass.m_wRepetitionReach = std::min(s.m_pass.m_wRepetitionReach, a);
    return {TReplyAdmission::NextReply, 0};
}

// The White king in check: can White take the checker on c (the king with its square emptied, another piece, or
// en passant against a pawn's double step)?
bool CanWhiteTakeChecker(const TChessboard& c, uint8_t checker)
{
    const int f = FileOf(checker), r = RankOf(checker);
    const uint8_t king = c.WhiteKingSquare();
    if (std::max(std::abs(f - FileOf(king)), std::abs(r - RankOf(king))) <= 1 &&
        !c.IsSquareAttackedByBlackWithout(f, r, king))
        return true;
    uint8_t found[2];
    if (c.FindLegalWhiteAttacker(f, r, found))
        return true;
    if (c.m_board[checker] != BP || r != 4 || c.m_lastMove.to != checker || c.m_lastMove.from != checker + 16)
        return false;
    for (int side : {-1, 1}) {
        const int pf = f + side;
        if (pf < 0 || pf > 7 || c.m_board[Square(pf, r)] != WP)
            continue;
        if (!c.DoesWhiteMoveExposeKing(MakeMove(Square(pf, r), static_cast<uint8_t>(checker + 8))))
            return true;
    }
    return false;
}

// A check White cannot meet or escape: the other forms end the call with -2 (a move line first when logging);
// the recording forms note the refutation, write the line and go on.
template <bool Recording, bool Log>
bool RefutesByCheck(TReplyScoring& s, int i)
{
    if constexpr (Recording)
        RecordRefutingReply(s, i);
    if constexpr (Log)
        LogMove(*s.m_pChild, &s.m_pReplies[i], true);
    return !Recording;
}

// Step 2: the reply checks the White king.
template <bool Recording, bool Log>
TAdmissionResult TestCheckOnWhiteKing(TReplyScoring& s, int i)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& c = *s.m_pChild;
    const TAdmissionResult refuted{TReplyAdmission::Return, -2};
    if (!HasWhiteLegalEvasion(c) && RefutesByCheck<Recording, Log>(s, i))
        return refuted;
    if (b.m_wPliesLeft < 17)
        return {};
    const uint8_t checker = static_cast<uint8_t>(c.m_chWhiteKingChecker);
    const bool single = checker != DOUBLE_CHECK;
    if (single) {
        const uint8_t king = c.WhiteKingSquare();
        const bool queenNear = c.m_board[checker] == BQ &&
                               std::max(std::abs(FileOf(checker) - FileOf(king)),
                                        std::abs(RankOf(checker) - RankOf(king))) <= 2;
        if (!queenNear && CountWhiteKingFlightSquares(b) > 3)
            return {};
        const bool captured = s.m_reply.m_byFrom != s.m_reply.m_byTo && b.m_board[s.m_reply.m_byTo] != EMPTY;
        if (!captured && CanWhiteTakeChecker(c, checker))
            return {};
    }
    if (!HasWhiteMoveAllowingNoCheck(c) ||
        (b.m_wPliesLeft >= 29 && CountWhiteKingFlightSquares(b) < 3 && !HasWhiteMoveAvoidingBlackMateInTwo(c))) {
        if (RefutesByCheck<Recording, Log>(s, i))
            return refuted;
    }
    return {};
}

// Step 3: the temporary register already knows the child.
template <bool Recording>
TAdmissionResult ConsultRegister(TReplyScoring& s, int i)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& c = *s.m_pChild;
    TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(b);
    const TSearchState& state = b.m_pSearchContext->m_state;
    const bool quickerMate = state.m_byQuickerMateNesting != 0 && static_cast<int16_t>(state.m_wQuickerMateDepth) > 0;
    if (reg == nullptr || c.m_wPliesAtRoot < 10 || (c.m_wPliesLeft < 3 && !quickerMate) || !CanKeyRegisterByBoard(c))
        return {};
    uint8_t answer;
    {
        TRegisterKeyMarker marker(c);
        answer = reg->Find(c.m_wPliesLeft, c, c.m_dwSpecialHeuristics, c.m_dwHeurParams);
    }
    // A doubtful answer rests on heuristics: the final pass searches on, as the node search does.
    const bool settles = answer == REG_NO_MATE || (answer == REG_DOUBTFUL && b.m_bySolveKind != PASS_FINAL);
    if (!settles)
        return {};
    if constexpr (Recording) {
        if (b.m_pProblem != nullptr)
            b.m_pProblem->PushFrontMove(s.m_pReplies[i]);
    }
    return {TReplyAdmission::Return, answer == REG_NO_MATE ? -2 : -1};
}

// Step 4: a call narrowed to SH_FINDFORCEDMATE with the other heuristics "Partially" asks the surrounded-king
// assertion under all the position's heuristics.
template <bool Log>
bool IsSurroundedKingVerdict(TReplyScoring& s, int i)
{
    const TChessboard& b = *s.m_pPosition;
    const TSearchState& state = b.m_pSearchContext->m_state;
    if (b.m_bySolveKind > 1 || static_cast<int8_t>(state.m_byFFMWithOtherHeuristics) >= 0 ||
        state.bRunFFMCycleTwice != 0)
        return false;
    const bool violated = IsSurroundedKingViolatedUnderMask<Log>(*s.m_pChild, s.m_call.m_dwSavedMask,
                                                                 s.m_call.m_dwSavedParams);
    if constexpr (Log) {
        if (violated)
            LogMove(*s.m_pChild, &s.m_pReplies[i], true);
    }
    return violated;
}

} // namespace

bool HasWhiteLegalEvasion(TChessboard& position)
{
    return position.HasWhiteKingFlightSquare() || CanWhiteParryCheckWithoutKing(position);
}

uint8_t CountWhiteKingFlightSquares(TChessboard& position)
{
    const uint8_t king = position.WhiteKingSquare();
    const int kf = FileOf(king), kr = RankOf(king);
    position.m_board[king] = EMPTY;
    uint8_t count = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || (position.m_board[Square(f, r)] & WHITE) != 0)
                continue;
            if (!position.IsSquareAttackedByBlack(f, r))
                ++count;
        }
    }
    position.m_board[king] = WK;
    return count;
}

bool HasWhiteMoveAllowingNoCheck(TChessboard& position)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const uint8_t count = GenerateWhiteMoveList(position, moves);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        TMove checks[TChessboard::MAX_GENERATED_MOVES + 1];
        const uint8_t checkCount = child.GenerateBlackCheckingMoves(checks);
        bool safe = true;
        for (uint8_t j = 0; j < checkCount && safe; ++j) {
            TChessboard& after = CopyToChildSlot(child);
            TMove check = checks[j];
            const uint8_t made = after.MakeBlackMove(&check, false);
            if (made == 0)
                continue;
            if ((made & 0x80) != 0 || (IsWhiteInCheck(after) && !HasWhiteLegalEvasion(after)))
                safe = false;
        }
        if (safe)
            return true;
    }
    return false;
}

void RecordRefutingReply(TReplyScoring& s, int i)
{
    const TChessboard& b = *s.m_pPosition;
    if (b.m_bySolveKind == PASS_FINAL || b.m_dwSpecialHeuristics == 0)
        ReportRefutation(b, s.m_pReplies[i]);
}

template <bool Recording, bool Log>
TAdmissionResult AdmitReply(TReplyScoring& s, int i)
{
    TAdmissionResult result = TestRepetition<Recording>(s, i);
    if (result.m_kind != TReplyAdmission::Admit)
        return result;
    if (!s.m_call.m_bShortHorizon) {
        if (IsWhiteInCheck(*s.m_pChild)) {
            result = TestCheckOnWhiteKing<Recording, Log>(s, i);
            if (result.m_kind != TReplyAdmission::Admit)
                return result;
        }
        result = ConsultRegister<Recording>(s, i);
        if (result.m_kind != TReplyAdmission::Admit)
            return result;
    }
    if constexpr (!Recording) {
        if (s.m_call.m_bNarrowed && IsSurroundedKingVerdict<Log>(s, i))
            return {TReplyAdmission::Return, -1};
    }
    return {};
}

template TAdmissionResult AdmitReply<false, false>(TReplyScoring&, int);
template TAdmissionResult AdmitReply<false, true>(TReplyScoring&, int);
template TAdmissionResult AdmitReply<true, false>(TReplyScoring&, int);
template TAdmissionResult AdmitReply<true, true>(TReplyScoring&, int);

// The reduced ordering's view of the repetition test.
TReplyRepetition TestReplyRepetition(TReplyScoring& s, TMove& reply)
{
    const TAdmissionResult result = TestRepetition<false>(s, static_cast<int>(&reply - s.m_pReplies));
    switch (result.m_kind) {
    case TReplyAdmission::Return: return TReplyRepetition::EndsCall;
    case TReplyAdmission::NextReply:
        return result.m_nResult == 1 ? TReplyRepetition::ScoredFirst : TReplyRepetition::Flagged;
    case TReplyAdmission::Admit: break;
    }
    return TReplyRepetition::Admit;
}

bool IsSurroundedKingVerdictAfterReply(TChessboard& child, const TMove&, uint32_t entryMask, uint32_t entryParams)
{
    return IsSurroundedKingViolatedUnderMask<false>(child, entryMask, entryParams);
}
