// Predicates that ask routines built elsewhere: the material-gain search asks the searches' checking mate in two
// through the hook table, and the forced-promotion test answers a White king in check by the promotable pawns.
#include <gtest/gtest.h>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_hooks.h"

namespace {

// The hook table as the test sets it; the previous table comes back at the end of the scope.
class THookScope {
public:
    THookScope() : m_saved(SearchHooks) {}
    ~THookScope() { SearchHooks = m_saved; }
    THookScope(const THookScope&) = delete;
    THookScope& operator=(const THookScope&) = delete;

private:
    TSearchHooks m_saved;
};

bool Always(TChessboard&) { return true; }
bool Never(TChessboard&) { return false; }

// Black takes the White queen (Ra2xd2) and White cannot take back (its rook stays to mate with): a gain unless White then mates in two with
// checks. Only the checking mate in two counts; a quiet mate in two leaves the gain standing.
TEST(WiredPredicates, MaterialGainAsksTheCheckingMateInTwo)
{
    struct TCase {
        bool (*m_pfnMateInTwo)(TChessboard&);
        bool (*m_pfnCheckingMateInTwo)(TChessboard&);
        uint8_t m_byGain;
        const char* m_what;
    };
    const TCase cases[] = {
        {&Always, &Never, 1, "a quiet mate in two does not undo the gain"},
        {&Never, &Always, 0, "a checking mate in two does"},
        {&Always, nullptr, 0, "without the searches a mate is taken as possible"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.m_what);
        THookScope scope;
        SearchHooks.m_pfnHasWhiteMateInTwo = c.m_pfnMateInTwo;
        SearchHooks.m_pfnHasWhiteCheckingMateInTwo = c.m_pfnCheckingMateInTwo;
        TTestRoot position("k7/8/8/7R/8/8/r2Q4/7K b - - 0 1", TPlies{4, 5});
        EXPECT_EQ(CanBlackForceMaterialGain(*position, 1, 1, 0, nullptr), c.m_byGain);
    }
}

// White to move in check (Rh4+) with no promotion that answers the check: the pawn on b7 counts as forced when
// it promotes unstopped, and not when the rook watches its promotion square.
TEST(WiredPredicates, ForcedPromotionInCheckAsksForAPromotablePawn)
{
    TTestRoot free("8/1P6/8/8/7r/k7/8/7K w - - 0 1", TPlies{5, 5});
    ASSERT_GE(free->m_chWhiteKingChecker, 0);
    EXPECT_TRUE(CanWhiteForcePromotion(*free));
    TTestRoot watched("7r/1P6/8/8/8/k7/8/7K w - - 0 1", TPlies{5, 5});
    ASSERT_GE(watched->m_chWhiteKingChecker, 0);
    EXPECT_FALSE(CanWhiteForcePromotion(*watched));
}

} // namespace
