#include "search/fixed_depth.h"

#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_skeleton.h"
#include "search/stored_verdicts.h"

using board_lines::KingDistance;

namespace {

// The position cut to 3 plies in its own place of the move chain: a copy in its child slot with its parent.
bool MateInTwoOnCutCopy(TChessboard& position)
{
    TChessboard& copy = *ChildSlot(position);
    copy = position;
    copy.m_wPliesLeft = 3;
    copy.m_pParent = position.m_pParent;
    return HasWhiteMateInTwo(copy);
}

// The five-ply tests' answer for a position with fewer than 5 plies left, and their test after a Black reply.
bool ShortMateTest(TChessboard& position)
{
    const uint16_t plies = position.m_wPliesLeft;
    if (plies <= 1)
        return HasWhiteMateInOne(position);
    if (plies <= 3)
        return HasWhiteMateInTwo(position);
    return MateInTwoOnCutCopy(position);
}

template <int Depth, TFixedDepthVariant Variant>
bool TestAfterReply(TChessboard& position)
{
    if constexpr (Depth == 5)
        return ShortMateTest(position);
    else if constexpr (Variant == TFixedDepthVariant::ForFilter)
        return FixedDepthMateTest<5, TFixedDepthVariant::ForFilter>(position);
    else
        return FixedDepthMateTest<5, TFixedDepthVariant::Plain>(position);
}

// The register's answer before the search: 1 mate, 0 no mate, 254 search.
template <int Depth, TFixedDepthVariant Variant>
uint8_t ProbeBeforeSearch(TChessboard& position)
{
    if constexpr (Variant == TFixedDepthVariant::WithoutProbe) {
        return REG_NOT_FOUND;
    } else {
        TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(position);
        if (reg == nullptr || position.m_wPliesAtRoot <= 9 || !CanKeyRegisterByBoard(position))
            return REG_NOT_FOUND;
        if constexpr (Variant == TFixedDepthVariant::Plain) {
            return ProbeMainTable(position, Depth, Depth);
        } else {
            TRegisterKeyMarker marker(position);
            const uint8_t answer = reg->Find(Depth, position, position.m_dwSpecialHeuristics, position.m_dwHeurParams);
            if (answer == REG_MATE || answer == REG_NO_MATE)
                return answer;
            if (answer == REG_DOUBTFUL && position.m_bySolveKind < PASS_FINAL)
                return REG_NO_MATE;
            return REG_NOT_FOUND;
        }
    }
}

template <int Depth>
void StoreAnswer(TChessboard& position, bool mate)
{
    if (position.m_wPliesAtRoot <= 9 || IsStoreForbidden(position) || !CanKeyRegisterByBoard(position))
        return;
    StoreVerdict(position, Depth, mate);
}

} // namespace

template <int Depth, TFixedDepthVariant Variant>
bool FixedDepthMateTest(TChessboard& position)
{
    static_assert(Depth == 5 || Depth == 7);
    if (position.m_wPliesLeft < Depth)
        return TestAfterReply<Depth, Variant>(position); // too few plies for this depth: the test one depth down

    const uint8_t probe = ProbeBeforeSearch<Depth, Variant>(position);
    if (probe == REG_MATE)
        return true;
    if (probe == REG_NO_MATE)
        return false;

    TMove moves[MOVE_BUFFER_SIZE];
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateWhiteMoveList(position, moves);
    bool cut = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        const uint8_t generated = GenerateBlackReplyList(child, replies);
        const int ordered =
            OrderBlackRepliesReduced(child, generated, replies, Variant == TFixedDepthVariant::ForFilter);
        if (ordered < 0) {
            cut = true;
            continue;
        }
        const TReplyWalk walk = WalkBlackReplyList(child, replies, ordered, [](TChessboard& after, const TMove&) {
            return TestAfterReply<Depth, Variant>(after);
        });
        if (!walk.AllPassed(child))
            continue;
        if constexpr (Variant == TFixedDepthVariant::WithoutProbe)
            StateOf(position).m_mateMove = move;
        StoreAnswer<Depth>(position, true);
        return true;
    }
    if (!cut)
        StoreAnswer<Depth>(position, false);
    return false;
}

template bool FixedDepthMateTest<5, TFixedDepthVariant::Plain>(TChessboard&);
template bool FixedDepthMateTest<7, TFixedDepthVariant::Plain>(TChessboard&);
template bool FixedDepthMateTest<7, TFixedDepthVariant::WithoutProbe>(TChessboard&);
template bool FixedDepthMateTest<5, TFixedDepthVariant::ForFilter>(TChessboard&);
template bool FixedDepthMateTest<7, TFixedDepthVariant::ForFilter>(TChessboard&);

bool IsPromotedQueenSafe(const TChessboard& position, uint8_t square)
{
    const int file = FileOf(square), rank = RankOf(square);
    const bool nextToKing = KingDistance(file, rank, position.m_byBlackKingFile, position.m_byBlackKingRank) == 1;
    if (position.m_chBlackKingChecker < 0 || position.m_chBlackKingChecker == square) {
        if (nextToKing && !position.IsSquareAttackedByWhite(file, rank))
            return false;
        uint8_t attacker;
        return !position.FindLegalBlackAttacker(file, rank, &attacker);
    }
    if (!nextToKing)
        return true;
    TChessboard lifted = position;
    lifted.m_board[lifted.BlackKingSquare()] = EMPTY;
    return lifted.IsSquareAttackedByWhiteScan(file, rank);
}

bool HasWhiteMateOrSafePromotionThen(TChessboard& position, uint16_t deeperAbove, bool (*deeper)(TChessboard&))
{
    if (HasWhiteMateInOne(position))
        return true;
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateWhiteMoveList(position, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        if (move.PromotionKind() == KIND_QUEEN && IsPromotedQueenSafe(child, move.to))
            return true;
        if (position.m_wPliesLeft > deeperAbove && deeper(child))
            return true;
    }
    return false;
}

bool HasWhiteMateOrSafePromotionInTwo(TChessboard& position)
{
    return HasWhiteMateOrSafePromotionThen(position, 1, &DoAllBlackRepliesAllowMateOrSafePromotion);
}

bool DoAllBlackRepliesAllowMateOrSafePromotion(TChessboard& position)
{
    return DoAllBlackRepliesPass(position, [](TChessboard& child) { return HasWhiteMateInOneOrSafeQueenPromotion(child); });
}
