#include <gtest/gtest.h>

#include <string>

#include "tablebase/lichess_answer.h"

namespace {

struct TReplyCase {
    const char* m_name;
    std::string m_reply;
    int m_wdl;
    int m_dtm;
    int m_dtz;
    int m_count;
    bool m_valid; // kept by a lookup
};

std::string MoveObject(const std::string& uci, const std::string& rest = R"("category":"loss","dtm":-16,"dtz":-2)")
{
    return R"({"uci":")" + uci + R"(",)" + rest + "}";
}

std::string ManyMoves(int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += (i ? "," : "") + MoveObject("a2a3");
    return list;
}

} // namespace

// The reading of whole replies: the values taken, and the replies that give no answer at all.
TEST(LiChessReply, ValuesTakenFromReplies)
{
    const int NONE = LICHESS_NO_DTM;
    const TReplyCase cases[] = {
        {"wdl 2 with null distances and no moves is a win without moves",
         R"({"wdl":2,"dtm":null,"dtz":null,"moves":[]})", 1, NONE, 255, 0, true},
        {"a service reply of today: category and distances",
         R"({"checkmate":false,"dtz":1,"precise_dtz":1,"dtm":17,"category":"win","moves":[)" + MoveObject("h7h8q") + "]}",
         1, 17, 1, 1, true},
        {"wdl wins over category", R"({"wdl":-1,"category":"win","dtm":-4,"moves":[]})", 255, -4, 255, 0, true},
        {"wdl 0 is a draw", R"({"wdl":0,"dtm":null,"moves":[]})", 0, NONE, 255, 0, true},
        {"cursed-win counts as a win", R"({"category":"cursed-win","dtm":null,"moves":[]})", 1, NONE, 255, 0, true},
        {"blessed-loss counts as a loss", R"({"category":"blessed-loss","dtm":null,"moves":[]})", 255, NONE, 255, 0,
         true},
        {"maybe-win without a distance is no verdict", R"({"category":"maybe-win","dtm":null,"moves":[]})", 254, NONE,
         255, 0, false},
        {"maybe-win with a distance is kept", R"({"category":"maybe-win","dtm":7,"moves":[]})", 254, 7, 255, 0, true},
        {"dtz -300 is none", R"({"wdl":1,"dtm":3,"dtz":-300,"moves":[]})", 1, 3, 255, 0, true},
        {"dtz -5 is 5", R"({"wdl":1,"dtm":3,"dtz":-5,"moves":[]})", 1, 3, 5, 0, true},
        {"dtz 400 is 254", R"({"wdl":1,"dtm":3,"dtz":400,"moves":[]})", 1, 3, 254, 0, true},
        {"a reply without moves is no answer", R"({"wdl":1,"dtm":3})", 1, 3, 255, -1, false},
        {"moves that are no list", R"({"wdl":1,"dtm":3,"moves":{}})", 1, 3, 255, -1, false},
        {"neither wdl nor category", R"({"dtm":3,"moves":[]})", 254, NONE, 255, -1, false},
        {"no dtm", R"({"wdl":1,"moves":[]})", 254, NONE, 255, -1, false},
        {"wdl as a text", R"({"wdl":"2","dtm":3,"moves":[]})", 254, NONE, 255, -1, false},
        {"category as a number", R"({"category":1,"dtm":3,"moves":[]})", 254, NONE, 255, -1, false},
        {"dtm as a fraction", R"({"wdl":1,"dtm":3.5,"moves":[]})", 254, NONE, 255, -1, false},
        {"dtm beyond 16 bits", R"({"wdl":1,"dtm":40000,"moves":[]})", 254, NONE, 255, -1, false},
        {"dtm -32768 would read as none", R"({"wdl":1,"dtm":-32768,"moves":[]})", 254, NONE, 255, -1, false},
        {"dtz as a text", R"({"wdl":1,"dtm":3,"dtz":"1","moves":[]})", 1, 3, 255, -1, false},
        {"an unknown promotion letter", R"({"wdl":1,"dtm":3,"moves":[)" + MoveObject("e2e4x") + "]}", 1, 3, 255, -1,
         false},
        {"a square off the board", R"({"wdl":1,"dtm":3,"moves":[)" + MoveObject("i2i4") + "]}", 1, 3, 255, -1, false},
        {"a square in capitals", R"({"wdl":1,"dtm":3,"moves":[)" + MoveObject("E2E4") + "]}", 1, 3, 255, -1, false},
        {"a uci text too short", R"({"wdl":1,"dtm":3,"moves":[)" + MoveObject("e2e") + "]}", 1, 3, 255, -1, false},
        {"a move without a result", R"({"wdl":1,"dtm":3,"moves":[)" + MoveObject("e2e4", R"("dtm":-2)") + "]}", 1,
         3, 255, -1, false},
        // Each move is read from its own object: a later move's fields never fill a gap.
        {"a move without dtm",
         R"({"wdl":1,"dtm":3,"moves":[)" + MoveObject("e2e4", R"("category":"loss")") + "," + MoveObject("d2d4") +
             "]}",
         1, 3, 255, -1, false},
        {"a move that is no object", R"({"wdl":1,"dtm":3,"moves":["e2e4"]})", 1, 3, 255, -1, false},
        {"255 moves are read", R"({"wdl":1,"dtm":3,"moves":[)" + ManyMoves(255) + "]}", 1, 3, 255, 255, true},
        {"256 moves are too many", R"({"wdl":1,"dtm":3,"moves":[)" + ManyMoves(256) + "]}", 1, 3, 255, -1, false},
        {"a move between equal squares is read but not kept",
         R"({"wdl":1,"dtm":3,"moves":[)" + MoveObject("e2e2") + "]}", 1, 3, 255, 1, false},
        {"an empty reply", "", 254, NONE, 255, -1, false},
        {"a cut reply", R"({"wdl":1,"dtm":3,"moves":[{"uci":"e2)", 254, NONE, 255, -1, false},
        {"a list instead of an object", R"([{"wdl":1}])", 254, NONE, 255, -1, false},
        {"an HTML page", "<html><body>Too many requests</body></html>", 254, NONE, 255, -1, false},
    };
    for (const TReplyCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        std::string reason;
        const TLiChessAnswer answer = ParseLiChessReply(c.m_reply, &reason);
        EXPECT_EQ(answer.m_byWdl, c.m_wdl);
        EXPECT_EQ(answer.m_shDtm, c.m_dtm);
        EXPECT_EQ(answer.m_byDtz, c.m_dtz);
        EXPECT_EQ(answer.m_shCount, c.m_count);
        EXPECT_EQ(answer.m_shCount < 0, !reason.empty()) << reason;
        EXPECT_EQ(IsValidLiChessAnswer(answer, true), c.m_valid);
    }
}

TEST(LiChessReply, MovesAreReadWithTheirOwnFields)
{
    const TLiChessAnswer answer = ParseLiChessReply(
        R"({"wdl":2,"dtm":5,"dtz":3,"moves":[)" + MoveObject("e7e8q", R"("wdl":-2,"dtm":-4,"dtz":-1)") + "," +
        MoveObject("g7g8n", R"("category":"draw","dtm":null,"dtz":null)") + "," +
        MoveObject("a7b8r", R"("category":"unknown","dtm":0)") + "," + MoveObject("a1h8") + "]}");
    ASSERT_EQ(answer.m_shCount, 4);
    const TLiChessMove expected[] = {
        {52, 60, LICHESS_PROMOTE_QUEEN, LICHESS_LOSS, -4, 1},
        {54, 62, LICHESS_PROMOTE_KNIGHT, LICHESS_DRAW, LICHESS_NO_DTM, LICHESS_NO_DTZ},
        {48, 57, LICHESS_PROMOTE_ROOK, LICHESS_NO_RESULT, 0, LICHESS_NO_DTZ},
        {0, 63, 0, LICHESS_LOSS, -16, 2},
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(answer.m_moves[i], expected[i]) << "move " << i;
    EXPECT_TRUE(IsValidLiChessAnswer(answer, true));
}

TEST(LiChessReply, CategoriesAndDtzCodes)
{
    EXPECT_EQ(ParseLiChessCategory("win"), LICHESS_WIN);
    EXPECT_EQ(ParseLiChessCategory("loss"), LICHESS_LOSS);
    EXPECT_EQ(ParseLiChessCategory("draw"), LICHESS_DRAW);
    EXPECT_EQ(ParseLiChessCategory("cursed-win"), LICHESS_WIN);
    EXPECT_EQ(ParseLiChessCategory("maybe-loss"), LICHESS_NO_RESULT);
    EXPECT_EQ(ParseLiChessCategory(" win"), LICHESS_NO_RESULT);
    EXPECT_EQ(ParseLiChessCategory("WIN"), LICHESS_NO_RESULT);
    const std::pair<int64_t, int> dtz[] = {{0, 0}, {254, 254}, {255, 254}, {400, 254}, {-1, 1},
                                          {-255, 255}, {-256, 255}, {-300, 255}, {int64_t(1) << 40, 254}};
    for (const auto& [value, code] : dtz)
        EXPECT_EQ(ParseLiChessDtz(value), code) << value;
}

// What a lookup keeps: answers built outside the reader (the cache files) pass the same checks.
TEST(LiChessReply, ValidityOfAnswers)
{
    TLiChessAnswer good;
    good.m_byWdl = LICHESS_WIN;
    good.m_shDtm = 9;
    good.m_shCount = 1;
    good.m_moves = {{12, 28, 0, LICHESS_LOSS, -8, 3}};
    EXPECT_TRUE(IsValidLiChessAnswer(good, true));

    struct TBreak {
        const char* m_name;
        void (*m_spoil)(TLiChessAnswer&);
    };
    const TBreak breaks[] = {
        {"an unknown result", [](TLiChessAnswer& a) { a.m_byWdl = 3; }},
        {"a count without its moves", [](TLiChessAnswer& a) { a.m_shCount = 2; }},
        {"a negative count", [](TLiChessAnswer& a) { a.m_shCount = -1; }},
        {"a move's unknown result", [](TLiChessAnswer& a) { a.m_moves[0].m_byWdl = 2; }},
        {"a square beyond the board", [](TLiChessAnswer& a) { a.m_moves[0].m_byTo = 64; }},
        {"a move to its own square", [](TLiChessAnswer& a) { a.m_moves[0].m_byTo = 12; }},
    };
    for (const TBreak& b : breaks) {
        TLiChessAnswer answer = good;
        b.m_spoil(answer);
        std::string reason;
        EXPECT_FALSE(IsValidLiChessAnswer(answer, false, &reason)) << b.m_name;
        EXPECT_FALSE(reason.empty()) << b.m_name;
    }
    // No result and no distance: refused for a lookup, accepted from a cache file.
    TLiChessAnswer open = good;
    open.m_byWdl = LICHESS_NO_RESULT;
    open.m_shDtm = LICHESS_NO_DTM;
    EXPECT_FALSE(IsValidLiChessAnswer(open, true));
    EXPECT_TRUE(IsValidLiChessAnswer(open, false));
}

// A move's value for the side to move before it, and its text: White's mates in odd plies.
TEST(LiChessReply, MoveValues)
{
    struct TCase {
        const char* m_name;
        bool m_whiteToMove;
        uint8_t m_wdl;
        int16_t m_dtm;
        int m_value;
        const char* m_text;
    };
    const TCase cases[] = {
        {"White mates: dtm -4 after the move is raised to 5 plies", true, LICHESS_LOSS, -4, 5, "#3"},
        {"an odd distance stays", true, LICHESS_LOSS, -5, 5, "#3"},
        {"White is mated after the move", true, LICHESS_WIN, 6, -6, "L#4"},
        {"a win without distance", true, LICHESS_LOSS, LICHESS_NO_DTM, 32767, "Win"},
        {"a loss without distance", true, LICHESS_WIN, LICHESS_NO_DTM, -32767, "Lose"},
        {"a draw", true, LICHESS_DRAW, LICHESS_NO_DTM, 0, "Draw"},
        {"no verdict", true, LICHESS_NO_RESULT, LICHESS_NO_DTM, -32768, "n.a."},
        {"a mate given: distance 0 with Black lost", true, LICHESS_LOSS, 0, 32767, "Win"},
        {"Black to move: White mates after the reply", false, LICHESS_WIN, 3, 3, "#2"},
        {"Black to move: Black wins", false, LICHESS_LOSS, LICHESS_NO_DTM, -32767, "Lose"},
        {"Black to move: no verdict", false, LICHESS_NO_RESULT, LICHESS_NO_DTM, -32768, "n.a."},
    };
    for (const TCase& c : cases) {
        const TLiChessMove move{12, 28, 0, c.m_wdl, c.m_dtm, 0};
        const int value = LiChessMoveValue(move, c.m_whiteToMove);
        EXPECT_EQ(value, c.m_value) << c.m_name;
        EXPECT_EQ(LiChessValueText(value), c.m_text) << c.m_name;
    }
}
