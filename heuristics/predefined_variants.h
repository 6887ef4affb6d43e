// Built-in data of known compositions, keyed by the piece-placement field of the FEN: their solution lines and
// sort indications (turned into the problem's sort indications before a solve), and the test whether a position
// is such a composition.
#pragma once

#include <string>

class TChessProblem;

// Adds the solution lines of the problem's root position as variants "Variant0", "Variant1", ... of its sort
// indications, replaces them by a built-in sort-indication list, and adds the position-bound sort indications.
// Returns the number of variants added; an error is shown ("Error in predefined sort indications.") and what was
// added stays.
int ApplyPredefinedVariants(TChessProblem& problem);

// The placement is a key of one of the three built-in tables (the predefined heuristics included).
bool HasPredefinedSettings(const std::string& placement);

// Installs HasPredefinedSettings into the problem services (the known-composition test of the problem object).
void InstallPredefinedSettingsService();
