// The attack, capture, route and reach predicates: the move tree of the king-march lines, the squares the marching
// White king must avoid, the king routes, the moves relative to one square, and the capture and line tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "generation_fixtures.h"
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

// The movers onto every square against the legal moves of a make-and-test oracle (castling aside).
void ExpectMoversAgreeWithOracle(const TChessboard& p)
{
    const std::vector<TMove> legal = LegalMoves(p);
    for (uint8_t s = 0; s < 64; ++s) {
        std::vector<TMove> expected;
        for (const TMove& m : legal)
            if (m.to == s && !((p.m_board[m.from] & KIND_MASK) == KIND_KING && std::abs(FileOf(m.to) - FileOf(m.from)) == 2))
                expected.push_back(m);
        TMove out[TChessboard::MAX_GENERATED_MOVES];
        const TChessboard before = p;
        const uint8_t n = ListLegalWhiteMoversToSquare(p, s, out);
        EXPECT_UNCHANGED(p, before);
        ASSERT_EQ(SortedNames(expected), SortedNames(std::vector<TMove>(out, out + n))) << Name(s);
    }
}

TEST(SquareMoves, MoversAgreeWithMakeAndTest)
{
    // Pins, checks, double check, promotions, en passant (made by the double step just played).
    const TChessboard table[] = {
        PositionFromFen("4k3/8/8/8/8/3N4/5R2/r3K2R w - - 0 1"),     // rank check by the a1 rook
        PositionFromFen("4k3/8/8/8/1b6/8/3R4/4K3 w - - 0 1"),        // rook pinned on the diagonal
        PositionFromFen("4k3/8/8/8/7b/8/4r3/4K3 w - - 0 1"),         // checker on e2, capture by the king
        PositionFromFen("4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1"),         // double check
        PositionFromFen("r3k3/1P6/8/8/8/8/8/4K2Q w - - 0 1"),        // promotions by push and capture
        PlayText(PositionFromFen("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1"), "d7d5"),
        PlayText(PositionFromFen("4k3/3p4/8/r3P2K/8/8/8/8 b - - 0 1"), "d7d5"), // en passant exposes the king
    };
    for (const TChessboard& p : table)
        ExpectMoversAgreeWithOracle(p);
    int tested = 0;
    for (const TChessboard& p : RandomPositions(1500, 21))
        if (p.IsWhiteToMove()) {
            ExpectMoversAgreeWithOracle(p);
            ++tested;
        }
    EXPECT_GT(tested, 500);
}

TEST(SquareMoves, MoverOrder)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        const char* movers;
    };
    const TCase cases[] = {
        {"push promotes queen, rook, bishop, knight", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8",
         "b7b8q b7b8r b7b8b b7b8n"},
        {"captures from the left before the right", "1r2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1", "b8",
         "a7b8q a7b8r a7b8b a7b8n c7b8q c7b8r c7b8b c7b8n"},
        {"double check leaves the king step", "4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1", "e2", "e1e2"},
        {"every piece takes the checker", "4k3/8/8/8/8/1N6/3q4/R3K3 w - - 0 1", "d2", "b3d2 e1d2"},
        {"knight, queen, bishop, rook, pawns, king", "4k3/8/8/1NB1K3/Q2n4/2P1P3/8/3R4 w - - 0 1", "d4",
         "b5d4 a4d4 c5d4 d1d4 c3d4 e3d4 e5d4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        TMove out[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t n = ListLegalWhiteMoversToSquare(p, Sq(c.square), out);
        EXPECT_EQ(c.movers, MoveNames(out, n));
    }
}

TEST(SquareMoves, ReleaseOfThePromotionGuard)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        bool released;
    };
    const TCase cases[] = {
        {"the knight leaves", "8/4P3/5n2/8/8/8/8/K6k b - - 0 1", "f6g4", true},
        {"a rook also guards", "r7/4P3/5n2/8/8/8/8/K6k b - - 0 1", "f6g4", false},
        {"the unopposed king also guards", "3k4/4P3/5n2/8/8/8/8/K7 b - - 0 1", "f6g4", false},
        {"the king next to it but White guards it", "3k4/4P3/5n2/8/8/8/8/K3R3 b - - 0 1", "f6g4", true},
        {"the bishop stays on the diagonal", "8/4P3/8/7b/8/8/8/K6k b - - 0 1", "h5g6", false},
        {"the bishop leaves the diagonal", "8/4P3/8/7b/8/8/8/K6k b - - 0 1", "h5f3", true},
        {"the rook stays on the file behind the pawn", "8/4P3/8/8/8/8/8/K3r2k b - - 0 1", "e1e3", false},
        {"the rook leaves the file", "8/4P3/8/8/8/8/8/K3r2k b - - 0 1", "e1a1", true},
        {"the queen goes to another line", "8/4P3/8/7q/8/8/8/K6k b - - 0 1", "h5b5", false},
        {"the queen's new line is blocked", "8/4P3/2N5/7q/8/8/8/K6k b - - 0 1", "h5b5", true},
        {"the queen steps along the back rank", "6q1/4P3/8/8/8/8/8/K6k b - - 0 1", "g8h8", false},
        {"the queen leaves every line", "6q1/4P3/8/8/8/8/8/K6k b - - 0 1", "g8g5", true},
        {"moving onto the promotion square", "6q1/4P3/8/8/8/8/8/K6k b - - 0 1", "g8e8", false},
        {"the promotion square is occupied", "4b3/4P3/5n2/8/8/8/8/K6k b - - 0 1", "f6g4", false},
        {"the piece never guarded it", "8/4P3/8/5n2/8/8/8/K6k b - - 0 1", "f5g3", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        const std::string m = c.move;
        const TMove move = M(m.substr(0, 2).c_str(), m.substr(2, 2).c_str());
        const TChessboard before = p;
        EXPECT_EQ(c.released, DoesBlackMoveReleasePromotionSquare(p, move, Sq("e7")));
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(CaptureLineTests, StalemateAgreesWithMakeAndTest)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool stalemated;
    };
    const TCase cases[] = {
        {"king boxed in the corner", "k7/2Q5/8/8/8/8/8/7K b - - 0 1", true},
        {"mate is no stalemate", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", false},
        {"a pawn can still push", "k7/2Q5/8/8/8/p7/8/7K b - - 0 1", false},
        {"the pawn is blocked", "k7/2Q5/8/8/8/p7/P7/7K b - - 0 1", true},
        {"the only piece is pinned", "k7/1b6/2Q5/8/8/8/8/7K b - - 0 1", false},
        {"the pinned piece cannot move", "kr6/8/8/8/8/8/8/1Q5K b - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.stalemated, IsBlackStalemated(p));
        EXPECT_EQ(c.stalemated, p.m_chBlackKingChecker < 0 && LegalMoves(p).empty());
    }
    for (const TChessboard& p : RandomPositions(1500, 23)) {
        if (!p.IsWhiteToMove()) {
            ASSERT_EQ(p.m_chBlackKingChecker < 0 && LegalMoves(p).empty(), IsBlackStalemated(p));
        }
    }
}

TEST(CaptureLineTests, AllMovesToSquareStalemate)
{
    struct TCase {
        const char* square;
        bool stalemate;
    };
    const TCase cases[] = {{"c7", true}, {"b7", false}, {"h8", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.square);
        TTestRoot root("k7/8/1Q6/8/8/8/8/7K w - - 0 1");
        const TChessboard before = *root;
        EXPECT_EQ(c.stalemate, DoAllWhiteMovesToSquareStalemate(*root, Sq(c.square)));
        EXPECT_UNCHANGED(*root, before);
    }
}

TEST(CaptureLineTests, LineHeldByRooksAndQueens)
{
    struct TCase {
        const char* fen;
        const char* a;
        const char* b;
        bool held;
    };
    const TCase cases[] = {
        {"3r3k/3R4/8/3q4/8/8/3Q4/K2R4 w - - 0 1", "d8", "d1", false}, // two White pieces against the Black rook
        {"3r3k/3R4/8/3q4/8/8/3Q4/K2R4 w - - 0 1", "d1", "d8", true},  // one Black piece against the White rook
        {"3r3k/3R4/8/3q4/3N4/8/3Q4/K2R4 w - - 0 1", "d1", "d8", false}, // a knight in between
        {"3r3k/8/8/8/8/8/8/K2R4 w - - 0 1", "d1", "e8", false},        // not on one line
        {"r6R/8/8/8/8/8/k7/2K5 w - - 0 1", "a8", "h8", true},           // nothing in between
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "-" + c.b);
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.held, IsLineHeldByRooksAndQueens(p, FileOf(Sq(c.a)), RankOf(Sq(c.a)), FileOf(Sq(c.b)),
                                                     RankOf(Sq(c.b))));
    }
}

TEST(CaptureLineTests, PromotionSquareHeldByOneBlackPiece)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool held;
    };
    const TCase cases[] = {
        {"one rook", "r7/4P3/8/8/8/8/8/1K5k w - - 0 1", true},
        {"rook and knight", "r7/4P3/5n2/8/8/8/8/1K5k w - - 0 1", false},
        {"the king alone", "3k4/4P3/8/8/8/8/8/1K6 w - - 0 1", true},
        {"White can take there too", "r6R/4P3/8/8/8/3k4/8/1K6 w - - 0 1", false},
        {"no pawn below", "r7/8/4P3/8/8/8/8/1K5k w - - 0 1", false},
        {"nobody guards it", "8/4P3/8/8/8/8/8/1K5k w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.held, IsPromotionSquareHeldByOneBlackPiece(p, Sq("e8")));
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(CaptureLineTests, RemoveMovesNextToSquare)
{
    TMove moves[] = {M("d1", "d4"), M("d1", "e5"), M("d1", "f6"), M("c1", "d5"), M("d1", "h5")};
    const int n = RemoveMovesNextToSquare(moves, 5, Sq("d1"), Sq("e5"));
    EXPECT_EQ("c1d5 d1h5", MoveNames(moves, n)); // d4, e5 and f6 one after another
}

TEST(CaptureLineTests, PieceReachInTwo)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* target;
        bool oneMove;
        bool reached;
    };
    const TCase cases[] = {
        {"rook along its open file", "4k3/8/8/8/8/8/8/R5K1 w - - 0 1", "a1", "a5", true, true},
        {"rook needs two moves", "4k3/8/8/8/8/8/8/R5K1 w - - 0 1", "a1", "c3", true, false},
        {"rook through a3", "4k3/8/8/8/8/8/8/R5K1 w - - 0 1", "a1", "c3", false, true},
        {"rook through c1 when a3 is attacked", "4k3/8/8/2b5/8/8/8/R5K1 w - - 0 1", "a1", "c3", false, true},
        {"both turning squares attacked", "4k3/8/8/2b5/8/3n4/8/R5K1 w - - 0 1", "a1", "c3", false, false},
        {"bishop through d2", "4k3/8/8/8/8/8/8/2B3K1 w - - 0 1", "c1", "c3", false, true},
        {"bishop's turning squares attacked", "4k3/8/8/8/8/8/7r/2B3K1 w - - 0 1", "c1", "c3", false, false},
        {"bishop along its diagonal", "4k3/8/8/8/8/8/8/2B3K1 w - - 0 1", "c1", "h6", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        const uint8_t t = Sq(c.target);
        const bool rook = (p.m_board[Sq(c.from)] & KIND_MASK) == KIND_ROOK;
        EXPECT_EQ(c.reached, rook ? CanWhiteRookReachSquareInTwo(p, Sq(c.from), FileOf(t), RankOf(t), c.oneMove)
                                  : CanWhiteBishopReachSquareInTwo(p, Sq(c.from), FileOf(t), RankOf(t), c.oneMove));
    }
}

// Out of check, the quick test is the whole truth for every move but castling and en passant.
TEST(CaptureLineTests, QuickLegalityAgreesWithMakeAndTestOutOfCheck)
{
    int tested = 0;
    TChessboard child;
    for (const TChessboard& p : RandomPositions(1500, 25)) {
        if (!p.IsWhiteToMove() || p.m_chWhiteKingChecker >= 0)
            continue;
        for (const TMove& m : AllMoves(p)) {
            const uint8_t kind = p.m_board[m.from] & KIND_MASK;
            if ((kind == KIND_KING && std::abs(FileOf(m.to) - FileOf(m.from)) == 2) ||
                (kind == KIND_PAWN && FileOf(m.to) != FileOf(m.from) && p.m_board[m.to] == 0))
                continue;
            ASSERT_EQ(PlayForTest(p, m, child), IsWhiteMoveQuickLegal(p, m)) << MoveName(m);
            ++tested;
        }
    }
    EXPECT_GT(tested, 5000);
}

TEST(CaptureLineTests, WhiteOfficerCapturable)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool capturable;
    };
    const TCase cases[] = {
        {"undefended knight next to the king", "4k3/3N4/8/8/8/8/8/4K3 b - - 0 1", true},
        {"the rook covers it", "4k3/3N4/8/8/8/8/8/3RK3 b - - 0 1", false},
        {"a rook takes the bishop", "4k3/8/8/8/8/8/r7/B3K3 b - - 0 1", true},
        {"in check, the king takes", "4k3/3N4/8/8/8/8/8/4R1K1 b - - 0 1", true},
        {"in check, the rook may not take", "4k3/8/8/8/8/8/r7/B3R1K1 b - - 0 1", false},
        {"the checker itself is taken", "4k3/4R3/8/8/8/8/8/6K1 b - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.capturable, IsWhiteOfficerCapturable(PositionFromFen(c.fen)));
    }
}

TEST(CaptureLineTests, BlackCatchesWhitePiece)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        int plies;
        bool caught;
    };
    const TCase cases[] = {
        {"king next to a guarded rook", "8/8/8/8/8/8/1kR5/3K4 b - - 0 1", "c2", 1, false},
        {"king next to an unguarded rook", "8/8/8/8/8/8/1kR5/7K b - - 0 1", "c2", 1, true},
        {"a legal capture by a bishop", "8/8/8/4b3/8/8/1R6/k6K b - - 0 1", "b2", 1, true},
        {"the cornered knight is caught in three plies", "8/8/8/8/8/2k5/8/N6K b - - 0 1", "a1", 3, true},
        {"one ply is not enough", "8/8/8/8/8/2k5/8/N6K b - - 0 1", "a1", 1, false},
        {"the king is too far for three plies", "8/8/8/4k3/8/8/8/N6K b - - 0 1", "a1", 3, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(c.caught, CanBlackCatchWhitePiece(*root, Sq(c.square), c.plies));
        EXPECT_UNCHANGED(*root, before);
    }
}

TEST(CaptureLineTests, FileHelpers)
{
    const TChessboard p = PositionFromFen("4k3/3p4/8/3p4/3P4/8/3N4/4K3 w - - 0 1");
    bool passed = false;
    EXPECT_EQ(4, FindPawnBelowOnFile(p.m_board, 3, 6, passed)); // d7: the d5 pawn, nothing passed
    EXPECT_FALSE(passed);
    EXPECT_EQ(0, FindPawnBelowOnFile(p.m_board, 3, 3, passed)); // d4: only the knight below
    EXPECT_TRUE(passed);
    EXPECT_FALSE(IsFileEmptyBelow(p.m_board, Sq("d4")));
    EXPECT_TRUE(IsFileEmptyBelow(p.m_board, Sq("e1")));
    EXPECT_TRUE(IsBlackPawnBlockedOnFile(p.m_board, 3)); // d5 stands on d4
    EXPECT_FALSE(IsBlackPawnBlockedOnFile(PositionFromFen("4k3/8/8/3p4/2NP4/8/8/4K3 w - - 0 1").m_board, 3));
    EXPECT_TRUE(IsFileBelowAttackedByWhite(p, Sq("d5")));  // the king covers d2's neighbours: d1 next to e1
    EXPECT_FALSE(IsFileBelowAttackedByWhite(PositionFromFen("4k3/8/8/3p4/8/8/8/7K w - - 0 1"), Sq("d5")));
}

TEST(CaptureLineTests, PawnSafeMovesAndDefendedColumns)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool result;
    };
    const TCase safeMoves[] = {
        {"another pawn pushes freely", "4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", "a2", true},
        {"the push square is attacked", "4k3/8/8/6n1/8/8/P6P/4K3 w - - 0 1", "a2", false},
        {"takes an undefended piece on the rank above", "4k3/8/8/8/8/6nn/P6P/4K3 w - - 0 1", "a2", true},
        {"the piece is defended", "4k3/8/8/4b3/8/6np/P6P/4K3 w - - 0 1", "a2", false},
        {"pawns below the square's rank do not count", "4k3/8/8/8/P7/8/7P/4K3 w - - 0 1", "a4", false},
    };
    for (const TCase& c : safeMoves) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, HasOtherWhitePawnSafeMove(PositionFromFen(c.fen), Sq(c.square)));
    }
    const TCase columns[] = {
        {"a rook beside the upper pawn", "4k3/8/3pr3/3p4/8/8/8/4K3 w - - 0 1", "d4", true},
        {"a bishop beside only straight", "4k3/8/8/3pb3/8/8/8/4K3 w - - 0 1", "d4", false},
        {"a knight's jump away", "4k3/8/3p4/3p4/8/4n3/8/4K3 w - - 0 1", "d4", true},
        {"the column starts right above the square", "4k3/8/3pr3/8/3p4/8/8/4K3 w - - 0 1", "d4", false},
    };
    for (const TCase& c : columns) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, IsBlackPawnColumnDefended(PositionFromFen(c.fen).m_board, Sq(c.square)));
    }
}

TEST(CaptureLineTests, UndefendedBlackPawns)
{
    // h7 runs free; a5 meets a square the knight covers (a4), c6 the knight itself, f4 a White pawn beside its
    // way (e3); g6 is defended by h7 and not looked at.
    const TChessboard p = PositionFromFen("4k3/6bp/2p3p1/p7/5p2/2N1P3/8/4K3 w - - 0 1");
    TSquareList blocked, free;
    ClassifyUndefendedBlackPawns(p, blocked, free);
    std::vector<std::string> b, f;
    for (int i = 0; i < blocked.m_byCount; ++i)
        b.push_back(Name(blocked.m_bySquares[i]));
    for (int i = 0; i < free.m_byCount; ++i)
        f.push_back(Name(free.m_bySquares[i]));
    EXPECT_EQ((std::vector<std::string>{"f4", "a5", "c6"}), b);
    EXPECT_EQ((std::vector<std::string>{"h7"}), f);
}

// Each listed White piece is tried on the blocking square: the king is boxed only when every one of them boxes it.
TEST(CaptureLineTests, BlackKingBoxedAfterPawnBlock)
{
    const TChessboard p = PositionFromFen("7k/7p/5K2/8/8/8/B7/6R1 w - - 0 1");
    const TChessboard before = p;
    const uint8_t rook[] = {Sq("g1")}, bishop[] = {Sq("a2")}, both[] = {Sq("g1"), Sq("a2")};
    EXPECT_TRUE(IsBlackKingBoxedAfterPawnBlock(p, 7, 6, rook, 1));   // Rh6 covers h7, Ba2 g8, the king g7
    EXPECT_FALSE(IsBlackKingBoxedAfterPawnBlock(p, 7, 6, bishop, 1)); // Bh6 leaves h7 free
    EXPECT_FALSE(IsBlackKingBoxedAfterPawnBlock(p, 7, 6, both, 2));   // the rook boxes it, the bishop does not
    EXPECT_UNCHANGED(p, before);
    EXPECT_FALSE(IsBlackKingBoxedAfterPawnBlock(PositionFromFen("7k/7p/5K2/8/8/8/B7/n5R1 w - - 0 1"), 7, 6, rook, 1));
}

// Fills from the bishop's own square alone; the distances the tests read.
std::vector<int> BishopDistances(const char* fen, const char* start, bool afterMove,
                                 std::initializer_list<const char*> squares)
{
    TChessboard p = PositionFromFen(fen);
    const TChessboard before = p;
    int8_t distances[64];
    std::memset(distances, -1, sizeof distances);
    TSquareList64 frontier;
    frontier.Clear();
    frontier.AddUnique(Sq(start));
    distances[Sq(start)] = 0;
    if (afterMove)
        FillBlackBishopDistancesSafe(p, distances, frontier, Sq(start));
    else
        FillBlackBishopDistances(p, distances, frontier, Sq(start));
    EXPECT_EQ(0, frontier.m_byCount);
    EXPECT_UNCHANGED(p, before);
    std::vector<int> out;
    for (const char* s : squares)
        out.push_back(distances[Sq(s)]);
    return out;
}

TEST(BishopReach, LostSquaresGetADistanceButStartNoSlide)
{
    // The b7 rook covers b2 and b4: b2 keeps distance 1 but a3 and c1 behind it take the long way; g7 (the
    // rook's rank) and d2 (beside the White king) are reached and not expanded either, so f8, two moves away
    // only through g7 or e7, takes three; squares of the other colour stay at -1; the e8 king is not entered.
    const char* fen = "4k3/1R6/8/8/8/8/8/b3K3 b - - 0 1";
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 3, 1, 2, 1, 3, -1, -1}),
              BishopDistances(fen, "a1", false, {"a1", "b2", "b4", "a3", "c1", "g7", "d2", "h8", "f8", "a2", "e8"}));
    // The a3 pawn guards b2, so White does not win the bishop there: the careful fill goes on from b2 to c1.
    const char* guarded = "4k3/1R6/8/8/8/p7/8/b3K3 b - - 0 1";
    EXPECT_EQ((std::vector<int>{1, 3}), BishopDistances(guarded, "a1", false, {"b2", "c1"}));
    EXPECT_EQ((std::vector<int>{1, 2}), BishopDistances(guarded, "a1", true, {"b2", "c1"}));
}

TEST(BishopReach, WhiteKingDoesNotStopASlide)
{
    // h2 lies beyond the g3 king on the slide from e5: two moves, where going round would take three.
    for (bool afterMove : {false, true}) {
        SCOPED_TRACE(afterMove);
        EXPECT_EQ((std::vector<int>{1, 2, 2}),
                  BishopDistances("4k3/8/8/8/8/6K1/8/b7 b - - 0 1", "a1", afterMove, {"e5", "g3", "h2"}));
    }
}

TEST(RookConfinement, CountsRooksHemmingInTheKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        int count;
    };
    const TCase cases[] = {
        {"no White rook", "7k/8/8/8/8/8/8/K7 w - - 0 1", 0},
        {"one on the next file, one on the next rank", "7k/R7/8/8/8/8/8/K5R1 w - - 0 1", 2},
        {"beside the king and undefended", "6Rk/8/8/8/8/8/8/K7 b - - 0 1", 0},
        {"beside the king and defended", "6Rk/8/8/8/8/8/8/K5R1 b - - 0 1", 2},
        {"attacked by a Black rook", "7k/8/8/8/8/8/8/r5RK w - - 0 1", 0},
        {"the White minor piece does not block", "7k/8/8/8/6B1/8/8/K5R1 w - - 0 1", 1},
        {"the Black minor piece does not block", "7k/8/8/6n1/8/8/8/K5R1 w - - 0 1", 1},
        {"a pawn blocks", "7k/8/8/6p1/8/8/8/K5R1 w - - 0 1", 0},
        {"on the king's rank with a clear line", "R6k/8/8/8/8/8/8/K7 b - - 0 1", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.count, CountRooksConfiningBlackKing(p));
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(SquareHelpers, NearestListedSquare)
{
    TSquareList64 list;
    list.Clear();
    list.m_bySquares[0] = Sq("b3");
    EXPECT_EQ(Sq("b3"), FindNearestSquareInList(list, Sq("e5"))); // empty: the first byte
    for (const char* s : {"a1", "g7", "c3", "h8"})
        list.AddUnique(Sq(s));
    EXPECT_EQ(Sq("g7"), FindNearestSquareInList(list, Sq("e5"))); // g7 and c3 both two away: the first listed
    EXPECT_EQ(Sq("a1"), FindNearestSquareInList(list, Sq("b1")));
}

TEST(SquareHelpers, CoverByBlackPiecesOtherThanTheKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool covered;
    };
    const TCase cases[] = {
        {"a rook on the file", "3r3k/8/8/8/8/8/8/K7 w - - 0 1", "d4", true},
        {"a pawn chain ending at a knight", "6nk/8/5p2/4p3/8/8/8/K7 w - - 0 1", "d4", true},
        {"a pawn chain held only by the king", "8/6k1/5p2/4p3/8/8/8/K7 w - - 0 1", "d4", false},
        {"the king alone", "8/8/8/8/3k4/8/8/K7 w - - 0 1", "d5", false},
        {"a rook pinned on a diagonal", "8/7k/8/5r2/8/3B4/8/K7 w - - 0 1", "d5", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.covered, IsSquareCoveredByBlackNonKing(PositionFromFen(c.fen), FileOf(Sq(c.square)),
                                                           RankOf(Sq(c.square))));
    }
}

TEST(SquareHelpers, WhiteKnightJumpsToSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool result;
    };
    const TCase cases[] = {
        {"a free knight", "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "c3", true},
        {"not a jump away", "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "c4", false},
        {"no knight", "4k3/8/8/8/8/8/8/1B2K3 w - - 0 1", "c3", false},
        {"pinned on a diagonal", "4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1", "f3", false},
        {"beside its king, not pinned", "4k3/8/8/8/8/8/3N4/4K3 w - - 0 1", "f3", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, CanWhiteKnightMoveToSquare(PositionFromFen(c.fen), FileOf(Sq(c.square)),
                                                       RankOf(Sq(c.square))));
    }
    // A knight jump is a clear path whatever stands around; an unaligned pair that is no jump is not.
    const TChessboard p = PositionFromFen("4k3/8/8/1nnn4/1nNn4/1nnn4/8/5K2 w - - 0 1");
    EXPECT_TRUE(IsLineOrKnightPathClear(p, 2, 3, 2, 3, 4, 4)); // c4-e5 out of the ring
    EXPECT_FALSE(IsLineOrKnightPathClear(p, -1, -1, 0, 0, 3, 1));
}

TEST(FlightsAndRays, WhiteKingFlightsWithTheKingOnItsSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        int onBoard;  // flights with the king standing
        bool lifted;  // a flight with the king lifted
    };
    const TCase cases[] = {
        {"checked along the rank: f1 behind the king", "4k3/8/8/8/8/8/8/r3K3 w - - 0 1", 4, true},
        {"only the square behind the king", "4k3/8/8/8/8/8/r7/r3K3 w - - 0 1", 1, false},
        {"checked from both sides", "4k3/8/8/8/8/8/r7/r3K2r w - - 0 1", 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.onBoard, CountWhiteKingFlightSquaresKingOnBoard(p));
        EXPECT_EQ(c.onBoard != 0, HasWhiteKingFlightSquareKingOnBoard(p));
        EXPECT_EQ(c.lifted, p.HasWhiteKingFlightSquare());
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(FlightsAndRays, RaysAndExits)
{
    const TChessboard p = PositionFromFen("4k3/8/8/8/8/2B5/P7/Rn2K2Q w - - 0 1");
    EXPECT_EQ(255, FindWhiteBishopOrQueenOnRay(p, 0, 0, -1, 0)); // off the edge at once
    EXPECT_EQ(Sq("c3"), FindWhiteBishopOrQueenOnRay(p, 0, 0, 1, 1));
    EXPECT_EQ(Sq("h1"), FindWhiteBishopOrQueenOnRay(p, 4, 0, 1, 0));
    EXPECT_EQ(255, FindWhiteBishopOrQueenOnRay(p, 0, 2, 0, -1)); // a2 pawn first
    EXPECT_EQ(255, FindWhiteBishopOrQueenOnRay(p, 3, 0, -1, 0)); // the b1 knight is Black
    EXPECT_EQ(1, CountOrthogonalExits(p, Sq("a1")));            // b1 holds a Black piece, a2 a White one
    EXPECT_EQ(1, CountDiagonalExits(p, Sq("a1")));
    EXPECT_EQ(4, CountOrthogonalExits(p, Sq("e4")));            // empty square: every neighbour
    EXPECT_EQ(3, CountOrthogonalExits(p, Sq("b1")));            // Black knight: a1 (White), c1 and b2
}

TEST(FlightsAndRays, WhitePieceCloseToBlackKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool close;
    };
    // The Black king stands on e5 throughout.
    const TCase cases[] = {
        {"knight three files, two ranks away", "8/8/8/4k3/8/1N6/8/K7 w - - 0 1", "b3", true},
        {"knight three files, three ranks away", "8/8/8/4k3/8/8/1N6/K7 w - - 0 1", "b2", false},
        {"rook reaching the next file", "8/8/8/1R2k3/8/8/8/K7 w - - 0 1", "b5", true},
        {"rook blocked before the next file", "8/8/8/1Rp1k3/8/8/8/K7 w - - 0 1", "b5", false},
        {"rook whose first step is beside the king", "8/8/8/2Rpk3/8/8/8/K7 w - - 0 1", "c5", true},
        {"rook far off every line", "8/8/8/4k3/8/8/8/K6R w - - 0 1", "h1", false},
        {"pawn two ranks below", "8/8/8/4k3/8/3P4/8/K7 w - - 0 1", "d3", true},
        {"pawn above the king", "8/8/3P4/4k3/8/8/8/K7 w - - 0 1", "d6", false},
        {"pawn three files away", "8/8/8/4k3/1P6/8/8/K7 w - - 0 1", "b4", false},
        {"bishop on the king's file", "8/8/8/4k3/8/4B3/8/K7 w - - 0 1", "e3", true},
        {"bishop with an open diagonal", "8/8/8/4k3/8/8/8/B6K w - - 0 1", "a1", true},
        {"bishop with a blocked diagonal", "8/8/8/4k3/8/2p5/8/B6K w - - 0 1", "a1", false},
        {"queen along its rank", "8/8/Q7/4k3/8/8/8/K7 w - - 0 1", "a6", true},
        {"queen along its diagonal", "Q7/8/8/4k3/8/8/8/K7 w - - 0 1", "a8", true},
        {"queen blocked on its diagonal", "Q7/1P6/8/4k3/8/8/8/K7 w - - 0 1", "a8", false},
        {"the White king", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", "e3", false},
        {"an empty square", "8/8/8/4k3/8/8/8/K7 w - - 0 1", "e3", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.close, IsWhitePieceCloseToBlackKing(PositionFromFen(c.fen), FileOf(Sq(c.square)),
                                                        RankOf(Sq(c.square))));
    }
}

TEST(BlackPieceReach, ByKindAndByUnmasking)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* target;
        bool reached;
    };
    const TCase cases[] = {
        {"king through a free common neighbour", "8/8/8/4k3/8/8/8/K7 b - - 0 1", "e5", "e3", true},
        {"king whose common neighbours are covered", "8/8/8/4k3/R7/8/8/K7 b - - 0 1", "e5", "e3", false},
        {"king next to the target", "8/8/8/4k3/8/8/8/K7 b - - 0 1", "e5", "e4", false},
        {"short castling down the f-file", "4k2r/8/8/8/8/8/8/K7 b k - 0 1", "e8", "f5", true},
        {"short castling over an attacked f8", "4k2r/8/8/8/8/8/8/K4R2 b k - 0 1", "e8", "f5", false},
        {"long castling down the d-file", "r3k2r/8/8/8/8/8/8/K4R2 b kq - 0 1", "e8", "d4", true},
        {"rook with a clear line", "3rk3/8/8/8/8/8/8/K7 b - - 0 1", "d8", "d2", false},
        {"rook taking the one White piece between", "3rk3/8/8/3N4/8/8/8/K7 b - - 0 1", "d8", "d2", true},
        {"rook behind its own pawn", "3rk3/8/8/3p4/8/8/8/K7 b - - 0 1", "d8", "d2", false},
        {"rook round a corner", "4k3/8/8/8/8/8/8/K6r b - - 0 1", "h1", "d5", true},
        {"bishop bearing on the target", "4k3/8/8/8/8/8/8/K1b5 b - - 0 1", "c1", "e3", true},
        {"pawn promoting a knight's jump away", "4k3/8/8/8/8/8/3p4/K7 b - - 0 1", "d2", "e3", true},
        {"pawn promoting on a diagonal", "4k3/8/8/8/8/8/3p4/K7 b - - 0 1", "d2", "f3", true},
        {"pawn promoting out of reach", "4k3/8/8/8/8/8/3p4/K7 b - - 0 1", "d2", "g5", false},
        {"pawn pushing to attack", "4k3/8/8/8/4p3/8/8/K7 b - - 0 1", "e4", "d2", true},
        {"pinned bishop along its pin line", "4k3/3b4/8/1B6/8/8/8/K7 b - - 0 1", "d7", "a4", true},
        {"pinned bishop off its pin line", "4k3/3b4/8/1B6/8/8/8/K7 b - - 0 1", "d7", "e6", false},
        {"the same bishop unpinned", "4k3/3b4/8/8/8/8/8/K7 b - - 0 1", "d7", "e6", true},
        {"bishop stepping off a rook's file", "4k3/8/8/3r4/3b4/8/8/K7 b - - 0 1", "d4", "d1", true},
        {"bishop on the file with nothing behind", "4k3/8/8/8/3b4/8/8/K7 b - - 0 1", "d4", "d1", false},
        {"king stepping off a bishop's diagonal", "8/1b6/2k5/8/8/8/8/K7 b - - 0 1", "c6", "f3", true},
        {"knight jumping to attack", "4k3/8/8/8/8/8/8/K5n1 b - - 0 1", "g1", "e5", true},
        {"knight two jumps away", "4k3/8/8/8/8/8/8/K5n1 b - - 0 1", "g1", "e4", false},
        {"a White piece on the from square", "4k3/8/8/8/8/8/8/K5N1 b - - 0 1", "g1", "e4", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reached, CanBlackPieceReachSquare(PositionFromFen(c.fen), Sq(c.from), Sq(c.target)));
    }
}

TEST(PawnCaptureTests, PawnsAndBishopsOntoASquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* target;
        const char* pawn; // FindWhitePawnCapturingOn: a square, "both" (64) or "none" (255)
    };
    const TCase cases[] = {
        {"both pawns", "4k3/8/8/8/8/8/3P1P2/4K3 w - - 0 1", "e3", "both"},
        {"the right pawn pinned on a diagonal", "4k3/8/8/8/7b/8/3P1P2/4K3 w - - 0 1", "e3", "d2"},
        {"the pinned pawn along its pin line", "4k3/8/8/8/7b/8/3P1P2/4K3 w - - 0 1", "g3", "f2"},
        {"a pawn pinned on its king's file", "4r1k1/8/8/8/8/8/4P3/4K3 w - - 0 1", "d3", "none"},
        {"the 2nd rank", "4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", "e2", "none"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard p = PositionFromFen(c.fen);
        const int f = FileOf(Sq(c.target)), r = RankOf(Sq(c.target));
        const uint8_t expected = std::string(c.pawn) == "both" ? 64 : std::string(c.pawn) == "none" ? 255 : Sq(c.pawn);
        EXPECT_EQ(expected, FindWhitePawnCapturingOn(p, f, r));
        EXPECT_EQ(expected != 255, p.CanWhitePawnCaptureOn(f, r));
    }
    const TChessboard bishops = PositionFromFen("4k3/8/8/8/1b1p4/8/3B4/1B2K3 w - - 0 1");
    EXPECT_TRUE(CanWhiteBishopMoveTo(bishops, 2, 2));  // c3 along the d2 bishop's pin line
    EXPECT_FALSE(CanWhiteBishopMoveTo(bishops, 4, 2)); // e3 only off it
    EXPECT_FALSE(CanWhiteBishopMoveTo(bishops, 4, 4)); // e5 behind the d4 pawn
    EXPECT_TRUE(CanWhiteBishopMoveTo(bishops, 2, 1));  // c2 from b1
    EXPECT_FALSE(CanWhiteBishopMoveTo(PositionFromFen("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1"), 2, 2));
}

TEST(PawnCaptureTests, PinsMovablePawnsAndOpenFiles)
{
    const TChessboard queen = PositionFromFen("4k3/8/8/8/8/8/8/K3Q3 w - - 0 1");
    EXPECT_TRUE(IsPinnedToBlackKingAt(queen, Sq("e7")));  // empty, next to the king, the queen behind
    EXPECT_TRUE(IsPinnedToBlackKingAt(queen, Sq("e4")));
    EXPECT_FALSE(IsPinnedToBlackKingAt(queen, Sq("d7"))); // nothing behind on the diagonal
    EXPECT_FALSE(IsPinnedToBlackKingAt(queen, Sq("e8")));
    const TChessboard blocked = PositionFromFen("4k3/4p3/8/8/8/8/8/K3Q3 w - - 0 1");
    EXPECT_TRUE(IsPinnedToBlackKingAt(blocked, Sq("e7")));
    EXPECT_FALSE(IsPinnedToBlackKingAt(blocked, Sq("e5"))); // e7 stands between

    struct TCase {
        const char* name;
        const char* fen;
        int movable;
    };
    const TCase pawns[] = {
        {"a blocked pawn", "4k3/8/8/8/3p4/3P4/8/4K3 w - - 0 1", 0},
        {"a blocked pawn that can capture", "4k3/8/8/8/3pn3/3P4/8/4K3 w - - 0 1", 1},
        {"a pawn pinned on a diagonal", "4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1", 0},
        {"two free pawns", "4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", 2},
    };
    for (const TCase& c : pawns) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.movable, CountMovableWhitePawns(PositionFromFen(c.fen)));
    }

    const TChessboard open = PositionFromFen("4k3/8/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(IsFileBelowEmptyAndUnguarded(open, Sq("h4")));
    EXPECT_TRUE(IsFileBelowEmptyAndUnguarded(open, Sq("b1"))); // the 1st rank
    EXPECT_FALSE(IsFileBelowEmptyAndUnguarded(open, Sq("b3"))); // the White king covers b2 and b1
    EXPECT_FALSE(IsFileBelowEmptyAndUnguarded(PositionFromFen("4k3/8/8/8/8/8/7p/K7 w - - 0 1"), Sq("h4")));
}

TEST(WhitePieceCaptureTests, AfterAWhiteMovePlayedInPlace)
{
    struct TCase {
        const char* name;
        const char* fen;
        TMove move;
        const char* square;
        bool capturable;
    };
    const TCase cases[] = {
        {"the castled rook on f1", "5rk1/8/8/8/8/8/8/4K2R w K - 0 1", M("e1", "g1"), "f1", true},
        {"the castled rook out of reach", "6k1/8/8/8/8/8/8/4K2R w K - 0 1", M("e1", "g1"), "f1", false},
        {"the pawn taken en passant no longer blocks", "4k3/8/8/3pP3/8/8/7K/3r4 w - d6 0 1", M("e5", "d6"), "d6",
         true},
        {"a quiet move leaves the rook its capture", "4k3/8/8/8/8/6Nr/8/R3K3 w - - 0 1", M("a1", "a2"), "g3", true},
        {"a check leaves only the king", "4k3/8/8/8/8/6Nr/8/R3K3 w - - 0 1", M("a1", "a8"), "g3", false},
        {"the checker itself, by another piece", "4k3/8/8/8/4b3/8/8/R3K3 w - - 0 1", M("a1", "a8"), "a8", true},
        {"a checker next to the king", "4k3/8/8/8/8/8/8/3RK3 w - - 0 1", M("d1", "d8"), "d8", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.capturable, CanBlackCaptureAfterWhiteMove(p, Sq(c.square), c.move));
        EXPECT_UNCHANGED(p, before);
    }
}

TEST(WhitePieceCaptureTests, MovedPieceSafeNearTheKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool safe;
    };
    const TCase cases[] = {
        {"two squares from the king, untouchable", "7k/8/5Q2/8/8/8/8/K7 b - - 0 1", "d4", "f6", true},
        {"taken by a rook", "5r1k/8/5Q2/8/8/8/8/K7 b - - 0 1", "d4", "f6", false},
        {"four files away", "7k/8/3Q4/8/8/8/8/K7 b - - 0 1", "d4", "d6", false},
        {"after a pass", "7k/8/5Q2/8/8/8/8/K7 b - - 0 1", "f6", "f6", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        p.m_lastMove = M(c.from, c.to);
        EXPECT_EQ(c.safe, IsMovedWhitePieceSafeNearBlackKing(p));
    }
}

TEST(CheckAvailability, UncapturableSafeAndDangerousChecks)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool uncapturable;
        bool safe;
    };
    const TCase white[] = {
        {"a king step uncovers the rook", "4k3/8/8/8/4K3/8/8/4R3 w - - 0 1", true, true},
        {"the only king steps stay on the line", "4k3/8/8/8/3PKP2/3PPP2/8/4R3 w - - 0 1", false, false},
        {"a protected double step taken en passant", "8/8/8/3k4/5p2/6N1/4P3/K7 w - - 0 1", false, false},
        {"the same double step without the Black pawn", "8/8/8/3k4/8/6N1/4P3/K7 w - - 0 1", true, false},
        {"asked with Black to move, after its pass", "4k3/8/8/8/8/8/8/K6R b - - 0 1", true, true},
        {"asked with Black to move and in check", "4k3/8/8/8/8/8/8/K3R3 b - - 0 1", false, false},
    };
    for (const TCase& c : white) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.uncapturable, HasWhiteUncapturableCheck(p));
        EXPECT_EQ(c.safe, HasWhiteSafeCheck(p));
        EXPECT_UNCHANGED(p, before);
    }

    struct TBlackCase {
        const char* name;
        const char* fen;
        int count;
    };
    const TBlackCase black[] = {
        {"two checks by a far rook", "r6k/8/8/8/8/8/8/4K3 b - - 0 1", 2},
        {"one of them taken by a knight", "r6k/8/8/8/8/8/2N5/4K3 b - - 0 1", 1},
        {"White to move and in check", "r6k/8/8/8/8/8/8/r3K3 w - - 0 1", 1},
        {"White to move: after White's pass", "r6k/8/8/8/8/8/2N5/4K3 w - - 0 1", 1},
        {"an unprotected checker next to the king", "7k/8/8/8/8/7p/8/6K1 b - - 0 1", 0},
        {"a checker the rook takes", "k7/8/8/8/8/7p/8/6KR b - - 0 1", 0},
        {"a protected checker next to the king, and a far one", "k7/7r/8/8/8/7p/8/6K1 b - - 0 1", 2},
    };
    for (const TBlackCase& c : black) {
        SCOPED_TRACE(c.name);
        TChessboard p = PositionFromFen(c.fen);
        const TChessboard before = p;
        EXPECT_EQ(c.count, CountBlackDangerousChecks(p));
        EXPECT_EQ(c.count != 0, CanBlackGiveDangerousCheck(p));
        EXPECT_UNCHANGED(p, before);
    }
}

// Ra8+ Kf7 Ra1 Kg8: the check Ra8+ would bring back the board after the first check, so it no longer counts with
// White to move, while the plain test and the test with Black to move still see it.
TEST(CheckAvailability, RepeatedCheckDoesNotCount)
{
    TChessboard line[6];
    line[0] = PositionFromFen("6k1/6pp/8/8/8/8/8/R1K5 w - - 0 1");
    line[0].m_wPliesLeft = 9;
    const TMove moves[4] = {M("a1", "a8"), M("g8", "f7"), M("a8", "a1"), M("f7", "g8")};
    for (int i = 0; i < 4; ++i) {
        line[i + 1] = line[i];
        line[i + 1].m_pParent = &line[i];
        TMove m = moves[i];
        ASSERT_NE(0, i % 2 == 0 ? line[i + 1].MakeWhiteMove(&m) : line[i + 1].MakeBlackMove(&m, false));
    }
    TChessboard& p = line[4];
    const TChessboard before = p;
    EXPECT_TRUE(HasWhiteUncapturableCheck(p));
    EXPECT_FALSE(HasWhiteUncapturableCheckAnySide(p));
    EXPECT_UNCHANGED(p, before);
    // Two plies earlier the same check repeats nothing yet.
    EXPECT_TRUE(HasWhiteUncapturableCheckAnySide(line[2]));
    // Black to move: the answer after Black's pass, repetitions included.
    EXPECT_TRUE(HasWhiteUncapturableCheckAnySide(line[3]));
}

} // namespace
