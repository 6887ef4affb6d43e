// The attack, capture, route and reach predicates: the move tree of the king-march lines, the squares the marching
// White king must avoid, and the king routes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/predicates/move_tree.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"

namespace {

using board_lines::KingDistance;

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

std::string Name(uint8_t square) { return std::string{char('a' + FileOf(square)), char('1' + RankOf(square))}; }

TEST(KingRoutes, SortByDistanceThenSumThenListOrder)
{
    TSquareList list;
    list.Clear();
    for (const char* s : {"a1", "e6", "d5", "f3", "e5", "d5"})
        list.m_bySquares[list.m_byCount++] = Sq(s);
    SortSquareListByDistance(list, Sq("e4"));
    std::vector<std::string> names;
    for (int i = 0; i < list.m_byCount; ++i)
        names.push_back(Name(list.m_bySquares[i]));
    EXPECT_EQ((std::vector<std::string>{"e5", "d5", "f3", "e6", "a1"}), names);
}

// A found route is a king walk from the start over squares free of the mover's pieces, never next to any of its
// own squares before the previous one, ending next to the target (or on it).
void ExpectSoundRoute(const TChessboard& p, const uint8_t* route, int length, uint8_t target, uint8_t ownColour)
{
    for (int d = 1; d <= length; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(1, KingDistance(FileOf(route[d - 1]), RankOf(route[d - 1]), FileOf(route[d]), RankOf(route[d])));
        EXPECT_EQ(0, p.m_board[route[d]] & ownColour);
        for (int j = 0; j + 1 < d; ++j)
            EXPECT_LT(1, KingDistance(FileOf(route[j]), RankOf(route[j]), FileOf(route[d]), RankOf(route[d])));
    }
    EXPECT_GE(1, KingDistance(FileOf(route[length]), RankOf(route[length]), FileOf(target), RankOf(target)));
}

TEST(KingRoutes, BlackKingRoute)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* target;
        int length;
        const char* route; // the squares after the start, or null
    };
    const TCase cases[] = {
        {"start next to the target still takes a step", "k7/8/8/8/8/8/8/7K b - - 0 1", "b7", 1, "b7"},
        {"straight walk on an open board", "k7/8/8/8/8/8/8/K7 b - - 0 1", "h1", 6, "b7c6d5e4f3g2"},
        {"an undefended White piece is taken", "k7/1R6/8/8/8/8/8/7K b - - 0 1", "c6", 1, "b7"},
        {"a defended one is not", "k7/1R6/8/3B4/8/8/8/7K b - - 0 1", "c6", -1, nullptr},
        {"shut in by its own pieces", "kn6/pp6/8/8/8/8/8/7K b - - 0 1", "e4", -1, nullptr},
        {"around a rook's rank", "4k3/8/8/8/8/8/r5R1/7K b - - 0 1", "e1", -1, nullptr},
        {"down the file and onto the undefended rook", "k7/8/8/8/8/8/8/1R5K b - - 0 1", "d4", 9, "a7a6a5a4a3a2b1c2d3"},
        {"kept on the file by the defended rook", "k7/8/8/8/8/8/8/1RK5 b - - 0 1", "d4", -1, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        uint8_t route[64];
        std::memset(route, 0, sizeof route);
        const uint8_t from = root->BlackKingSquare();
        const int length = FindBlackKingRoute(*root, from, Sq(c.target), route);
        EXPECT_UNCHANGED(*root, before);
        ASSERT_EQ(c.length, length);
        if (length < 0)
            continue;
        EXPECT_EQ(from, route[0]);
        ExpectSoundRoute(*root, route, length, Sq(c.target), BLACK);
        if (c.route != nullptr) {
            std::string walk;
            for (int d = 1; d <= length; ++d)
                walk += Name(route[d]);
            EXPECT_EQ(c.route, walk);
        }
    }
}

// Squares preset unsafe in the attack cache are never entered: the walk goes round them.
TEST(KingRoutes, PresetCacheSquaresAreAvoided)
{
    TTestRoot root("k7/8/8/8/8/8/8/7K b - - 0 1");
    uint8_t route[64], cache[64];
    int8_t memo[64];
    std::memset(route, 255, sizeof route);
    std::memset(cache, 255, sizeof cache);
    std::memset(memo, -1, sizeof memo);
    cache[Sq("a7")] = cache[Sq("b7")] = 1;
    route[0] = Sq("a8");
    EXPECT_EQ(3, FindBlackKingRouteStep(*root, 1, route, Sq("a8"), Sq("a6"), cache, memo));
    EXPECT_EQ(Sq("b8"), route[1]);
    EXPECT_EQ(Sq("c7"), route[2]);
    EXPECT_EQ(Sq("b6"), route[3]);
    EXPECT_EQ(Sq("a6"), route[4]);
}

TEST(KingRoutes, WhiteKingRoute)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* target;
        bool found;
    };
    const TCase cases[] = {
        {"open board", "7k/8/8/8/8/8/8/4K3 w - - 0 1", "e6", true},
        {"walled in by its own pieces", "7k/8/8/8/8/8/3NNN2/3NKN2 w - - 0 1", "e6", false},
        {"two rooks' rank cuts the board", "7k/8/8/8/rr6/8/8/4K3 w - - 0 1", "e7", false},
        {"round a rook's file", "7k/8/8/8/8/8/8/r3K3 w - - 0 1", "e7", true},
        {"takes an undefended Black piece", "7k/8/8/8/8/8/Nn6/KN6 w - - 0 1", "e6", true},
    };
    for (const TCase& c : cases)
        for (bool memoForm : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (memoForm ? " (memo form)" : ""));
            TTestRoot root(c.fen);
            const TChessboard before = *root;
            uint8_t route[64], cache[64];
            int8_t memo[64];
            std::memset(route, 255, sizeof route);
            std::memset(cache, 255, sizeof cache);
            std::memset(memo, -1, sizeof memo);
            route[0] = root->WhiteKingSquare();
            const bool found = memoForm ? FindWhiteKingRouteMemo(*root, 1, route, route[0], Sq(c.target), cache, memo)
                                        : FindWhiteKingRoute(*root, 1, route, route[0], Sq(c.target), cache, memo);
            EXPECT_UNCHANGED(*root, before);
            ASSERT_EQ(c.found, found);
            if (!found)
                continue;
            int length = 1;
            while (length < 63 && route[length + 1] != Sq(c.target))
                ++length;
            ExpectSoundRoute(*root, route, length, Sq(c.target), WHITE);
        }
}

} // namespace
