// Checking-move generators against a brute-force filter (every pseudo-legal move, kept when the enemy king is
// attacked afterwards), plus the hand-checked cases of the generators' own rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "generation_fixtures.h"
#include "common/test_position.h"

namespace {

std::vector<TMove> CheckingMoves(const TChessboard& position)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int n = position.IsWhiteToMove() ? position.GenerateWhiteCheckingMoves(moves)
                                           : position.GenerateBlackCheckingMoves(moves);
    return std::vector<TMove>(moves, moves + n);
}

bool GivesCheck(const TChessboard& position, const TMove& move)
{
    TChessboard child;
    PlayForTest(position, move, child, false);
    return position.IsWhiteToMove() ? child.IsSquareAttackedByWhite(child.m_byBlackKingFile, child.m_byBlackKingRank)
                                    : child.IsSquareAttackedByBlack(child.m_byWhiteKingFile, child.m_byWhiteKingRank);
}

std::vector<TMove> OnlyLegal(const TChessboard& position, const std::vector<TMove>& moves)
{
    std::vector<TMove> legal;
    TChessboard child;
    for (const TMove& m : moves)
        if (PlayForTest(position, m, child))
            legal.push_back(m);
    return legal;
}

// A king step next to the enemy king: "attacks" it but is no move of chess; left out of both lists.
bool StepsNextToEnemyKing(const TChessboard& position, const TMove& m)
{
    if ((position.m_board[m.from] & KIND_MASK) != KIND_KING)
        return false;
    const int kf = position.IsWhiteToMove() ? position.m_byBlackKingFile : position.m_byWhiteKingFile;
    const int kr = position.IsWhiteToMove() ? position.m_byBlackKingRank : position.m_byWhiteKingRank;
    return std::abs(FileOf(m.to) - kf) <= 1 && std::abs(RankOf(m.to) - kr) <= 1;
}

// Compares the generator with the brute-force filter on one position; returns the number of checks found.
int CompareWithBruteForce(const TChessboard& position, const std::string& where)
{
    std::vector<TMove> listed = CheckingMoves(position);
    std::vector<TMove> brute;
    for (const TMove& m : AllMoves(position))
        if (GivesCheck(position, m))
            brute.push_back(m);
    for (std::vector<TMove>* list : {&listed, &brute})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const TMove& m) { return StepsNextToEnemyKing(position, m); }),
                    list->end());
    const std::vector<std::string> names = SortedNames(listed);
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << where << ": a move listed twice";
    for (size_t i = 1; i < listed.size(); ++i)
        EXPECT_LE(listed[i - 1].from, listed[i].from) << where << ": pieces visited from a1 to h8";
    const bool inCheck = static_cast<uint8_t>(position.IsWhiteToMove() ? position.m_chWhiteKingChecker
                                                                        : position.m_chBlackKingChecker) != NO_CHECK;
    if (inCheck) // the pawn generators answer the check there; compare what can be played
        EXPECT_EQ(SortedNames(OnlyLegal(position, listed)), SortedNames(OnlyLegal(position, brute))) << where;
    else
        EXPECT_EQ(names, SortedNames(brute)) << where;
    return static_cast<int>(brute.size());
}

struct TCase {
    const char* what;
    const char* placement;
    char side;
};
const TCase Cases[] = {
    {"discovered checks: knight, pawn, king, bishop shield sliders", "1k6/8/1N6/8/1R2P1B1/8/5K2/1Q6", 'w'},
    {"discovered check by the king along the rank", "R1K2k2/8/8/8/8/8/8/8", 'w'},
    {"knight between rook and king with a direct check", "7k/8/8/8/3N4/8/8/K2R4", 'w'},
    {"promotions: rank, file, diagonal, knight", "k7/3P1P2/8/8/8/8/8/7K", 'w'},
    {"promotion with the path through the pawn's own square", "8/2P5/1k6/8/8/8/8/K7", 'w'},
    {"promotion captures", "1n1r2k1/2P3P1/8/8/8/8/8/K7", 'w'},
    {"castling short checks along the f-file", "8/8/5k2/8/8/8/8/4K2R", 'w'},
    {"castling short, king on g6: no check", "8/8/6k1/8/8/8/8/4K2R", 'w'},
    {"castling long checks along the d-file", "8/3k4/8/8/8/8/8/R3K3", 'w'},
    {"castling along the first rank discovers", "8/8/8/8/8/8/8/R3K1k1", 'w'},
    {"Black castling", "r3k2r/8/8/8/8/8/8/3K4", 'b'},
    {"Black promotions and discoveries", "k7/8/8/7b/8/5n2/1p1p4/3K4", 'b'},
    {"bishop on the other colour shields a rook on the rank", "8/8/8/8/R2B3k/8/8/K7", 'w'},
    {"queen, rook and bishop direct checks", "7k/8/8/8/8/8/2B5/KQ3R2", 'w'},
    {"pinned pieces are listed with their checks", "3k4/8/8/8/8/8/3N4/3KR2r", 'w'},
    {"side to move in check", "4k3/8/8/8/8/5n2/3P4/R3K3", 'w'},
    {"pawn checks and double steps", "8/8/8/3k4/8/8/1P1P1P2/K7", 'w'},
    {"Black pawn checks and double steps", "k7/2p1p3/8/3K4/8/8/8/8", 'b'},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", 'w'},
    {"position 4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1", 'w'},
    {"position 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R", 'w'},
    {"position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", 'w'},
};

TEST(CheckingMovesTest, AgreeWithBruteForceFilter)
{
    int checks = 0, nodes = 0;
    for (const TCase& c : Cases) {
        const TChessboard root = PositionFromFen(c.placement, SideToMove(c.side));
        checks += CompareWithBruteForce(root, c.what);
        WalkTree(root, 2, [&](const TChessboard& node) {
            ++nodes;
            checks += CompareWithBruteForce(node, c.what);
        });
    }
    EXPECT_GT(checks, 1000);
    EXPECT_GT(nodes, 5000);
}

TEST(CheckingMovesTest, EnPassantDiscoveries)
{
    // Black king a5, c7-c5 just played, White pawn d5, rook f5, queen h5: d5xc6 once.
    const TChessboard before = PositionFromFen("8/2p5/8/k2P1R1Q/8/8/8/7K", BLACK_TO_MOVE);
    const TChessboard after = PlayText(before, "c7c5");
    const std::vector<TMove> listed = CheckingMoves(after);
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const TMove& m) { return MoveName(m) == "d5c6"; }), 1);
    CompareWithBruteForce(after, "en passant along the rank");
    // En passant onto a square from which the pawn checks, and through a diagonal of the captured pawn.
    const TChessboard direct = PlayText(PositionFromFen("8/3p4/2k5/4P3/8/8/8/K7", BLACK_TO_MOVE), "d7d5");
    CompareWithBruteForce(direct, "en passant check by the pawn");
    const TChessboard diagonalRoot = PositionFromFen("8/3p4/8/4P3/8/1B6/8/K5k1", BLACK_TO_MOVE);
    const TChessboard diagonal = PlayText(diagonalRoot, "d7d5");
    CompareWithBruteForce(diagonal, "en passant opens the bishop's diagonal");
    const TChessboard blackRoot = PositionFromFen("8/8/8/8/3p4/8/4P3/k2K4");
    CompareWithBruteForce(PlayText(blackRoot, "e2e4"), "Black en passant check");
}

TEST(CheckingMovesTest, CastlingHistoryAndRoot)
{
    const TChessboard root = PositionFromFen("8/8/5k2/8/8/8/8/4K2R");
    auto names = [](const TChessboard& p) {
        std::string s;
        for (const TMove& m : CheckingMoves(p))
            s += MoveName(m) + " ";
        return s;
    };
    EXPECT_NE(names(root).find("e1g1"), std::string::npos);
    // The rook went to h2 and back: no castling.
    const TChessboard p1 = PlayText(root, "h1h2");
    const TChessboard p2 = PlayText(p1, "f6f5");
    const TChessboard p3 = PlayText(p2, "h2h1");
    const TChessboard p4 = PlayText(p3, "f5f6");
    EXPECT_EQ(names(p4).find("e1g1"), std::string::npos);
    // The root of the search context had no rook on h1.
    TChessboard withContext(true);
    std::memcpy(withContext.m_board, root.m_board, 64);
    withContext.m_board[Sq("h1")] = EMPTY;
    withContext.RecountPosition(false);
    TChessboard copy = withContext;
    std::memcpy(copy.m_board, root.m_board, 64);
    copy.RecountPosition(false);
    EXPECT_EQ(names(copy).find("e1g1"), std::string::npos);
    FreeSearchContext(&withContext);
    // In check: no castling.
    EXPECT_EQ(names(PositionFromFen("8/8/5k2/8/8/8/3n4/4K2R")).find("e1g1"), std::string::npos);
}

TEST(CheckingMovesTest, PromotionKinds)
{
    auto names = [](const char* placement) {
        std::string s;
        for (const TMove& m : CheckingMoves(PositionFromFen(placement)))
            s += (s.empty() ? "" : " ") + MoveName(m);
        return s;
    };
    EXPECT_EQ(names("5k2/1P6/8/8/8/8/8/K7"), "b7b8q b7b8r");
    EXPECT_EQ(names("8/1P6/3k4/8/8/8/8/K7"), "b7b8q b7b8b");
    EXPECT_EQ(names("8/2P5/1k6/8/8/8/8/K7"), "c7c8n");
    EXPECT_EQ(names("n7/1P6/8/3k4/8/8/8/7K"), "b7a8q b7a8b") << "the path a8-d5 runs through the pawn's own square";
}

} // namespace
