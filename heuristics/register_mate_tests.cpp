#include "heuristics/register_mate_tests.h"

#include "heuristics/quick_checking_mate.h"

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/board_lines.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"
#include "search/search_skeleton.h"
#include "search/search_support.h"
#include "search/short_mate_tests.h"

namespace {

enum class TRegisterTest : uint8_t { CheckingMateInTwo, ForcingMove, AnyMove };

bool MayUseRegister(const TChessboard& p)
{
    if (p.m_wPliesAtRoot <= 9 || p.m_pProblem == nullptr)
        return false;
    const TSearchState& state = StateOf(p);
    return (p.m_wPliesLeft > 2 || (state.m_byQuickerMateNesting != 0 && static_cast<int16_t>(state.m_wQuickerMateDepth) > 0))
           && CanKeyRegisterByBoard(p);
}

void StoreMate(TChessboard& p, uint16_t plies)
{
    if (p.m_wPliesAtRoot > 9 && p.m_pProblem != nullptr && p.m_wPliesLeft > 2 && CanKeyRegisterByBoard(p)
        && !IsStoreForbidden(p))
        StoreVerdict(p, plies, true);
}

bool MatesInOne(TChessboard& after) { return after.m_wPliesLeft != 0 && HasWhiteMateInOne(after); }

// The register's answer within the bound: 1 mate, 0 no mate, -1 nothing usable (or the register not asked).
int LookUpRegister(TChessboard& p, uint16_t bound)
{
    if (!MayUseRegister(p))
        return -1;
    const uint8_t stored = ProbeMainTable(p, bound, bound);
    return stored == REG_MATE ? 1 : stored == REG_NO_MATE ? 0 : -1;
}

// Black to move after White's second check: at most two legal replies, each made without the verdict that White
// can no longer mate and each allowing a mate in one; no legal reply while in check also counts.
bool LeavesFewMatedReplies(TChessboard& child)
{
    TMove replies[predicates::MOVE_BUFFER];
    int count = predicates::GenerateBlackTrialMoves(child, replies);
    if (count > 255)
        return false;
    count = FilterLegalBlackMoves(child, replies, static_cast<uint8_t>(count));
    if (count == 0)
        return child.m_chBlackKingChecker >= 0;
    if (count > 2)
        return false;
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(child);
        TMove reply = replies[i];
        if (after.MakeBlackMove(&reply, true) != 1 || !MatesInOne(after))
            return false;
    }
    return true;
}

// White to move after a Black reply: a check that leaves Black at most two replies, each allowing a mate in one.
bool HasSecondCheck(TChessboard& position)
{
    if (position.m_wPliesLeft < 2)
        return false;
    TMove checks[TChessboard::MAX_GENERATED_MOVES];
    const int count = position.GenerateWhiteCheckingMoves(checks);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = checks[i];
        if (child.MakeWhiteMove(&move) == 0 || child.m_chBlackKingChecker < 0)
            continue;
        if (LeavesFewMatedReplies(child))
            return true;
    }
    return false;
}

template <TRegisterTest Kind>
bool RegisterMateTest(TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return false;
    constexpr bool inTwo = Kind == TRegisterTest::CheckingMateInTwo;
    if (const int stored = LookUpRegister(p, inTwo ? 3 : 5); stored >= 0)
        return stored == 1;
    TMove candidates[2 * MOVE_BUFFER_SIZE];
    int count;
    if constexpr (inTwo)
        count = p.GenerateWhiteCheckingMoves(candidates);
    else if constexpr (Kind == TRegisterTest::ForcingMove)
        count = ListWhiteForcingCandidates(p, candidates);
    else
        count = predicates::GenerateWhiteTrialMoves(p, candidates);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove move = candidates[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        bool secondCheck = false;
        const bool mates = DoAllBlackRepliesPass(child, [&](TChessboard& after) {
            if (MatesInOne(after))
                return true;
            if (inTwo || after.m_wPliesLeft < 2 || !HasSecondCheck(after))
                return false;
            secondCheck = true;
            return true;
        });
        if (!mates)
            continue;
        StoreMate(p, secondCheck ? 5 : 3);
        return true;
    }
    return false;
}

} // namespace

bool HasWhiteCheckingMateInTwoWithRegister(TChessboard& p)
{
    return RegisterMateTest<TRegisterTest::CheckingMateInTwo>(p);
}
bool HasWhiteMateInThreeByForcingMove(TChessboard& p) { return RegisterMateTest<TRegisterTest::ForcingMove>(p); }
bool HasWhiteMateInThreeByCheck(TChessboard& p) { return RegisterMateTest<TRegisterTest::AnyMove>(p); }

bool ConfirmCheckingMateWithinThreePlies(TChessboard& p)
{
    if (p.m_pSearchContext == nullptr || p.m_wPliesLeft == 0)
        return false;
    if (p.m_wPliesLeft == 1)
        return HasWhiteMateInOne(p);
    if (p.m_wPliesLeft <= 3)
        return HasWhiteCheckingMateInTwoWithRegister(p);
    TChessboard& limited = *ChildSlot(p);
    limited = p;
    limited.m_pParent = p.m_pParent;
    limited.m_wPliesLeft = 3;
    return HasWhiteCheckingMateInTwoWithRegister(limited);
}

bool IsWhiteLinePieceAimedThroughOnePiece(const TChessboard& p, uint8_t square)
{
    const uint8_t code = p.m_board[square];
    const int sf = FileOf(square), sr = RankOf(square), kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (!(code & WHITE) || !board_lines::AreAligned(sf, sr, kf, kr) || (sf == kf && sr == kr))
        return false;
    const bool diagonal = sf != kf && sr != kr;
    const uint8_t along = diagonal ? KIND_BISHOP : KIND_ROOK;
    if ((code & along) == 0 || (code & KIND_KNIGHT) != 0)
        return false;
    const int df = (kf > sf) - (kf < sf), dr = (kr > sr) - (kr < sr);
    int between = 0, piece = -1;
    for (int f = sf + df, r = sr + dr; f != kf || r != kr; f += df, r += dr)
        if (p.m_board[Square(f, r)] != EMPTY)
            ++between, piece = Square(f, r);
    if (between != 1)
        return false;
    const uint8_t blocker = p.m_board[piece];
    return (blocker & WHITE) || (blocker & along) == 0 || (blocker & KIND_KNIGHT) != 0;
}

namespace {

// Black's legal replies (evasions in check, else every piece's moves and the pass where allowed).
int ListLegalBlackReplies(const TChessboard& p, TMove* replies)
{
    const int count = predicates::GenerateBlackTrialMoves(p, replies);
    return count > 255 ? count : FilterLegalBlackMoves(p, replies, static_cast<uint8_t>(count));
}

// After a continuation: Black has no legal reply while in check, or (up to `most` legal replies) each is played
// without the verdict that White can no longer mate and allows a mate in one.
bool AreRepliesAllMatedInOne(TChessboard& p, int most, bool* stalemate = nullptr)
{
    TMove replies[predicates::MOVE_BUFFER];
    const int n = ListLegalBlackReplies(p, replies);
    if (n == 0) {
        if (stalemate != nullptr)
            *stalemate = p.m_chBlackKingChecker < 0;
        return p.m_chBlackKingChecker >= 0;
    }
    if (n > most)
        return false;
    for (int i = 0; i < n; ++i) {
        TChessboard& after = CopyToChildSlot(p);
        TMove reply = replies[i];
        if (after.MakeBlackMove(&reply, true) != 1 || !MatesInOne(after))
            return false;
    }
    return true;
}

// A queen promotion that Black cannot take at once.
bool IsSafeQueenPromotion(TChessboard& child, const TMove& move)
{
    if (move.PromotionKind() != KIND_QUEEN)
        return false;
    const int tf = FileOf(move.to), tr = RankOf(move.to);
    if (board_lines::KingDistance(tf, tr, child.m_byBlackKingFile, child.m_byBlackKingRank) == 1) {
        const uint8_t king = child.BlackKingSquare();
        child.m_board[king] = EMPTY;
        const bool covered = child.IsSquareAttackedByWhiteScan(tf, tr);
        child.m_board[king] = BK;
        if (!covered)
            return false;
    }
    uint8_t attacker;
    return !child.FindLegalBlackAttacker(tf, tr, &attacker);
}

// White's checking moves followed by the captures of every White piece (a1 to h8).
int ListChecksThenCaptures(const TChessboard& p, TMove* candidates)
{
    int count = p.GenerateWhiteCheckingMoves(candidates);
    for (uint8_t square = 0; square < 64 && count < 2 * MOVE_BUFFER_SIZE - 32; ++square)
        if (p.m_board[square] & WHITE)
            count += p.GenerateWhitePieceCaptures(square, candidates + count);
    return count;
}

// The continuation made in `child` from `before` forces: it checks, or it is a capture after which the capturing
// piece shields a line to the Black king or aims at it through one piece, or a queen promotion Black cannot take.
bool IsForcingContinuation(TChessboard& child, const TChessboard& before, const TMove& move)
{
    const bool capture = move.from != move.to && before.m_board[move.to] != EMPTY;
    return child.m_chBlackKingChecker >= 0
           || (capture && (IsPinnedToBlackKingAt(child, move.to) || IsWhiteLinePieceAimedThroughOnePiece(child, move.to)))
           || IsSafeQueenPromotion(child, move);
}

enum class TShortProbe : uint8_t { ForcingMateInThree, MateInThreeWithChecks };

// A reply position (White to move) answered by one of the continuations.
template <TShortProbe Kind>
bool IsReplyAnswered(TChessboard& after)
{
    constexpr bool forcing = Kind == TShortProbe::ForcingMateInThree;
    TMove candidates[2 * MOVE_BUFFER_SIZE];
    const int count = forcing ? ListChecksThenCaptures(after, candidates) : after.GenerateWhiteCheckingMoves(candidates);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(after);
        TMove move = candidates[i];
        if (child.MakeWhiteMove(&move) == 0 || (forcing && !IsForcingContinuation(child, after, candidates[i])))
            continue;
        const bool check = child.m_chBlackKingChecker >= 0;
        if (AreRepliesAllMatedInOne(child, !forcing || check ? 2 : 255))
            return true;
    }
    return false;
}

// Stores a probe's no-mate only where the board alone decides it: no special heuristic may have refused moves.
void StoreNoMate(TChessboard& p)
{
    if (p.m_dwSpecialHeuristics == 0 && (p.m_byRestrictionMode & 3) == 0 && p.m_wPliesAtRoot > 9 && p.m_pProblem != nullptr
        && p.m_wPliesLeft > 2 && CanKeyRegisterByBoard(p) && !IsStoreForbidden(p))
        StoreVerdict(p, 3, false);
}

// The probes' frame: the register asked within `bound` (lookup), every White move (the evasions in check) made and
// judged by succeeds(child, deep); a success stores a mate (deepPlies when a reply needed a continuation, else 3)
// and, with recordMove, names White's first move in the mating-move field; a failure stores the no-mate.
template <typename Succeeds>
bool RunShortProbe(TChessboard& p, uint16_t bound, bool lookup, uint16_t deepPlies, bool recordMove, Succeeds&& succeeds)
{
    if (p.m_pSearchContext == nullptr)
        return false;
    // A position too near the end for a move and a reply: only a mate in one is left to find.
    if (p.m_wPliesLeft < 3)
        return p.m_wPliesLeft == 1 && HasWhiteMateInOne(p);
    if (lookup) {
        if (const int stored = LookUpRegister(p, bound); stored >= 0)
            return stored == 1;
    }
    TMove moves[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateWhiteTrialMoves(p, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        bool deep = false;
        if (!succeeds(child, deep))
            continue;
        StoreMate(p, deep ? deepPlies : 3);
        if (recordMove)
            StateOf(p).m_mateMove = moves[i];
        return true;
    }
    StoreNoMate(p);
    return false;
}

template <TShortProbe Kind>
bool ShortMateProbe(TChessboard& p)
{
    constexpr bool forcing = Kind == TShortProbe::ForcingMateInThree;
    return RunShortProbe(p, 5, forcing, 5, !forcing, [](TChessboard& child, bool& deep) {
        return DoAllBlackRepliesPass(child, [&](TChessboard& after) {
            if (MatesInOne(after))
                return true;
            if (after.m_wPliesLeft <= 1)
                return false;
            deep = true;
            return IsReplyAnswered<Kind>(after);
        });
    });
}

} // namespace

bool HasWhiteForcingMateInThreeWithRegister(TChessboard& p) { return ShortMateProbe<TShortProbe::ForcingMateInThree>(p); }
bool FindWhiteMateInThreeWithChecks(TChessboard& p) { return ShortMateProbe<TShortProbe::MateInThreeWithChecks>(p); }

bool HasWhiteForcingCheckMateInTwo(TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return false;
    if (const int stored = LookUpRegister(p, 3); stored >= 0)
        return stored == 1;
    TMove checks[TChessboard::MAX_GENERATED_MOVES];
    const int count = p.GenerateWhiteCheckingMoves(checks);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove move = checks[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        TMove replies[predicates::MOVE_BUFFER];
        const int n = ListLegalBlackReplies(child, replies);
        if (n == 0) {
            if (child.m_chBlackKingChecker >= 0)
                return true;
            continue;
        }
        if (n != 1)
            continue;
        const TMove reply = replies[0];
        const int rf = FileOf(reply.to), rr = RankOf(reply.to);
        if (child.m_board[reply.to] != EMPTY
            || (child.m_board[reply.from] == BK && !((rf == 0 || rf == 7) && (rr == 0 || rr == 7))))
            continue;
        TChessboard& after = CopyToChildSlot(child);
        TMove made = reply;
        const uint8_t result = after.MakeBlackMove(&made, true);
        if (result == 0 ? child.m_chBlackKingChecker < 0 : (result != 1 || !MatesInOne(after)))
            continue;
        StoreMate(p, 3);
        return true;
    }
    return false;
}

namespace {

// A reply (White to move, Black having given a check or not) answered by one of the short mate's continuations.
bool IsShortMateReplyAnswered(TChessboard& after)
{
    const bool w = CanWhiteCaptureCheckingPiece(after);
    TMove candidates[2 * MOVE_BUFFER_SIZE];
    const int count = w ? predicates::GenerateWhiteTrialMoves(after, candidates) : ListChecksThenCaptures(after, candidates);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(after);
        TMove move = candidates[i];
        if (child.MakeWhiteMove(&move) == 0 || (!w && !IsForcingContinuation(child, after, candidates[i])))
            continue;
        const bool check = child.m_chBlackKingChecker >= 0;
        TMove replies[predicates::MOVE_BUFFER];
        const int n = ListLegalBlackReplies(child, replies);
        if (n <= 2) {
            if (AreRepliesAllMatedInOne(child, 2))
                return true;
            continue;
        }
        if (check)
            continue;
        bool all = true;
        for (int k = 0; k < n && all; ++k) {
            TChessboard& next = CopyToChildSlot(child);
            TMove reply = replies[k];
            const uint8_t made = next.MakeBlackMove(&reply, true);
            if (made != 1) {
                all = false;
            } else if (MatesInOne(next)) {
            } else if (next.m_wPliesLeft <= 1) {
                all = false;
            } else if (HasWhiteQuickCheckingMate(next)) {
            } else if (!CanWhiteCaptureCheckingPiece(next) && !w) {
                all = false;
            } else {
                all = HasWhiteMateWithinThreePlies(next);
            }
        }
        if (all)
            return true;
    }
    return false;
}

// The White move made in `child`: Black's replies all answered, or one capturable check left that a White move
// onto its square then settles.
bool DoesShortMateMoveSucceed(TChessboard& child, bool& deep)
{
    TMove replies[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateBlackTrialMoves(child, replies);
    TMove capturable[2];
    int open = 0;
    bool legal = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(child);
        TMove reply = replies[i];
        const uint8_t made = after.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made != 1)
            return false;
        legal = true;
        if (MatesInOne(after))
            continue;
        if (after.m_wPliesLeft <= 1)
            return false;
        deep = true;
        if (IsShortMateReplyAnswered(after))
            continue;
        if (!CanWhiteCaptureCheckingPiece(after) || open == 2)
            return false;
        capturable[open++] = replies[i];
    }
    if (open == 0)
        return legal || child.m_chBlackKingChecker >= 0;
    if (open == 2)
        return false;
    TChessboard& after = CopyToChildSlot(child);
    TMove reply = capturable[0];
    if (after.MakeBlackMove(&reply, false) != 1)
        return false;
    TMove moves[predicates::MOVE_BUFFER];
    const int n = after.m_bPieceSquaresValid ? GenerateWhiteMovesToSquareByPieceList(after, moves, reply.to)
                                             : GenerateWhiteMovesToSquare(after, moves, reply.to);
    for (int i = 0; i < n; ++i) {
        TChessboard& answer = CopyToChildSlot(after);
        TMove move = moves[i];
        if (answer.MakeWhiteMove(&move) != 0 && AllBlackRepliesAllowMateWithinThree(answer))
            return true;
    }
    return false;
}

template <bool WithRegister>
bool ShortMate(TChessboard& p)
{
    return RunShortProbe(p, 9, WithRegister, 9, !WithRegister, &DoesShortMateMoveSucceed);
}

} // namespace

bool HasWhiteShortMateWithRegister(TChessboard& p) { return ShortMate<true>(p); }
bool HasWhiteShortMateNoRegister(TChessboard& p) { return ShortMate<false>(p); }
