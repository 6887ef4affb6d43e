#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "common/language_scope.h"
#include "core/rules/move_text.h"
#include "core/problem/settings.h"
#include "core/texts/text_utils.h"

namespace {

constexpr uint8_t Sq(const char* name) { return Square(name[0] - 'a', name[1] - '1'); }

std::string WriteMove(TMove move, uint8_t piece, bool capture)
{
    char text[MOVE_TEXT_SIZE];
    return MoveToText(move, text, piece, capture);
}

} // namespace

TEST(MoveText, WriterForms)
{
    struct Case {
        const char* what;
        TMove move;
        uint8_t piece;
        bool capture;
        const char* expected;
    } cases[] = {
        {"knight capture", MakeMove(Sq("g1"), Sq("f3")), WN, true, "Ng1:f3"},
        {"pawn push has no letter", MakeMove(Sq("e2"), Sq("e4")), WP, false, "e2-e4"},
        {"promotion, no piece letter", MakeMove(Sq("e7"), Sq("e8"), KIND_QUEEN), WP, false, "e7-e8Q"},
        {"promotion capture to knight", MakeMove(Sq("b2"), Sq("a1"), KIND_KNIGHT), BP, true, "b2:a1N"},
        {"marks above the kind are ignored", MakeMove(Sq("e7"), Sq("e8"), KIND_ROOK | 0x80), WP, false, "e7-e8R"},
        {"promotion kind 2 writes a blank", MakeMove(Sq("e7"), Sq("e8"), KIND_PAWN), WP, false, "e7-e8 "},
        {"long castling", MakeMove(Sq("e8"), Sq("c8")), BK, false, "0-0-0"},
        {"short castling", MakeMove(Sq("e1"), Sq("g1")), WK, false, "0-0"},
        {"king step", MakeMove(Sq("e1"), Sq("f1")), WK, false, "Ke1-f1"},
        {"colour ignored", MakeMove(Sq("a8"), Sq("a1")), BR, true, "Ra8:a1"},
        {"kind without letter", MakeMove(Sq("a1"), Sq("a2")), 0, false, "Ea1-a2"},
        {"null move", MakeMove(Sq("e1"), Sq("e1")), WK, false, "-"},
        {"square beyond 63", MakeMove(64, Sq("a1")), WR, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteMove(c.move, c.piece, c.capture), c.expected) << c.what;
}

TEST(MoveText, ReaderAcceptsLongNotation)
{
    struct Case {
        const char* text;
        bool white;
        const char* from;
        const char* to;
        uint8_t kind;
    } cases[] = {
        {"Ng1-f3", true, "g1", "f3", 0},
        {"g1-f3", true, "g1", "f3", 0},
        {"g1xf3", true, "g1", "f3", 0},
        {"Ng1:f3", true, "g1", "f3", 0},
        {"G1-F3", true, "g1", "f3", 0},
        {"e7-e8q", true, "e7", "e8", KIND_QUEEN},
        {"e7-e8", true, "e7", "e8", 0},
        {"Pe7-e8N", true, "e7", "e8", KIND_KNIGHT},
        {"e7-e8H", true, "e7", "e8", KIND_QUEEN}, // Polish letter
        {"0-0", true, "e1", "g1", 0},
        {"0-0", false, "e8", "g8", 0},
        {"0-0-0", true, "e1", "c1", 0},
        {"0-0-0", false, "e8", "c8", 0},
        {" e2-e4 ", true, "e2", "e4", 0},
        {"  0-0", false, "e8", "g8", 0},
        {"a1-h8", true, "a1", "h8", 0},
    };
    for (const auto& c : cases) {
        TMove move{1, 2, 0xFF, 33};
        String2Move(move, c.text, c.white);
        EXPECT_EQ(move.from, Sq(c.from)) << c.text;
        EXPECT_EQ(move.to, Sq(c.to)) << c.text;
        EXPECT_EQ(move.kind, c.kind) << c.text;
        EXPECT_EQ(move.extra, 0) << c.text;
    }
}

TEST(MoveText, ReaderRejectsBadTexts)
{
    struct Case {
        const char* text;
        const char* message;
        bool chessException; // otherwise the plain std::string of the letter reader
    } cases[] = {
        {"", "Empty string", true},
        {"   ", "Improper string length", true},
        {"e2e4", "Improper string length", true},
        {"QNe2-e4", "Improper string length", true},
        {"e2-44", "Improper full description of move", true},
        {"O-O", "Unknown figure letter: O", false},
        {"e2-e4x", "Unknown figure letter: x", false},
        // Squares outside the board never come out of the reader.
        {"i1-a1", "Improper full description of move", true},
        {"a1-i1", "Improper full description of move", true},
        {"a9-a1", "Improper full description of move", true},
        {"a0-a1", "Improper full description of move", true},
        {"a1-a9", "Improper full description of move", true},
        {"Kz9-a1", "Improper full description of move", true},
        {"\xc3\xa9" "2-e4", "Improper full description of move", true},
        // A pawn becomes neither a king nor a pawn.
        {"e7-e8K", "Improper full description of move", true},
        {"e7-e8p", "Improper full description of move", true},
    };
    for (const auto& c : cases) {
        TMove move{};
        try {
            String2Move(move, c.text, true);
            ADD_FAILURE() << "no exception for '" << c.text << "'";
        } catch (const ChessException& e) {
            EXPECT_TRUE(c.chessException) << c.text;
            EXPECT_EQ(e.Message(), c.message) << c.text;
        } catch (const std::string& e) {
            EXPECT_FALSE(c.chessException) << c.text;
            EXPECT_EQ(e, c.message) << c.text;
        }
    }
}

// Every byte value in every position of a move text: whatever is accepted names squares of the board.
TEST(MoveText, ReaderNeverYieldsSquaresOffTheBoard)
{
    const std::string templates[] = {"e2-e4", "Ne2-e4", "e7-e8Q"};
    for (const std::string& base : templates) {
        for (size_t i = 0; i < base.size(); ++i) {
            for (int byte = 1; byte < 256; ++byte) {
                std::string text = base;
                text[i] = static_cast<char>(byte);
                TMove move{};
                try {
                    String2Move(move, text, true);
                } catch (const ChessException&) {
                    continue;
                } catch (const std::string&) {
                    continue;
                }
                EXPECT_LT(move.from, 64) << text;
                EXPECT_LT(move.to, 64) << text;
                const uint8_t kind = move.PromotionKind();
                EXPECT_TRUE(kind == 0 || kind == KIND_QUEEN || kind == KIND_ROOK || kind == KIND_BISHOP ||
                            kind == KIND_KNIGHT)
                    << text;
            }
        }
    }
}

TEST(MoveText, SquareReader)
{
    EXPECT_EQ(String2Square("E4"), Sq("e4"));
    EXPECT_EQ(String2Square("e4x"), Sq("e4"));
    EXPECT_EQ(String2Square("h8"), 63);
    for (const char* bad : {"i1", "a9", "a0", "e", "", "4e", "`1"}) {
        try {
            String2Square(bad);
            ADD_FAILURE() << "no exception for '" << bad << "'";
        } catch (const std::string& e) {
            EXPECT_EQ(e, std::string("Error in String2Square() ") + bad);
        }
    }
}

TEST(MoveText, PieceLetters)
{
    const std::pair<const char*, uint8_t> groups[] = {
        {"Kk", KIND_KING},     {"Pp", KIND_PAWN},     {"BbGg", KIND_BISHOP},
        {"RrWw", KIND_ROOK},   {"QqHh", KIND_QUEEN},  {"NnSs", KIND_KNIGHT},
    };
    for (const auto& [letters, kind] : groups)
        for (const char* p = letters; *p; ++p)
            EXPECT_EQ(PieceLetterToKind(*p), kind) << *p;
    try {
        PieceLetterToKind('X');
        ADD_FAILURE();
    } catch (const std::string& e) {
        EXPECT_EQ(e, "Unknown figure letter: X");
    }
}

TEST(MoveText, LastMoveTakesPieceAndCaptureFromParent)
{
    TChessboard parent{};
    parent.m_board[Sq("g1")] = WN;
    parent.m_board[Sq("f3")] = BP;
    parent.m_board[Sq("e5")] = WP;
    TChessboard child = parent;
    child.m_pParent = &parent;
    child.m_board[Sq("g1")] = EMPTY;
    child.m_board[Sq("f3")] = WN;
    child.m_lastMove = MakeMove(Sq("g1"), Sq("f3"));
    TMoveWithText entry = child.LastMoveToText();
    EXPECT_EQ(entry.m_text, "Ng1:f3");
    EXPECT_TRUE(IsSameMove(entry.m_move, child.m_lastMove));

    // En passant: the pawn changes file onto a square that was empty.
    TChessboard enPassant = parent;
    enPassant.m_pParent = &parent;
    enPassant.m_board[Sq("e5")] = EMPTY;
    enPassant.m_board[Sq("d6")] = WP;
    enPassant.m_lastMove = MakeMove(Sq("e5"), Sq("d6"));
    char text[MOVE_TEXT_SIZE];
    enPassant.WriteLastMoveText(text);
    EXPECT_STREQ(text, "e5:d6");

    // Without a parent: the piece now on the to square, never a capture.
    child.m_pParent = nullptr;
    EXPECT_EQ(child.LastMoveToText().m_text, "Ng1-f3");

    // A null move and a move off the board read nothing from the boards.
    child.m_pParent = &parent;
    child.m_lastMove = MakeMove(Sq("e8"), Sq("e8"));
    EXPECT_EQ(child.LastMoveToText().m_text, "-");
    child.m_lastMove = MakeMove(200, 3);
    EXPECT_EQ(child.LastMoveToText().m_text, "");
}

TEST(TextUtils, TrimAndSplit)
{
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\ta \t"), "\ta \t");
    EXPECT_EQ(TrimSpaces("   "), "");
    EXPECT_EQ(TrimSpaces(""), "");
    EXPECT_EQ(TrimSpaces(std::wstring(L" ж ")), L"ж");

    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"", {}},
        {L"a,b,", {L"a", L"b"}},
        {L",a", {L"", L"a"}},
        {L"a,,b", {L"a", L"", L"b"}},
        {L",", {L""}},
        {L"abc", {L"abc"}},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> pieces = {L"left over"};
        SplitWString(c.text, pieces, L',');
        EXPECT_EQ(pieces, c.pieces) << WideToUtf8(c.text);
    }
}

TEST(TextUtils, LanguageChoice)
{
    const struct {
        uint8_t language;
        const char* choice;
        const wchar_t* ideal;
        const wchar_t* model;
    } cases[] = {
        {0, "pl", L" mat idealny", L" mat wzorowy"},
        {1, "en", L" ideal mate", L" model mate"},
        {2, "uk", L" ідеальний мат", L" зразковий мат"},
        {7, "en", L" ideal mate", L" model mate"},
    };
    for (const auto& c : cases) {
        const TLanguageScope language(c.language);
        EXPECT_STREQ(SelectLanguageText("pl", "en", "uk"), c.choice);
        EXPECT_EQ(GetMateQualityText(3), c.ideal);
        EXPECT_EQ(GetMateQualityText(2), c.model);
        EXPECT_EQ(GetMateQualityText(200), c.model);
        EXPECT_EQ(GetMateQualityText(1), L"");
        EXPECT_EQ(GetMateQualityText(0), L"");
    }
}

TEST(TextUtils, Utf8Conversion)
{
    const std::string ukrainian = "Останній хід, без мату. ";
    const std::wstring wide = Utf8ToWide(ukrainian);
    EXPECT_EQ(wide, L"Останній хід, без мату. ");
    EXPECT_EQ(WideToUtf8(wide), ukrainian);
    EXPECT_EQ(WideToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
    // Malformed input: a lone continuation byte, a truncated sequence, an overlong '/'.
    EXPECT_EQ(Utf8ToWide("a\x80" "b"), L"a\uFFFDb");
    EXPECT_EQ(Utf8ToWide("\xD0"), L"\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), L"\uFFFD\uFFFD");
}

TEST(MateTree, AppendsIndentedLines)
{
    char path[] = "/tmp/mate_tree_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::remove(path);
    const auto readFile = [&] {
        std::ifstream in(path);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    };
    const std::string dashes(58, '-');

    TMateTreeNode root;
    root.AppendToFile(path); // no child: nothing, not even the file
    EXPECT_FALSE(std::ifstream(path).good());

    TMateTreeNode* e4 = root.AddChild(MakeMove(Sq("e2"), Sq("e4")));
    e4->AddRegisterMarker();
    root.AppendToFile(path);
    EXPECT_EQ(readFile(), dashes + "\ne2-e4\n\tFrom temporary register\n");

    root.DeleteChildren();
    EXPECT_TRUE(root.m_children.empty());
    TMateTreeNode* first = root.AddChild(MakeMove(Sq("d1"), Sq("h5")));
    TMateTreeNode* reply = first->AddChild(MakeMove(Sq("g8"), Sq("f6")));
    reply->AddChild(MakeMove(Sq("h5"), Sq("f7")));
    first->AddChild(MakeMove(Sq("g7"), Sq("g6")));
    root.AddChild(MakeMove(Sq("a1"), Sq("a8")));
    root.AppendToFile(path);
    EXPECT_EQ(readFile(), dashes + "\ne2-e4\n\tFrom temporary register\n" + dashes +
                              "\nd1-h5\n\tg8-f6\n\t\th5-f7\n\tg7-g6\na1-a8\n");
    std::remove(path);

    // An unwritable path is skipped silently.
    root.AppendToFile("/nonexistent-directory/mate.log");
}
