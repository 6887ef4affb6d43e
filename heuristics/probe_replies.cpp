// The reply tests of the first-queen-square depth probes.
#include "heuristics/probe_replies.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

namespace {

using board_lines::KingDistance;

// White can take the Black piece on the square: the king next to it, undefended (king lifted), or (unless White
// is in check from elsewhere) another White piece.
bool CanWhiteTake(const TChessboard& q, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    const bool byKing = KingDistance(f, r, q.m_byWhiteKingFile, q.m_byWhiteKingRank) == 1
                        && !q.IsSquareAttackedByBlackWithout(f, r, q.WhiteKingSquare());
    const int checker = q.m_chWhiteKingChecker;
    if (checker >= 0 && checker != square)
        return byKing;
    uint8_t attacker;
    return byKing || q.FindLegalWhiteAttacker(f, r, &attacker);
}

template <bool PawnAttackerRule>
bool IsRefutation(TChessboard& q, int8_t pawnAttacker)
{
    const TMove& reply = q.m_lastMove;
    const uint8_t moved = q.m_board[reply.to];
    const TSearchState& state = q.m_pSearchContext->m_state;
    if ((q.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE) != 0 && state.m_bEdgePass != 0 && moved == BK
        && !HasWhiteMateInOne(q))
        return true;
    uint8_t capturer;
    if (reply.PromotionKind() == KIND_QUEEN
        && !HasSafeWhiteCaptureOfSquare(q, FileOf(reply.to), RankOf(reply.to), &capturer) && !HasWhiteMateInOne(q))
        return true;
    const int checker = q.m_chWhiteKingChecker;
    if (checker == DOUBLE_CHECK)
        return true;
    if (checker >= 0 && moved == BR) {
        const int f = FileOf(reply.to), r = RankOf(reply.to);
        const bool kingTakes = KingDistance(f, r, q.m_byWhiteKingFile, q.m_byWhiteKingRank) == 1
                               && !q.IsSquareAttackedByBlackWithout(f, r, q.WhiteKingSquare());
        if (checker == reply.to) {
            uint8_t attacker;
            if (!kingTakes && !q.FindLegalWhiteAttacker(f, r, &attacker))
                return true;
        } else if (!kingTakes) {
            return true;
        }
    }
    const uint8_t* c = q.m_byPieceCount;
    if (c[PC_WHITE_QUEENS] == 0)
        return true;
    if (KingDistance(q.m_byWhiteKingFile, q.m_byWhiteKingRank, q.m_byBlackKingFile, q.m_byBlackKingRank) > 3) {
        const int heavy = c[PC_BLACK_ROOKS] + c[PC_BLACK_QUEENS];
        if (heavy >= 2)
            return true;
        if (heavy == 1) {
            const uint8_t code = c[PC_BLACK_ROOKS] != 0 ? BR : BQ;
            for (uint8_t s = 0; s < 64; ++s)
                if (q.m_board[s] == code && !CanWhiteTake(q, s))
                    return true;
        }
    }
    if constexpr (PawnAttackerRule) {
        if (pawnAttacker >= 1 && reply.from == pawnAttacker && !HasWhiteMateInOne(q))
            return true;
    }
    return IsLineRepetition(q);
}

int EdgeDistance(int f, int r) { return std::min(3, std::min(std::min(f, 7 - f), std::min(r, 7 - r))); }

template <bool PawnAttackerRule>
uint8_t ScoreReplies(TChessboard& p, uint8_t count, TMove* replies, int8_t pawnAttacker)
{
    uint8_t legal = 0;
    for (int i = 0; i < count; ++i) {
        TMove& r = replies[i];
        TChessboard& child = CopyToChildSlot(p);
        TMove m = r;
        const uint8_t made = child.MakeBlackMove(&m, false);
        if (made == 0) {
            r.extra = 127;
            continue;
        }
        if ((made & 0x80) != 0)
            return 255;
        ++legal;
        if (IsRefutation<PawnAttackerRule>(child, pawnAttacker))
            return 255;
        int score = 0;
        if (child.m_chWhiteKingChecker >= 0) {
            TMove evasions[MOVE_BUFFER_SIZE];
            const uint8_t n = FilterLegalWhiteMoves(child, evasions, child.GenerateWhiteEvasions(evasions));
            score = n == 0 ? -128 : -1;
        }
        if (score != -128) {
            score -= r.from == r.to ? 0 : MaterialValue(p.m_board[r.to]);
            if (r.PromotionKind() != 0)
                score -= r.PromotionKind() == KIND_QUEEN ? 2 : 1;
            const uint8_t piece = p.m_board[r.from];
            const int tf = FileOf(r.to), tr = RankOf(r.to);
            if (piece == BK) {
                score += 8 * (EdgeDistance(FileOf(r.from), RankOf(r.from)) - EdgeDistance(tf, tr));
            } else if (piece == BB || piece == BR || piece == BQ || piece == BN) {
                uint8_t capturer;
                if (CanWhitePawnCaptureOnInclEnPassant(child, r.to) || HasSafeWhiteCaptureOfSquare(child, tf, tr, &capturer))
                    score += 1;
            }
            score = std::clamp(score, -127, 126);
        }
        r.extra = static_cast<int8_t>(score);
    }
    std::stable_sort(replies, replies + count, [](const TMove& a, const TMove& b) { return a.extra < b.extra; });
    return legal;
}

} // namespace

bool IsProbeReplyRefutationA(TChessboard& position)
{
    return position.m_pSearchContext != nullptr && IsRefutation<false>(position, -1);
}

bool IsProbeReplyRefutationB(TChessboard& position, int8_t pawnAttacker)
{
    return position.m_pSearchContext != nullptr && IsRefutation<true>(position, pawnAttacker);
}

uint8_t ScoreProbeRepliesA(TChessboard& position, uint8_t count, TMove* replies)
{
    return position.m_pSearchContext == nullptr ? 0 : ScoreReplies<false>(position, count, replies, -1);
}

uint8_t ScoreProbeRepliesB(TChessboard& position, uint8_t count, TMove* replies, int8_t pawnAttacker)
{
    return position.m_pSearchContext == nullptr ? 0 : ScoreReplies<true>(position, count, replies, pawnAttacker);
}
