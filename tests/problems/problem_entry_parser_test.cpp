#include <gtest/gtest.h>

#include "core/texts/text_utils.h"
#include "problems/problem_entry_parser.h"
#include "tests/problems/problem_test_util.h"

using namespace problem_test;

TEST(ProblemEntryParserTest, MalformedEntriesGiveTheirMessages)
{
    struct TCase {
        const char* m_pText;
        const char* m_pMessage;
    };
    const TCase cases[] = {
        // Head and options.
        {"1 #2 Foo { FEN: k7/8/8/8/8/8/8/K7 }", "Opening bracket expected { or unrecognized option encountered: FOO"},
        {"5 S#3 { FEN: k7/8/8/8/8/8/8/K7 }", "Opening bracket expected { or unrecognized option encountered: S"},
        {"1 #2 SH_AREKINGSNEAR ON { FEN: k7/8/8/8/8/8/8/K7 }",
         "Unexpected lexem after SH_AREKINGSNEAR: ON (expected opening bracket or OFF)"},
        {"1 #2 NoMirror", "Unexpected end of file."},
        {"1 #2 / { FEN: k7/8/8/8/8/8/8/K7 }", "Unexpected lexem (slash)."},
        {"1 #2 /* never closed", "Unexpected end of file before comment closed."},
        {"# 2 { FEN: k7/8/8/8/8/8/8/K7 }", "Alphanumeric identifier expected. Found: #"},
        // Stipulations the position stack cannot hold.
        {"1 #0 { FEN: k7/8/8/8/8/8/8/K7 }", "Invalid stipulation: #0 (the number of moves must be from 1 to 300)"},
        {"1 #301 { FEN: k7/8/8/8/8/8/8/K7 }", "Invalid stipulation: #301 (the number of moves must be from 1 to 300)"},
        {"1 s#300 { FEN: k7/8/8/8/8/8/8/K7 }", "Invalid stipulation: s#300 (the number of moves must be from 1 to 299)"},
        {"1 #99999999999999999999 { FEN: k7/8/8/8/8/8/8/K7 }",
         "Invalid stipulation: #99999999999999999999 (the number of moves must be from 1 to 300)"},
        // Body.
        {"1 #2 FEN: k7/8/8/8/8/8/8/K7 }", "Opening bracket expected { or unrecognized option encountered: FEN"},
        {"1 #2 //#TAGS\n//#x\nFEN", "Opening bracket expected."},
        {"1 #2 { D text\n FEN: k7/8/8/8/8/8/8/K7 }", "Colon ':' expected after description identifier."},
        {"1 #2 { D: no line end", "Invalid data"},
        {"1 #2 { FEN k7/8/8/8/8/8/8/K7 }", "Colon ':' expected after FEN identifier."},
        {"1 #2 { FEN: k7/8/8/8/8/8/8/K9 }", "Improper FEN code"},
        {"1 #2 { FEN: 8/8/8/8/8/8/8/K1k5 w - - 0 1 }", "Closing bracket expected."},
        {"1 #2 { X: Ke1 }", "White figures identifier expected (W, WH or WHITE)."},
        {"1 #2 { W Ke1 B: ke8 }", "Colon ':' expected after white figures identifier."},
        {"1 #2 { W: }", "Black figures identifier expected (B, BL or BLACK)."},
        {"1 #2 { W: Ke1 B ke8 }", "Colon expected after black figures identifier."},
        {"1 #2 { W: Ke9 B: ke8 }", "White figure position is invalid: KE9"},
        {"1 #2 { W: Ke1 B: kz1 }", "Black figure position is invalid: KZ1"},
        {"1 #2 { W: Ke1, Qdd1 B: ke8 }", "White figure specification is invalid: Qdd1"},
        {"1 #2 { W: Ke1, Qe1 B: ke8 }", "Square e1 already occupied."},
        {"1 #2 { W: Ke1, Xd1 B: ke8 }", "Unknown figure letter: X"},
        // Piece lists are held to the rules of a FEN's placement.
        {"1 #2 { W: Ke1, Ke2, Qa7 B: Kc1 }", "Illegal number of kings."},
        {"1 #2 { W: Qa7 B: Kc1 }", "Illegal number of kings."},
        {"1 #2 { W: Ke1, Qd1, e2 B: }", "Illegal number of kings."},
        {"1 #2 { W: Ke1, Qa7, a1 B: Kc1 }", "Pawns cannot occupy 1st nor 8th line of the chessboard."},
        {"1 #2 { W: Ke1, Qa7 B: Kc1, h8 }", "Pawns cannot occupy 1st nor 8th line of the chessboard."},
        {"1 #2 { W: Ke1, Qa7 B: Kd2 }", "Both kings attacked."},
        // Ids are 32-bit.
        {"4294967296 #2 { FEN: k7/8/8/8/8/8/8/K7 }", "Problem id out of range: 4294967296 (at most 4294967295)"},
        {"18446744073709551617 #2 { FEN: k7/8/8/8/8/8/8/K7 }",
         "Problem id out of range: 18446744073709551617 (at most 4294967295)"},
        // Answers.
        {"1 #2 { FEN: k7/8/8/8/8/8/8/K7 A Ka1-a2 }", "Colon expected after correct answer identifier."},
        {"1 #2 { FEN: k7/8/8/8/8/8/8/K7 A: Qz9-d8 }", "Invalid correct answer ('from' element): QZ9"},
        {"1 #2 { FEN: k7/8/8/8/8/8/8/K7 A: Ka1 a2 }", "Hyphen expected to separate correct answer elements"},
        {"1 #2 { FEN: k7/8/8/8/8/8/8/K7 A: Ka1-i2 }", "Invalid correct answer ('to' element): I2"},
        {"1 #2 { FEN: k7/8/8/8/8/8/8/K7 A: 0-0 Qd1-d8 }",
         "Comma should separate various solutions of the problem, but encountered: QD1"},
        {"1 #2 { FEN: k7/8/8/8/8/8/8/K7 A: 0-1 }", "Invalid correct answer: 1"},
        {"1 #2 { FEN: k7/8/8/8/8/8/8/K7 A: - }", "Invalid correct answer ('from' element): -"},
        // Moves of a game.
        {"7 { FEN: 4k3/8/8/8/8/8/4P3/4K3 MOVES e2-e4 }", "Colon expected after Moves section start."},
        {"7 { FEN: 4k3/8/8/8/8/8/4P3/4K3 MOVES: e2-e5 }", "Illegal move in the Moves section: e2-e5"},
        {"7 { FEN: 4k3/8/8/8/8/8/4P3/4K3 MOVES: e2 e4 }", "Invalid lexem encountered: e4"},
        {"7 { FEN: 4k3/8/8/8/8/8/4P3/4K3 MOVES: e9-e4 }", "Invalid 'from' position: E9"},
        {"7 { FEN: 4k3/8/8/8/8/8/4P3/4K3 MOVES: e2-e4 0-1 }", "Incorrect castling symbol: 1"},
    };
    for (const TCase& c : cases) {
        std::string error;
        EXPECT_EQ(ParseEntry(c.m_pText, error), nullptr) << c.m_pText;
        EXPECT_EQ(error, c.m_pMessage) << c.m_pText;
    }
}

TEST(ProblemEntryParserTest, HeadsKindsAndOptions)
{
    std::string error;
    auto selfmate = ParseEntry("5 s#3 { FEN: k7/8/8/8/8/8/8/K7 }", error);
    ASSERT_NE(selfmate, nullptr) << error;
    EXPECT_EQ(selfmate->m_nKind, PK_SELFMATE);
    EXPECT_EQ(selfmate->m_nStipulationPlies, 7);
    EXPECT_EQ(selfmate->m_pRoot->m_wPliesLeft, 7);

    auto game = ParseEntry("7 //#TAGS\n//#x\n//@SortIndications: 1.e4\n{ FEN: k7/8/8/8/8/8/8/K7 }", error);
    ASSERT_NE(game, nullptr) << error;
    EXPECT_EQ(game->m_nKind, PK_ENGINE_GAME);
    EXPECT_EQ(game->m_nStipulationPlies, 255);
    EXPECT_EQ(game->m_setTags.size(), 1u);
    EXPECT_TRUE(game->m_FileSortIndications.HasItems());

    auto largest = ParseEntry("1 #300 { FEN: k7/8/8/8/8/8/8/K7 }", error);
    ASSERT_NE(largest, nullptr) << error;
    EXPECT_EQ(largest->m_nStipulationPlies, 599);

    auto gui = ParseEntry("1 #2 GUICHECK NoMirror { FEN: k7/8/8/8/8/8/8/K7 }", error);
    ASSERT_NE(gui, nullptr) << error;
    EXPECT_EQ(gui->m_shGuiCheckCount, 1);
    EXPECT_EQ(gui->m_dwFileOptions, FO_GUICHECK | FO_NOMIRROR);
    auto gui3 = ParseEntry("1 #2 guicheck 3 { FEN: k7/8/8/8/8/8/8/K7 }", error);
    ASSERT_NE(gui3, nullptr) << error;
    EXPECT_EQ(gui3->m_shGuiCheckCount, 3);

    auto threads = ParseEntry("1 #2 THREADS 8^2 { FEN: k7/8/8/8/8/8/8/K7 }", error);
    ASSERT_NE(threads, nullptr) << error;
    EXPECT_EQ(threads->m_nFileThreads, 8);
    EXPECT_EQ(threads->m_nFileLevels, 2);
    auto unset = ParseEntry("1 #2 THREADS 255 { FEN: k7/8/8/8/8/8/8/K7 }", error);
    ASSERT_NE(unset, nullptr) << error;
    EXPECT_EQ(unset->m_nFileThreads, -1);

    auto heuristics =
        ParseEntry("1 #2 SH_AREKINGSNEAR ( a1 , b2 ) sh_keysquare off { FEN: k7/8/8/8/8/8/8/K7 }", error);
    ASSERT_NE(heuristics, nullptr) << error;
    EXPECT_EQ(heuristics->m_mapHeuristicOptions.at(0x1), "a1,b2");
    EXPECT_EQ(heuristics->m_mapHeuristicOptions.at(0x40000), "OFF");
}

TEST(ProblemEntryParserTest, BodyPositionsAnswersAndGames)
{
    std::string error;
    // Piece lists: pawns are given by their square alone.
    auto lists = ParseEntry("1 #2 { Desc:   blanks around   \n White: Ke1, Qd1, e2 Black: Ka8 }", error);
    ASSERT_NE(lists, nullptr) << error;
    EXPECT_EQ(lists->m_wsDescription, L"blanks around");
    EXPECT_EQ(lists->m_pRoot->GetFEN(true), "k7/8/8/8/8/8/4P3/3QK3");
    auto largestId = ParseEntry("4294967295 #2 { FEN: k7/8/8/8/8/8/8/K7 }", error);
    ASSERT_NE(largestId, nullptr) << error;
    EXPECT_EQ(largestId->m_nProblemId, 4294967295u);

    auto answers = ParseEntry("1 #2 { FEN: k7/4P3/8/8/8/8/8/3QK2R Answer: Qd1-d8, e7-e8Q, 0-0 }", error);
    ASSERT_NE(answers, nullptr) << error;
    EXPECT_TRUE(answers->m_dwFileOptions & FO_SOLUTION);
    ASSERT_EQ(answers->m_ExpectedKeyMoves.Size(), 3u);
    EXPECT_TRUE(IsSameMove(*answers->m_ExpectedKeyMoves.Item(0), MakeMove(Square(3, 0), Square(3, 7))));
    EXPECT_TRUE(IsSameMove(*answers->m_ExpectedKeyMoves.Item(1), MakeMove(Square(4, 6), Square(4, 7), KIND_QUEEN)));
    EXPECT_TRUE(IsSameMove(*answers->m_ExpectedKeyMoves.Item(2), MakeMove(Square(4, 0), Square(6, 0))));

    auto sortOnly = ParseEntry("1 #2 { FEN: k7/8/8/8/8/8/8/K7 EXPECTEDSORTWHITEMOVESONLY: Ka1-b1 Ka1-a2 }", error);
    ASSERT_NE(sortOnly, nullptr) << error;
    EXPECT_EQ(sortOnly->m_dwFileOptions, FO_EXPECTEDSORTWHITEMOVES | FO_EXPECTEDSORTWHITEMOVESONLY);
    EXPECT_EQ(sortOnly->m_ExpectedSortWhiteMoves.Size(), 2u);

    // A game: 1.e4 e5 2.Nf3 from the initial position, the displayed position at its end.
    auto game = ParseEntry("9 { FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR MOVES: e2-e4 e7-e5 Ng1-f3 }", error);
    ASSERT_NE(game, nullptr) << error;
    EXPECT_EQ(game->m_pDisplayed->GetFEN(true), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R");
    EXPECT_EQ(game->m_pDisplayed->m_pParent->m_pParent->m_pParent, game->m_pRoot);
    // Castling both ways in the section.
    auto castles = ParseEntry("9 { FEN: r3k2r/8/8/8/8/8/8/R3K2R MOVES: 0-0 0-0-0 }", error);
    ASSERT_NE(castles, nullptr) << error;
    EXPECT_EQ(castles->m_pDisplayed->GetFEN(true), "2kr3r/8/8/8/8/8/8/R4RK1");
}

TEST(ProblemEntryParserTest, SetOfSquares)
{
    TSquareList64 squares{};
    ParseSetOfSquares(squares, "a1b2");
    EXPECT_EQ(squares.m_byCount, 2);
    ParseSetOfSquares(squares, "a1, b2");
    EXPECT_EQ(squares.m_byCount, 2);
    ParseSetOfSquares(squares, ", a1 a1");
    ASSERT_EQ(squares.m_byCount, 1);
    EXPECT_EQ(squares.m_bySquares[0], 0);
    ParseSetOfSquares(squares, "");
    EXPECT_EQ(squares.m_byCount, 0);
    for (const char* bad : {"a1,", "a9", "1a", "a", "a1 b"}) {
        try {
            ParseSetOfSquares(squares, bad);
            ADD_FAILURE() << bad;
        } catch (const std::string& message) {
            EXPECT_EQ(message, std::string("Error in ParseSetOfSquares: ") + bad);
        }
    }
    std::vector<uint8_t> list;
    EXPECT_TRUE(ParseSetOfSquaresService("h8, a1", list));
    EXPECT_EQ(list, (std::vector<uint8_t>{63, 0}));
    EXPECT_FALSE(ParseSetOfSquaresService("h9", list));
}

TEST(ProblemEntryParserTest, LexerTokensAndSpecialLines)
{
    const std::string text = "SH_KEEP_1 8^2 e2-e4 0-0 //#tag line\n//@other\n//@sortindications: x\n/*c*/ //!last";
    TTextCursor cursor(text);
    std::vector<std::string> tokens;
    for (std::string t = ReadToken(cursor, false, true); !t.empty(); t = ReadToken(cursor, false, true))
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"SH_KEEP_1", "8^2", "e2", "-", "e4", "0", "-", "0", "//#tag line",
                                                 "//@sortindications: x", "//!last"}));
    EXPECT_TRUE(cursor.AtEnd());

    std::vector<std::string> words;
    SplitBySpaces("a  b ", words);
    EXPECT_EQ(words, (std::vector<std::string>{"a", "", "b"}));
}
