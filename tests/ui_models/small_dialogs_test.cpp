// The small dialogs (sort indications, entering a move, saving the temporary register), the Find dialog's field
// checks and heuristics box, the about text, and the file helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/language_scope.h"
#include "core/problem/chess_problem.h"
#include "platform/string_utils.h"
#include "ui/models/about_text.h"
#include "ui/models/file_helpers.h"
#include "ui/models/find_dialog_model.h"
#include "ui/models/small_dialogs.h"

namespace {

TEST(SmallDialogsTest, SortIndicationsReplaceOrStay)
{
    TLanguageScope english(1);
    TChessProblem problem;
    TDialogMessages messages;
    ASSERT_TRUE(ApplySortIndicationsText(problem, L"  1.Kd4-e5, 2.Nf6-g8  ", messages));
    EXPECT_EQ(SortIndicationsFieldText(problem), L"1.Kd4-e5; 2.Nf6-g8");
    EXPECT_FALSE(ApplySortIndicationsText(problem, L"1.Kd4-e5; 2.Nz9-g8", messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].m_text.starts_with(L"Invalid description of SortIndication")) << ToNarrow(messages[0].m_text);
    EXPECT_EQ(SortIndicationsFieldText(problem), L"1.Kd4-e5; 2.Nf6-g8");
    EXPECT_TRUE(ApplySortIndicationsText(problem, L"", messages));
    EXPECT_EQ(SortIndicationsFieldText(problem), L"");
}

TEST(SmallDialogsTest, EnteredMove)
{
    TDialogMessages messages;
    TMove move{};
    ASSERT_TRUE(ReadEnteredMove(L" 0-0-0 ", move, messages));
    EXPECT_EQ(move.from, 4);
    EXPECT_EQ(move.to, 2);
    ASSERT_TRUE(ReadEnteredMove(L"Ng1-f3", move, messages));
    EXPECT_EQ(move.to, 21);
    EXPECT_FALSE(ReadEnteredMove(L"e2e4", move, messages));
    EXPECT_EQ(messages.back().m_text, L"Improper string length");
    EXPECT_EQ(move.from, move.to);
    EXPECT_FALSE(ReadEnteredMove(L"", move, messages));
    EXPECT_EQ(messages.back().m_text, L"Empty string");
}

TEST(SmallDialogsTest, SaveTempRegisterChoice)
{
    TLanguageScope english(1);
    TDialogMessages messages;
    const struct {
        const wchar_t* m_text;
        int32_t m_stored; // 0: refused
    } cases[] = {{L"32", 32}, {L"12 MB", 12}, {L" 7 ", 7}, {L"0", 0}, {L"", 0}, {L"-4", 0}, {L"MB", 0}};
    for (const auto& c : cases) {
        SaveTempRegisterChoice() = TSaveTempRegisterChoice();
        EXPECT_EQ(ApplySaveTempRegisterForm(c.m_text, false, messages), c.m_stored != 0) << ToNarrow(c.m_text);
        EXPECT_EQ(SaveTempRegisterChoice().m_nMaxSizeMB, c.m_stored != 0 ? c.m_stored : 10);
        EXPECT_EQ(SaveTempRegisterChoice().m_bCompressed, c.m_stored != 0 ? 0 : 1);
    }
    EXPECT_EQ(messages.back().m_text, L"Invalid value");
}

TEST(FindDialogModelTest, FieldChecksInOrder)
{
    TLanguageScope english(1);
    const struct {
        std::map<int, std::wstring> m_texts;
        const wchar_t* m_message; // null: accepted
    } cases[] = {
        {{}, nullptr},
        {{{FC_MOVES_TO, L"301"}}, L"Improper number of moves\n\nmax = 300"},
        {{{FC_MOVES_FROM, L"3"}, {FC_MOVES_TO, L"2"}}, L"Improper number of moves"},
        {{{754, L"2"}, {763, L"300"}}, L"Improper number of pieces on chessboard."}, // the first refused only
        {{{763, L"300"}}, L"Improper number of black pawns on chessboard."},          // not read as 44
        {{{FC_FEN, L"8/8/9 w"}}, L"Improper FEN code."},
        {{{773, L"2"}}, nullptr},
    };
    for (const auto& c : cases) {
        ResetRememberedFindCriteria();
        TDialogForm form = LoadFindForm();
        for (const auto& [control, text] : c.m_texts)
            form.SetText(control, text);
        TDialogMessages messages;
        EXPECT_EQ(ReadFindForm(form, messages), c.m_message == nullptr);
        if (c.m_message != nullptr) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].m_text, c.m_message);
        }
    }
    // The remembered value shows again; Reset empties it.
    EXPECT_EQ(RememberedFindCriteria().m_material[MK_BLACK_PIECES].m_byFrom, 2);
    EXPECT_EQ(LoadFindForm().Text(773), L"2");
    ResetRememberedFindCriteria();
    EXPECT_EQ(LoadFindForm().Text(773), L"");
}

TEST(FindDialogModelTest, FenTextLosesItsBlanks)
{
    ResetRememberedFindCriteria();
    TDialogForm form = LoadFindForm();
    form.SetText(FC_TEXT, L" 8/Q7/8/8/8/8/8/2k1K2R w - - 0 1 ");
    TDialogMessages messages;
    ASSERT_TRUE(ReadFindForm(form, messages));
    EXPECT_EQ(FindDialogCriteria(form).m_wsTextPattern, L"8/Q7/8/8/8/8/8/2k1K2R w - - 0 1");
    form.SetText(FC_TEXT, L" castling ");
    ASSERT_TRUE(ReadFindForm(form, messages));
    EXPECT_EQ(FindDialogCriteria(form).m_wsTextPattern, L" castling "); // plain text keeps its blanks
    ResetRememberedFindCriteria();
}

TEST(FindDialogModelTest, HeuristicBox)
{
    const std::vector<THeuristicEntry>& entries = HeuristicBoxEntries();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[2].m_text, L"SH_DONTLETKINGMOVE");
    const struct {
        uint32_t m_item, m_heuristic;
        uint8_t m_ffm, m_form;
    } items[] = {{513, 0x200, 1, 0}, {511, 0x200, 255, 0}, {512, 0x200, 0, 0}, {5, 0x4, 0, 1}, {6, 0x4, 0, 2},
                 {0x1000, 0x1000, 0, 0}};
    for (const auto& item : items) {
        TProblemSearchCriteria criteria;
        ApplyHeuristicItem(item.m_item, criteria);
        EXPECT_EQ(criteria.m_dwHeuristic, item.m_heuristic);
        EXPECT_EQ(criteria.m_byFFMWithOtherHeuristics, item.m_ffm);
        EXPECT_EQ(criteria.m_byKingEdgeForm, item.m_form);
    }
    EXPECT_EQ(HeuristicItemFromText(L"SH_KEYLINE"), 0x1000u);
    EXPECT_EQ(HeuristicItemFromText(L"SH_DONTLETKINGMOVE"), 0u);
    TDialogForm form;
    form.SetText(FC_HEURISTIC, L"SH_DONTLETKINGMOVE with exceptions");
    const TProblemSearchCriteria criteria = FindDialogCriteria(form);
    EXPECT_EQ(criteria.m_dwHeuristic, 0x4u);
    EXPECT_EQ(criteria.m_byKingEdgeForm, 2);
}

TEST(AboutTextTest, PiecesAndHitTest)
{
    TLanguageScope english(1);
    const std::wstring text = BuildAboutText();
    EXPECT_TRUE(text.starts_with(L"Oskavell\nVer. 7.4.1 rev. 984 64bit for (at least) "));
    const std::vector<std::wstring> pieces = SplitAboutTextAtLinks(L"see https://a.b/c next\nhttp://x.y");
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1], L"https://a.b/c");
    EXPECT_TRUE(IsAboutLinkPiece(pieces[1]));
    EXPECT_EQ(pieces[2], L" next\n");
    EXPECT_EQ(pieces[3], L"http://x.y");
    std::wstring joined;
    for (const std::wstring& piece : SplitAboutTextAtLinks(text))
        joined += piece;
    EXPECT_EQ(joined, text);

    const TLinkRect rect{10, 10, 20, 20};
    EXPECT_TRUE(rect.Contains(10, 20));  // the bottom row counts
    EXPECT_FALSE(rect.Contains(20, 15)); // the right column does not
}

class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("oskavell_file_helpers_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path m_dir;
};

TEST_F(FileHelpersTest, RenameNeverReplaces)
{
    const std::string a = Write("a", "A");
    const std::string b = Write("b", "B");
    EXPECT_NE(RenameWithRetries(a, b, 0), 0); // one attempt, refused
    EXPECT_EQ(Read(b), "B");
    EXPECT_EQ(Read(a), "A");
    EXPECT_EQ(RenameWithRetries(a, (m_dir / "c").string(), 0), 0);
    EXPECT_EQ(Read((m_dir / "c").string()), "A");
}

TEST_F(FileHelpersTest, WidenFileTo16Bit)
{
    const std::string file = Write("data", std::string("\x01\xff\x00", 3));
    const std::string backup = Write("data.old", "previous");
    ASSERT_TRUE(WidenFileTo16Bit(file, backup));
    EXPECT_EQ(Read(file), std::string("\x01\x00\xff\x00\x00\x00", 6));
    EXPECT_EQ(Read(backup), std::string("\x01\xff\x00", 3));
    EXPECT_EQ(Read(backup + ".BAK"), "previous"); // the earlier backup moved aside

    const std::string empty = Write("empty", "");
    ASSERT_TRUE(WidenFileTo16Bit(empty, (m_dir / "empty.old").string()));
    EXPECT_EQ(Read(empty), "");
    EXPECT_FALSE(WidenFileTo16Bit((m_dir / "missing").string(), (m_dir / "missing.old").string()));
}

TEST(LetterCaseCodeTest, FileNameCodes)
{
    const struct {
        const char* m_text;
        const char* m_code;
    } cases[] = {{"Abc", "1"}, {"abc", "0"}, {"aB", "2"}, {"ABCDEFGHIJ", "vv"}, {"123", ""},
                 {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "vvvvf1"}, {"abcde", "0"}, {"abcdef", "00"}};
    for (const auto& c : cases)
        EXPECT_EQ(EncodeLetterCase(c.m_text), c.m_code) << c.m_text;
}

} // namespace
