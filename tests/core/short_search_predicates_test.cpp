// The short searches and reply-ordering predicates: White's threat moves and Black's only replies, the short reply
// searches, and the small board tests of the reply ordering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_hooks.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

TMove M(const char* from, const char* to, uint8_t kind = 0) { return MakeMove(Sq(from), Sq(to), kind); }

// ---- Brute-force mate tests through the replay move maker, standing in for the searches' tests ---------------

bool MakeForOracle(const TChessboard& parent, TMove move, TChessboard& child)
{
    child = parent;
    child.m_pParent = const_cast<TChessboard*>(&parent);
    return parent.IsWhiteToMove() ? child.MakeWhiteMoveForReplay(&move) != 0
                                  : child.MakeBlackMoveForReplay(&move, false) != 0;
}

bool HasLegalMoveByMaking(const TChessboard& p)
{
    TChessboard child;
    for (const TMove& m : AllMoves(p))
        if (MakeForOracle(p, m, child))
            return true;
    return false;
}

bool IsMatedByMaking(const TChessboard& p)
{
    return p.IsSquareAttackedByWhite(p.m_byBlackKingFile, p.m_byBlackKingRank) && !HasLegalMoveByMaking(p);
}

bool OracleMateInOne(TChessboard& p)
{
    if (p.m_wPliesLeft < 1)
        return false;
    TChessboard child;
    for (const TMove& m : AllMoves(p))
        if (MakeForOracle(p, m, child) && IsMatedByMaking(child))
            return true;
    return false;
}

// Within three plies (as the searches' test with the plies the position has left).
bool OracleMateInTwo(TChessboard& p)
{
    if (OracleMateInOne(p))
        return true;
    if (p.m_wPliesLeft < 3)
        return false;
    TChessboard child, grandchild;
    for (const TMove& m : AllMoves(p)) {
        if (!MakeForOracle(p, m, child))
            continue;
        bool anyReply = false, allMated = true;
        for (const TMove& r : AllMoves(child)) {
            if (!MakeForOracle(child, r, grandchild))
                continue;
            anyReply = true;
            if (!OracleMateInOne(grandchild)) {
                allMated = false;
                break;
            }
        }
        if (anyReply && allMated)
            return true;
    }
    return false;
}

// Installs the oracles for the time of a test.
class TOracleHooks {
public:
    TOracleHooks() : m_saved(SearchHooks)
    {
        SearchHooks.m_pfnHasWhiteMateInOne = &OracleMateInOne;
        SearchHooks.m_pfnHasWhiteMateInTwo = &OracleMateInTwo;
    }
    ~TOracleHooks() { SearchHooks = m_saved; }

private:
    TSearchHooks m_saved;
};

// The position after Black's pass, White to move.
TChessboard AfterBlackPass(const TChessboard& p)
{
    TChessboard pass = p;
    pass.m_pParent = const_cast<TChessboard*>(&p);
    pass.m_wPliesLeft = static_cast<uint16_t>(p.m_wPliesLeft - 1);
    const uint8_t king = p.BlackKingSquare();
    pass.m_lastMove = MakeMove(king, king);
    return pass;
}

std::vector<std::string> Listed(const TMove* moves, int count)
{
    return SortedNames(std::vector<TMove>(moves, moves + count));
}

bool Contains(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// ---- White's threat moves ---------------------------------------------------------------------------------------

// Black can take the piece that has just moved to t (en passant of a pawn that has just double-stepped too).
bool CanBlackTakeMovedPiece(const TChessboard& after, uint8_t t)
{
    TChessboard child;
    const bool doubleStep = after.m_board[t] == WP && RankOf(t) == 3 && after.m_lastMove.from == t - 16;
    for (const TMove& r : AllMoves(after))
        if ((r.to == t || (doubleStep && r.to == t - 8 && after.m_board[r.from] == BP)) && MakeForOracle(after, r, child))
            return true;
    return false;
}

int CountLegalByMaking(const TChessboard& p)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = p.GenerateAllMoves(moves);
    int n = 0;
    TChessboard child;
    for (int i = 0; i < count; ++i)
        n += MakeForOracle(p, moves[i], child) ? 1 : 0;
    return n;
}

// Every listed move is legal and listed once; every legal check is listed by all three forms; the Count form's
// moves are among the Add form's; a non-capture that threatens mate in one is listed by the List and Count forms,
// and one whose piece Black cannot take and that threatens mate in two by the Count form; and no listed quiet
// non-capture lacks its reason.
TEST(ThreatMoves, AgreeWithBruteForceOnRandomPositions)
{
    TOracleHooks hooks;
    int tested = 0;
    for (TChessboard& random : RandomPositions(3000, 1818)) {
        int pieces = 0;
        for (uint8_t code : random.m_board)
            pieces += code != EMPTY ? 1 : 0;
        if (!random.IsWhiteToMove() || pieces > 7)
            continue;
        ++tested;
        TTestRoot root(random);
        const TChessboard before = *root;
        TMove list[TChessboard::MAX_GENERATED_MOVES], count[TChessboard::MAX_GENERATED_MOVES],
            add[TChessboard::MAX_GENERATED_MOVES];
        const int nl = ListWhiteThreatMovesVerify(*root, list);
        const int nc = CountWhiteThreatMoves(*root, count);
        const int na = AddWhiteThreatMoves3Verify(*root, 0, add);
        EXPECT_UNCHANGED(*root, before);
        const std::vector<std::string> listed = Listed(list, nl), counted = Listed(count, nc), added = Listed(add, na);
        const std::string fen = root->GetFEN(true);
        EXPECT_EQ(listed.end(), std::adjacent_find(listed.begin(), listed.end())) << fen;
        EXPECT_EQ(counted.end(), std::adjacent_find(counted.begin(), counted.end())) << fen;
        EXPECT_EQ(added.end(), std::adjacent_find(added.begin(), added.end())) << fen;
        for (const std::string& name : counted)
            EXPECT_TRUE(Contains(added, name.c_str())) << name << " " << fen;

        TChessboard child;
        for (const TMove& m : AllMoves(*root)) {
            const std::string name = MoveName(m);
            // The search's move maker also refuses moves after which White cannot mate (two knights alone).
            TChessboard searchChild = *root;
            searchChild.m_pParent = &*root;
            TMove made = m;
            if (!MakeForOracle(*root, m, child) || searchChild.MakeWhiteMove(&made) == 0) {
                EXPECT_FALSE(Contains(listed, name.c_str()) || Contains(counted, name.c_str())
                             || Contains(added, name.c_str()))
                    << name << " " << fen;
                continue;
            }
            if (child.m_chBlackKingChecker >= 0) {
                EXPECT_TRUE(Contains(listed, name.c_str()) && Contains(counted, name.c_str())
                            && Contains(added, name.c_str()))
                    << name << " " << fen;
                continue;
            }
            const bool capture = root->m_board[m.to] != EMPTY;
            const TChessboard pass = AfterBlackPass(child);
            TChessboard passCopy = pass;
            const bool one = OracleMateInOne(passCopy), two = OracleMateInTwo(passCopy);
            if (!capture && one) {
                EXPECT_TRUE(Contains(listed, name.c_str())) << name << " " << fen;
                EXPECT_TRUE(Contains(counted, name.c_str())) << name << " " << fen;
            }
            if (!capture && two && !CanBlackTakeMovedPiece(child, m.to)) {
                EXPECT_TRUE(Contains(counted, name.c_str())) << name << " " << fen;
            }
            const int replies = CountLegalByMaking(child);
            if (!capture && replies > 1) {
                if (Contains(listed, name.c_str())) {
                    EXPECT_TRUE(one) << name << " " << fen;
                }
                if (Contains(counted, name.c_str())) {
                    EXPECT_TRUE(two) << name << " " << fen;
                }
            }
        }
    }
    EXPECT_GT(tested, 100);
}

// The edge cases: a quiet move leaving Black one legal move is taken without a threat test (not by the Count
// form); a quiet non-capture that threatens only a mate in two is left out of the List form; a capture whose piece
// Black cannot take back is listed for a mate-in-two threat.
TEST(ThreatMoves, FormsDifferAsTheirRulesSay)
{
    TOracleHooks hooks;
    struct TCase {
        const char* what;
        const char* fen;
        const char* move;
        bool list, count, add;
    } const cases[] = {
        {"one legal reply left", "8/8/8/6R1/8/2K5/8/2B4k w - - 0 1", "c1b2", true, false, true},
        {"quiet mate-in-two threat", "2k5/8/5Q2/R7/6P1/8/7K/8 w - - 0 1", "a5h5", false, true, true},
        {"protected capture, mate-in-two threat", "K7/8/1k6/5R2/R4n2/8/8/8 w - - 0 1", "a4f4", true, true, true},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen);
        TMove list[TChessboard::MAX_GENERATED_MOVES], count[TChessboard::MAX_GENERATED_MOVES],
            add[TChessboard::MAX_GENERATED_MOVES];
        EXPECT_EQ(c.list, Contains(Listed(list, ListWhiteThreatMovesVerify(*root, list)), c.move)) << c.what;
        EXPECT_EQ(c.count, Contains(Listed(count, CountWhiteThreatMoves(*root, count)), c.move)) << c.what;
        EXPECT_EQ(c.add, Contains(Listed(add, AddWhiteThreatMoves3Verify(*root, 0, add)), c.move)) << c.what;
    }
    // The fixture of the second case threatens a mate in two and no mate in one.
    TTestRoot root("2k5/8/5Q2/R7/6P1/8/7K/8 w - - 0 1");
    TChessboard child;
    ASSERT_TRUE(MakeForOracle(*root, M("a5", "h5"), child));
    TChessboard pass = AfterBlackPass(child);
    EXPECT_FALSE(OracleMateInOne(pass));
    EXPECT_TRUE(OracleMateInTwo(pass));
}

TEST(ThreatMoves, AddFormSkipsMovesAlreadyListed)
{
    TOracleHooks hooks;
    TTestRoot root("2k5/8/5Q2/R7/6P1/8/7K/8 w - - 0 1");
    TMove fresh[TChessboard::MAX_GENERATED_MOVES], given[TChessboard::MAX_GENERATED_MOVES];
    const int n = AddWhiteThreatMoves3Verify(*root, 0, fresh);
    ASSERT_GT(n, 2);
    given[0] = fresh[1];
    given[0].kind |= MOVE_MARK_NODE_FILTER; // marks do not make another move
    const int m = AddWhiteThreatMoves3Verify(*root, 1, given);
    ASSERT_EQ(n, m);
    EXPECT_EQ(Listed(fresh, n), Listed(given, m));
    EXPECT_EQ(MoveName(fresh[0]), MoveName(given[1]));
}

// ---- Black's only reply ----------------------------------------------------------------------------------------

// Black to move: the only reply after which White has no mate in one (White's deeper mates by checks are not
// known to the predicate yet), none when a reply leaves White unable to mate; made by the search's move maker.
TEST(OnlyBlackReply, ToThreatAgreesWithBruteForce)
{
    TOracleHooks hooks;
    int tested = 0, found = 0;
    for (TChessboard& random : RandomPositions(3000, 918)) {
        int pieces = 0;
        for (uint8_t code : random.m_board)
            pieces += code != EMPTY ? 1 : 0;
        if (random.IsWhiteToMove() || pieces > 7)
            continue;
        ++tested;
        TTestRoot root(random);
        int qualifying = 0;
        bool refuted = false;
        TMove last{};
        for (const TMove& m : AllMoves(*root)) {
            TChessboard child = *root;
            child.m_pParent = &*root;
            TMove made = m;
            const uint8_t result = child.MakeBlackMove(&made, false);
            if (result == 0)
                continue;
            if ((result & 0x80) != 0)
                refuted = true;
            else if (!OracleMateInOne(child) && ++qualifying <= 2)
                last = m;
        }
        const TChessboard before = *root;
        TMove out = M("a1", "a1");
        const bool only = FindOnlyBlackReplyToThreat(*root, &out);
        EXPECT_UNCHANGED(*root, before);
        const std::string fen = root->GetFEN(true);
        EXPECT_EQ(!refuted && qualifying == 1, only) << fen;
        if (only) {
            ++found;
            EXPECT_EQ(MoveName(last), MoveName(out)) << fen;
        }
    }
    EXPECT_GT(tested, 100);
    EXPECT_GT(found, 3);
}

TEST(OnlyBlackReply, ToCheck)
{
    TOracleHooks hooks;
    struct TCase {
        const char* what;
        const char* fen;
        bool only;
        const char* out; // the move written, "" when none
    } const cases[] = {
        {"two flights: false at once", "4k3/8/8/8/8/8/8/K3R3 b - - 0 1", false, ""},
        {"the capture of the checker", "R6k/6pp/8/8/2P5/8/7K/r7 b - - 0 1", true, "a1a8"},
        {"a capture after which White cannot mate ends the test", "R6k/6pp/8/8/8/8/7K/r7 b - - 0 1", false, ""},
        {"the block is mated: none qualifies", "R6k/5npp/8/8/8/8/8/7K b - - 0 1", false, ""},
        {"two blocks hold: the second is written", "R6k/5npp/8/8/8/8/3r4/7K b - - 0 1", false, "d2d8"},
        {"not in check: the only move", "7k/8/6K1/8/8/8/8/8 b - - 0 1", true, "h8g8"},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        TMove out = M("a1", "a1");
        EXPECT_EQ(c.only, FindOnlyBlackReplyToCheck(*root, &out)) << c.what;
        EXPECT_EQ(std::string(c.out).empty() ? "a1a1" : c.out, MoveName(out)) << c.what;
        EXPECT_UNCHANGED(*root, before);
    }
}

} // namespace
