// The move tree of the king-march lines and the squares the marching White king must avoid, read from the tree.
#include <algorithm>

#include "core/predicates/move_tree.h"
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

TMoveTreeNode& AddMoveTreeChild(TMoveTree& nodes, TMove move)
{
    TMoveTreeNode& node = nodes.emplace_back();
    node.m_move = move;
    return node;
}

void RemoveMoveTreeChild(TMoveTree& nodes, TMove move)
{
    const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const TMoveTreeNode& node) {
        return node.m_move.from == move.from && node.m_move.to == move.to;
    });
    if (it != nodes.end())
        nodes.erase(it);
}

// Not yet complete: the builder of the king-march lines belongs to the candidate-trial helpers, which are not
// built; it records no line, so no square is ever excluded.
bool BuildKingMarchTree(TChessboard&, int, TMoveTree&, const TChessboard&, int, int) { return false; }

namespace {

bool IsNearBlackKing(const TChessboard& p, uint8_t square, int distance)
{
    return KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, FileOf(square), RankOf(square)) <= distance;
}

// A Black piece that counts for the exclusion: anything but a pawn, or a pawn within two squares of the king.
bool CountsForExclusion(const TChessboard& judged, uint8_t square)
{
    return judged.m_board[square] != BP || IsNearBlackKing(judged, square, 2);
}

// After a White move or pass (child of s, Black to move and not in check): the squares Black controls or can
// occupy with a piece that counts are added to the list.
void CollectExcludedSquares(const TChessboard& s, const TChessboard& child, TSquareList64& list)
{
    // The Black movers onto each square, found once: bit 0 some mover counts.
    uint8_t counting[64] = {};
    TMove moves[MOVE_BUFFER];
    uint8_t count = static_cast<uint8_t>(child.GenerateAllMovesOf(false, moves));
    count = FilterLegalBlackMoves(child, moves, count);
    for (int i = 0; i < count; ++i)
        if (moves[i].from != moves[i].to && CountsForExclusion(child, moves[i].from))
            counting[moves[i].to] = 1;

    const uint8_t blackKing = s.BlackKingSquare();
    for (uint8_t j = 0; j < 64; ++j) {
        if (j == blackKing || list.Contains(j))
            continue;
        uint8_t attackers[40];
        const uint8_t n = child.CollectBlackAttackersPinMarked(FileOf(j), RankOf(j), attackers);
        bool excluded = false;
        for (int a = 0; a < n && !excluded; ++a)
            excluded = CountsForExclusion(s, attackers[a] & 63);
        if (!excluded)
            excluded = counting[j] != 0 && !IsNearBlackKing(s, j, 3);
        if (excluded)
            list.AddUnique(j);
    }
}

} // namespace

void CollectKingMarchTreeSquares(TChessboard& s, const TMoveTree& nodes, TSquareList64& list)
{
    TTrialSlot slot(s);
    for (const TMoveTreeNode& node : nodes) {
        TMove move = node.m_move;
        const bool whiteToMove = s.IsWhiteToMove();
        if (move.from == move.to) {
            if (!whiteToMove) {
                if (s.m_chBlackKingChecker >= 0)
                    continue;
                TurnIntoBlackPass(slot.Copy(), s.m_chWhiteKingChecker);
                CollectKingMarchTreeSquares(slot.Child(), node.m_children, list);
                continue;
            }
            if (s.m_chWhiteKingChecker >= 0)
                continue;
            TurnIntoPass<true>(slot.Copy(), s.m_chBlackKingChecker);
        } else {
            const uint8_t made = whiteToMove ? slot.MakeWhite(move) : slot.MakeBlack(move);
            if (static_cast<int8_t>(made) <= 0)
                continue;
            if (!whiteToMove) {
                CollectKingMarchTreeSquares(slot.Child(), node.m_children, list);
                continue;
            }
        }
        if (slot.Child().m_chBlackKingChecker < 0)
            CollectExcludedSquares(s, slot.Child(), list);
        CollectKingMarchTreeSquares(slot.Child(), node.m_children, list);
    }
}

void CollectKingMarchSquares(TChessboard& position)
{
    TSearchContext* context = position.m_pSearchContext;
    if (context == nullptr)
        return;
    TSquareList64& excluded = context->m_state.m_byKingMarchExcludedSquares;
    excluded.Clear();
    if (position.m_wPliesLeft < 17 || position.m_chWhiteKingChecker >= 0 ||
        std::find(position.m_board, position.m_board + 64, WQ) == position.m_board + 64)
        return;

    TTrialSlot passSlot(position);
    TChessboard& pass = passSlot.Copy();
    TurnIntoPass<true>(pass, position.m_chBlackKingChecker);
    TMove moves[MOVE_BUFFER];
    uint8_t count = pass.GenerateBlackPieceMoves(pass.BlackKingSquare(), moves);
    count = FilterLegalBlackMoves(pass, moves, count);
    if (count != 1)
        return;
    TTrialSlot kingSlot(pass);
    if (kingSlot.MakeBlack(moves[0]) == 0)
        return;

    TMoveTree tree;
    if (!BuildKingMarchTree(kingSlot.Child(), 11, tree, position, 1, 1))
        return;
    TSquareList64 collected;
    collected.Clear();
    CollectKingMarchTreeSquares(kingSlot.Child(), tree, collected);
    for (int i = 0; i < collected.m_byCount; ++i)
        excluded.AddUnique(collected.m_bySquares[i]);
}
