#include <gtest/gtest.h>

#include <filesystem>

#include "core/rules/search_context.h"
#include "problems/problem_file.h"
#include "tests/problems/problem_test_util.h"

using namespace problem_test;

namespace {

std::filesystem::path SampleCollectionPath()
{
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "data" / "sample_problems.cp";
}

// The move is one of the legal moves of the position (made on the next slot of its stack).
bool IsLegalFirstMove(TChessboard& position, const TMove& move)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = position.GenerateAllMoves(moves);
    for (int i = 0; i < count; ++i) {
        if (!IsSameMove(moves[i], move))
            continue;
        TChessboard* child = ChildSlot(position);
        *child = position;
        child->m_pParent = &position;
        TMove made = moves[i];
        return child->MakeWhiteMoveChecked(&made) != 0;
    }
    return false;
}

} // namespace

// Every entry of the sample collection is a direct mate with its answer; each key is a legal first move. That
// the solver finds exactly these keys is checked against the solver itself.
TEST(SampleCollectionTest, EntriesParseAndCarryAnAnswer)
{
    TProblemCollection collection;
    ReadProblemFile(SampleCollectionPath().wstring(), collection, false);
    ASSERT_EQ(collection.m_mapProblems.size(), 18u);
    for (const auto& [id, problem] : collection.m_mapProblems) {
        SCOPED_TRACE("problem " + std::to_string(id));
        EXPECT_EQ(problem->m_nKind, PK_DIRECT_MATE);
        const uint16_t moves = (problem->m_nStipulationPlies + 1) / 2;
        EXPECT_GE(moves, 2);
        EXPECT_LE(moves, 6);
        EXPECT_TRUE(problem->m_dwFileOptions & FO_SOLUTION);
        ASSERT_GE(problem->m_ExpectedKeyMoves.Size(), 1u);
        // Several keys are only all found by an all-solutions solve.
        EXPECT_EQ(problem->m_ExpectedKeyMoves.Size() > 1, (problem->m_dwFileOptions & FO_ALLSOLUTIONS) != 0);
        EXPECT_FALSE(problem->m_wsDescription.empty());
        TChessboard& root = *problem->m_pRoot;
        EXPECT_TRUE(root.IsWhiteToMove());
        for (size_t i = 0; i < problem->m_ExpectedKeyMoves.Size(); ++i)
            EXPECT_TRUE(IsLegalFirstMove(root, *problem->m_ExpectedKeyMoves.Item(i))) << i;
    }
    // The file is in the writer's own form: saving it again gives the same bytes.
    TScratchFolder folder;
    WriteProblemFile(folder.WideFile("copy.cp"), collection);
    EXPECT_EQ(ReadBytes(folder.File("copy.cp")), ReadBytes(SampleCollectionPath()));
}
