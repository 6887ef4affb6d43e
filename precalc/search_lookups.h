// The lookups of the precalculated data for the searches: installed into the position core's hook table, through
// which the make-move routines and the searches (layers above and below this one) reach the register collection.
#pragma once

// Fills the precalculated-data entries of SearchHooks (once, at start-up, before any search runs).
void InstallPrecalcSearchHooks();
