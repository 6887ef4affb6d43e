// The short searches and reply-ordering predicates: White's threat moves and Black's only replies, the short reply
// searches, and the small board tests of the reply ordering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "generation_fixtures.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

namespace {

#define EXPECT_UNCHANGED(position, before) EXPECT_EQ(0, std::memcmp(&(position), &(before), sizeof(TChessboard)))

TMove M(const char* from, const char* to, uint8_t kind = 0) { return MakeMove(Sq(from), Sq(to), kind); }

// Every pseudo-legal move of the side to move, in a fixed array (no allocation in the brute-force loops).
struct TMoveArray {
    TMove m_moves[TChessboard::MAX_GENERATED_MOVES];
    int m_nCount = 0;
    const TMove* begin() const { return m_moves; }
    const TMove* end() const { return m_moves + m_nCount; }
};

TMoveArray Moves(const TChessboard& p)
{
    TMoveArray a;
    a.m_nCount = p.GenerateAllMoves(a.m_moves);
    return a;
}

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
    for (const TMove& m : Moves(p))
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
    for (const TMove& m : Moves(p))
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
    for (const TMove& m : Moves(p)) {
        if (!MakeForOracle(p, m, child))
            continue;
        bool anyReply = false, allMated = true;
        for (const TMove& r : Moves(child)) {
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

// Black takes the piece on the square by a legal move (en passant of a pawn that has just double-stepped there too).
bool CanBlackTakeMovedPieceByMaking(const TChessboard& after, uint8_t t)
{
    TChessboard child;
    const bool doubleStep = after.m_board[t] == WP && after.m_lastMove.to == t && after.m_lastMove.from == t - 16;
    for (const TMove& r : Moves(after))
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
        for (const TMove& m : Moves(*root)) {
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
            if (!capture && two && !CanBlackTakeMovedPieceByMaking(child, m.to)) {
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
        for (const TMove& m : Moves(*root)) {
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

// ---- Short reply searches --------------------------------------------------------------------------------------

// Random positions with few pieces and the given side to move, each with a search context of its own.
template <typename Visit>
void ForSmallRandomPositions(unsigned seed, bool whiteToMove, int maxPieces, Visit&& visit)
{
    for (TChessboard& random : RandomPositions(3000, seed)) {
        int pieces = 0;
        for (uint8_t code : random.m_board)
            pieces += code != EMPTY ? 1 : 0;
        if (random.IsWhiteToMove() != whiteToMove || pieces > maxPieces)
            continue;
        TTestRoot root(random);
        const TChessboard before = *root;
        visit(*root);
        EXPECT_UNCHANGED(*root, before);
    }
}

// A Black reply made by the search's move maker on a copy linked to p: 0 refused, 1 made, 255 White cannot mate.
uint8_t MakeBlackForTest(TChessboard& p, const TMove& m, TChessboard& child)
{
    child = p;
    child.m_pParent = &p;
    TMove made = m;
    const uint8_t result = child.MakeBlackMove(&made, false);
    return result == 0 ? 0 : (result & 0x80) != 0 ? 255 : 1;
}

bool OracleMateWithinThreePlies(const TChessboard& after)
{
    TChessboard cut = after;
    if (cut.m_wPliesLeft > 3)
        cut.m_wPliesLeft = 3;
    return OracleMateInTwo(cut);
}

TEST(ShortReplySearches, EveryReplyAllowsShortMateAgreesWithBruteForce)
{
    TOracleHooks hooks;
    int trueAnswers = 0, positions = 0;
    ForSmallRandomPositions(4242, false, 6, [&](TChessboard& p) {
        bool expected = true, anyReply = false;
        TChessboard child;
        for (const TMove& m : Moves(p)) {
            const uint8_t made = MakeBlackForTest(p, m, child);
            if (made == 0)
                continue;
            anyReply = true;
            if (made == 255 || !OracleMateWithinThreePlies(child)) {
                expected = false;
                break;
            }
        }
        if (!anyReply)
            expected = p.m_chBlackKingChecker >= 0;
        EXPECT_EQ(expected, DoesEveryBlackReplyAllowShortMate(p)) << p.GetFEN(true);
        trueAnswers += expected ? 1 : 0;
        ++positions;
    });
    EXPECT_GT(positions, 100);
    EXPECT_GT(trueAnswers, 0);
    // Stalemate: false; checkmate: true.
    TTestRoot stalemate("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1"), mate("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1");
    EXPECT_FALSE(DoesEveryBlackReplyAllowShortMate(*stalemate));
    EXPECT_TRUE(DoesEveryBlackReplyAllowShortMate(*mate));
}

TEST(ShortReplySearches, ReplyAvoidingMateInOneAgreesWithBruteForce)
{
    TOracleHooks hooks;
    ForSmallRandomPositions(515, false, 7, [&](TChessboard& p) {
        bool expected = false, anyReply = false;
        TChessboard child;
        for (const TMove& m : Moves(p)) {
            const uint8_t made = MakeBlackForTest(p, m, child);
            if (made == 0)
                continue;
            anyReply = true;
            if (made == 255 || (child.m_chWhiteKingChecker < 0 && !OracleMateInOne(child)))
                expected = true;
        }
        if (!anyReply)
            expected = p.m_chBlackKingChecker < 0;
        EXPECT_EQ(expected, HasBlackReplyAvoidingMateInOne(p)) << p.GetFEN(true);
    });
    // The only reply that avoids the mate gives check: it does not count.
    TTestRoot checking("7k/5K2/6Q1/8/8/8/6P1/1r6 b - - 0 1");
    bool checkingEscape = false, otherEscape = false;
    TChessboard child;
    for (const TMove& m : Moves(*checking)) {
        const uint8_t made = MakeBlackForTest(*checking, m, child);
        if (made != 0 && (made == 255 || !OracleMateInOne(child)))
            (child.m_chWhiteKingChecker >= 0 ? checkingEscape : otherEscape) = true;
    }
    ASSERT_TRUE(checkingEscape && !otherEscape);
    EXPECT_FALSE(HasBlackReplyAvoidingMateInOne(*checking));
}

// The positions after Black's only defence, against brute force: exactly one reply without a mate within three
// plies, not a reply that leaves White unable to mate, and no en-passant capture possible afterwards.
TEST(ShortReplySearches, OnlyDefencePositionsAgreeWithBruteForce)
{
    TOracleHooks hooks;
    int appended = 0;
    ForSmallRandomPositions(77, true, 6, [&](TChessboard& p) {
        std::vector<std::string> expected;
        TChessboard child, reply, after;
        for (const TMove& m : Moves(p)) {
            TChessboard searchChild = p;
            searchChild.m_pParent = &p;
            TMove made = m;
            if (!MakeForOracle(p, m, child) || searchChild.MakeWhiteMove(&made) == 0)
                continue;
            int defences = 0;
            bool refuting = false;
            TChessboard defended;
            for (const TMove& r : Moves(searchChild)) {
                const uint8_t result = MakeBlackForTest(searchChild, r, reply);
                if (result == 0)
                    continue;
                if (result == 255 || !OracleMateWithinThreePlies(reply)) {
                    ++defences;
                    refuting = result == 255;
                    defended = reply;
                }
            }
            if (defences != 1 || refuting)
                continue;
            bool enPassant = false;
            for (const TMove& w : Moves(defended))
                enPassant = enPassant
                            || (defended.m_board[w.from] == WP && FileOf(w.from) != FileOf(w.to)
                                && defended.m_board[w.to] == EMPTY && MakeForOracle(defended, w, after));
            if (!enPassant)
                expected.push_back(defended.GetFEN(true));
        }
        std::vector<TChessboard> out;
        CollectOnlyDefencePositions(p, out, false);
        std::vector<std::string> found;
        for (const TChessboard& d : out)
            found.push_back(d.GetFEN(true));
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(expected, found) << p.GetFEN(true);
        appended += static_cast<int>(found.size());
    });
    EXPECT_GT(appended, 0);
}

// A line of moves made by the search's move makers from a root with a search context.
class TLine {
public:
    TLine(const char* fen, const std::vector<const char*>& moves) : m_root(fen)
    {
        m_positions.reserve(moves.size());
        TChessboard* parent = &*m_root;
        for (const char* text : moves) {
            TChessboard child = *parent;
            child.m_pParent = parent;
            const std::string t(text);
            TMove m = MakeMove(Square(t[0] - 'a', t[1] - '1'), Square(t[2] - 'a', t[3] - '1'));
            const uint8_t made = parent->IsWhiteToMove() ? child.MakeWhiteMove(&m) : child.MakeBlackMove(&m, false);
            if (made == 0)
                throw std::invalid_argument(std::string("refused: ") + text);
            m_positions.push_back(child);
            parent = &m_positions.back();
        }
    }
    TChessboard& Last() { return m_positions.empty() ? *m_root : m_positions.back(); }

private:
    TTestRoot m_root;
    std::vector<TChessboard> m_positions;
};

std::vector<std::string> OnlyDefenceBoards(TChessboard& p)
{
    std::vector<TChessboard> out;
    CollectOnlyDefencePositions(p, out, true);
    std::vector<std::string> boards;
    for (const TChessboard& d : out)
        boards.push_back(d.GetFEN(true));
    return boards;
}

// After Qf6 the Black king's only move is Kh7. The position after it keeps the White king on e1 and the rook on
// a1: appended when the line's castling state is what the board says, skipped when the king or the rook has gone
// away and come back (the board would grant a right the line has lost).
TEST(ShortReplySearches, OnlyDefencePositionsFollowTheCastlingState)
{
    TOracleHooks hooks;
    const char* fen = "6k1/8/8/4Q3/8/8/8/R3K3 w - - 0 1";
    const std::string after = "8/7k/5Q2/8/8/8/8/R3K3";
    struct TCase {
        const char* what;
        std::vector<const char*> line;
        bool appended;
    } const cases[] = {
        {"no detour", {}, true},
        {"the king went away and came back", {"e1d1", "g8f8", "d1e1", "f8g8"}, false},
        {"the rook went away and came back", {"a1a2", "g8f8", "a2a1", "f8g8"}, false},
        {"a queen's detour changes nothing", {"e5d5", "g8f8", "d5e5", "f8g8"}, true},
    };
    for (const TCase& c : cases) {
        TLine line(fen, c.line);
        const TChessboard before = line.Last();
        EXPECT_EQ(c.appended, Contains(OnlyDefenceBoards(line.Last()), after.c_str())) << c.what;
        EXPECT_UNCHANGED(line.Last(), before);
    }
    // The single defence is a reply after which White cannot mate (the rook takes the last White piece): nothing.
    TTestRoot refuting("7k/8/8/8/8/8/r7/1R4K1 w - - 0 1");
    for (const std::string& board : OnlyDefenceBoards(*refuting))
        EXPECT_EQ(std::string::npos, board.find("r5K1")) << board;
}

// A threat whose piece (the checker, when the move checks) Black cannot take by any legal move, en passant included.
TEST(ShortReplySearches, UncapturableThreatAgreesWithBruteForce)
{
    TOracleHooks hooks;
    int trueAnswers = 0, falseWithThreats = 0;
    ForSmallRandomPositions(31, true, 7, [&](TChessboard& p) {
        TMove threats[TChessboard::MAX_GENERATED_MOVES];
        const int n = CountWhiteThreatMoves(p, threats);
        bool expected = false;
        for (int i = 0; i < n && !expected; ++i) {
            TChessboard child = p;
            child.m_pParent = &p;
            TMove made = threats[i];
            if (child.MakeWhiteMove(&made) == 0)
                continue;
            const int8_t c = child.m_chBlackKingChecker;
            const uint8_t target = c >= 0 && c < 64 ? static_cast<uint8_t>(c) : threats[i].to;
            expected = !CanBlackTakeMovedPieceByMaking(child, target);
        }
        EXPECT_EQ(expected, HasWhiteUncapturableThreat(p)) << p.GetFEN(true);
        trueAnswers += expected ? 1 : 0;
        falseWithThreats += !expected && n > 0 ? 1 : 0;
    });
    EXPECT_GT(trueAnswers, 10);
    EXPECT_GT(falseWithThreats, 0);
}

// ---- Figure mobility under SH_DONTLETFIGUREUNBLOCK ---------------------------------------------------------------

TEST(FigureMobility, SidestepNextToASquare)
{
    struct TCase {
        const char* what;
        const char* placement;
        uint8_t code;
        const char* w;
        const char* x;
        int fileStep, rankStep;
        bool expected;
    } const cases[] = {
        {"bishop: the first side square is free", "8/8/8/3b4/8/8/8/k6K", BB, "a1", "d5", 1, 1, true},
        {"bishop: both side squares hold Black pieces", "8/8/2p5/3b4/4p3/8/8/k6K", BB, "a1", "d5", 1, 1, false},
        {"bishop: a White piece is no obstacle", "8/8/2P5/3b4/4p3/8/8/k6K", BB, "a1", "d5", 1, 1, true},
        {"rook on a file: the squares beside x", "8/8/8/2prp3/8/8/8/k6K", BR, "a1", "d5", 0, 1, false},
        {"rook on a file: the right square free", "8/8/8/2pr4/8/8/8/k6K", BR, "a1", "d5", 0, 1, true},
        {"rook on a rank: the squares below and above", "8/8/3p4/3r4/3p4/8/8/k6K", BR, "a1", "d5", 1, 0, false},
        {"rook on the edge: only the board's squares", "8/8/8/8/8/8/p7/r6K", BR, "h8", "a1", 0, 1, true},
        {"queen: an empty neighbour away from w", "8/8/8/3q4/8/8/8/k6K", BQ, "d6", "d5", 1, 0, true},
        {"queen: hemmed by Black pieces with Black behind", "8/1ppppp2/2ppp3/1ppqpp2/2ppp3/1p1p1p2/8/k6K", BQ, "d5",
         "d5", 1, 0, false},
        {"queen: past a Black neighbour onto a free square", "8/8/2ppp3/1ppqpp2/2ppp3/1p1p1p2/8/k6K", BQ, "d5", "d5", 1,
         0, true},
        {"a knight never sidesteps", "8/8/8/3n4/8/8/8/k6K", BN, "a1", "d5", 1, 0, false},
    };
    for (const TCase& c : cases) {
        const TChessboard p = MakePositionFromPlacement(c.placement, 'b');
        EXPECT_EQ(c.expected, CanFigureSidestepNear(p, Sq(c.w), Sq(c.x), c.code, c.fileStep, c.rankStep)) << c.what;
    }
}

TEST(FigureMobility, MoveTowardTheLastMoveOrTheHomeSquare)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* figure;    // its square now, entry 0 of both lists
        const char* lastFrom;  // the last move's from square
        bool followedList;     // the figures are followed through the positions' lists
        bool expected;
    } const cases[] = {
        {"knight one jump from the last move's square", "k7/8/8/8/8/8/8/1n5K b - - 0 1", "b1", "c3", false, true},
        {"knight free on the king's file", "1k6/8/8/8/1n6/8/8/R6K b - - 0 1", "b4", "d3", false, true},
        {"knight pinned to its king", "1k6/8/8/8/1n6/8/8/1R5K b - - 0 1", "b4", "d3", false, false},
        {"rook: the first square on the way, list not followed", "r6k/8/8/8/8/8/8/7K b - - 0 1", "a8", "a5", false,
         true},
        {"rook: a square two steps from its listed square", "r6k/8/8/8/8/8/8/7K b - - 0 1", "a8", "a5", true, true},
        {"rook blocked next to its square, no sidestep", "r6k/1p6/p7/8/8/8/8/7K b - - 0 1", "a8", "a5", true, false},
        {"rook blocked next to its square, sidestep to b7", "r6k/8/p7/8/8/8/8/7K b - - 0 1", "a8", "a5", true, true},
        {"rook and a last move off its lines", "r6k/8/8/8/8/8/8/7K b - - 0 1", "a8", "c5", false, false},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen);
        TSearchState& state = root->m_pSearchContext->m_state;
        state.m_byTrackedPieceCount = 1;
        state.m_byTrackedPieceRootSquares[0] = Sq(c.figure);
        state.bUnblockFigureFromRoot = c.followedList ? 0 : 1;
        root->m_byMovedBlackPieces[0] = Sq(c.figure);
        root->m_lastMove = MakeMove(Sq(c.lastFrom), Sq(c.lastFrom));
        EXPECT_EQ(c.expected, CanUnblockFigureMoveToward(*root, 0, 0)) << c.what;
    }
}

// ---- The key white figure ----------------------------------------------------------------------------------------

TEST(KeyWhiteFigure, ChoiceFollowsTheLineRules)
{
    TOracleHooks hooks;
    struct TCase {
        const char* what;
        const char* fen;
        const char* figure;  // "" when none is chosen
        const char* blocker;
    } const cases[] = {
        {"a White knight passed over", "4k3/8/4b3/8/8/4N3/8/K3R3 w - - 0 1", "e1", "e6"},
        {"two White knights end the line", "4k3/8/4b3/8/8/4N3/4N3/K3R3 w - - 0 1", "", ""},
        {"the White king on the line does not stop it", "4k3/8/4b3/8/8/4K3/8/4R3 w - - 0 1", "e1", "e6"},
        {"a second Black piece ends the line", "4k3/4p3/4b3/8/8/8/8/K3R3 w - - 0 1", "", ""},
        {"a rook is no blocker of a rook", "4k3/8/4r3/8/8/8/8/K3R3 w - - 0 1", "", ""},
        {"a White queen: no figure", "4k3/8/4b3/8/8/8/8/K2QR3 w - - 0 1", "", ""},
        {"the bishop behind a Black knight", "7k/8/5n2/8/8/8/1B6/K7 w - - 0 1", "b2", "f6"},
        {"the first-rank bishop held by its pawns as a fallback", "8/8/8/8/8/7K/p1p5/Rb3k2 w - - 0 1", "a1", "b1"},
        {"a figure Black can take safely", "4k3/8/4b3/8/8/8/8/K3R2r w - - 0 1", "", ""},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen);
        const bool chosen = ChooseKeyWhiteFigure(*root);
        EXPECT_EQ(*c.figure != 0, chosen) << c.what;
        const TSearchState& state = root->m_pSearchContext->m_state;
        if (*c.figure != 0) {
            EXPECT_EQ(Sq(c.figure), state.m_byKeyFigureSquare) << c.what;
            EXPECT_EQ(Sq(c.blocker), state.KeyPinnedPieceSquare) << c.what;
            EXPECT_EQ(root->m_board[Sq(c.figure)] == WR ? 1 : 0, state.m_bKeyFigureStraightLine) << c.what;
            EXPECT_NE(0u, root->m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) << c.what;
        } else {
            EXPECT_EQ(0u, root->m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) << c.what;
        }
    }
}

TEST(KeyWhiteFigure, LookupWalksFromTheBlackKing)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* key;
        bool rook;
        const char* found; // "" for none
    } const cases[] = {
        {"the rook behind the bishop", "4k3/8/4b3/8/8/8/8/K3R3 b - - 0 1", "e1", true, "e1"},
        {"the rook has moved along the file", "4k3/8/4b3/8/8/8/4R3/K7 b - - 0 1", "e1", true, "e2"},
        {"the blocker moved away", "4k3/8/8/8/8/8/3b4/K3R3 b - - 0 1", "e1", true, ""},
        {"a second Black piece in front", "4k3/4p3/4b3/8/8/8/8/K3R3 b - - 0 1", "e1", true, ""},
        {"White pieces before the blocker are passed", "4k3/4N3/4b3/8/8/8/8/K3R3 b - - 0 1", "e1", true, "e1"},
        {"the bishop behind the knight", "7k/8/5n2/8/8/8/1B6/K7 b - - 0 1", "b2", false, "b2"},
        {"a bishop flag on a file", "4k3/8/4b3/8/8/8/8/K3R3 b - - 0 1", "e1", false, ""},
    };
    for (const TCase& c : cases) {
        TTestRoot root(c.fen);
        TSearchState& state = root->m_pSearchContext->m_state;
        state.m_byKeyFigureSquare = Sq(c.key);
        state.m_bKeyFigureStraightLine = c.rook ? 1 : 0;
        const TKeyFigureFound found = FindKeyWhiteFigure(*root);
        EXPECT_EQ(*c.found != 0 ? Sq(c.found) : 255, found.m_bySquare) << c.what;
        EXPECT_EQ(0, found.m_byTag) << c.what;
    }
}

TEST(KeyWhiteFigure, SquareTests)
{
    TOracleHooks hooks;
    // Black occupies the square safely: with White to move the question is asked after White's pass, in check any
    // capturer counts.
    struct TOccupy {
        const char* what;
        const char* fen;
        const char* square;
        bool expected;
    } const occupy[] = {
        {"Black to move takes the rook", "4k3/8/8/8/8/8/8/K3R2r b - - 0 1", "e1", true},
        {"White to move: after White's pass", "4k3/8/8/8/8/8/8/K3R2r w - - 0 1", "e1", true},
        {"the capture allows a mate in one", "7k/6pp/8/8/8/8/2n5/R3R1K1 b - - 0 1", "e1", false},
        {"no capturer", "4k3/8/8/8/8/8/8/K3R3 w - - 0 1", "e1", false},
    };
    for (const TOccupy& c : occupy) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(c.expected, CanBlackOccupySquareSafely(*root, FileOf(Sq(c.square)), RankOf(Sq(c.square)))) << c.what;
        EXPECT_UNCHANGED(*root, before);
    }
    // Two White heavy pieces: a queen counts as it is, a rook by its line or over a safe corner.
    struct TControl {
        const char* what;
        const char* placement;
        const char* square;
        bool expected;
    } const control[] = {
        {"queen and rook on the file", "8/8/8/8/8/8/8/Q3R3", "e5", true},
        {"two rooks, one over a corner", "8/8/8/8/8/8/1R6/4R3", "e5", true},
        {"a Black piece on the corner is taken there", "8/8/8/1r6/8/8/1R6/4R3", "e5", true},
        {"the file rook shut by its own pawn", "8/8/8/1r6/8/8/1R2P3/4R3", "e5", false},
        {"both corners attacked by Black", "8/8/8/8/8/2n5/1R6/4R3", "e5", false},
        {"one rook alone", "8/8/8/8/8/8/8/4R3", "e5", false},
    };
    for (const TControl& c : control) {
        const TChessboard p = MakePositionFromPlacement(std::string(c.placement), 'w');
        EXPECT_EQ(c.expected, CanTwoWhiteHeavyPiecesControlSquare(p, FileOf(Sq(c.square)), RankOf(Sq(c.square))))
            << c.what;
    }
    // Black pawns that no chain of pushes and captures brings down.
    struct TPawn {
        const char* what;
        const char* placement;
        const char* square;
        bool expected;
    } const pawns[] = {
        {"a free 2nd-rank pawn", "8/8/8/8/8/8/1p6/8", "b2", false},
        {"blocked by a White pawn", "8/8/8/8/8/8/1p6/1P6", "b2", true},
        {"blocked, but a White piece to take", "8/8/8/8/8/8/1p6/NP6", "b2", false},
        {"blocked, the piece to take shielded by a White piece beside", "8/8/8/8/8/8/Pp6/NP6", "b2", true},
        {"a higher pawn with a free way", "8/3p4/8/8/8/8/8/8", "d7", false},
        {"a higher pawn blocked further down", "8/3p4/8/8/3P4/8/8/8", "d7", true},
        {"the square holds no pawn", "8/8/8/8/8/8/8/8", "d7", false},
    };
    for (const TPawn& c : pawns) {
        TPieceList pieces;
        TChessboard p = MakePositionFromPlacement(std::string(c.placement), 'w');
        EXPECT_EQ(c.expected, IsBlackPawnStopped(p, Sq(c.square), true)) << c.what;
    }
}

// ---- White piece mobility and pawn blockades ---------------------------------------------------------------------

TEST(WhitePieceMobility, ImmobileKnights)
{
    struct TCase {
        const char* what;
        const char* fen;
        bool immobile;
    } const cases[] = {
        {"every jump onto a blocked pawn", "7k/8/8/8/1p6/1Pp5/2P5/N6K w - - 0 1", true},
        {"one pawn able to advance", "7k/8/8/8/1p6/1P6/2P5/N6K w - - 0 1", false},
        {"a jump onto a square Black does not attack", "7k/8/8/8/1p6/1P6/8/N6K w - - 0 1", false},
        {"a jump onto a square a Black pawn holds", "7k/8/8/8/1p6/1P1p4/8/N6K w - - 0 1", true},
        {"a jump a Black knight holds, unsupported", "7k/8/8/8/1p6/1P2n3/8/N6K w - - 0 1", true},
        {"the same jump supported by a rook", "2R4k/8/8/8/1p6/1P2n3/8/N6K w - - 0 1", false},
        {"a jump onto a Black officer", "7k/8/8/8/1p6/1P6/2b5/N6K w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.immobile, IsWhitePieceImmobile(p, Sq("a1"))) << c.what;
        EXPECT_EQ(c.immobile ? 1 : 0, CountImmobileWhiteOfficers(p)) << c.what;
    }
}

TEST(WhitePieceMobility, BlockadesAndSquareTests)
{
    struct TBlockade {
        const char* what;
        const char* fen;
        bool expected;
    } const blockades[] = {
        {"the king below a pawn a knight guards", "5k2/5n2/8/4p3/4K3/8/8/3Q4 w - - 0 1", true},
        {"the king not right below a pawn", "5k2/5n2/8/4p3/8/4K3/8/3Q4 w - - 0 1", false},
        {"a pawn guard that is itself covered", "4nk2/8/3p4/4p3/4K3/8/8/3Q4 w - - 0 1", true},
        {"a pawn guard left uncovered", "5k2/8/3p4/4p3/4K3/8/8/3Q4 w - - 0 1", false},
        {"with a queen the pawns must be held too", "5k2/5n2/8/4p3/4K3/8/P7/3Q4 w - - 0 1", false},
        {"without a queen the pawns do not count", "5k2/5n2/8/4p3/4K3/8/P7/8 w - - 0 1", true},
    };
    for (const TBlockade& c : blockades)
        EXPECT_EQ(c.expected, AreWhitePiecesBlockadedByGuardedPawns(PositionFromFen(c.fen))) << c.what;

    // White in check: only the checker's square counts.
    const TChessboard check = PositionFromFen("7k/8/8/8/8/1n1n4/2P5/4K3 w - - 0 1");
    EXPECT_TRUE(CanWhitePawnCaptureOnInclEnPassant(check, Sq("d3")));
    EXPECT_FALSE(CanWhitePawnCaptureOnInclEnPassant(check, Sq("b3")));
    // En passant after the double step, not when the pawn stood there already.
    TLine doubleStep("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", {"d7d5"});
    EXPECT_TRUE(CanWhitePawnCaptureOnInclEnPassant(doubleStep.Last(), Sq("d5")));
    EXPECT_FALSE(CanWhitePawnCaptureOnInclEnPassant(PositionFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1"), Sq("d5")));

    struct TSafe {
        const char* what;
        const char* fen;
        const char* from;
        const char* to;
        bool expected;
    } const safe[] = {
        {"a square no White piece attacks", "4k3/8/8/8/8/2n5/8/R3K3 b - - 0 1", "c3", "d5", true},
        {"attacked and undefended", "4k3/8/8/8/8/2n5/8/R3K3 b - - 0 1", "c3", "a4", false},
        {"attacked and defended", "4k3/8/8/8/8/1pn5/8/R3K3 b - - 0 1", "c3", "a2", true},
        {"a pinned piece", "4k3/8/8/8/8/4n3/8/K3R3 b - - 0 1", "e3", "c4", false},
    };
    for (const TSafe& c : safe)
        EXPECT_EQ(c.expected, IsBlackPieceSafeOnSquare(PositionFromFen(c.fen), Sq(c.from), Sq(c.to))) << c.what;

    TSquareList listed;
    listed.Clear();
    const TChessboard pawns = PositionFromFen("4k3/8/8/8/3p4/2P1P3/8/4K3 w - - 0 1");
    EXPECT_EQ(Sq("c3"), FindWhitePawnAttackerNotInList(pawns, 3, 3, listed));
    listed.AddUnique(Sq("c3"));
    EXPECT_EQ(Sq("e3"), FindWhitePawnAttackerNotInList(pawns, 3, 3, listed));
    listed.AddUnique(Sq("e3"));
    EXPECT_EQ(255, FindWhitePawnAttackerNotInList(pawns, 3, 3, listed));
}

// ---- The Black king's neighbourhood ------------------------------------------------------------------------------

TEST(BlackKingNeighbourhood, Counts)
{
    EXPECT_EQ(0, CountBlackPiecesNearBlackKing(PositionFromFen("8/8/8/4k3/8/8/8/K7 w - - 0 1")));
    EXPECT_EQ(3, CountBlackPiecesNearBlackKing(PositionFromFen("8/2p5/8/4k1n1/3b4/8/4p3/K7 w - - 0 1")));
    // A corner king has five squares of its second ring on the board; White's rook takes three of them.
    EXPECT_EQ(5, CountBlackKingSecondRingFlights(PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1")));
    EXPECT_EQ(2, CountBlackKingSecondRingFlights(PositionFromFen("7k/8/8/8/8/8/8/K4R2 w - - 0 1")));
    // The line through the lifted king counts: a rook on the king's rank covers the square behind it.
    EXPECT_EQ(14, CountBlackKingSecondRingFlights(PositionFromFen("8/8/8/8/R3k3/8/8/K7 w - - 0 1")));
    // Pawns from three ranks below the king up to one above, within three files (h3 is four files away).
    EXPECT_EQ(4, CountWhitePawnsNearBlackKingWide(PositionFromFen("8/8/2P5/3k4/P7/4P2P/6P1/K7 w - - 0 1")));
}

TEST(BlackKingNeighbourhood, ClosePiecesAndKnightJumps)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* piece;
        bool close;
    } const cases[] = {
        {"queen three files away, the way clear", "8/8/8/q3k3/8/8/8/K7 w - - 0 1", "a5", true},
        {"queen three files away, a piece on the way", "8/8/8/qp2k3/8/8/8/K7 w - - 0 1", "a5", false},
        {"a piece on a square next to the king's file", "8/8/8/q2pk3/8/8/8/K7 w - - 0 1", "a5", true},
        {"rook two ranks above", "4r3/8/4k3/8/8/8/8/K7 w - - 0 1", "e8", true},
        {"rook far off its lines", "r7/8/8/8/4k3/8/8/K7 w - - 0 1", "a8", false},
        {"bishop walking diagonally to the king", "b7/8/8/8/4k3/8/8/K7 w - - 0 1", "a8", true},
        {"bishop blocked on its way", "b7/1p6/8/8/4k3/8/8/K7 w - - 0 1", "a8", false},
        {"knight at (3, 2)", "8/8/8/8/1n2k3/8/8/K7 w - - 0 1", "b4", true},
        {"knight at (3, 3)", "8/8/8/8/4k3/8/8/Kn6 w - - 0 1", "b1", false},
        {"a pawn is never close", "8/8/8/8/3pk3/8/8/K7 w - - 0 1", "d4", false},
    };
    for (const TCase& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.close, IsBlackPieceCloseToBlackKing(p, FileOf(Sq(c.piece)), RankOf(Sq(c.piece)))) << c.what;
    }

    const TChessboard p = PositionFromFen("7k/8/8/8/8/8/8/4K3 w - - 0 1");
    TMove out[8];
    EXPECT_EQ(0, ListKnightJumpsToWhiteKingChecks(p, Sq("e4"), out)); // Manhattan distance 3
    EXPECT_EQ(0, ListKnightJumpsToWhiteKingChecks(p, Sq("a8"), out)); // 11
    const uint8_t n = ListKnightJumpsToWhiteKingChecks(p, Sq("e5"), out);
    EXPECT_EQ("e5d3 e5f3", MoveNames(out, n));

    // A knight a jump from its own king always has that jump; a knight whose jumps all stand attacked and
    // undefended has none.
    EXPECT_FALSE(IsBlackKnightWithoutSafeJump(PositionFromFen("8/8/8/8/8/2k5/8/n6K w - - 0 1"), 0, 0));
    EXPECT_TRUE(IsBlackKnightWithoutSafeJump(PositionFromFen("k7/8/8/8/8/3R4/8/n1R4K w - - 0 1"), 0, 0));

    uint8_t listed[64] = {};
    listed[Sq("c3")] = listed[Sq("b2")] = 1;
    const TChessboard q = PositionFromFen("k7/8/8/8/8/2r5/1b6/N6K w - - 0 1");
    EXPECT_TRUE(IsNearListedPieceOfNoLessValue(q, Sq("a1"), listed));  // the bishop next to it diagonally
    listed[Sq("b2")] = 0;
    EXPECT_FALSE(IsNearListedPieceOfNoLessValue(q, Sq("a1"), listed)); // the rook is not next to it
}

// ---- Board tests of the reply ordering ----------------------------------------------------------------------------

TMove Scored(const char* from, const char* to, int score)
{
    TMove m = M(from, to);
    m.extra = static_cast<int8_t>(score);
    return m;
}

std::string ScoredNames(const TMove* moves, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += (i ? " " : "") + MoveName(moves[i]) + ":" + std::to_string(moves[i].extra);
    return s;
}

TEST(ReplyBoardTests, RookRepliesBesideTheWhiteKing)
{
    // The king in the corner: 18 for the replies beside it on its rank and on its file; a cut reply stays.
    const TChessboard corner = PositionFromFen("7k/8/8/8/8/8/8/K6r b - - 0 1");
    TMove replies[] = {Scored("h1", "h5", 0), Scored("h1", "b1", 10), Scored("h1", "c1", 5), Scored("h1", "h2", 127)};
    PreferRookMovesBesideWhiteKing(corner, replies, 4);
    EXPECT_EQ("h1b1:-8 h1h5:0 h1c1:5 h1h2:127", ScoredNames(replies, 4));
    const TChessboard file = PositionFromFen("7k/8/8/8/8/8/7r/K7 b - - 0 1");
    TMove up[] = {Scored("h2", "b2", 0), Scored("h2", "a2", -120)}; // b2 is diagonal to the king: not lowered
    PreferRookMovesBesideWhiteKing(file, up, 2);
    EXPECT_EQ("h2a2:-128 h2b2:0", ScoredNames(up, 2));
    // The king in the centre: only the fallback 4, next to it on its file or rank.
    const TChessboard centre = PositionFromFen("7k/8/8/7r/3K4/8/8/8 b - - 0 1");
    TMove middle[] = {Scored("h5", "d5", 2), Scored("h5", "e5", 0), Scored("h5", "h4", 1)};
    PreferRookMovesBesideWhiteKing(centre, middle, 3);
    EXPECT_EQ("h5d5:-2 h5e5:0 h5h4:1", ScoredNames(middle, 3));
    // Nothing lowered: the order is left as it was, unsorted.
    TMove none[] = {Scored("h5", "h8", 3), Scored("h5", "g5", 1)};
    PreferRookMovesBesideWhiteKing(centre, none, 2);
    EXPECT_EQ("h5h8:3 h5g5:1", ScoredNames(none, 2));

    TMove cut[] = {Scored("h5", "h8", 127)}, single[] = {Scored("h5", "h8", 0)};
    TMove two[] = {Scored("h5", "h8", 0), Scored("h8", "g8", 1)}, pawn[] = {Scored("a7", "a6", 0)};
    const TChessboard withPawn = PositionFromFen("7k/p7/8/7r/3K4/8/8/8 b - - 0 1");
    EXPECT_FALSE(AreRepliesFromOneSquare(centre, cut, 1));
    EXPECT_TRUE(AreRepliesFromOneSquare(centre, single, 1));
    EXPECT_FALSE(AreRepliesFromOneSquare(centre, two, 2));
    EXPECT_FALSE(AreRepliesFromOneSquare(withPawn, pawn, 1));
}

TEST(ReplyBoardTests, SquaresLinesAndCounters)
{
    const TChessboard p = PositionFromFen("4k3/8/2p5/8/B7/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(Sq("a4"), FindWhitePieceOnDiagonals(p, Sq("d7")));  // behind the Black pawn on c6
    EXPECT_EQ(255, FindWhitePieceOnDiagonals(p, Sq("h1"))); // past the Black pawn on c6, nothing
    EXPECT_FALSE(IsWhiteKingNeighbourUnattackedByWhite(p));

    // Squares within one step of the Black king on e8 that a line piece reaches.
    EXPECT_EQ(2, CountLineSquaresNextTo(PositionFromFen("4k3/8/8/8/8/8/8/K2R4 w - - 0 1"), Sq("e8"), Sq("d1")));
    EXPECT_EQ(2, CountLineSquaresNextTo(PositionFromFen("4k3/8/8/8/B7/8/8/K7 w - - 0 1"), Sq("e8"), Sq("a4")));
    EXPECT_EQ(0, CountLineSquaresNextTo(PositionFromFen("4k3/8/8/8/8/8/8/K1R5 w - - 0 1"), Sq("e8"), Sq("c1")));
    EXPECT_EQ(2, CountLineSquaresNextTo(PositionFromFen("4k3/8/8/8/8/8/8/K3Q3 w - - 0 1"), Sq("e8"), Sq("e1")));
    EXPECT_EQ(2, CountLineSquaresNextTo(PositionFromFen("4k3/8/8/7Q/8/8/8/K7 w - - 0 1"), Sq("e8"), Sq("h5")));

    // Mobility counters: a corner rook on an empty board walks 7 + 7; an enemy piece counts, an own one not.
    const TChessboard empty = PositionFromFen("7k/8/8/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ(13, CountWhiteRookMoves(empty, Sq("a1")));  // the own king on h1 ends the rank
    EXPECT_EQ(7, CountWhiteBishopMoves(empty, Sq("a1"))); // the Black king on h8 is counted
    const TChessboard mixed = PositionFromFen("7k/8/8/8/8/2b5/1P6/r1N4K w - - 0 1");
    EXPECT_EQ(9, CountBlackRookMoves(mixed, Sq("a1")));
    EXPECT_EQ(1, CountBlackBishopMoves(mixed, Sq("a1")));

    EXPECT_EQ(255, ScoreSquareForBlackKing(p, 4, 7));
    EXPECT_EQ(0, ScoreSquareForBlackKing(p, 4, 3));
    EXPECT_EQ(0, ScoreSquareForBlackKing(p, 3, 7));
    EXPECT_EQ(4, ScoreSquareForBlackKing(p, 2, 5));
    EXPECT_EQ(24, ScoreSquareForBlackKing(PositionFromFen("8/8/8/8/8/8/4k3/K7 w - - 0 1"), 2, 3));
}

TEST(ReplyBoardTests, CapturesAndKnights)
{
    struct TCase {
        const char* what;
        const char* fen;
        bool expected;
    } const lone[] = {
        {"a queen and a rook: false", "8/8/8/8/8/8/3QR3/3k3K b - - 0 1", false},
        {"the lone queen next to the king, undefended", "8/8/8/8/8/8/3Q4/3k3K b - - 0 1", true},
        {"the lone queen defended", "8/8/8/8/8/8/3Q4/3k2RK b - - 0 1", false},
        {"the lone rook taken by a knight", "8/8/8/8/1n6/8/R7/3k3K b - - 0 1", true},
    };
    for (const TCase& c : lone)
        EXPECT_EQ(c.expected, CanBlackCaptureLoneHeavyPiece(PositionFromFen(c.fen))) << c.what;

    EXPECT_TRUE(AttacksUnprotectedWhiteMinorOnLines(PositionFromFen("4k3/4N3/8/8/8/8/8/K7 b - - 0 1"), Sq("e4")));
    EXPECT_FALSE(AttacksUnprotectedWhiteMinorOnLines(PositionFromFen("4k3/4N3/8/8/8/8/8/K3R3 b - - 0 1"), Sq("e4")));
    EXPECT_FALSE(AttacksUnprotectedWhiteMinorOnLines(PositionFromFen("4k3/4N3/4p3/8/8/8/8/K7 b - - 0 1"), Sq("e4")));

    // The Black knight on c4, unattacked, jumps to e3, from where it has jumps that check the White king on e1;
    // not to a square at an odd distance from the king, nor when the knight stands attacked.
    const TChessboard knights = PositionFromFen("7k/8/8/8/2n5/8/8/4K3 b - - 0 1");
    EXPECT_TRUE(CanBlackKnightReachNearWhiteKing(knights, Sq("e3")));
    EXPECT_FALSE(CanBlackKnightReachNearWhiteKing(knights, Sq("e4")));
    EXPECT_FALSE(CanBlackKnightReachNearWhiteKing(PositionFromFen("7k/8/8/8/2n5/8/8/2R1K3 b - - 0 1"), Sq("e3")));

    EXPECT_TRUE(HasPawnOrWhiteKingInFileZone(PositionFromFen("7k/8/8/3p4/8/8/2P5/K7 b - - 0 1"), 3, 4));
    EXPECT_FALSE(HasPawnOrWhiteKingInFileZone(PositionFromFen("7k/8/8/3p4/8/8/5P2/K7 b - - 0 1"), 3, 4));
    TSquareList low;
    low.Clear();
    for (const char* name : {"a2", "b2", "h2", "a3", "b3", "c1"})
        low.AddUnique(Sq(name));
    EXPECT_EQ(3, CountLowSquaresNearBlackKing(PositionFromFen("8/8/8/8/8/8/8/1k5K w - - 0 1"), low));
}

// ---- Look-ahead tests of the reply ordering -----------------------------------------------------------------------

TEST(ReplyLookahead, BlackMatesAndWhiteEscapes)
{
    TOracleHooks hooks;
    struct TCase {
        const char* what;
        const char* fen;
        bool expected;
    } const mates[] = {
        {"the queen mates on a1", "8/8/8/8/8/6k1/q7/7K b - - 0 1", true},
        {"a mate in two with two rooks", "8/8/8/8/8/2k5/1r6/r6K b - - 0 1", true},
        {"a lone king cannot", "8/8/8/8/8/6k1/8/7K b - - 0 1", false},
        {"the queen alone against the king far off", "8/8/8/8/8/k7/q7/4K3 b - - 0 1", false},
    };
    for (const TCase& c : mates) {
        TTestRoot root(c.fen);
        const TChessboard before = *root;
        EXPECT_EQ(c.expected, CanBlackMateInTwo(*root)) << c.what;
        EXPECT_UNCHANGED(*root, before);
    }
    // White to move: a move after which Black has no mate in two, or no mating check.
    TTestRoot noMove("8/8/8/8/8/5k2/5p2/5K2 w - - 0 1");
    EXPECT_FALSE(HasWhiteMoveSafeFromBlackMatingCheck(*noMove));
    EXPECT_FALSE(HasWhiteMoveAvoidingBlackMateInTwo(*noMove));
    TTestRoot free("7k/8/8/8/8/8/8/K6R w - - 0 1");
    EXPECT_TRUE(HasWhiteMoveSafeFromBlackMatingCheck(*free));
    EXPECT_TRUE(HasWhiteMoveAvoidingBlackMateInTwo(*free));
    // Kf1 allows Qf2 mate, Kh1 allows Qg2 mate: every White move meets a mating check.
    TTestRoot cornered("8/8/8/8/8/6k1/q7/6K1 w - - 0 1");
    EXPECT_FALSE(HasWhiteMoveSafeFromBlackMatingCheck(*cornered));
    TTestRoot trapped("8/8/8/8/8/5qk1/8/7K w - - 0 1");
    EXPECT_FALSE(HasWhiteMoveSafeFromBlackMatingCheck(*trapped));
}

TEST(ReplyLookahead, KingWalkAndPawnPromotion)
{
    // The king boxed in by its own pieces walks through them (occupied squares are not tested).
    const TChessboard boxed = PositionFromFen("8/8/8/8/8/8/nb6/kb5K b - - 0 1");
    EXPECT_TRUE(CanBlackKingWalkUnattacked(boxed, 1, 0, 0));
    const TChessboard netted = PositionFromFen("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
    EXPECT_FALSE(CanBlackKingWalkUnattacked(netted, 1, 0, 7));
    EXPECT_FALSE(CanBlackKingWalkUnattacked(netted, 2, 0, 7));

    struct TCase {
        const char* what;
        const char* fen;
        const char* checkerFrom; // the checking reply came from here to the checker's square
        const char* checker;
        bool expected;
    } const pawns[] = {
        {"White not in check", "7k/8/8/8/8/8/1p6/K7 w - - 0 1", "d8", "d1", false},
        {"the rook's check along b1's rank, the king far off", "7k/8/8/3K4/8/8/1p6/3r4 w - - 0 1", "d8", "d1", true},
        {"the promotion square on the king's file", "7k/8/8/1K1r4/8/8/1p6/8 w - - 0 1", "d8", "d5", false},
        {"the checker's line misses the promotion square", "7k/8/8/3K4/8/8/1p6/3r4 w - - 0 1", "h5", "d5", false},
    };
    for (const TCase& c : pawns) {
        TChessboard p = PositionFromFen(c.fen);
        p.m_lastMove = MakeMove(Sq(c.checkerFrom), Sq(c.checker));
        EXPECT_EQ(c.expected, CanBlackPawnPromoteUnstoppedAfterCheck(p, Sq("b2"))) << c.what;
    }
}

// ---- Threat terms of the reply ordering ---------------------------------------------------------------------------

TEST(ReplyThreatTerms, AttacksOfTheMovedPiece)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* square;
        bool officer, nearKing;
    } const cases[] = {
        {"a pawn beside its own knight", "k7/8/8/8/8/3p4/2n5/K7 b - - 0 1", "d3", false, false},
        {"a pawn attacking a White bishop", "k7/8/8/8/8/3p4/4B3/K7 b - - 0 1", "d3", true, false},
        {"a rook through a White pawn to a bishop", "7k/8/8/8/r1P1B3/8/8/7K b - - 0 1", "a4", true, false},
        {"a Black piece between them", "7k/8/8/8/r1PpB3/8/8/7K b - - 0 1", "a4", false, false},
        {"a knight onto a pawn two squares from its king", "4k3/8/4P3/8/3n4/8/8/K7 b - - 0 1", "d4", false, true},
        {"a queen's diagonal past a White pawn", "4k3/8/8/8/8/2P5/1q6/K2B4 b - - 0 1", "b2", false, false},
        {"pawns never count as officers", "4k3/8/8/8/8/2P5/1q6/7K b - - 0 1", "b2", false, false},
    };
    for (const TCase& c : cases) {
        const TChessboard p = PositionFromFen(c.fen);
        EXPECT_EQ(c.officer, AttacksWhiteOfficer(p, Sq(c.square))) << c.what;
        EXPECT_EQ(c.nearKing, AttacksWhitePieceNearBlackKing(p, Sq(c.square))) << c.what;
    }
}

TEST(ReplyThreatTerms, WinnableBlackOfficers)
{
    struct TCase {
        const char* what;
        const char* fen;
        std::vector<const char*> squares;
        std::vector<uint8_t> flags;
        int expected;
    } const cases[] = {
        {"an empty list", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {}, {}, 0},
        {"a hanging rook became defended", "4k3/8/8/8/8/8/2r4r/2R1K3 w - - 0 1", {"c2"}, {0}, -3},
        {"a hanging rook still hangs", "4k3/8/8/8/8/8/2r5/2R1K3 w - - 0 1", {"c2"}, {0}, 3},
        {"a queen attacked by a White pawn", "4k3/8/8/8/2q5/1P6/8/4K3 w - - 0 1", {"c4"}, {1}, 4},
        {"a queen attacked by a White rook", "4k3/8/8/8/2q5/8/8/2R1K3 w - - 0 1", {"c4"}, {1}, 5},
        {"a defended knight and a hanging bishop", "4k3/8/3p4/2n5/8/8/8/R1b1K3 w - - 0 1", {"c5", "c1"}, {0, 0}, 2},
        {"a minor piece counts 3 without heavy pieces", "4k3/8/8/8/8/8/8/2b1K3 w - - 0 1", {"c1"}, {0}, 3},
        {"the reply's own from square is skipped", "4k3/8/8/8/8/8/2r5/2R1K3 w - - 0 1", {"a8"}, {0}, 0},
    };
    for (const TCase& c : cases) {
        TChessboard p = PositionFromFen(c.fen);
        p.m_lastMove = MakeMove(Sq("a8"), Sq("a7"));
        std::vector<uint8_t> squares;
        for (const char* name : c.squares)
            squares.push_back(Sq(name));
        EXPECT_EQ(c.expected, ScoreWinnableBlackOfficers(p, static_cast<uint8_t>(squares.size()), squares.data(),
                                                         c.flags.data(), 0))
            << c.what;
    }
    // White in check: only a listed piece next to the White king that no Black piece defends.
    TChessboard check = PositionFromFen("4k3/8/8/8/8/8/3n4/r3K3 w - - 0 1");
    const uint8_t knight[] = {Sq("d2")}, flag[] = {0};
    EXPECT_EQ(2, ScoreWinnableBlackOfficers(check, 1, knight, flag, 1));
    TChessboard guarded = PositionFromFen("4k3/8/8/8/8/4p3/3n4/r3K3 w - - 0 1");
    EXPECT_EQ(0, ScoreWinnableBlackOfficers(guarded, 1, knight, flag, 1));
}

// ---- Predicates of the cut test ------------------------------------------------------------------------------------

TEST(CutTestPredicates, HistoryAndPromotions)
{
    TLine line("7k/8/8/8/8/8/8/4K3 w - - 0 1", {"e1d1", "h8g8", "d1e1"});
    EXPECT_TRUE(IsLastMoveBackAndForth(line.Last()));
    TLine one("7k/8/8/8/8/8/8/4K3 w - - 0 1", {"e1d1"});
    EXPECT_FALSE(IsLastMoveBackAndForth(one.Last()));
    TLine onward("7k/8/8/8/8/8/8/4K3 w - - 0 1", {"e1d1", "h8g8", "d1c1"});
    EXPECT_FALSE(IsLastMoveBackAndForth(onward.Last()));
    TLine kingSquare("7k/8/8/8/8/8/8/4K3 w - - 0 1", {"e1d1", "h8g8"});
    EXPECT_TRUE(IsLastMoveOnRootBlackKingSquare(kingSquare.Last()));

    TLine promoted("k7/8/8/8/8/8/1p6/7K b - - 0 1", {"b2b1"});
    EXPECT_FALSE(HasBlackOfficerNotJustPromoted(promoted.Last()));
    TLine moved("k7/8/8/8/8/8/8/1n5K b - - 0 1", {"b1c3"});
    EXPECT_TRUE(HasBlackOfficerNotJustPromoted(moved.Last()));
    TLine none("k7/p7/8/8/8/8/8/7K b - - 0 1", {"a7a6"});
    EXPECT_FALSE(HasBlackOfficerNotJustPromoted(none.Last()));
    EXPECT_FALSE(CanWhiteQueenMove(none.Last()));
    EXPECT_TRUE(CanWhiteQueenMove(PositionFromFen("k7/8/8/8/8/8/8/Q6K w - - 0 1")));
}

TEST(CutTestPredicates, RecapturesLinesAndBatteries)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* capture;
        bool expected;
    } const cases[] = {
        {"a pawn replaced by a bishop", "3qk3/8/3P4/8/5B2/8/8/7K b - - 0 1", "d8d6", true},
        {"a pawn not replaced by a rook", "3qk3/8/3P4/8/8/8/8/3R3K b - - 0 1", "d8d6", false},
        {"a rook taken, a pawn from the 7th rank recaptures", "2R1k3/1P6/4b3/8/8/8/8/7K b - - 0 1", "e6c8", true},
        {"a pawn far from the Black king", "4k3/8/8/8/1r6/1P6/8/1R5K b - - 0 1", "b4b3", false},
        {"nothing was taken", "3qk3/8/8/8/5B2/8/8/7K b - - 0 1", "d8d6", false},
        {"the rook's recapture lands next to the Black king", "4k3/R2R4/8/8/8/8/7K/3r4 b - - 0 1", "d1d7", false},
    };
    for (const TCase& c : cases) {
        TLine line(c.fen, {c.capture});
        EXPECT_EQ(c.expected, CanWhiteRecaptureLikeForLike(line.Last())) << c.what;
    }

    // A rook sees the square through one piece, not through two.
    EXPECT_TRUE(IsSquareOnWhiteRookOrQueenLine(PositionFromFen("7k/8/8/8/R2p3K/8/8/8 w - - 0 1"), 5, 3));
    EXPECT_FALSE(IsSquareOnWhiteRookOrQueenLine(PositionFromFen("7k/8/8/8/Rp1p3K/8/8/8 w - - 0 1"), 5, 3));
    EXPECT_TRUE(IsSquareOnWhiteRookOrQueenLine(PositionFromFen("7k/8/8/8/Rp1p3K/8/8/5Q2 w - - 0 1"), 5, 3));

    EXPECT_EQ(Sq("e7"), FindDiagonalNeighbourNextToBlackKing(PositionFromFen("4k3/8/8/8/8/8/8/K7 w - - 0 1"), Sq("d8")));
    EXPECT_EQ(255, FindDiagonalNeighbourNextToBlackKing(PositionFromFen("4k3/8/8/8/8/8/8/K7 w - - 0 1"), Sq("a1")));

    // A White knight between the Black king and a White rook on its file: a battery; a bishop in front of a
    // rook on the file too, a rook in front of a bishop on the diagonal too; nothing behind: none.
    EXPECT_TRUE(HasWhiteBatteryAgainstBlackKing(PositionFromFen("4k3/8/4N3/8/8/8/8/K3R3 w - - 0 1")));
    EXPECT_TRUE(HasWhiteBatteryAgainstBlackKing(PositionFromFen("4k3/8/4B3/8/8/8/8/K3R3 w - - 0 1")));
    EXPECT_TRUE(HasWhiteBatteryAgainstBlackKing(PositionFromFen("7k/8/5R2/8/3B4/8/8/K7 w - - 0 1")));
    EXPECT_FALSE(HasWhiteBatteryAgainstBlackKing(PositionFromFen("4k3/8/4N3/8/8/8/8/K7 w - - 0 1")));
}

// ---- Helpers of the cut test --------------------------------------------------------------------------------------

TEST(CutTestHelpers, PiecesBearingOnTheBlackKingsArea)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* piece;
        bool expected;
    } const cases[] = {
        {"a bishop two squares away, pieces between", "8/8/8/3k4/2p5/1B6/8/K7 w - - 0 1", "b3", true},
        {"a bishop walking its diagonal to the king", "8/8/8/3k4/8/8/8/K5B1 w - - 0 1", "g1", true},
        {"a bishop blocked on its walk", "8/8/8/3k4/8/8/5p2/K5B1 w - - 0 1", "g1", false},
        {"a rook on the next file, the file open", "8/8/8/3k4/8/8/8/K1R5 w - - 0 1", "c1", true},
        {"a rook on the next file, a piece on the way", "8/8/8/3k4/8/2p5/8/K1R5 w - - 0 1", "c1", false},
        {"a knight at (3, 2) distance", "8/8/8/3k4/8/N7/8/K7 w - - 0 1", "a3", true},
        {"a knight at (3, 3) distance", "8/8/8/3k4/8/8/N7/K7 w - - 0 1", "a2", false},
        {"a queen on the next file, the way to the king's rank open", "8/8/8/3k4/8/8/8/K1Q5 w - - 0 1", "c1", true},
        {"a pawn never bears", "8/8/8/3k4/2P5/8/8/K7 w - - 0 1", "c4", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.expected, DoesPieceBearOnBlackKingArea(PositionFromFen(c.fen), Sq(c.piece))) << c.what;
    const TChessboard many = PositionFromFen("8/8/8/3k4/8/N7/8/K1RQB3 w - - 0 1");
    EXPECT_EQ(1, CountWhiteQueensNearBlackKing(many));
    EXPECT_EQ(2, CountWhiteHeavyPiecesNearBlackKing(many));
    EXPECT_EQ(1, CountWhiteMinorPiecesNearBlackKing(many));
}

TEST(CutTestHelpers, PromotionMaterialAndRecaptures)
{
    EXPECT_EQ(65535, EstimateWhitePromotionMoves(PositionFromFen("7k/8/8/8/8/8/8/K7 w - - 0 1")));
    EXPECT_EQ(1, EstimateWhitePromotionMoves(PositionFromFen("7k/P7/8/8/8/8/8/K7 w - - 0 1")));
    EXPECT_EQ(8, EstimateWhitePromotionMoves(PositionFromFen("7k/3p4/8/8/8/8/3P4/K7 w - - 0 1"))); // 6 + 2
    EXPECT_EQ(6, EstimateWhitePromotionMoves(PositionFromFen("7k/3pp3/8/8/8/8/3P4/K7 w - - 0 1"))); // a neighbour

    struct TCase {
        const char* what;
        const char* fen;
        bool expected;
    } const cases[] = {
        {"Black without a queen", "7k/8/8/8/8/8/8/KQ6 w - - 0 1", true},
        {"queen against queen and pawn, the king with many flights", "8/7p/8/3k4/8/8/1q6/KQ6 w - - 0 1", false},
        {"queen against queen and pawn, the king boxed", "6qk/6pp/8/8/8/8/8/KQ6 w - - 0 1", true},
        {"White has a rook too: no test", "8/7p/8/3k4/8/8/1q6/KQR5 w - - 0 1", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.expected, PassesMaterialAndFlightTest(PositionFromFen(c.fen))) << c.what;

    // Eight pieces on the board: false without a move being made.
    TLine eight("4k3/pp6/8/8/8/8/1PP4r/R3K3 w - - 0 1", {"a1a2", "h2h3"});
    EXPECT_FALSE(CanWhiteRecaptureIntoRegisterMate(eight.Last(), 7));
}

// ---- Small tests of the node candidate filter ---------------------------------------------------------------------

TEST(NodeFilterTests, GeometryAndFinders)
{
    // Two rooks on one rank through d4: a king step off the rank escapes both; a rook and a bishop do not.
    EXPECT_FALSE(IsDestinationCrossAttackedByBlackLines(PositionFromFen("k7/8/8/8/r6r/8/8/K7 w - - 0 1"), M("d1", "d4")));
    EXPECT_TRUE(IsDestinationCrossAttackedByBlackLines(PositionFromFen("k7/8/8/8/r7/8/8/K5b1 w - - 0 1"), M("d1", "d4")));
    EXPECT_FALSE(IsDestinationCrossAttackedByBlackLines(PositionFromFen("k7/8/8/8/r2n4/8/8/K7 w - - 0 1"), M("d1", "d4")));

    const TChessboard behind = PositionFromFen("k7/8/8/8/8/8/8/K2N2Rr w - - 0 1");
    EXPECT_FALSE(IsBlackLinePieceBehindSquare(behind.m_board, M("a2", "d1"), Sq("f1"))); // a White rook comes first
    const TChessboard behind2 = PositionFromFen("k7/8/8/8/8/8/8/K2N3r w - - 0 1");
    EXPECT_TRUE(IsBlackLinePieceBehindSquare(behind2.m_board, M("a2", "d1"), Sq("f1")));

    EXPECT_EQ(Sq("h8"), FindFirstBlackOfficer(PositionFromFen("q5kb/8/8/8/8/8/8/K7 w - - 0 1")));
    EXPECT_EQ(Sq("a8"), FindFirstBlackOfficer(PositionFromFen("q5k1/8/8/8/8/8/8/K7 w - - 0 1")));
    EXPECT_EQ(255, FindWhiteBishopSquare(PositionFromFen("6k1/8/8/8/8/8/8/K7 w - - 0 1")));

    // From e5, three ranks below the king on e8, along the rank to b5 (three files from the king's file) and
    // diagonally on to a6; not from d5, on neither the king's file nor its rank.
    const TChessboard route = PositionFromFen("4k3/8/8/4R3/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(CanReachSquareViaLineAndDiagonal(route, Sq("e5"), Sq("a6")));
    EXPECT_FALSE(CanReachSquareViaLineAndDiagonal(route, Sq("d5"), Sq("a6")));

    EXPECT_EQ(1, MarkSingleWhitePieceProblem(PositionFromFen("6k1/8/8/8/8/8/P7/K7 w - - 0 1")));
    EXPECT_EQ(0, MarkSingleWhitePieceProblem(PositionFromFen("6k1/8/8/8/8/8/PN6/K7 w - - 0 1")));
    EXPECT_EQ(0, ListEntombedWhitePieces(PositionFromFen("6k1/8/8/8/8/8/PN6/K7 w - - 0 1"), nullptr));
    uint8_t entombed[16];
    EXPECT_EQ(1, ListEntombedWhitePieces(PositionFromFen("6k1/8/8/8/1p6/1Pp5/2P5/N6K w - - 0 1"), entombed));
    EXPECT_EQ(Sq("a1"), entombed[0]);
}

TEST(NodeFilterTests, BlackWinsTheLastMovedPiece)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* move;
        bool expected;
    } const cases[] = {
        {"next to the Black king, undefended", "8/8/8/3k4/8/8/8/K1R5 w - - 0 1", "c1c5", true},
        {"defended, one attacker", "8/8/8/3k4/8/8/8/K1R3B1 w - - 0 1", "c1c5", false},
        {"far from every Black piece", "8/8/8/3k4/8/8/8/K1R5 w - - 0 1", "c1c2", false},
        {"a capture", "8/8/8/3k4/2p5/8/8/K1R5 w - - 0 1", "c1c4", false},
        {"a double step taken en passant", "8/8/8/3k4/3p4/8/2P5/K7 w - - 0 1", "c2c4", true},
    };
    for (const TCase& c : cases) {
        TLine line(c.fen, {c.move});
        EXPECT_EQ(c.expected, CanBlackWinLastMovedPiece(line.Last())) << c.what;
    }
}

// ---- Black mobility counts -----------------------------------------------------------------------------------------

// The counts against brute force on random positions of either side to move: with White to move on a copy after
// White's pass, where a Black piece checking the White king counts at once.
TEST(BlackMobilityCounts, AgreeWithBruteForce)
{
    TOracleHooks hooks;
    int positions = 0;
    for (TChessboard& random : RandomPositions(600, 2024)) {
        int pieces = 0;
        for (uint8_t code : random.m_board)
            pieces += code != EMPTY ? 1 : 0;
        if (pieces > 9)
            continue;
        ++positions;
        TTestRoot root(random);
        TChessboard black = *root;
        uint8_t checker = 255;
        if (root->IsWhiteToMove()) {
            black.m_pParent = &*root;
            black.MakeNullMoveAtWhiteKing();
            if (root->m_chWhiteKingChecker >= 0 && root->m_chWhiteKingChecker < 64)
                checker = static_cast<uint8_t>(root->m_chWhiteKingChecker);
        }
        int mobile = 0, officers = 0;
        std::vector<uint8_t> mobileSquares;
        for (int sq = 0; sq < 64; ++sq) {
            const uint8_t code = black.m_board[sq];
            if ((code & BLACK) == 0)
                continue;
            bool legal = sq == checker, safe = sq == checker;
            TChessboard child;
            for (const TMove& m : Moves(black)) {
                if (m.from != sq || !MakeForOracle(black, m, child))
                    continue;
                legal = true;
                if (checker != 255) {
                    safe = true;
                    continue;
                }
                const uint8_t made = MakeBlackForTest(black, m, child);
                safe = safe || made == 255 || (made == 1 && !OracleMateInOne(child));
            }
            if (legal) {
                ++mobile;
                mobileSquares.push_back(static_cast<uint8_t>(sq));
            }
            if (safe && code != BK && code != BP)
                ++officers;
        }
        const TChessboard before = *root;
        TSquareList list;
        list.Clear();
        const std::string fen = root->GetFEN(false);
        EXPECT_EQ(mobile, CountMobileBlackPieces(*root, &list)) << fen;
        EXPECT_EQ(mobileSquares, std::vector<uint8_t>(list.m_bySquares, list.m_bySquares + list.m_byCount)) << fen;
        EXPECT_EQ(officers, CountBlackOfficersWithSafeMoveUpTo127(*root)) << fen;
        EXPECT_EQ(officers != 0, HasBlackOfficerWithSafeMove(*root)) << fen;
        EXPECT_UNCHANGED(*root, before);
    }
    EXPECT_GT(positions, 100);
}

TEST(BlackMobilityCounts, NonKingPieceMoves)
{
    TOracleHooks hooks;
    // The rook's every move is taken or allows a mate, the king alone is not counted; a free knight moves.
    EXPECT_FALSE(CanBlackNonKingPieceMove(*TTestRoot("k7/8/1K6/8/8/8/8/8 b - - 0 1")));
    EXPECT_TRUE(CanBlackNonKingPieceMove(*TTestRoot("k7/8/1K6/8/8/8/8/6n1 b - - 0 1")));
    // With White to move in check the checking piece counts at once.
    EXPECT_TRUE(CanBlackNonKingPieceMove(*TTestRoot("k7/8/8/8/8/8/8/K6r w - - 0 1")));
    // A pawn counts, a blocked one does not.
    EXPECT_TRUE(CanBlackNonKingPieceMove(*TTestRoot("k7/7p/1K6/8/8/8/8/8 b - - 0 1")));
    EXPECT_FALSE(CanBlackNonKingPieceMove(*TTestRoot("k7/7p/1K5P/8/8/8/8/8 b - - 0 1")));
}

// ---- Exchange evaluation and small line helpers -------------------------------------------------------------------

TCaptureExchange MakeExchange(const TChessboard& p, std::vector<uint8_t> defenders, std::vector<uint8_t> capturers)
{
    TCaptureExchange x;
    x.m_pPosition = &p;
    std::copy(defenders.begin(), defenders.end(), x.m_byDefenders);
    x.m_byDefenderCount = static_cast<uint8_t>(defenders.size());
    std::copy(capturers.begin(), capturers.end(), x.m_byCapturers);
    x.m_byCapturerCount = static_cast<uint8_t>(capturers.size());
    return x;
}

TEST(CaptureExchange, LowestAttackerAndEvaluation)
{
    // White rooks d2 and d1 (behind it) against a knight on d5 that the pawn on e6 defends; White's king e4.
    const TChessboard p = PositionFromFen("7k/8/4p3/3n4/4K3/8/3R4/3R4 w - - 0 1");
    const uint8_t d1 = Sq("d1"), d2 = Sq("d2"), e6 = Sq("e6"), e4 = Sq("e4");
    // The king alone may not take on a defended square: 0, nothing removed.
    TCaptureExchange king = MakeExchange(p, {e6}, {e4});
    EXPECT_EQ(0, king.TakeLowestAttacker());
    EXPECT_EQ(1, king.m_byCapturerCount);
    // The rook behind becomes usable once the first has gone; a pinned entry never is.
    TCaptureExchange battery = MakeExchange(p, {e6}, {d2, static_cast<uint8_t>(d1 | 0x80)});
    EXPECT_EQ(5, battery.TakeLowestAttacker());
    EXPECT_EQ(5, battery.TakeLowestAttacker());
    EXPECT_EQ(0, battery.TakeLowestAttacker());
    TCaptureExchange pinned = MakeExchange(p, {e6}, {static_cast<uint8_t>(d2 | 0x40)});
    EXPECT_EQ(0, pinned.TakeLowestAttacker());
    // Rxd5 exd5 Rxd5: the pawn wins back the rook (5) and loses itself (1): the defenders gain 4. With no capturer
    // left to take back, the pawn keeps the whole rook.
    TCaptureExchange line = MakeExchange(p, {e6}, {d1});
    EXPECT_EQ(4, line.Evaluate(5));
    TCaptureExchange last = MakeExchange(p, {e6}, {static_cast<uint8_t>(d1 | 0x40)});
    EXPECT_EQ(5, last.Evaluate(5));
    TCaptureExchange undefended = MakeExchange(p, {}, {d2});
    EXPECT_EQ(0, undefended.Evaluate(5));
    TCaptureExchange noRecapture = MakeExchange(p, {e6}, {});
    EXPECT_EQ(5, noRecapture.Evaluate(5));
    // A queen that would win back a pawn and be lost: the defenders stop, gain 0, never less.
    const TChessboard q = PositionFromFen("7k/8/4q3/3P4/8/8/8/3R3K w - - 0 1");
    TCaptureExchange stop = MakeExchange(q, {Sq("e6")}, {Sq("d1")});
    EXPECT_EQ(0, stop.Evaluate(1));
}

TEST(CaptureExchange, LineHelpers)
{
    const TChessboard p = PositionFromFen("7k/8/8/8/8/8/3N4/3K4 w - - 0 1");
    EXPECT_TRUE(CanPinnedPieceReachSquare(p, Sq("d2"), Sq("d6")));
    EXPECT_FALSE(CanPinnedPieceReachSquare(p, Sq("d2"), Sq("f3")));
    EXPECT_FALSE(CanPinnedPieceReachSquare(PositionFromFen("7k/8/8/8/8/8/5N2/3K4 w - - 0 1"), Sq("f2"), Sq("f6")));

    TMove out[8];
    EXPECT_EQ(0, CollectWhiteKingStepsUncoveringLine(PositionFromFen("3k4/8/8/8/8/3K4/8/8 w - - 0 1"), 3, 7, out));
    // The rook behind the king on the d-file takes the file over when the king steps aside (not to d2 or d4; c4
    // and e4 are covered by the Black rook on the 4th rank).
    const uint8_t n = CollectWhiteKingStepsUncoveringLine(PositionFromFen("3k4/8/8/8/r7/3K4/8/3R4 w - - 0 1"), 3, 7, out);
    EXPECT_EQ("d3c2 d3c3 d3e2 d3e3", MoveNames(out, n));

    EXPECT_TRUE(IsLoneMobileBlackHeavyPieceWithKingBoxed(*TTestRoot("k7/3N4/K7/8/8/8/8/3r4 b - - 0 1")));
    EXPECT_FALSE(IsLoneMobileBlackHeavyPieceWithKingBoxed(*TTestRoot("k7/3N4/K7/8/8/8/8/3b4 b - - 0 1")));
    EXPECT_FALSE(IsLoneMobileBlackHeavyPieceWithKingBoxed(*TTestRoot("k7/3N3p/K7/8/8/8/8/3r4 b - - 0 1")));
}

// ---- Opposition and heavy pieces near the Black king --------------------------------------------------------------

TEST(HeavyPieceApproach, OppositionAndObstacles)
{
    struct TOpposition {
        const char* fen;
        const char* expected; // "" for none
    } const oppositions[] = {
        {"8/8/4k3/8/4K3/8/8/8 w - - 0 1", "e5"},
        {"8/4k3/8/8/4K3/8/8/8 w - - 0 1", ""},
        {"8/8/8/8/3K1k2/8/8/8 w - - 0 1", "e4"},
        {"8/8/8/8/3K4/8/5k2/8 w - - 0 1", ""},
    };
    for (const TOpposition& c : oppositions)
        EXPECT_EQ(*c.expected ? Sq(c.expected) : 0, GetOppositionSquare(PositionFromFen(c.fen))) << c.fen;

    // Along the 4th rank from a4 to h4: an undefended Black knight 1, a defended one 8, a blocked White pawn 8.
    EXPECT_EQ(1, CountLineObstacleCost(PositionFromFen("k7/8/8/8/R2n3Q/8/8/K7 w - - 0 1"), 0, 3, 7, 3));
    EXPECT_EQ(8, CountLineObstacleCost(PositionFromFen("k7/8/8/4p3/R2n3Q/8/8/K7 w - - 0 1"), 0, 3, 7, 3));
    EXPECT_EQ(8, CountLineObstacleCost(PositionFromFen("k7/8/8/3p4/R2P3Q/8/8/K7 w - - 0 1"), 0, 3, 7, 3));
    EXPECT_EQ(1, CountLineObstacleCost(PositionFromFen("k7/8/8/8/R2P3Q/8/8/K7 w - - 0 1"), 0, 3, 7, 3));

    // A rook square on the Black king's rank, four files away: near with an undefended blocker, not with a
    // defended one; three steps away it is near whatever stands between.
    EXPECT_TRUE(IsSquareNearBlackKingForHeavyPiece(PositionFromFen("8/8/8/8/2n4k/8/8/K7 w - - 0 1"), 1, 3));
    EXPECT_FALSE(IsSquareNearBlackKingForHeavyPiece(PositionFromFen("8/8/8/3p4/2n4k/8/8/K7 w - - 0 1"), 1, 3));
    EXPECT_TRUE(IsSquareNearBlackKingForHeavyPiece(PositionFromFen("8/8/8/3p4/2n4k/8/8/K7 w - - 0 1"), 4, 3));
    EXPECT_FALSE(IsSquareNearBlackKingForHeavyPiece(PositionFromFen("8/8/8/8/7k/8/8/K7 w - - 0 1"), 2, 1));
}

// ---- Material-gain estimate of a White move -----------------------------------------------------------------------

TEST(MaterialGain, EstimatesAfterAWhiteMove)
{
    TOracleHooks hooks;
    // The queen that has just moved onto a square a Black knight covers: the queen rules give 9, the lone-piece
    // rule 0 (the piece just moved).
    TLine queen("4k3/2n5/8/8/8/8/8/3QK3 w - - 0 1", {"d1d5"});
    EXPECT_EQ(0, GetWinnableLoneHeavyPieceValue(queen.Last()));
    EXPECT_EQ(9, EstimateBlackMaterialGain(queen.Last(), false));
    // The lone rook left hanging by another move is found by the lone-piece rule.
    TLine hanging("4k3/8/8/8/8/8/8/r2RK3 w - - 0 1", {"e1f2"});
    EXPECT_EQ(5, GetWinnableLoneHeavyPieceValue(hanging.Last()));
    EXPECT_EQ(5, EstimateBlackMaterialGain(hanging.Last(), false));
    // The rook checks on the edge; the king takes it and abandons its own rook on d3, which the bishop then wins:
    // 5 - 5. Without the Black rook the rook is simply lost: 5.
    TLine abandon("K7/8/8/8/8/3r4/P3k3/1B5R w - - 0 1", {"h1e1"});
    EXPECT_EQ(0, EstimateBlackMaterialGain(abandon.Last(), false));
    TLine lost("K7/8/8/8/8/8/P3k3/1B5R w - - 0 1", {"h1e1"});
    EXPECT_EQ(5, EstimateBlackMaterialGain(lost.Last(), false));
    // A pawn step onto a square a Black pawn takes: 1.
    TLine pawn("4k3/8/8/3p4/8/4P3/8/4K3 w - - 0 1", {"e3e4"});
    EXPECT_EQ(1, EstimateBlackMaterialGain(pawn.Last(), false));
    // A knight traded for a knight (Nxd5 exd5): nothing, or its value less one when equal trades count.
    TLine trade("4k3/8/1n6/8/4P3/2N5/8/4K3 w - - 0 1", {"c3d5"});
    EXPECT_EQ(0, EstimateBlackMaterialGain(trade.Last(), false));
    EXPECT_EQ(2, EstimateBlackMaterialGain(trade.Last(), true));
}

TEST(MaterialGain, CheckRuleHeldSquaresAndProbe)
{
    TOracleHooks hooks;
    // Black in check from a knight while the bishop that has just moved stands next to the king undefended: its
    // kind order, 3 for a bishop without rooks and queens, 2 with them.
    TChessboard noHeavy = PositionFromFen("8/6kB/4N3/8/8/8/8/K7 b - - 0 1");
    noHeavy.m_lastMove = MakeMove(Sq("b1"), Sq("h7"));
    EXPECT_EQ(3, EstimateBlackMaterialGain(noHeavy, false));
    TChessboard heavy = PositionFromFen("1r6/6kB/4N3/8/8/8/8/K7 b - - 0 1");
    heavy.m_lastMove = MakeMove(Sq("b1"), Sq("h7"));
    EXPECT_EQ(2, EstimateBlackMaterialGain(heavy, false));

    TChessboard held = PositionFromFen("4k3/8/8/3n4/8/8/8/3RK3 b - - 0 1");
    held.m_lastMove = MakeMove(Sq("d7"), Sq("d5"));
    EXPECT_TRUE(IsLastDestinationHeldByWhite(held));
    TChessboard free = PositionFromFen("4k3/8/8/3n4/8/8/8/4K3 b - - 0 1");
    free.m_lastMove = MakeMove(Sq("d7"), Sq("d5"));
    EXPECT_FALSE(IsLastDestinationHeldByWhite(free));

    // A capture the move maker refuses (the knight is pinned) answers 2; a plain capture without a mate 0.
    TTestRoot pinned("4k3/4n3/8/8/3B4/8/8/4RK2 b - - 0 1");
    EXPECT_EQ(2, ProbeCaptureThenMate(*pinned, Sq("d5"), Sq("e7")));
    TTestRoot plain("4k3/8/8/3n4/8/4B3/8/5K2 b - - 0 1");
    EXPECT_EQ(0, ProbeCaptureThenMate(*plain, Sq("e3"), Sq("d5")));
}

TEST(MaterialGain, WhiteKeepsTheInitiative)
{
    TOracleHooks hooks;
    // No Black move onto h5: nothing to answer. After Kb8 the rook checks from afar; the knight and pawn cannot.
    EXPECT_TRUE(DoesWhiteCheckAnswerEveryReply(*TTestRoot("k7/8/8/8/8/8/8/K6R b - - 0 1"), Sq("h5")));
    EXPECT_TRUE(DoesWhiteCheckAnswerEveryReply(*TTestRoot("k7/8/8/8/8/8/8/K6R b - - 0 1"), Sq("b8")));
    EXPECT_FALSE(DoesWhiteCheckAnswerEveryReply(*TTestRoot("k7/8/8/8/8/8/P7/K5N1 b - - 0 1"), Sq("b8")));
    // Fewer than four White officers, or no heavy piece: false at once.
    EXPECT_FALSE(DoesWhiteAttackSurviveEveryReply(*TTestRoot("k7/8/8/8/8/8/8/KRB5 b - - 0 1"), Sq("h5")));
    EXPECT_FALSE(DoesWhiteAttackSurviveEveryReply(*TTestRoot("k7/8/8/8/8/8/8/KNNBB3 b - - 0 1"), Sq("h5")));
    // Four officers with a rook and no Black move onto the square: every (no) reply is answered.
    EXPECT_TRUE(DoesWhiteAttackSurviveEveryReply(*TTestRoot("k7/8/8/8/8/8/8/KRNBB3 b - - 0 1"), Sq("h5")));
}

} // namespace
