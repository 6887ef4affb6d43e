// The node filter's safe-check test over its candidate list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "heuristics/safe_checks.h"

namespace {

TEST(SafeCheckingCandidate, Table)
{
    const struct {
        const char* what;
        const char* fen;
        std::vector<const char*> moves; // from-to pairs
        bool expected;
    } cases[] = {
        {"no candidates", "7k/8/8/8/8/8/8/R6K w - - 0 1", {}, false},
        {"a rook check no Black piece can take", "7k/8/8/8/8/8/8/R6K w - - 0 1", {"a1b1", "a1a8"}, true},
        {"the knight takes the checking rook", "7k/8/1n6/8/8/8/8/R6K w - - 0 1", {"a1a8"}, false},
        {"a queen check next to the king, unprotected", "7k/8/8/8/8/8/8/K5Q1 w - - 0 1", {"g1g7"}, false},
        {"the same check protected by the bishop on the diagonal", "7k/8/8/8/8/8/1B6/K5Q1 w - - 0 1", {"g1g7"}, true},
        {"a king step uncovers the rook", "k7/8/8/8/K7/8/8/R7 w - - 0 1", {"a4b4"}, true},
        {"a king step along the line uncovers nothing", "k7/8/8/8/K7/8/8/R7 w - - 0 1", {"a4a5"}, false},
        {"a quiet move", "k7/8/8/8/K7/8/8/R7 w - - 0 1", {"a1h1"}, false},
        {"Black to move: asked after a pass", "7k/8/8/8/8/8/8/R6K b - - 0 1", {"a1a8"}, true},
        {"Black in check cannot pass", "7k/8/8/8/8/8/8/K6R b - - 0 1", {"h1h7"}, false},
        {"a pawn's double-step check, protected", "8/8/8/5k2/8/2N5/4P3/K7 w - - 0 1", {"e2e4"}, true},
        {"the same pawn taken en passant", "8/8/8/5k2/3p4/2N5/4P3/K7 w - - 0 1", {"e2e4"}, false},
    };
    for (const auto& c : cases) {
        TTestRoot root(c.fen);
        std::vector<TMove> moves;
        for (const char* m : c.moves) {
            const std::string text(m);
            moves.push_back(MakeMove(Sq(text.substr(0, 2).c_str()), Sq(text.substr(2, 2).c_str())));
        }
        uint8_t before[sizeof(TChessboard)];
        std::memcpy(before, &*root, sizeof before);
        EXPECT_EQ(c.expected, HasSafeCheckingCandidate(*root, moves.data(), static_cast<int>(moves.size()))) << c.what;
        EXPECT_EQ(0, std::memcmp(before, &*root, sizeof before)) << c.what;
    }
}

} // namespace
