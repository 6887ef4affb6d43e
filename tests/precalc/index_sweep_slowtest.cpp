#include "precalc_fixtures.h"

TEST(IndexMappingSlowTest, EveryIndexOfTwoRooksAgainstRookMapsBack) { SweepType("RRr"); }
