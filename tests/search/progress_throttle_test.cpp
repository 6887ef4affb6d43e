// The throttle of the console progress lines, on a clock the test gives.
#include <gtest/gtest.h>

#include <cstdint>

#include "search/progress_texts.h"

namespace {

TEST(ProgressThrottle, LetsOneLineThroughPerInterval)
{
    struct TCall {
        uint64_t m_qwNow;
        bool m_bDue;
    };
    // The first call always passes; later ones only from the interval after the last line let through.
    const TCall calls[] = {{1000, true}, {1000, false}, {1100, false}, {1249, false}, {1250, true},
                           {1260, false}, {5000, true}, {5249, false}, {5250, true}};
    TProgressThrottle throttle(250);
    for (const TCall& call : calls)
        EXPECT_EQ(throttle.Due(call.m_qwNow), call.m_bDue) << call.m_qwNow;
}

} // namespace
