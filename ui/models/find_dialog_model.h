// The Find dialog without a display: its remembered criteria, the entries of its heuristics box, and the OK
// check that reads the fields into the remembered criteria in the dialog's order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/models/dialog_form.h"
#include "ui/models/problem_search.h"

enum : int {
    FC_TEXT = 710, FC_CASE = 730, FC_REGEX = 735, FC_MOVES_FROM = 744, FC_MOVES_TO = 748, FC_KING_ON_EDGE = 815,
    FC_UNSOLVED = 816, FC_FEN = 825, FC_TAG1 = 835, FC_TAG2 = 836, FC_HEURISTIC = 845, FC_INCLUDE_RELAXED = 842,
    FC_SAFE_MODE = 855, FC_PROGRESS = 850, FC_RESET = 817,
};
// The from and to edits of each material range, in the order of TMaterialKind.
extern const int MATERIAL_FIELDS[MK_COUNT][2];

// The criteria remembered between openings (not the heuristic, nor "Incl.relaxed heuristics").
TProblemSearchCriteria& RememberedFindCriteria();
void ResetRememberedFindCriteria(); // Reset: all open, the tags kept

struct THeuristicEntry {
    std::wstring m_text;
    uint32_t m_dwItem; // the item number: a bit, or 4/5/6 and 511/512/513 for the forms
};
const std::vector<THeuristicEntry>& HeuristicBoxEntries();
// The item number of a typed heuristic name (exact name of a bit), 0 for none.
uint32_t HeuristicItemFromText(const std::wstring& text);
// Sets Heuristic, FFMWithOtherHeuristics and KingEdgeForm from an item number.
void ApplyHeuristicItem(uint32_t item, TProblemSearchCriteria& criteria);

// Fills the form from the remembered criteria (an open value shows as an empty field).
TDialogForm LoadFindForm();
// OK: reads the fields into the remembered criteria one by one, as far as the first refused field (its
// message added). A number outside its field's range is refused before it is stored.
bool ReadFindForm(const TDialogForm& form, TDialogMessages& messages);
// A remembered text with blanks around a valid FEN becomes the FEN without them (done as a search starts).
void NormalizeFindText();
// The full criteria of a search from the dialog: the remembered ones, the heuristic of the box and the
// "Incl.relaxed heuristics" box.
TProblemSearchCriteria FindDialogCriteria(const TDialogForm& form);
// Whether the search needs the question and the no-solve-running check (a heuristic or forced SafeMode).
bool FindNeedsHeuristicProbe(const TProblemSearchCriteria& criteria);

std::wstring FindDialogText(int control); // caption (0), labels, buttons in the current language
