#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/predicates/position_predicates.h"
#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "common/test_position.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_oracle.h"

namespace {

// A root position owning a search context (castling rights are judged against it) and a line of moves played on
// it by copy-make with the replay makers. Not copyable: the root's address is the context's root.
class TMateLine {
public:
    TMateLine(const char* fen, int pliesLeft)
    {
        std::string error;
        m_bParsed = TryPositionFromFen(fen, m_root, {pliesLeft}, &error);
        EXPECT_TRUE(m_bParsed) << fen << ": " << error;
        m_root.m_pSearchContext = TSearchContext::Create(&m_root);
        m_pTop = &m_root;
    }
    ~TMateLine() { FreeSearchContext(&m_root); }
    TMateLine(const TMateLine&) = delete;
    TMateLine& operator=(const TMateLine&) = delete;

    bool Parsed() const { return m_bParsed; }
    TChessboard& Top() { return *m_pTop; }
    TMove& MateMove() { return m_root.m_pSearchContext->m_state.m_mateMove; }

    // Plays a move of the side to move (chess rules only); false when it is refused.
    bool Play(TMove move)
    {
        TChessboard* child = ChildSlot(*m_pTop);
        *child = *m_pTop;
        child->m_pParent = m_pTop;
        const uint8_t result = m_pTop->IsWhiteToMove() ? child->MakeWhiteMoveForReplay(&move)
                                                       : child->MakeBlackMoveForReplay(&move, false);
        if (result == 0)
            return false;
        m_pTop = child;
        return true;
    }
    bool Play(const char* from, const char* to) { return Play(MakeMove(Sq(from), Sq(to))); }

private:
    TChessboard m_root;
    TChessboard* m_pTop;
    bool m_bParsed = false;
};

std::string MoveName(const TMove& move)
{
    std::string text;
    text += static_cast<char>('a' + FileOf(move.from));
    text += static_cast<char>('1' + RankOf(move.from));
    text += static_cast<char>('a' + FileOf(move.to));
    text += static_cast<char>('1' + RankOf(move.to));
    switch (move.PromotionKind()) {
    case KIND_QUEEN: text += "=Q"; break;
    case KIND_ROOK: text += "=R"; break;
    case KIND_BISHOP: text += "=B"; break;
    case KIND_KNIGHT: text += "=N"; break;
    default: break;
    }
    return text;
}

// The mate-in-one test, its storing twin and the oracle agree on the position; the stored move mates.
void ExpectAgreement(TMateLine& line, bool expected, const char* name)
{
    TChessboard& position = line.Top();
    const std::string fen = position.GetFEN(false);
    const bool oracle = mate_oracle::WhiteMatesIn(position, 1);
    EXPECT_EQ(oracle, expected) << name << " (oracle) " << fen;
    EXPECT_EQ(HasWhiteMateInOne(position), expected) << name << " " << fen;
    const TMove sentinel = MakeMove(63, 63, 31);
    line.MateMove() = sentinel;
    const bool found = FindWhiteMateInOne(position);
    EXPECT_EQ(found, expected) << name << " (find) " << fen;
    if (found)
        EXPECT_TRUE(mate_oracle::IsMatingMove(position, line.MateMove()))
            << name << ": stored " << MoveName(line.MateMove()) << " does not mate in " << fen;
    else
        EXPECT_TRUE(IsSameMove(line.MateMove(), sentinel)) << name << ": slot written without a mate";
}

struct TMateCase {
    const char* name;
    const char* fen;       // White to move
    bool mate;
    const char* firstMate; // the move FindWhiteMateInOne stores ("" when not checked)
};

const TMateCase MATE_CASES[] = {
    {"queen promotion on the back rank", "7k/P7/6K1/8/8/8/8/8 w - - 0 1", true, "a7a8=Q"},
    {"only the knight promotion mates", "6br/5Ppk/6pp/8/8/8/8/K7 w - - 0 1", true, "f7f8=N"},
    {"promotion checking down the file through the pawn's square", "K7/4P3/8/8/8/8/3p1p2/3rkr2 w - - 0 1", true,
     "e7e8=Q"},
    {"promotion that only stalemates is no mate", "3N3k/1P3K1p/7P/8/8/8/8/8 w - - 0 1", false, ""},
    {"kingside castling is the only mate", "8/8/8/1B6/4p1p1/4pkp1/8/4K2R w K - 0 1", true, "e1g1"},
    {"queenside castling is the only mate", "8/8/8/7B/2p1p3/2pkp3/8/R3K3 w Q - 0 1", true, "e1c1"},
    {"discovered check by any bishop move", "R2B3k/6pp/8/8/8/8/8/K7 w - - 0 1", true, ""},
    {"discovered check by a king move", "R3K2k/6pp/8/8/8/8/8/8 w - - 0 1", true, ""},
    {"discovered check by a pawn push", "6bk/7p/8/8/3P4/8/8/B6K w - - 0 1", true, "d4d5"},
    {"discovered double check by a knight", "R2N3k/6pp/8/8/8/8/5r2/K7 w - - 0 1", true, "d8f7"},
    {"back rank: an interposing knight defends", "6k1/3n1ppp/8/8/8/8/8/R6K w - - 0 1", false, ""},
    {"back rank: nothing defends", "6k1/5ppp/8/8/8/8/8/R6K w - - 0 1", true, "a1a8"},
    {"back rank: the checker is taken", "6k1/5ppp/8/8/8/5b2/7K/R7 w - - 0 1", false, ""},
    {"two rooks: the first in square order is stored", "6k1/5ppp/8/8/8/8/8/R3R1K1 w - - 0 1", true, "a1a8"},
    {"the mating rook is pinned", "6k1/5ppp/8/8/8/8/K2R3r/8 w - - 0 1", false, ""},
    {"the same rook unpinned", "6k1/5ppp/8/8/8/8/K2R4/8 w - - 0 1", true, "d2d8"},
    {"quiet bishop mate on the long diagonal", "K5bk/7p/8/8/8/8/3B4/6R1 w - - 0 1", true, "d2c3"},
    {"smothered mate", "kr6/pp6/8/3N4/8/8/8/7K w - - 0 1", true, "d5c7"},
    {"queen takes f7", "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 0 1", true, "f3f7"},
    {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, ""},
    {"White in check: capturing the checker mates", "Rr5k/6pp/8/8/8/8/8/1K6 w - - 0 1", true, "a8b8"},
    {"White in check without a mating evasion", "r6k/6pp/8/8/8/8/8/K7 w - - 0 1", false, ""},
    {"White is mated", "7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1", false, ""},
    {"lone rook, king in the middle with three flights", "8/8/2ppp3/2pkp3/8/8/7P/R5K1 w - - 0 1", false, ""},
};

TEST(MateInOne, AgreesWithTheOracleOnTheTable)
{
    for (const TMateCase& c : MATE_CASES) {
        TMateLine line(c.fen, 1);
        if (!line.Parsed())
            continue;
        ExpectAgreement(line, c.mate, c.name);
        if (c.mate && c.firstMate[0] != '\0') {
            FindWhiteMateInOne(line.Top());
            EXPECT_EQ(MoveName(line.MateMove()), c.firstMate) << c.name;
        }
    }
}

TEST(MateInOne, EnPassantMateNeedsTheDoubleStep)
{
    // The Black pawn's double step opens the a5 rook's line once bxc6 takes it en passant.
    TMateLine line("4B3/2p5/6pp/RP5k/6pp/8/8/K7 b - - 0 1", 2);
    ASSERT_TRUE(line.Play("c7", "c5"));
    ExpectAgreement(line, true, "en passant after c7-c5");
    FindWhiteMateInOne(line.Top());
    EXPECT_EQ(MoveName(line.MateMove()), "b5c6");
    EXPECT_EQ(line.MateMove().extra, 1); // the maker's en-passant flag

    // The same placement without the double step: no en passant, no mate.
    TMateLine placed("4B3/8/6pp/RPp4k/6pp/8/8/K7 w - - 0 1", 1);
    ExpectAgreement(placed, false, "c5 pawn without a double step");
}

TEST(MateInOne, CastlingNeedsAnUntouchedRook)
{
    const char* mate = "8/8/8/1B6/4p1p1/4pkp1/8/4K2R w K - 0 1";
    {
        // The rook stood on h2 in the root position.
        TMateLine line("8/p7/8/1B6/4p1p1/4pkp1/7R/4K3 w - - 0 1", 3);
        ASSERT_TRUE(line.Play("h2", "h1"));
        ASSERT_TRUE(line.Play("a7", "a6"));
        ExpectAgreement(line, false, "root's h1 differs");
    }
    {
        // The rook left h1 and came back.
        TMateLine line("8/p7/8/1B6/4p1p1/4pkp1/8/4K2R w - - 0 1", 5);
        ASSERT_TRUE(line.Play("h1", "h2"));
        ASSERT_TRUE(line.Play("a7", "a6"));
        ASSERT_TRUE(line.Play("h2", "h1"));
        ASSERT_TRUE(line.Play("a6", "a5"));
        ExpectAgreement(line, false, "rook moved and came back");
    }
    TMateLine line(mate, 1);
    EXPECT_TRUE(IsMatingWhiteCastling(line.Top(), Sq("g1")));
    EXPECT_FALSE(IsMatingWhiteMoveFromTo(line.Top(), Sq("h1"), Sq("f1")));
}

TEST(MateInOne, QuietKnightMateIgnoresTheSquareColourRestriction)
{
    // c7 is a dark square; mode 1 allows White only light squares, but quiet knight checks are tested in place.
    TMateLine line("kr6/pp6/8/3N4/8/8/8/7K w - - 0 1", 1);
    line.Top().m_byRestrictionMode = 1;
    EXPECT_TRUE(HasWhiteMateInOne(line.Top()));
    EXPECT_FALSE(IsMatingWhiteMoveFromTo(line.Top(), Sq("d5"), Sq("c7"))); // the maker refuses it
    EXPECT_TRUE(IsMatingWhiteKnightMove(line.Top(), 3, 4, 2, 6));
}

TEST(MateInOne, InPlaceTestsLeaveThePositionAsTheyFoundIt)
{
    TMateLine line("R2N3k/6pp/8/8/8/8/5r2/K7 w - - 0 1", 1);
    TChessboard before = line.Top();
    EXPECT_TRUE(IsMatingWhiteKnightMove(line.Top(), 3, 7, 5, 6));  // d8-f7, double check
    EXPECT_FALSE(IsMatingWhiteMoveFromTo(line.Top(), Sq("d8"), Sq("e6"))); // discovered check only: Rf8
    EXPECT_EQ(std::memcmp(&before, &line.Top(), sizeof before), 0);
    EXPECT_TRUE(HasWhiteMateInOne(line.Top()));
    EXPECT_EQ(std::memcmp(&before, &line.Top(), sizeof before), 0);
}

TEST(MateInOne, MaterialPreCheckAnswersWithoutMakingAMove)
{
    // King, one rook and pawns against a king on d5 whose free squares are c4, d4 and e4: the pre-check says no
    // before c2-c4+ is made.
    TMateLine line("8/8/2ppp3/2pkp3/8/8/2P4P/R5K1 w - - 0 1", 1);
    TChessboard& position = line.Top();
    uint8_t pair = 7, row = 7;
    EXPECT_EQ(CountBlackKingZoneFreeSquares(position, &pair, &row), 3);
    EXPECT_EQ(row, 1);
    TChessboard* slot = ChildSlot(position);
    std::memset(static_cast<void*>(slot), 0xA5, sizeof *slot);
    EXPECT_FALSE(HasWhiteMateInOne(position));
    for (size_t i = 0; i < sizeof *slot; ++i)
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(slot)[i], 0xA5) << "a move was made at byte " << i;
}

TEST(MateInOne, KnightChecksAreSkippedWhenThreeFlightsFormARow)
{
    // Black king on e5 with only d6, e6, f6 free: a lone knight cannot take a row of three squares, so its own
    // checks are not tried, while the pawn's direct check still is.
    TMateLine line("8/8/8/3pkp2/2PpPp2/3P1P2/8/2N3K1 w - - 0 1", 1);
    uint8_t pair = 0, row = 0;
    const uint8_t free = CountBlackKingZoneFreeSquares(line.Top(), &pair, &row);
    ASSERT_EQ(free, 3) << line.Top().GetFEN(false);
    EXPECT_EQ(row, 1);
    ExpectAgreement(line, mate_oracle::WhiteMatesIn(line.Top(), 1), "knight with a row of three flights");
}

TEST(MateInOne, EveryPromotionKindIsTriedInItsOrder)
{
    // a7-a8: queen and rook both mate along the back rank; the bishop and knight do not check.
    TMateLine line("7k/P7/6K1/8/8/8/8/8 w - - 0 1", 1);
    TChessboard& position = line.Top();
    EXPECT_TRUE(IsMatingWhiteMoveWithPromotion(position, Sq("a7"), Sq("a8"), KIND_QUEEN));
    EXPECT_TRUE(IsMatingWhiteMoveWithPromotion(position, Sq("a7"), Sq("a8"), KIND_ROOK));
    EXPECT_FALSE(IsMatingWhiteMoveWithPromotion(position, Sq("a7"), Sq("a8"), KIND_BISHOP));
    EXPECT_FALSE(IsMatingWhiteMoveWithPromotion(position, Sq("a7"), Sq("a8"), KIND_KNIGHT));
    // b7xc8 with the king on a6: the diagonal promotions check; the bishop mates with b6 and b5 covered.
    TMateLine diagonal("2r5/pP6/k7/p1K5/8/8/8/8 w - - 0 1", 1);
    EXPECT_TRUE(IsMatingWhiteMoveWithPromotion(diagonal.Top(), Sq("b7"), Sq("c8"), KIND_BISHOP));
    EXPECT_TRUE(IsMatingWhiteMoveWithPromotion(diagonal.Top(), Sq("b7"), Sq("c8"), KIND_QUEEN));
    EXPECT_FALSE(IsMatingWhiteMoveWithPromotion(diagonal.Top(), Sq("b7"), Sq("c8"), KIND_ROOK));
    ExpectAgreement(diagonal, true, "capture promotion on the diagonal");
}

TEST(AllBlackRepliesAllowMateInOne, MateStalemateAndZugzwang)
{
    struct TCase {
        const char* name;
        const char* fen; // Black to move
        bool expected;
    } cases[] = {
        {"Black is mated", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", true},
        {"Black is stalemated", "7k/5K2/6Q1/8/8/8/8/8 b - - 0 1", false},
        {"the only king move runs into Rh1 mate", "7k/5K2/8/8/8/8/8/6R1 b - - 0 1", true},
        {"a rook reply escapes", "7k/5K2/8/8/8/8/r7/6R1 b - - 0 1", false},
    };
    for (const TCase& c : cases) {
        TMateLine line(c.fen, 2);
        EXPECT_EQ(AllBlackRepliesAllowMateInOne(line.Top()), c.expected) << c.name;
        EXPECT_EQ(mate_oracle::BlackLosesWithin(line.Top(), 1), c.expected) << c.name << " (oracle)";
    }
}

// Random legal play from several start positions; every White-to-move position reached is checked against the
// oracle, every Black-to-move one with AllBlackRepliesAllowMateInOne.
TEST(MateInOne, RandomPlayCrossCheck)
{
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/3QR1K1 w - - 0 1",
        "4k3/8/8/8/8/8/4P3/R3K2R w KQ - 0 1",
        "2k5/8/1P6/8/8/8/8/R3K1N1 w Q - 0 1",
        "7k/8/8/8/8/8/8/KQ6 w - - 0 1",
        "8/8/4k3/8/2B5/8/3N4/4K2R w K - 0 1",
        "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 1",
        "4k3/pppppppp/8/8/8/8/8/RQ2K1NR w K - 0 1",
        "r3k3/1p6/8/8/8/8/PPP5/1K1R1B1N w - - 0 1",
    };
    std::mt19937 random(20261217);
    int whitePositions = 0, mates = 0, blackPositions = 0, blackLosses = 0;
    for (int game = 0; game < 120; ++game) {
        const char* fen = starts[game % (sizeof starts / sizeof starts[0])];
        TMateLine line(fen, 61);
        if (!line.Parsed())
            continue;
        for (int ply = 0; ply < 40; ++ply) {
            TChessboard& position = line.Top();
            if (position.IsWhiteToMove()) {
                const bool oracle = mate_oracle::WhiteMatesIn(position, 1);
                EXPECT_EQ(HasWhiteMateInOne(position), oracle) << position.GetFEN(false);
                if (FindWhiteMateInOne(position)) {
                    EXPECT_TRUE(mate_oracle::IsMatingMove(position, line.MateMove())) << position.GetFEN(false);
                }
                ++whitePositions;
                mates += oracle;
            } else {
                const bool oracle = mate_oracle::BlackLosesWithin(position, 1);
                EXPECT_EQ(AllBlackRepliesAllowMateInOne(position), oracle) << position.GetFEN(false);
                ++blackPositions;
                blackLosses += oracle;
            }
            TMove moves[TChessboard::MAX_GENERATED_MOVES];
            const int count = position.GenerateAllMoves(moves);
            std::vector<TMove> legal, checks;
            for (int i = 0; i < count; ++i) {
                TChessboard* child = ChildSlot(position);
                *child = position;
                child->m_pParent = &position;
                TMove move = moves[i];
                const uint8_t made = position.IsWhiteToMove() ? child->MakeWhiteMoveForReplay(&move)
                                                              : child->MakeBlackMoveForReplay(&move, false);
                if (made != 0) {
                    legal.push_back(moves[i]);
                    if (position.IsWhiteToMove() && child->m_chBlackKingChecker >= 0)
                        checks.push_back(moves[i]);
                }
            }
            if (legal.empty())
                break;
            // White checks every other move where it can, which drives the games toward mating positions.
            const std::vector<TMove>& pool = !checks.empty() && (random() & 1) ? checks : legal;
            ASSERT_TRUE(line.Play(pool[random() % pool.size()]));
        }
    }
    EXPECT_GT(whitePositions, 300);
    EXPECT_GT(blackPositions, 300);
    EXPECT_GT(mates, 10) << "too few mates to test anything";
    EXPECT_GT(blackLosses, 0);
    std::printf("random play: %d White positions (%d mates in one), %d Black positions (%d lost)\n", whitePositions,
                mates, blackPositions, blackLosses);
}

} // namespace
