// A problem drops its position analyses before each solve.
#include <gtest/gtest.h>

#include <vector>

#include "core/problem/chess_problem.h"
#include "common/test_position.h"
#include "register/position_analysis_cache.h"

namespace {

TEST(ProblemAnalysisCacheReset, ResetForSolvingEmptiesTheCache)
{
    TProblemServices saved = ProblemServices();
    TProblemServices services = saved;
    services.pfnCountProcessors = [] { return 1u; };
    services.pfnCreateTemporaryRegister = nullptr;
    SetProblemServices(services);
    {
        TChessProblem problem;
        const TChessboard position = MakePosition({{"a1", WK}, {"e5", BK}, {"c6", BR}}, 9);
        std::vector<int8_t> ratings(64, 0);
        ratings[Sq("a1")] = 1;
        TSeaSnakeSquares seaSnake;
        GetPositionAnalysisCache(problem).Insert(position, seaSnake, ratings.data(), Sq("h1"), Sq("h2"), Sq("a1"), {});
        ASSERT_EQ(GetPositionAnalysisCache(problem).Size(), 1u);
        // A record handed out before the reset stays readable by its holder.
        const TPositionAnalysisRecordPtr held = GetPositionAnalysisCache(problem).Find(position, seaSnake, Sq("h1"), Sq("h2"));
        ASSERT_NE(held, nullptr);

        problem.ResetForSolving(0);
        EXPECT_EQ(GetPositionAnalysisCache(problem).Size(), 0u);
        EXPECT_EQ(GetPositionAnalysisCache(problem).Find(position, seaSnake, Sq("h1"), Sq("h2")), nullptr);
        EXPECT_EQ(held->m_chRatings[Sq("a1")], 1);
    }
    SetProblemServices(saved);
}

} // namespace
