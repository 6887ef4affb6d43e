// Black's only lasting reply and the short mate probes around it.
#include "heuristics/forced_replies.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_test.h"
#include "heuristics/mate_by_checks.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"
#include "search/short_mate_tests.h"

namespace {

using board_lines::AreAligned;
using board_lines::AreStraight;
using board_lines::FirstPieceOnRay;
using board_lines::IsPathEmpty;
using board_lines::Sign;

// A copy of the position cut to the given plies left, in the slot after it, linked to its parent.
TChessboard& CutCopy(TChessboard& p, uint16_t plies)
{
    TChessboard& copy = CopyToChildSlot(p);
    copy.m_pParent = p.m_pParent;
    copy.m_wPliesLeft = plies;
    return copy;
}

// White to move after a Black reply: mate in one with one ply left, otherwise the mate in three by checks (on a
// 5-ply copy when more plies are left, so that a slower mate does not count).
bool ShortProbe(TChessboard& reply)
{
    if (reply.m_wPliesLeft <= 1)
        return HasWhiteMateInOne(reply);
    if (reply.m_pSearchContext == nullptr)
        return false;
    TChessboard& probed = reply.m_wPliesLeft > 5 ? CutCopy(reply, 5) : reply;
    return HasWhiteMateInThreeByCheckOrDoubtful(probed) == SHORT_MATE_FOUND;
}

// White to move: mate in one with one ply left, else mate in two (on a 3-ply copy when more are left).
bool MateInOneOrTwo(TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return false;
    if (p.m_wPliesLeft <= 1)
        return HasWhiteMateInOne(p);
    if (p.m_wPliesLeft <= 3)
        return HasWhiteMateInTwo(p);
    return HasWhiteMateInTwo(CutCopy(p, 3));
}

// Walking from the square away from the king, the first piece is a line piece of the given colour that moves
// along that line.
bool IsShieldingLine(const uint8_t* board, int kf, int kr, int sf, int sr, bool whiteBehind)
{
    if (!AreAligned(kf, kr, sf, sr) || !IsPathEmpty(board, kf, kr, sf, sr))
        return false;
    const int behind = FirstPieceOnRay(board, sf, sr, Sign(sf - kf), Sign(sr - kr));
    if (behind < 0)
        return false;
    const uint8_t code = board[behind];
    if (whiteBehind)
        return code == WQ || code == (AreStraight(kf, kr, sf, sr) ? WR : WB);
    return code == BQ || code == (AreStraight(kf, kr, sf, sr) ? BR : BB);
}

} // namespace

bool FindForcedBlackReply(TChessboard& position, TMove& out)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(position, moves);
    int lasting = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = moves[i];
        const uint8_t made = child.MakeBlackMove(&move, false);
        if (made == 0)
            continue;
        if (made == 255)
            return false;
        if (HasWhiteMateInOne(child))
            continue;
        if (ShortProbe(child) || IsLastMovedBlackPieceEnPrise(child))
            continue;
        out = moves[i];
        if (++lasting == 2)
            return false;
    }
    return lasting == 1;
}

uint8_t FindForcedBlackReplyDeep(TChessboard& position, TMove& out)
{
    if (position.m_pSearchContext == nullptr)
        return 0;
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(position, moves);
    int lasting = 0;
    bool anyLegal = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = moves[i];
        const uint8_t made = child.MakeBlackMove(&move, false);
        if (made == 0)
            continue;
        if (made == 255)
            return 0;
        anyLegal = true;
        if (HasWhiteMateInOne(child) || ShortProbe(child) || HasWhiteMateInFour(child)
            || HasWhiteMateByChecks(child, 7))
            continue;
        out = moves[i];
        if (++lasting == 2)
            return 0;
    }
    if (lasting == 1)
        return 1;
    return position.m_chBlackKingChecker >= 0 || anyLegal ? 2 : 0;
}

bool DoesWhiteThreatenShortMate(TChessboard& position)
{
    if (position.m_chBlackKingChecker >= 0 || position.m_pSearchContext == nullptr)
        return false;
    TChessboard& passed = CopyToChildSlot(position);
    if (!passed.MakeNullMoveAtBlackKing())
        return false;
    return MateInOneOrTwo(passed);
}

uint8_t HasWhiteQuickMateWithoutPiece(TChessboard& position, uint8_t square)
{
    TChessboard& p = position;
    if (p.m_chBlackKingChecker >= 0)
        return 255;
    const int sf = FileOf(square), sr = RankOf(square);
    if (IsShieldingLine(p.m_board, p.m_byBlackKingFile, p.m_byBlackKingRank, sf, sr, true))
        return 255;
    if (IsShieldingLine(p.m_board, p.m_byWhiteKingFile, p.m_byWhiteKingRank, sf, sr, false))
        return 0;
    // The whole record is put back afterwards, so that counters and piece lists keep their order.
    const TChessboard saved = p;
    bool mates;
    {
        TemporaryPieceRemoval lifted(p, square);
        p.m_dwSpecialHeuristics = 0;
        mates = MateInOneOrTwo(p);
    }
    p = saved;
    return mates ? 1 : 0;
}

bool HasBlackReplyCutOrRefutedUnderMask(TChessboard& position)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(position, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = moves[i];
        const uint8_t made = child.MakeBlackMove(&move, false);
        if (made == 0)
            continue;
        if (made == 255 || IsCutByHeuristics(child, &move) || RunQuickerRefutationLoop(child, 2, 2, true) != 0)
            return true;
    }
    return false;
}

bool HasBlackReplyCutOrRefuted(TChessboard& position)
{
    if ((position.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) == 0)
        return HasBlackReplyCutOrRefutedUnderMask(position);
    const uint32_t mask = position.m_dwSpecialHeuristics;
    const uint32_t params = position.m_dwHeurParams;
    position.m_dwSpecialHeuristics = mask & ~static_cast<uint32_t>(SH_FINDFORCEDMATE);
    position.m_dwHeurParams = position.ComputeHeurParams();
    const bool result = HasBlackReplyCutOrRefutedUnderMask(position);
    position.m_dwSpecialHeuristics = mask;
    position.m_dwHeurParams = params;
    return result;
}
