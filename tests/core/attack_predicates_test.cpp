// The attack, capture, route and reach predicates: the move tree of the king-march lines and the squares the
// marching White king must avoid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/predicates/move_tree.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

TMove M(const char* from, const char* to, uint8_t kind = 0) { return MakeMove(Sq(from), Sq(to), kind); }

std::vector<std::string> Names(const TSquareList64& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.m_byCount; ++i)
        names.push_back(std::string{char('a' + FileOf(list.m_bySquares[i])), char('1' + RankOf(list.m_bySquares[i]))});
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MoveTree, RemoveMatchesSquaresOnlyAndKeepsOrder)
{
    TMoveTree tree;
    AddMoveTreeChild(tree, M("e1", "e2"));
    TMoveTreeNode& promotion = AddMoveTreeChild(tree, M("b7", "b8", WQ));
    AddMoveTreeChild(promotion.m_children, M("h8", "h7"));
    AddMoveTreeChild(tree, M("d1", "d2"));

    RemoveMoveTreeChild(tree, M("a1", "a2")); // not there: nothing changes
    ASSERT_EQ(3u, tree.size());

    RemoveMoveTreeChild(tree, M("b7", "b8", WN)); // another promotion kind still matches
    ASSERT_EQ(2u, tree.size());
    EXPECT_EQ(Sq("e1"), tree[0].m_move.from);
    EXPECT_EQ(Sq("d1"), tree[1].m_move.from);
}

// The walk adds, after each White move or pass, the squares Black controls with a piece that counts: anything but
// a pawn, or a pawn within two squares of its king. A far pawn's square is not excluded; a knight's is.
TEST(KingMarchSquares, TreeWalkCollectsSquaresOfCountingPieces)
{
    struct TCase {
        const char* name;
        const char* fen;
        TMoveTree tree;
        std::vector<std::string> expected;
    };
    const TMove pass = M("e1", "e1");
    std::vector<TCase> cases;
    cases.push_back({"far pawn", "7k/p7/8/8/8/8/8/3QK3 w - - 0 1", {}, {}});
    AddMoveTreeChild(cases.back().tree, M("e1", "f1"));
    cases.push_back({"knight instead", "n6k/8/8/8/8/8/8/3QK3 w - - 0 1", {}, {"b6", "c7"}});
    AddMoveTreeChild(cases.back().tree, M("e1", "f1"));
    cases.push_back({"pawn next to the king", "7k/8/6p1/8/8/8/8/3QK3 w - - 0 1", {}, {"f5", "h5"}});
    AddMoveTreeChild(cases.back().tree, M("e1", "f1"));
    // A line of three plies with a White pass first: the knight's new squares are added after the third ply.
    cases.push_back({"pass, knight move, king move", "n6k/8/8/8/8/8/8/3QK3 w - - 0 1", {},
                     {"a4", "a8", "b6", "c4", "c7", "c8", "d5", "d7"}});
    AddMoveTreeChild(AddMoveTreeChild(AddMoveTreeChild(cases.back().tree, pass).m_children, M("a8", "b6")).m_children,
                     M("e1", "f1"));
    // A Black move that is refused (the knight is pinned) skips its whole subtree.
    cases.push_back({"refused Black move", "Rn5k/8/8/8/8/8/8/3QK3 w - - 0 1", {}, {"a6", "c6", "d7"}});
    AddMoveTreeChild(AddMoveTreeChild(AddMoveTreeChild(cases.back().tree, M("e1", "f1")).m_children, M("b8", "c6"))
                         .m_children,
                     M("f1", "g1"));

    for (TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        TSquareList64 list;
        list.Clear();
        CollectKingMarchTreeSquares(*root, c.tree, list);
        EXPECT_UNCHANGED(*root, before);
        EXPECT_EQ(c.expected, Names(list));
    }
}

// The exclusion squares are cleared on every call and stay empty unless the march lines can be built.
TEST(KingMarchSquares, LeftEmptyWithoutAMarch)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
    };
    const TCase cases[] = {
        {"White in check", "7k/8/8/8/8/8/8/3QK2r w - - 0 1", 41},
        {"too few plies", "7k/8/5K2/8/8/8/8/3Q4 w - - 0 1", 15},
        {"no White queen", "7k/8/5K2/8/8/8/8/3R4 w - - 0 1", 41},
        {"two Black king moves", "7k/8/8/8/8/8/8/3QK3 w - - 0 1", 41},
        {"one Black king move", "7k/8/5K2/8/8/8/8/3Q4 w - - 0 1", 41},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot root(c.fen, TPlies{c.plies, c.plies});
        TSquareList64& excluded = root->m_pSearchContext->m_state.m_byKingMarchExcludedSquares;
        excluded.Clear();
        excluded.AddUnique(Sq("a1"));
        const TChessboard before = *root;
        CollectKingMarchSquares(*root);
        EXPECT_UNCHANGED(*root, before);
        EXPECT_EQ(0, excluded.m_byCount);
    }
}

} // namespace
