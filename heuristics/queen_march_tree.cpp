// The queen march tree.
#include "heuristics/queen_march_tree.h"

#include <algorithm>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "heuristics/cut_test.h"
#include "heuristics/trial_moves.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"

namespace {

using trial_moves::MatesWithinThreePlies;


bool BlackNode(TChessboard& p, int a, TMoveTree& tree, const uint8_t* target, int kingMove, int single);
bool WhiteNode(TChessboard& p, int a, TMoveTree& tree, const uint8_t* target, int kingMove, int single);

bool BlackNode(TChessboard& p, int a, TMoveTree& tree, const uint8_t* target, int kingMove, int single)
{
    if (a <= 0)
        return false;
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t n = FilterLegalBlackMoves(p, replies, GenerateBlackReplyList(p, replies));
    if (n == 0)
        return true;
    const int childSingle = single != 0 && n == 1 ? 1 : 0;
    const uint8_t king = p.BlackKingSquare();
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    for (int i = 0; i < n; ++i) {
        const TMove r = replies[i];
        if (RankOf(r.from) == 7 && p.m_board[r.from - 8] == WP)
            continue;
        if (!IsBlackInCheck(p) && p.m_board[r.from] == BP
            && board_lines::KingDistance(FileOf(r.from), RankOf(r.from), kf, kr) > 2
            && board_lines::KingDistance(FileOf(r.to), RankOf(r.to), kf, kr) > 2)
            continue;
        TChessboard& child = CopyToChildSlot(p);
        TMove m = r;
        const uint8_t made = child.MakeBlackMove(&m, false);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0 || IsCutByHeuristics(child))
            return false;
        if (HasWhiteMateInOne(child) || (a > 3 && MatesWithinThreePlies(child)))
            continue;
        AddMoveTreeChild(tree, r);
        const int childKingMove = kingMove != 0 && r.from == king ? 1 : 0;
        if (!WhiteNode(child, a - 1, tree.back().m_children, target, childKingMove, childSingle)) {
            RemoveMoveTreeChild(tree, r);
            return false;
        }
    }
    return true;
}

bool WhiteNode(TChessboard& p, int a, TMoveTree& tree, const uint8_t* target, int kingMove, int single)
{
    if (std::memcmp(p.m_board, target, 64) == 0)
        return true;
    int queen = -1;
    for (int s = 0; s < 64 && queen < 0; ++s)
        if (p.m_board[s] == WQ)
            queen = s;
    if (queen < 0)
        return false;
    const uint8_t q = static_cast<uint8_t>(queen);
    if (single != 0 && !IsWhiteInCheck(p) && !p.CanBlackTakeWhitePieceOn(q)) {
        TChessboard& pass = CopyToChildSlot(p);
        if (pass.MakeNullMoveAtWhiteKing()) {
            const TMove passMove = MakeMove(p.WhiteKingSquare(), p.WhiteKingSquare());
            AddMoveTreeChild(tree, passMove);
            if (BuildKingMarchTree(pass, a - 1, tree.back().m_children, pass, 1, 0))
                return true;
            RemoveMoveTreeChild(tree, passMove);
        }
    }
    TMove moves[32];
    int count = p.GenerateWhitePieceMoves(q, moves);
    if (a >= 11) {
        const TFilterResult filtered = FilterWhiteCandidates(p, static_cast<uint8_t>(count), moves, false);
        if (filtered.m_bSolved)
            return true;
        count = filtered.m_byCount;
    }
    for (int i = 0; i < count; ++i) {
        const TMove w = moves[i];
        const bool takesQueen = p.m_board[w.to] == BQ;
        TChessboard& child = CopyToChildSlot(p);
        TMove m = w;
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        if (takesQueen && !child.CanBlackTakeWhitePieceOn(w.to))
            return true;
        if (a == 1 && IsBlackInCheck(child)) {
            TMove evasions[MOVE_BUFFER_SIZE];
            const uint8_t n = FilterLegalBlackMoves(child, evasions, child.GenerateBlackEvasions(evasions));
            if (n == 1) {
                TChessboard& reply = CopyToChildSlot(child);
                TMove e = evasions[0];
                const uint8_t made = reply.MakeBlackMove(&e, false);
                if (made != 0 && (made & 0x80) == 0 && std::memcmp(reply.m_board, target, 64) == 0)
                    return true;
            }
        }
        AddMoveTreeChild(tree, w);
        if (BlackNode(child, a - 1, tree.back().m_children, target, kingMove, single))
            return true;
        RemoveMoveTreeChild(tree, w);
    }
    return false;
}

} // namespace

bool BuildQueenMarchTree(TChessboard& position, int plies, TMoveTree& tree, const uint8_t* target, int kingMove,
                         int singleReply)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    if ((plies & 1) == 0)
        return BlackNode(position, plies, tree, target, kingMove, singleReply);
    return WhiteNode(position, plies, tree, target, kingMove, singleReply);
}
