// The process-wide table of upward calls of the position core (see core/rules/search_hooks.h).
#include "core/rules/search_hooks.h"

// Constant-initialised (all null), so a static initialiser of another translation unit may fill it in at any time
// of the start-up.
constinit TSearchHooks SearchHooks{};
