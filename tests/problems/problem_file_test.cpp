#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

#include "core/problem/settings.h"
#include "core/texts/text_utils.h"
#include "problems/problem_file.h"
#include "problems/sort_indications.h"
#include "tests/problems/problem_test_util.h"
#include "tests/common/settings_scope.h"

using namespace problem_test;

namespace {

// A collection as the writer writes it: every option word, tags, variants, sort indications, descriptions in
// Polish and Ukrainian, a selfmate, and games (kind 4) with moves from the initial and from an edited position.
const char* const CanonicalCollection =
    "UTF-8\n"
    "\n"
    "\n"
    "1 #3 NoMirror MirrorOnly AllSolutions StopOnDual StopOn3Sol StopOn4Sol UseMainVariantAsSortIndications"
    " GUICHECK 3 GUICHECKBESTDEFENCE 3 THREADS 8^2 SAFEMODE RequiresSyzygy AllSolutionsRequiresSyzygy"
    " UsePredefinedSettings Requires KQ Requires R SCHEDULERLEVELS 4 LICHESSLEVELS 2 GLOBREGMB 512 NOGLOBREG"
    " STOPRELAXHEURISTICSONFIRSTSOLUTION ALLSOLUTIONSREQUIRES KR SH_AREKINGSNEAR ( a1,b2 ) SH_KEYSQUARE OFF\n"
    "//#TAGS\n"
    "//#mój ulubiony\n"
    "//#sea snake\n"
    "//#улюблене\n"
    "//!VARIANTS\n"
    "//!{Main variant} Qd1-d8 Ka8-a7[jedyny ruch] Qd8-d4\n"
    "//!{Wariant boczny} 0-0 Ka8-b8\n"
    "//!ENDVARIANTS\n"
    "//@SortIndications: ~Ke1>e2; 1.Qd1-d8; 1.Qd1:d5+; 2.Qd8-d4++; 3.e7:f8N\n"
    "{\n"
    "\tDescription: Zadanie z gwiazdką: zażółć gęślą jaźń\n"
    "\tFEN: k7/4P3/8/8/8/8/8/3QK2R\n"
    "\tAnswer:  Qd1-d8,  e7-e8Q,  0-0\n"
    "}\n"
    "\n"
    "2 s#2\n"
    "{\n"
    "\tFEN: 7k/8/8/8/8/8/5Q2/K7\n"
    "}\n"
    "\n"
    "3 \n"
    "//#TAGS\n"
    "//#castling short\n"
    "{\n"
    "\tDescription: Партія: гравець проти програми\n"
    "\tFEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\n"
    "   Moves:     e2-e4 e7-e5 Ng1-f3 Nb8-c6 Bf1-c4 Ng8-f6 0-0 Nf6:e4\n"
    "}\n"
    "\n"
    "4 \n"
    "{\n"
    "\tFEN: 4k3/8/8/3p4/8/8/4P3/4K3\n"
    "   Moves:     e2-e4 Ke8-d7 e4:d5\n"
    "\tAnswer:  e2-e4\n"
    "}\n";

TProblemCollection& ReadInto(TProblemCollection& collection, const std::wstring& name)
{
    ReadProblemFile(name, collection, false);
    return collection;
}

std::string ReadError(const std::wstring& name)
{
    TProblemCollection collection;
    try {
        ReadProblemFile(name, collection, false);
    } catch (const std::string& message) {
        return message;
    } catch (const std::wstring& message) {
        return WideToUtf8(message);
    }
    return "no error";
}

} // namespace

TEST(ProblemFileTest, WriteReproducesTheCanonicalFileAndRereadsTheSame)
{
    TLanguageScope english(1);
    TScratchFolder folder;
    const std::string canonical = CrLf(CanonicalCollection);
    WriteBytes(folder.File("in.cp"), canonical);

    TProblemCollection first;
    ReadInto(first, folder.WideFile("in.cp"));
    ASSERT_EQ(first.m_mapProblems.size(), 4u);
    WriteProblemFile(folder.WideFile("out.cp"), first);
    EXPECT_EQ(ReadBytes(folder.File("out.cp")), canonical);

    TProblemCollection second;
    ReadInto(second, folder.WideFile("out.cp"));
    ASSERT_EQ(second.m_mapProblems.size(), 4u);
    for (const auto& [id, problem] : first.m_mapProblems)
        EXPECT_EQ(ProblemEntryToText(*second.m_mapProblems.at(id), true), ProblemEntryToText(*problem, true));

    // What was read, field by field, for the entry with every option.
    const TChessProblem& p = *first.m_mapProblems.at(1);
    EXPECT_EQ(p.m_nKind, PK_DIRECT_MATE);
    EXPECT_EQ(p.m_nStipulationPlies, 5);
    EXPECT_EQ(p.m_dwFileOptions, FO_NOMIRROR | FO_MIRRORONLY | FO_ALLSOLUTIONS | FO_STOPONDUAL | FO_STOPON3SOL |
                                     FO_STOPON4SOL | FO_USEMAINVARIANTASSORTINDICATIONS | FO_GUICHECK |
                                     FO_GUICHECKBESTDEFENCE | FO_SAFEMODE | FO_REQUIRESSYZYGY |
                                     FO_ALLSOLUTIONSREQUIRESSYZYGY | FO_NOGLOBREG | FO_SOLUTION);
    EXPECT_EQ(p.m_shGuiCheckCount, 3);
    EXPECT_EQ(p.m_nFileThreads, 8);
    EXPECT_EQ(p.m_nFileLevels, 2);
    EXPECT_EQ(p.m_shFileSchedulerLevels, 4);
    EXPECT_EQ(p.m_shLichessLevels, 2);
    EXPECT_EQ(p.m_nGlobalRegisterMB, 512);
    EXPECT_EQ(p.m_bStopRelaxOnFirstSolution, 1);
    EXPECT_EQ(p.m_bUsePredefinedSettings, 1);
    EXPECT_EQ(p.m_nMainVariantAsSortIndications, 1);
    EXPECT_EQ(p.m_setRequires, (std::set<std::string>{"KQ", "R"}));
    EXPECT_EQ(p.m_setAllSolutionsRequires, (std::set<std::string>{"KR"}));
    EXPECT_EQ(p.m_mapHeuristicOptions.at(0x1), "a1,b2");
    EXPECT_EQ(p.m_mapHeuristicOptions.at(0x40000), "OFF");
    EXPECT_EQ(p.m_setTags, (std::set<std::wstring>{L"mój ulubiony", L"sea snake", L"улюблене"}));
    EXPECT_EQ(p.m_wsDescription, L"Zadanie z gwiazdką: zażółć gęślą jaźń");
    ASSERT_EQ(p.m_mapVariants.count(L"Main variant"), 1u);
    const TVariant& main = p.m_mapVariants.at(L"Main variant");
    ASSERT_EQ(main.m_moves.size(), 3u);
    EXPECT_EQ(main.m_moves[1].m_comment, L"jedyny ruch");
    EXPECT_EQ(SortIndicationsToText(p.m_FileSortIndications), "~Ke1>e2; 1.Qd1-d8; 1.Qd1:d5+; 2.Qd8-d4++; 3.e7:f8N");
    ASSERT_EQ(p.m_ExpectedKeyMoves.Size(), 3u);
    EXPECT_TRUE(IsSameMove(*p.m_ExpectedKeyMoves.Item(2), MakeMove(Square(4, 0), Square(6, 0))));

    const TChessProblem& selfmate = *first.m_mapProblems.at(2);
    EXPECT_EQ(selfmate.m_nKind, PK_SELFMATE);
    EXPECT_EQ(selfmate.m_nStipulationPlies, 5);

    // The game: eight moves played from the initial position, Black's last a capture.
    const TChessProblem& game = *first.m_mapProblems.at(3);
    EXPECT_EQ(game.m_nKind, PK_ENGINE_GAME);
    EXPECT_EQ(game.m_nStipulationPlies, ENGINE_GAME_PLIES);
    EXPECT_EQ(game.m_pDisplayed->GetFEN(true), "r1bqkb1r/pppp1ppp/2n5/4p3/2B1n3/5N2/PPPP1PPP/RNBQ1RK1");
    EXPECT_EQ(game.m_setTags.count(L"castling short"), 1u);

    // A game from an edited start position keeps its moves (and its answer after them).
    const TChessProblem& edited = *first.m_mapProblems.at(4);
    EXPECT_EQ(edited.m_pRoot->GetFEN(true), "4k3/8/8/3p4/8/8/4P3/4K3");
    EXPECT_EQ(edited.m_pDisplayed->GetFEN(true), "8/3k4/8/3P4/8/8/8/4K3");
    EXPECT_EQ(edited.m_ExpectedKeyMoves.Size(), 1u);
}

TEST(ProblemFileTest, LaterEntryOfTheSameIdWins)
{
    TScratchFolder folder;
    WriteBytes(folder.File("dup.cp"), "UTF-8\n5 #2\n{ D: first\nFEN: k7/8/8/8/8/8/8/K7 }\n"
                                      "5 #3\n{ D: second\nFEN: k7/8/8/8/8/8/8/K7 }\n");
    TProblemCollection collection;
    ReadProblemFile(folder.WideFile("dup.cp"), collection, false);
    ASSERT_EQ(collection.m_mapProblems.size(), 1u);
    EXPECT_EQ(collection.m_mapProblems.at(5)->m_wsDescription, L"second");
    EXPECT_EQ(collection.m_mapProblems.at(5)->m_nStipulationPlies, 5);
}

TEST(ProblemFileTest, LegacyFileIsReadAsWindows1250AndSavedAsUtf8)
{
    TLanguageScope english(1);
    TScratchFolder folder;
    // "ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ" and a tag "wąż" in Windows-1250 bytes.
    const std::string letters = "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF";
    WriteBytes(folder.File("old.cp"),
               CrLf("1 #2\n//#TAGS\n//#w\xB9\xBF\n{\n\tDescription: " + letters + "\n\tFEN: k7/8/8/8/8/8/8/K7\n}\n"));
    TProblemCollection collection;
    ReadProblemFile(folder.WideFile("old.cp"), collection, false);
    const TChessProblem& problem = *collection.m_mapProblems.at(1);
    EXPECT_EQ(problem.m_wsDescription, L"ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");
    EXPECT_EQ(problem.m_setTags, (std::set<std::wstring>{L"wąż"}));

    WriteProblemFile(folder.WideFile("old.cp"), collection);
    const std::string saved = ReadBytes(folder.File("old.cp"));
    EXPECT_EQ(saved.compare(0, 7, "UTF-8\r\n"), 0);
    EXPECT_NE(saved.find("\tDescription: ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ\r\n"), std::string::npos);
    EXPECT_NE(saved.find("//#wąż\r\n"), std::string::npos);
}

TEST(ProblemFileTest, FailuresNameTheFileAndKeepTheEntriesReadBefore)
{
    TScratchFolder folder;
    const std::wstring name = folder.WideFile("bad.cp");
    const std::string suffix = "\nwhen loading file " + WideToUtf8(name);
    WriteBytes(folder.File("bad.cp"), "UTF-8\n1 #2 { FEN: k7/8/8/8/8/8/8/K7 }\n2 #2 { FEN: k7/8/8/8/8/8/8/K7 Bogus }\n");
    TProblemCollection collection;
    try {
        ReadProblemFile(name, collection, false);
        FAIL() << "no error";
    } catch (const std::string& message) {
        EXPECT_EQ(message, "Closing bracket expected." + suffix);
    }
    EXPECT_EQ(collection.m_mapProblems.size(), 1u);
    EXPECT_EQ(collection.m_mapProblems.count(1), 1u);

    struct TCase {
        const char* m_pName;
        std::string m_bytes;
        std::string m_message;
    };
    const TCase cases[] = {
        {"only the head", "UTF-8", "Unexpected end of file."},
        {"blanks and comments only", "UTF-8\n  // nothing\n/* none */\n", "Unexpected end of file."},
        {"byte-order mark", "\xEF\xBB\xBFUTF-8\n1 #2 { FEN: k7/8/8/8/8/8/8/K7 }\n",
         "Alphanumeric identifier expected. Found: \xEF"},
        {"default clause of four words", "UTF-8\n//!default #3 AllSolutions more\n", "Incorrect 'default' clause."},
        {"default clause without #", "UTF-8\n//!default 3 AllSolutions\n", "Error in 'default' clause."},
        {"default clause for #0", "UTF-8\n//!default #0 AllSolutions\n", "Error in 'default' clause."},
        {"default option that is not AllSolutions",
         "UTF-8\n//!default #3 NoMirror\n1 #2 { FEN: k7/8/8/8/8/8/8/K7 }\n2 #3 { FEN: k7/8/8/8/8/8/8/K7 }\n",
         "Unrecognizable option: NoMirror"},
        {"unclosed comment", "UTF-8\n1 #2 /* open { FEN: k7/8/8/8/8/8/8/K7 }\n",
         "Unexpected end of file before comment closed."},
    };
    for (const TCase& c : cases) {
        WriteBytes(folder.File("case.cp"), c.m_bytes);
        EXPECT_EQ(ReadError(folder.WideFile("case.cp")), c.m_message + "\nwhen loading file " +
                                                             WideToUtf8(folder.WideFile("case.cp")))
            << c.m_pName;
    }
    EXPECT_EQ(ReadError(folder.WideFile("missing.cp")), "Error opening file: " + WideToUtf8(folder.WideFile("missing.cp")));
    // A folder or a pipe is refused before it is opened (reading a pipe without a writer would wait for good).
    std::filesystem::create_directory(folder.File("folder.cp"));
    ASSERT_EQ(::mkfifo(folder.File("pipe.cp").c_str(), 0600), 0);
    for (const char* name : {"folder.cp", "pipe.cp"})
        EXPECT_EQ(ReadError(folder.WideFile(name)),
                  "Cannot open file: " + WideToUtf8(folder.WideFile(name)) + " (not a regular file)");
}

TEST(ProblemFileTest, DefaultClauseSetsAllSolutionsForItsStipulation)
{
    TScratchFolder folder;
    WriteBytes(folder.File("d.cp"), "UTF-8\n//!default #2 allsolutions\n1 #2 { FEN: k7/8/8/8/8/8/8/K7 }\n"
                                    "2 #3 { FEN: k7/8/8/8/8/8/8/K7 }\n");
    TProblemCollection collection;
    ReadProblemFile(folder.WideFile("d.cp"), collection, false);
    EXPECT_TRUE(collection.m_mapProblems.at(1)->m_dwFileOptions & FO_ALLSOLUTIONS);
    EXPECT_FALSE(collection.m_mapProblems.at(2)->m_dwFileOptions & FO_ALLSOLUTIONS);
}

TEST(ProblemFileTest, FailedSaveLeavesTheOriginalFileIntact)
{
    TScratchFolder folder;
    const std::string original = CrLf("UTF-8\n1 #2 { FEN: k7/8/8/8/8/8/8/K7 }\n");
    WriteBytes(folder.File("keep.cp"), original);
    TProblemCollection collection;
    ReadProblemFile(folder.WideFile("keep.cp"), collection, false);
    // A second problem the writer cannot write: the save fails after the first entry was written.
    auto broken = std::make_unique<TChessProblem>();
    broken->m_nProblemId = 2;
    broken->m_nKind = 3;
    collection.m_mapProblems[2] = std::move(broken);
    EXPECT_THROW(WriteProblemFile(folder.WideFile("keep.cp"), collection), std::string);
    EXPECT_EQ(ReadBytes(folder.File("keep.cp")), original);
    EXPECT_FALSE(std::filesystem::exists(folder.File("keep.cp.BAK")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("keep.cp.tmp")));

    // A folder that does not exist: the wide error names the file.
    try {
        WriteProblemFile(folder.WideFile("nowhere/x.cp"), collection);
        FAIL() << "no error";
    } catch (const std::wstring& message) {
        EXPECT_EQ(message, L"Error opening file: " + folder.WideFile("nowhere/x.cp"));
    }
}

TEST(ProblemFileTest, SaveKeepsThePreviousFileAsBackup)
{
    TScratchFolder folder;
    const std::string first = CrLf("UTF-8\n1 #2 { FEN: k7/8/8/8/8/8/8/K7 }\n");
    WriteBytes(folder.File("c.cp"), first);
    TProblemCollection collection;
    ReadProblemFile(folder.WideFile("c.cp"), collection, false);
    WriteProblemFile(folder.WideFile("c.cp"), collection);
    EXPECT_EQ(ReadBytes(folder.File("c.cp.BAK")), first);
    const std::string second = ReadBytes(folder.File("c.cp"));
    EXPECT_EQ(second, CrLf("UTF-8\n\n\n1 #2\n{\n\tFEN: k7/8/8/8/8/8/8/K7\n}\n"));
    // An old backup that cannot be deleted (a folder of that name): the next free numbered name.
    std::filesystem::remove(folder.File("c.cp.BAK"));
    std::filesystem::create_directories(folder.File("c.cp.BAK") / "inside");
    WriteProblemFile(folder.WideFile("c.cp"), collection);
    EXPECT_EQ(ReadBytes(folder.File("c.cp.BAK1")), second);
}

TEST(ProblemFileTest, NewFileInEachLanguageReadsBack)
{
    TScratchFolder folder;
    for (const uint8_t language : {0, 1, 2}) {
        TLanguageScope scope(language);
        const std::wstring name = folder.WideFile("new" + std::to_string(language) + ".cp");
        ASSERT_TRUE(CreateNewProblemFile(name, nullptr, 0));
        EXPECT_FALSE(CreateNewProblemFile(name, nullptr, 0)); // exists: kept
        TProblemCollection collection;
        ReadProblemFile(name, collection, false);
        const TChessProblem& problem = *collection.m_mapProblems.at(1);
        EXPECT_EQ(problem.m_nStipulationPlies, 3);
        EXPECT_EQ(problem.m_pRoot->GetFEN(true), "4k3/8/8/8/8/8/8/4K3");
        EXPECT_FALSE(problem.m_wsDescription.empty());
    }
    // A missing file is created when asked to.
    TProblemCollection created;
    ReadProblemFile(folder.WideFile("auto.cp"), created, true);
    EXPECT_EQ(created.m_mapProblems.size(), 1u);
}

TEST(ProblemFileTest, CommentCompatibilityModeWritesBothFiles)
{
    const TSettingsScope mode([](TSettings& settings) { settings.m_bCommentCompatibilityMode = 1; });
    TScratchFolder folder;
    WriteBytes(folder.File("c.cpx"), "UTF-8\n1 #2\n//!VARIANTS\n//!{Main variant} Ka1-a2[note]\n{ FEN: k7/8/8/8/8/8/8/K7 }\n");
    TProblemCollection collection;
    ReadProblemFile(folder.WideFile("c.cp"), collection, false); // reads the name with the trailing "x"
    ASSERT_EQ(collection.m_mapProblems.size(), 1u);
    WriteProblemFile(folder.WideFile("c.cp"), collection);
    EXPECT_NE(ReadBytes(folder.File("c.cpx")).find("//!{Main variant} Ka1-a2[note]\r\n"), std::string::npos);
    EXPECT_NE(ReadBytes(folder.File("c.cp")).find("//!{Main variant} Ka1-a2\r\n"), std::string::npos);
}
