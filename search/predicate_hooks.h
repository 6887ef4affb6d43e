// The searches' tests that the position predicates ask through the core's hook table (core/rules/search_hooks.h).
#pragma once

// Fills the predicates' entries of the hook table; run by a static initialiser wherever the short mate tests are
// linked, and callable again by a test that has cleared the table.
void InstallPredicateHooks();
