// Playing move texts (long and short notation, lines of moves, checked typed moves) and writing them back
// (short notation, variant lines, the no-mate remark).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/problem/move_history.h"
#include "core/texts/play_move_texts.h"
#include "core/texts/solution_texts.h"
#include "core/texts/text_utils.h"
#include "text_board_fixture.h"

namespace {

// ---- MakeMove: long and short notation -------------------------------------------------------------------------

struct TMakeMoveCase {
    const char* name;
    const char* placement;
    char side;
    const char* text;
    const char* played; // long text of the move made, or nullptr when MakeMove must give null
};

const TMakeMoveCase MakeMoveCases[] = {
    {"long pawn move", START_PLACEMENT, 'w', "e2-e4", "e2-e4"},
    {"short pawn double step", START_PLACEMENT, 'w', "e4", "e2-e4"},
    {"short knight move", START_PLACEMENT, 'w', "Nf3", "Ng1-f3"},
    {"Polish knight letter", START_PLACEMENT, 'w', "Sf3", "Ng1-f3"},
    {"leading blanks", START_PLACEMENT, 'w', "  Ng1-f3", "Ng1-f3"},
    {"pawn in front moves first", "4k3/8/8/8/8/4P3/4P3/4K3", 'w', "e4", "e3-e4"},
    {"two knights reach d2: ambiguous", "4k3/8/8/8/8/5N2/8/1N2K3", 'w', "Nd2", nullptr},
    {"file letter picks b1", "4k3/8/8/8/8/5N2/8/1N2K3", 'w', "Nbd2", "Nb1-d2"},
    {"rank digit picks b1", "4k3/8/8/8/8/5N2/8/1N2K3", 'w', "N1d2", "Nb1-d2"},
    {"file letter picks f3", "4k3/8/8/8/8/5N2/8/1N2K3", 'w', "Nfd2", "Nf3-d2"},
    {"long capture with x and two knights", "4k3/8/8/8/8/8/3N4/4K1N1", 'w', "Ng1xf3", "Ng1-f3"},
    {"pawn capture with two capturers", "4k3/8/8/3r4/2P1P3/8/8/4K3", 'w', "exd5", "e4:d5"},
    {"pawn capture given by two files", "4k3/8/8/3p4/4P3/8/8/4K3", 'w', "ed", "e4:d5"},
    {"short promotion", "8/4P3/8/8/8/8/k7/4K3", 'w', "e8Q", "e7-e8Q"},
    {"short promotion with check sign", "8/4P3/8/8/8/8/k7/4K3", 'w', "e8R+", "e7-e8R"},
    {"castling", "4k3/8/8/8/8/8/8/4K2R", 'w', "0-0", "0-0"},
    {"castling followed by a check sign", "4k3/8/8/8/8/8/8/4K2R", 'w', "0-0+", nullptr},
    {"promotion letter missing", "8/4P3/8/8/8/8/k7/4K3", 'w', "e7-e8", nullptr},
    {"promotion letter on a non-promotion", START_PLACEMENT, 'w', "e2-e4Q", nullptr},
    {"no knight on the from square", "4k3/8/8/8/8/8/8/4K3", 'w', "Ng1-f3", nullptr},
    {"blocked line", START_PLACEMENT, 'w', "Ra1-a3", nullptr},
    {"own piece on the target", START_PLACEMENT, 'w', "Ng1-e2", nullptr},
    {"unknown piece letter", START_PLACEMENT, 'w', "Xg1-f3", nullptr},
    {"square off the board", START_PLACEMENT, 'w', "e2-e9", nullptr},
    {"too short", START_PLACEMENT, 'w', "Nx5", nullptr},
    {"pinned piece", "4k3/4r3/8/8/8/8/4N3/4K3", 'w', "Ne2-c3", nullptr},
    {"Black to move", START_PLACEMENT, 'b', "e5", "e7-e5"},
    {"empty text", START_PLACEMENT, 'w', "", nullptr},
};

TEST(MakeMoveText, PlaysLongAndShortNotation)
{
    for (const TMakeMoveCase& c : MakeMoveCases) {
        SCOPED_TRACE(c.name);
        TTestRoot board(c.placement, SideToMove(c.side));
        const TChessboard before = *board;
        TChessboard* played = MakeMove(*board, c.text, nullptr);
        EXPECT_TRUE(SameRecord(before, board.m_position)) << "the position is not changed";
        if (c.played == nullptr) {
            EXPECT_EQ(played, nullptr);
            continue;
        }
        ASSERT_NE(played, nullptr);
        EXPECT_EQ(played, ChildSlot(*board));
        EXPECT_EQ(played->m_pParent, &board.m_position);
        EXPECT_EQ(LastMoveText(*played), c.played);
    }
}

TEST(MakeMoveText, EnPassantInShortNotation)
{
    TTestRoot board("4k3/8/8/8/4p3/8/3P4/R3K3"); // the rook keeps White's mating material
    TChessboard* afterDoubleStep = MakeMove(*board, "d4", nullptr);
    ASSERT_NE(afterDoubleStep, nullptr);
    TChessboard* capture = MakeMove(*afterDoubleStep, "exd3", nullptr);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(LastMoveText(*capture), "e4:d3");
    EXPECT_EQ(capture->m_board[Sq("d3")], BP);
    EXPECT_EQ(capture->m_board[Sq("d4")], EMPTY);
    EXPECT_EQ(capture->m_lastMove.extra, 1);
}

TEST(MakeMoveText, NoPliesLeftAndCallback)
{
    TTestRoot noPlies(START_PLACEMENT, {0, 41});
    EXPECT_EQ(MakeMove(*noPlies, "e2-e4", nullptr), nullptr);

    static std::vector<uint32_t> told;
    told.clear();
    TTestRoot board(START_PLACEMENT);
    ASSERT_NE(MakeMove(*board, "Nf3", [](uint32_t move, uint32_t problem) {
                  told.push_back(move);
                  EXPECT_EQ(problem, CURRENT_PROBLEM);
              }),
              nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(IsSameMove(WordToMove(told[0]), MakeMove(Sq("g1"), Sq("f3"))));
}

TEST(FindPosFromTest, CandidatesAndErrors)
{
    TTestRoot board("4k3/8/8/8/8/5N2/8/1N2K3");
    EXPECT_EQ(FindPosFrom(*board, KIND_KNIGHT, Sq("d2"), 'b'), Sq("b1"));
    EXPECT_EQ(FindPosFrom(*board, WN, Sq("h4"), ' '), Sq("f3")); // one candidate: disambiguation not consulted
    EXPECT_EQ(FindPosFrom(*board, BK, Sq("d8"), ' '), Sq("e8"));
    EXPECT_THROW(FindPosFrom(*board, KIND_KNIGHT, Sq("d2"), ' '), std::string);
    EXPECT_THROW(FindPosFrom(*board, KIND_KNIGHT, Sq("d2"), 'c'), std::string);
    EXPECT_THROW(FindPosFrom(*board, KIND_BISHOP, Sq("d2"), ' '), std::string);
    EXPECT_THROW(FindPosFrom(*board, 3, Sq("d2"), ' '), std::string);
    try {
        FindPosFrom(*board, KIND_PAWN, Sq("e4"), ' ');
        FAIL();
    } catch (const std::string& message) {
        EXPECT_EQ(message, "Error in FindPosFrom()");
    }
    // Double step over an occupied square is an error.
    TTestRoot blocked("4k3/8/8/8/8/4n3/4P3/4K3");
    EXPECT_THROW(FindPosFrom(*blocked, KIND_PAWN, Sq("e4"), ' '), std::string);
}

TEST(ShortToLongNotationTest, LongTextsAreLeftAlone)
{
    TTestRoot board(START_PLACEMENT);
    EXPECT_FALSE(ShortToLongNotation(*board, "e2-e4").has_value());
    EXPECT_FALSE(ShortToLongNotation(*board, "Nb1:c3").has_value());
    EXPECT_FALSE(ShortToLongNotation(*board, "0-0").has_value());
    EXPECT_FALSE(ShortToLongNotation(*board, "Nz9").has_value()); // target off the board
    EXPECT_EQ(ShortToLongNotation(*board, "Nc3").value_or(""), "Nb1-c3");
    EXPECT_EQ(ShortToLongNotation(*board, "d4").value_or(""), "d2-d4");
}

// ---- PlayMoveList --------------------------------------------------------------------------------------------

TEST(PlayMoveListTest, PlaysANumberedLine)
{
    TTestRoot board(START_PLACEMENT);
    TChessboard* end = PlayMoveList(*board, "1. e4 e5 2. Nf3 Nc6");
    ASSERT_NE(end, nullptr);
    int plies = 0;
    for (TChessboard* p = end; p != &board.m_position; p = p->m_pParent)
        ++plies;
    EXPECT_EQ(plies, 4);
    EXPECT_EQ(LastMoveText(*end), "Nb8-c6");
    EXPECT_EQ(end->m_board[Sq("f3")], WN);
    EXPECT_EQ(end->m_board[Sq("e5")], BP);
    EXPECT_EQ(PlayMoveList(*board, "  \t"), &board.m_position);
    EXPECT_NE(PlayMoveList(*board, "1.e4\te5 2.Nf3"), nullptr);
}

TEST(PlayMoveListTest, AFailingMoveRestoresSlotsAndHistory)
{
    TTestRoot board(START_PLACEMENT);
    // Earlier contents of the slots the line will use.
    ASSERT_NE(PlayMoveList(*board, "1. d4 d5 2. c4 c6"), nullptr);
    unsigned char slots[4][sizeof(TChessboard)];
    for (int i = 0; i < 4; ++i)
        std::memcpy(slots[i], &board->m_pSearchContext->m_pPositionStack[board->m_wPliesLeft - i], sizeof(TChessboard));

    SetCurrentHistoryProblem(77);
    const TMoveWithText first{MakeMove(Sq("e2"), Sq("e4")), "e2-e4"};
    RestoreMoveHistoryMap({{77, {first}}});

    EXPECT_EQ(PlayMoveList(*board, "1. e4 e5 2. Nf3 Nx5"), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(slots[i], &board->m_pSearchContext->m_pPositionStack[board->m_wPliesLeft - i],
                              sizeof(TChessboard)),
                  0)
            << "slot " << i;
    ASSERT_EQ(GetMoveHistory(77).size(), 1u);

    EXPECT_EQ(PlayMoveList(*board, "1. e4 e5 2. Nf3 1234567890123456"), nullptr); // token too long
    ASSERT_EQ(GetMoveHistory(77).size(), 1u);

    // A successful line pops the history entry of its first move.
    ASSERT_NE(PlayMoveList(*board, "1. e4"), nullptr);
    EXPECT_TRUE(GetMoveHistory(CURRENT_PROBLEM).empty());
    RestoreMoveHistoryMap({});
    SetCurrentHistoryProblem(0);
}

TEST(MoveHistoryTest, PopRemovesTheSameMoveElseClears)
{
    const TMoveWithText a{MakeMove(Sq("e2"), Sq("e4")), "e2-e4"};
    const TMoveWithText b{MakeMove(Sq("e7"), Sq("e8"), KIND_QUEEN), "e7-e8Q"};
    RestoreMoveHistoryMap({{5, {a, b}}});
    PopMoveHistoryEntry(MoveToWord(MakeMove(Sq("e7"), Sq("e8"), KIND_QUEEN | MOVE_MARK_CUT_TEST)), 5);
    ASSERT_EQ(GetMoveHistory(5).size(), 1u);
    AppendMoveHistoryEntry(b, 5);
    PopMoveHistoryEntry(MoveToWord(MakeMove(Sq("e7"), Sq("e8"), KIND_KNIGHT)), 5);
    EXPECT_TRUE(GetMoveHistory(5).empty());
    RestoreMoveHistoryMap({});
}

// ---- ParseCheckedMove -----------------------------------------------------------------------------------------

struct TCheckedCase {
    const char* name;
    const char* placement;
    char side;
    const char* text;
    const char* message; // nullptr: accepted
};

const TCheckedCase CheckedCases[] = {
    {"pawn push", START_PLACEMENT, 'w', "e2-e4", nullptr},
    {"knight move with blanks", START_PLACEMENT, 'w', " Ng1-f3 ", nullptr},
    {"empty", START_PLACEMENT, 'w', "", "Empty string"},
    {"blanks only", START_PLACEMENT, 'w', "   ", "Empty string"},
    {"begins with a capture mark", START_PLACEMENT, 'w', "xe4", "Improper move description"},
    {"short notation", START_PLACEMENT, 'w', "Nf3", "Short notation not supported."},
    {"short capture", "4k3/8/8/3p4/4P3/8/8/4K3", 'w', "exd5", "Short notation not supported."},
    {"own piece on the target", "4k3/8/8/8/8/5B2/8/4K1N1", 'w', "Ng1xf3", "Improper move description"},
    {"wrong piece letter", START_PLACEMENT, 'w', "Bg1-f3", "Improper move description"},
    {"empty from square", START_PLACEMENT, 'w', "e3-e4", "Improper move description"},
    {"pawn three squares", START_PLACEMENT, 'w', "e2-e5", "Illegal move"},
    {"pawn diagonal onto an empty square", START_PLACEMENT, 'w', "e2-d3", "Illegal move"},
    {"pinned knight", "4k3/4r3/8/8/8/8/4N3/4K3", 'w', "Ne2-c3", "Illegal move"},
    {"king into check", "4k3/3r4/8/8/8/8/8/4K3", 'w', "Ke1-d2", "Illegal move"},
    {"capture", "4k3/8/8/3p4/4P3/8/8/4K3", 'w', "e4:d5", nullptr},
    {"promotion", "8/4P3/8/8/8/8/k7/4K3", 'w', "e7-e8Q", nullptr},
    {"pawn on the last rank needs a letter", "8/4P3/8/8/8/8/k7/4K3", 'w', "e7-e8", "Illegal move"},
    {"promotion letter on a knight", "3k4/5N2/8/8/8/8/8/4K3", 'w', "Nf7-h8Q", "Illegal move"},
    {"castling", "4k3/8/8/8/8/8/8/4K2R", 'w', "0-0", nullptr},
    {"castling over an attacked square", "4kr2/8/8/8/8/8/8/4K2R", 'w', "0-0", "Illegal move"},
    {"castling through a piece", "4k3/8/8/8/8/8/8/4KB1R", 'w', "0-0", "Illegal move"},
    {"Black pawn push", START_PLACEMENT, 'b', "e7-e5", nullptr},
    {"Black knight", START_PLACEMENT, 'b', "Nb8-c6", nullptr},
};

TEST(ParseCheckedMoveTest, Messages)
{
    for (const TCheckedCase& c : CheckedCases) {
        SCOPED_TRACE(c.name);
        TTestRoot board(c.placement, SideToMove(c.side));
        const TChessboard before = *board;
        TMove move{};
        if (c.message == nullptr) {
            EXPECT_NO_THROW(ParseCheckedMove(*board, move, c.text));
        } else {
            try {
                ParseCheckedMove(*board, move, c.text);
                ADD_FAILURE() << "accepted";
            } catch (const ChessException& e) {
                EXPECT_EQ(e.Message(), c.message);
            }
        }
        EXPECT_TRUE(SameRecord(before, board.m_position));
    }
}

TEST(ParseCheckedMoveTest, CastlingAfterTheKingCameBackAndEnPassant)
{
    TTestRoot board("4k3/8/8/8/8/8/8/4K2R");
    TChessboard* back = PlayMoveList(*board, "Ke1-d1 Ke8-d8 Kd1-e1 Kd8-e8");
    ASSERT_NE(back, nullptr);
    TMove move{};
    try {
        ParseCheckedMove(*back, move, "0-0");
        ADD_FAILURE() << "accepted";
    } catch (const ChessException& e) {
        EXPECT_EQ(e.Message(), "Illegal move");
    }

    TTestRoot passant("4k3/3p4/8/4P3/8/8/8/4K3", BLACK_TO_MOVE);
    TChessboard* stepped = MakeMove(*passant, "d7-d5", nullptr);
    ASSERT_NE(stepped, nullptr);
    EXPECT_NO_THROW(ParseCheckedMove(*stepped, move, "e5:d6"));
    EXPECT_EQ(move.from, Sq("e5"));
    EXPECT_EQ(move.to, Sq("d6"));
    EXPECT_THROW(ParseCheckedMove(*stepped, move, "e5:f6"), ChessException);
}

// ---- Stored-move plausibility, initial array, displayed chain ----------------------------------------------------

TEST(StoredMovePlausibleTest, Cases)
{
    TTestRoot board("4k3/4r3/8/8/8/8/4N3/Q3K2R");
    auto plausible = [&](const char* from, const char* to, const char* text) {
        return IsStoredMovePlausible(*board, TMoveWithText{MakeMove(Sq(from), Sq(to)), text});
    };
    EXPECT_TRUE(plausible("a1", "a8", "Qa1-a8"));
    EXPECT_TRUE(plausible("a1", "d4", "Ba1-d4")) << "a queen passes a bishop letter";
    EXPECT_FALSE(plausible("a1", "a8", "Na1-a8"));
    EXPECT_FALSE(plausible("e2", "c3", "Ne2-c3")) << "pinned";
    EXPECT_TRUE(plausible("e2", "e3", "Ne2-e3")) << "plausibility does not check the knight's jump";
    EXPECT_FALSE(plausible("h1", "h1", "Rh1-h1"));
    EXPECT_FALSE(plausible("a1", "h1", "Qa1-h1")) << "own piece on the target";
    EXPECT_FALSE(plausible("h1", "a1", "Rh1-a1"));
    EXPECT_TRUE(plausible("e1", "g1", "0-0"));
    EXPECT_FALSE(IsStoredMovePlausible(*board, TMoveWithText{MakeMove(64, 3), "Qa1-d1"}));
    EXPECT_THROW(plausible("a1", "a2", "Xa1-a2"), std::string);
}

TEST(SetStartPositionTest, WritesTheInitialArray)
{
    TChessboard empty(false);
    SetStartPosition(empty);
    TChessboard expected = PositionFromFen(START_PLACEMENT);
    EXPECT_EQ(std::memcmp(empty.m_board, expected.m_board, 64), 0);
    EXPECT_EQ(std::memcmp(empty.m_board, "HPDLADPH", 8), 0);
    EXPECT_EQ(empty.WhiteKingSquare(), Sq("e1"));
    EXPECT_EQ(empty.BlackKingSquare(), Sq("e8"));
    EXPECT_EQ(empty.m_chWhiteKingChecker, -1);
    EXPECT_EQ(empty.m_chBlackKingChecker, -1);
}

TEST(DisplayedChainTest, CountAndHeuristicsMask)
{
    TTestRoot board(START_PLACEMENT);
    TChessboard* end = PlayMoveList(*board, "e4 e5 Nf3 Nc6 Bc4 Bc5 d3");
    ASSERT_NE(end, nullptr);
    SetDisplayedPosition(end);
    EXPECT_EQ(CountDisplayedPositions(), 8);
    SetDisplayedPosition(nullptr);
    EXPECT_EQ(CountDisplayedPositions(), 0);

    // Masks along the chain: the position itself has 7, two plies up 5, four plies up 3.
    TChessboard* p = end;
    for (uint32_t mask = 7; p != nullptr; p = p->m_pParent, --mask)
        p->m_dwSpecialHeuristics = mask;
    EXPECT_EQ(GetDisplayedHeuristicsMask(*end), 7u);
    // Inside a quicker-mate search (one context for the whole chain): six plies up, the last reached.
    board->m_pSearchContext->m_state.m_byQuickerMateNesting = 1;
    EXPECT_EQ(GetDisplayedHeuristicsMask(*end), 1u);
    // The chain ends first: the last position reached in steps of two.
    EXPECT_EQ(GetDisplayedHeuristicsMask(*end->m_pParent->m_pParent->m_pParent), 0u);
    board->m_pSearchContext->m_state.m_byQuickerMateNesting = 0;
}

// ---- Short notation of the last move ----------------------------------------------------------------------------

struct TShortCase {
    const char* name;
    const char* placement;
    char side;
    const char* move; // long notation
    const char* shortText;
};

const TShortCase ShortCases[] = {
    {"single knight", "4k3/8/8/8/8/8/8/1N2K3", 'w', "Nb1-d2", "Nd2"},
    {"other knight on another file", "4k3/8/8/8/8/5N2/8/1N2K3", 'w', "Nb1-d2", "Nbd2"},
    {"other knight on the same file", "4k3/8/8/8/8/1N6/8/1N2K3", 'w', "Nb1-d2", "N1d2"},
    {"three knights", "4k3/8/8/8/8/1N3N2/8/1N2K3", 'w', "Nb1-d2", "Nb1-d2"},
    {"three knights capturing", "4k3/8/8/8/8/1N3N2/3r4/1N2K3", 'w', "Nb1:d2", "Nb1:d2"},
    {"pawn capture", "4k3/8/8/3p4/4P3/8/8/4K3", 'w', "e4:d5", "ed5"},
    {"pawn capture with a second capturer", "4k3/8/8/3p4/2P1P3/8/8/4K3", 'w', "e4:d5", "e:d5"},
    {"piece capture", "4k3/8/8/4p3/8/5N2/8/R3K3", 'w', "Nf3:e5", "N:e5"},
    {"pawn push", START_PLACEMENT, 'w', "e2-e4", "e4"},
    {"promotion", "8/4P3/8/8/8/8/k7/4K3", 'w', "e7-e8N", "e8N"},
    {"promotion beside a queen", "Q7/4P3/8/8/8/8/k7/4K3", 'w', "e7-e8Q", "e8Q"},
    {"castling short", "4k3/8/8/8/8/8/8/4K2R", 'w', "0-0", "0-0"},
    {"castling long", "r3k3/8/8/8/8/8/8/4K3", 'b', "0-0-0", "0-0-0"},
    {"pinned rook does not count", "r3k3/8/8/8/R6R/8/8/K7", 'w', "Rh4-d4", "Rd4"},
    {"Black rooks", "r6r/8/8/8/8/8/8/4K2k", 'b', "Ra8-d8", "Rad8"},
};

TEST(ShortNotationTest, Table)
{
    for (const TShortCase& c : ShortCases) {
        SCOPED_TRACE(c.name);
        TTestRoot board(c.placement, SideToMove(c.side));
        TChessboard* played = MakeMove(*board, c.move, nullptr);
        ASSERT_NE(played, nullptr);
        char text[SHORT_MOVE_TEXT_SIZE];
        EXPECT_STREQ(LastMoveToShortText(*played, text), c.shortText);
    }
    TTestRoot root(START_PLACEMENT);
    char text[SHORT_MOVE_TEXT_SIZE] = "x";
    EXPECT_STREQ(LastMoveToShortText(*root, text), "");
}

TEST(ShortNotationTest, EnPassantAndAmbiguousMovers)
{
    TTestRoot board("4k3/3p4/8/4P3/8/8/8/4K3", BLACK_TO_MOVE);
    TChessboard* played = PlayMoveList(*board, "d7-d5 e5:d6");
    ASSERT_NE(played, nullptr);
    char text[SHORT_MOVE_TEXT_SIZE];
    EXPECT_STREQ(LastMoveToShortText(*played, text), "ed6");

    TTestRoot knights("4k3/8/8/8/8/1N3N2/8/1N2K3");
    TChessboard* moved = MakeMove(*knights, "Nb1-d2", nullptr);
    ASSERT_NE(moved, nullptr);
    TSquareList others;
    ASSERT_EQ(FindAmbiguousMovers(*moved, others), 2);
    EXPECT_TRUE(others.Contains(Sq("b3")));
    EXPECT_TRUE(others.Contains(Sq("f3")));
    EXPECT_EQ(FindAmbiguousMovers(*MakeMove(*knights, "Ke1-e2", nullptr), others), 0);
}

// ---- Variant lines ---------------------------------------------------------------------------------------------

TVariant MakeVariant(const wchar_t* name, std::initializer_list<std::pair<const char*, const wchar_t*>> moves,
                     const TChessboard& start)
{
    // Moves as texts; their TMove is read by playing them.
    TVariant variant{name, {}};
    TChessboard work = TChessboard::CopyWithClonedContext(start);
    TChessboard* p = &work;
    for (const auto& [text, comment] : moves) {
        TChessboard* next = p != nullptr ? MakeMove(*p, text, nullptr) : nullptr;
        TMove move = next != nullptr ? next->m_lastMove : MakeMove(0, 0);
        variant.m_moves.push_back({move, text, comment});
        p = next;
    }
    FreeSearchContext(&work);
    return variant;
}

TEST(VariantLineTest, HeaderNumbersAndComments)
{
    TTestRoot board(START_PLACEMENT);
    std::wstring out;
    const TVariant main = MakeVariant(L"Wariant główny", {{"Ng1-f3", L""}, {"Nb8-c6", L"comment"}}, *board);
    EXPECT_EQ(FormatVariantLine(main, out, true, 1, true, nullptr, nullptr, &*board, false),
              L"{Main variant} 1.Ng1-f3 Nb8-c6(comment)");
    EXPECT_EQ(FormatVariantLine(main, out, true, 0, true, nullptr, nullptr, &*board, false),
              L"{Wariant główny} 1.Ng1-f3 Nb8-c6(comment)");
    EXPECT_EQ(FormatVariantLine(main, out, true, -1, false, nullptr, nullptr, &*board, false),
              L"Ng1-f3 Nb8-c6[comment]");
    EXPECT_EQ(FormatVariantLine(main, out, false, -1, true, nullptr, nullptr, &*board, true), L"1.Nf3 Nc6");

    const TVariant ukrainian = MakeVariant(L"Основний варіант", {{"e2-e4", L"good"}, {"e7-e5", L""}}, *board);
    EXPECT_EQ(FormatVariantLine(ukrainian, out, true, 1, true, nullptr, nullptr, &*board, true),
              L"{Main variant} 1.e4(good) 1. ...e5");
    // Without a start position the stored texts are written, without signs.
    EXPECT_EQ(FormatVariantLine(ukrainian, out, false, -1, true, nullptr, nullptr, nullptr, true), L"1.e2-e4 e7-e5");
}

TEST(VariantLineTest, ComparisonSkipsTheSharedMoves)
{
    TTestRoot board(START_PLACEMENT);
    std::wstring out;
    const TVariant first = MakeVariant(L"a", {{"e2-e4", L""}, {"e7-e5", L""}, {"Ng1-f3", L""}}, *board);
    const TVariant second = MakeVariant(L"b", {{"e2-e4", L""}, {"e7-e5", L""}, {"Bf1-c4", L""}, {"Ng8-f6", L""}},
                                        *board);
    EXPECT_EQ(FormatVariantLine(second, out, false, -1, true, &first, nullptr, &*board, false), L"2.Bf1-c4 Ng8-f6");
    const TVariant third = MakeVariant(L"c", {{"e2-e4", L""}, {"c7-c5", L""}}, *board);
    EXPECT_EQ(FormatVariantLine(third, out, false, -1, true, &first, nullptr, &*board, false), L"1. ...c7-c5");
    // The second comparison variant counts as well; a shorter one counts as different.
    EXPECT_EQ(FormatVariantLine(second, out, false, -1, true, &third, &first, &*board, false), L"2.Bf1-c4 Ng8-f6");
    EXPECT_EQ(FormatVariantLine(first, out, false, -1, true, nullptr, &third, &*board, false), L"1. ...e7-e5 2.Ng1-f3");
}

TEST(VariantLineTest, MateCheckAndStalemateSigns)
{
    TLanguageScope english(1);
    std::wstring out;
    // Qg7 mate, every White piece takes part and each flight is covered once: ideal mate.
    TTestRoot ideal("7k/8/5K2/8/8/8/8/6Q1");
    EXPECT_EQ(FormatVariantLine(MakeVariant(L"", {{"Qg1-g7", L""}}, *ideal), out, false, -1, true, nullptr,
                                nullptr, &*ideal, true),
              L"1.Qg7x ideal mate");
    // An idle White pawn: model mate.
    TTestRoot model("7k/8/5K2/8/8/8/P7/6Q1");
    EXPECT_EQ(FormatVariantLine(MakeVariant(L"", {{"Qg1-g7", L""}}, *model), out, false, -1, false, nullptr,
                                nullptr, &*model, false),
              L"Qg1-g7x model mate");
    // Double check and single check.
    TTestRoot checks("4k3/8/8/8/4N3/8/8/4RK2");
    EXPECT_EQ(FormatVariantLine(MakeVariant(L"", {{"Ne4-d6", L""}, {"Ke8-d7", L""}, {"Re1-e7", L""}}, *checks),
                                out, false, -1, true, nullptr, nullptr, &*checks, true),
              L"1.Nd6++ Kd7 2.Re7+");
    // Stalemate after White's move.
    TTestRoot stalemate("k7/8/1K6/8/8/8/8/2Q5");
    EXPECT_EQ(FormatVariantLine(MakeVariant(L"", {{"Qc1-c7", L""}}, *stalemate), out, false, -1, true, nullptr,
                                nullptr, &*stalemate, true),
              L"1.Qc7=");
    // An unplayable move leaves no position for the rest of the line.
    TTestRoot board(START_PLACEMENT);
    TVariant broken{L"", {{MakeMove(0, 0), "e2-e5", L""}, {MakeMove(0, 0), "Ng8-f6", L""}}};
    EXPECT_EQ(FormatVariantLine(broken, out, false, -1, true, nullptr, nullptr, &*board, true), L"1.e2-e5 Ng8-f6");
}

TEST(VariantLineTest, PlayingLeavesTheStartPositionsStackAlone)
{
    TTestRoot board(START_PLACEMENT);
    TChessboard* shown = PlayMoveList(*board, "d4 d5");
    ASSERT_NE(shown, nullptr);
    const TChessboard before = *shown;
    std::wstring out;
    FormatVariantLine(MakeVariant(L"", {{"e2-e4", L""}, {"e7-e5", L""}}, *board), out, false, -1, true, nullptr,
                      nullptr, &*board, true);
    EXPECT_EQ(out, L"1.e4 e5");
    EXPECT_TRUE(SameRecord(before, *shown));
}

// ---- The no-mate remark and the small helpers ----------------------------------------------------------------------

TEST(NoMateTextTest, LanguagesAndDefences)
{
    TTestRoot quiet("4k3/8/8/8/8/8/8/4K3", {0, 41});
    TTestRoot moreLeft("4k3/8/8/8/8/8/8/4K3", {2, 41});
    {
        TLanguageScope english(1);
        EXPECT_EQ(LastMoveNoMateText(*quiet), L"Last move, no mate. ");
        EXPECT_EQ(LastMoveNoMateText(*moreLeft), L"");
    }
    // Black in check by the rook on e1 with one reply (Kd8 blocked by the queen's cover): rook e1, queen c7.
    TTestRoot one("4k3/2Q5/8/8/8/8/8/4R1K1", {0, 41});
    TTestRoot several("4k3/8/8/8/8/8/8/4R1K1", {0, 41});
    {
        TLanguageScope english(1);
        EXPECT_EQ(LastMoveNoMateText(*one), L"Last move, no mate. Defence: Ke8-f8");
        EXPECT_EQ(LastMoveNoMateText(*several), L"Last move, no mate. Defences: Ke8-d7, Ke8-f7, Ke8-d8, Ke8-f8");
    }
    {
        TLanguageScope polish(0);
        EXPECT_EQ(LastMoveNoMateText(*one), L"Ostatni ruch, brak mata. Obrona: Ke8-f8");
        EXPECT_EQ(LastMoveNoMateText(*several).substr(0, 34), L"Ostatni ruch, brak mata. Obrony: K");
    }
    {
        TLanguageScope ukrainian(2);
        EXPECT_EQ(LastMoveNoMateText(*one), L"Останній хід, без мату. Оборону: Ke8-f8");
        EXPECT_EQ(LastMoveNoMateText(*several).substr(0, 33), L"Останній хід, без мату. Оборони: ");
    }
}

TEST(SmallHelpersTest, PromotionRankSanityLettersSchedulerLevels)
{
    EXPECT_EQ(FindPawnOnPromotionRank(PositionFromFen(START_PLACEMENT).m_board), 255);
    uint8_t board[64] = {};
    board[Sq("e8")] = WP;
    board[Sq("e1")] = WP; // a White pawn on rank 1 and a Black one on rank 8 do not count
    board[Sq("a8")] = BP;
    EXPECT_EQ(FindPawnOnPromotionRank(board), 60);
    board[Sq("a1")] = BP;
    EXPECT_EQ(FindPawnOnPromotionRank(board), 64);
    board[Sq("e8")] = EMPTY;
    EXPECT_EQ(FindPawnOnPromotionRank(board), 0);

    TChessboard sane = PositionFromFen(START_PLACEMENT);
    EXPECT_TRUE(IsRecordSane(sane));
    TChessboard bad = sane;
    bad.m_byBlackKingFile = -1;
    EXPECT_FALSE(IsRecordSane(bad));
    bad = sane;
    bad.m_chWhiteKingChecker = 65;
    EXPECT_FALSE(IsRecordSane(bad));
    bad = sane;
    bad.m_chBlackKingChecker = DOUBLE_CHECK;
    EXPECT_TRUE(IsRecordSane(bad));
    bad.m_byPieceCount[PC_BLACK_KNIGHTS] = 65;
    EXPECT_FALSE(IsRecordSane(bad));
    bad = sane;
    bad.m_bPieceSquaresValid = 2;
    EXPECT_FALSE(IsRecordSane(bad));

    EXPECT_EQ(CountLetters(L"Ng1-f3 Żółw Оборона 12"), 3 + 4 + 7);
    EXPECT_EQ(CountLetters(std::wstring(300, L'a')), 255);

    TChessboard root = sane;
    root.m_shSetupFlags = 0;
    root.m_wPliesAtRoot = 25;
    EXPECT_EQ(GetEffectiveSchedulerLevels(root, 6), 5);
    EXPECT_EQ(GetEffectiveSchedulerLevels(root, 3), 3);
    EXPECT_EQ(GetEffectiveSchedulerLevels(root, -1), -1);
    root.m_shSetupFlags = 0x2;
    EXPECT_EQ(GetEffectiveSchedulerLevels(root, 6), 4);
    root.m_wPliesAtRoot = 15;
    EXPECT_EQ(GetEffectiveSchedulerLevels(root, 6), 0);
    root.m_shSetupFlags = 0;
    EXPECT_EQ(GetEffectiveSchedulerLevels(root, 6), 0);
}

} // namespace
