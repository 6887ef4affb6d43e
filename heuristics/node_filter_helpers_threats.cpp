// Tests over Black's replies: short mates after every reply, the king driven to the edge, a mate after Black's
// pass, Black's mobile pawns.
#include "heuristics/node_filter_helpers.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/quicker_mate.h"
#include "search/search_skeleton.h"
#include "search/search_support.h"
#include "search/short_mate_tests.h"

namespace {

int EdgeDistanceOf(int file, int rank) { return std::min(EdgeDistance[file], EdgeDistance[rank]); }

// The Black pawn on (file, rank) may move toward (file + df, rank - 1): it stands on no line of its king, moves
// along the line, or is not pinned.
bool IsPawnMoveAllowedByPin(const TChessboard& p, int file, int rank, int df)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (!predicates::AreAligned(file, rank, kf, kr) || (file == kf && rank == kr))
        return true;
    if ((file + df - kf) * (rank - kr) == (rank - 1 - kr) * (file - kf))
        return true;
    return !p.IsPinnedToBlackKing(file, rank);
}

} // namespace

bool DoAllRepliesAllowShortMate(TChessboard& p)
{
    return WalkBlackReplies(p, [](TChessboard& after, const TMove&) {
               if (after.m_wPliesLeft == 0)
                   return false;
               if (HasWhiteMateWithinThreePlies(after))
                   return true;
               return after.m_wPliesLeft >= 5 && HasWhiteMateInThreeForFilter(after);
           }).m_end == TReplyWalk::Complete;
}

bool IsKingDrivenToEdgeMate(TChessboard& p)
{
    const int checker = p.m_chBlackKingChecker;
    if (checker < 0)
        return false;
    if (checker < 64) {
        const int cf = FileOf(static_cast<uint8_t>(checker)), cr = RankOf(static_cast<uint8_t>(checker));
        uint8_t attacker;
        if ((predicates::IsBlackKingNextTo(p, cf, cr) && !p.IsSquareAttackedByWhite(cf, cr))
            || p.FindLegalBlackAttacker(cf, cr, &attacker))
            return false;
        const TMove last = p.m_lastMove;
        if (p.m_board[checker] == WP && last.to == checker && last.from + 16 == checker)
            for (int bf = cf - 1; bf <= cf + 1; bf += 2)
                if (bf >= 0 && bf <= 7 && p.m_board[Square(bf, cr)] == BP
                    && !p.DoesBlackMoveExposeKing(MakeMove(Square(bf, cr), static_cast<uint8_t>(checker - 8))))
                    return false;
    }
    TMove evasions[predicates::MOVE_BUFFER];
    int count = p.GenerateBlackEvasions(evasions);
    count = FilterLegalBlackMoves(p, evasions, static_cast<uint8_t>(count));
    const uint8_t king = p.BlackKingSquare();
    const int edge = EdgeDistanceOf(p.m_byBlackKingFile, p.m_byBlackKingRank);
    for (int i = 0; i < count; ++i) {
        if (evasions[i].from != king)
            return false;
        if (EdgeDistanceOf(FileOf(evasions[i].to), RankOf(evasions[i].to)) < edge)
            continue;
        TChessboard& after = CopyToChildSlot(p);
        TMove made = evasions[i];
        const uint8_t result = after.MakeBlackMove(&made, false);
        if (result == 0)
            continue;
        if (result == 255 || after.m_wPliesLeft < 7 || !HasWhiteMateInFourForFilter(after))
            return false;
    }
    return true;
}

bool FindWhiteMateInOneAfterPass(TChessboard& p)
{
    if (p.m_chBlackKingChecker >= 0 || p.m_wPliesLeft < 2)
        return false;
    TChessboard& pass = CopyToChildSlot(p);
    return pass.MakeNullMoveAtBlackKing() && FindWhiteMateInOne(pass);
}

bool HasMobileBlackPawn(TChessboard& p)
{
    for (uint8_t s = 0; s < 64; ++s) {
        if (p.m_board[s] != BP || RankOf(s) == 0)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        const uint8_t ahead = static_cast<uint8_t>(s - 8);
        if (p.m_board[ahead] == EMPTY && (f == p.m_byBlackKingFile || IsPawnMoveAllowedByPin(p, f, r, 0))) {
            TemporaryPieceRemoval lifted(p, s);
            if (!p.IsSquareAttackedByWhiteScan(f, r - 1) || p.IsSquareAttackedByBlack(f, r - 1))
                return true;
        }
        for (int df = -1; df <= 1; df += 2)
            if (f + df >= 0 && f + df <= 7 && (p.m_board[Square(f + df, r - 1)] & WHITE) != 0
                && IsPawnMoveAllowedByPin(p, f, r, df))
                return true;
    }
    return false;
}

int CollectSafeThreatMovesOfPiece(TChessboard& p, uint8_t square, int count, TMove* moves)
{
    TMove own[32];
    const int n = p.GenerateWhitePieceMoves(square, own);
    for (int i = 0; i < n; ++i) {
        TChessboard& after = CopyToChildSlot(p);
        TMove made = own[i];
        if (after.MakeWhiteMove(&made) == 0 || after.m_chBlackKingChecker >= 0)
            continue;
        // Black not in check here: the capture-safety test reads as the capturability rule.
        if (!IsSafeFromBlackCapture(after, own[i].to))
            continue;
        TChessboard& pass = CopyToChildSlot(after);
        if (!pass.MakeNullMoveAtBlackKing() || pass.m_wPliesLeft == 0)
            continue;
        if (!HasWhiteMateInOne(pass) && !HasWhiteMateWithinThreePlies(pass))
            continue;
        if (std::none_of(moves, moves + count, [&](const TMove& m) { return IsSameMove(m, own[i]); }))
            moves[count++] = own[i];
    }
    return count;
}

bool CanBlackEscapeQuickMate(TChessboard& p)
{
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(p, replies);
    const auto isPush = [&](const TMove& reply) {
        return reply.from != reply.to && p.m_board[reply.from] == BP && p.m_board[reply.to] == EMPTY
               && FileOf(reply.from) == FileOf(reply.to);
    };
    const TReplyWalk walk = WalkBlackReplyListExcept(p, replies, count, isPush, [](TChessboard& after, const TMove& reply) {
        if (reply.PromotionKind() != 0 && !CanWhiteCaptureOnSquare(after, FileOf(reply.to), RankOf(reply.to)))
            return false;
        if ((after.m_dwSpecialHeuristics & SH_SEASNAKE) != 0) {
            after.m_dwSpecialHeuristics &= ~SH_SEASNAKE;
            after.m_dwHeurParams = after.ComputeHeurParams();
        }
        // Not yet complete: the sea-snake squares are not handed to this test, so no reply counts as the pendulum
        // piece leaving its squares (which would be given two more plies); every reply gets the nine-ply search.
        return LookForQuickerMateUpTo9(after);
    });
    return walk.m_end != TReplyWalk::Complete;
}

int CountSafeThreatMoves(TChessboard& p, int count, const TMove* moves)
{
    int threats = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(p);
        TMove made = moves[i];
        if (after.MakeWhiteMove(&made) == 0 || after.m_chBlackKingChecker >= 0 || IsLastMovedWhitePieceEnPrise(after))
            continue;
        if (ThreatensMateInOne(after) || ThreatensMateInTwo(after))
            ++threats;
    }
    return threats;
}
