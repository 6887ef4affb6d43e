#include "search/leaf_mate_tests.h"
