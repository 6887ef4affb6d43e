// The three small dialogs without a display: "Sort indications" (edits the sort indications of a problem),
// "Enter move" (one White move in long notation) and the choice of size and compression before the temporary
// register is saved.
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/move.h"
#include "ui/models/dialog_form.h"

class TChessProblem;

// The sort indications of the problem as the edit field shows them: the items joined by "; ".
std::wstring SortIndicationsFieldText(const TChessProblem& problem);
// OK: replaces the problem's sort indications by those of the text (blanks at both ends ignored; an empty text
// leaves none). False with the parser's message when an item does not parse; the problem keeps its indications.
bool ApplySortIndicationsText(TChessProblem& problem, const std::wstring& text, TDialogMessages& messages);

// OK of "Enter move": "e2-e4", "Ng1-f3", "e7-e8Q", "0-0" (e1-g1), "0-0-0" (e1-c1). False with the reader's
// message ("Empty string", "Improper string length", ...), the move then having from = to = 0.
bool ReadEnteredMove(const std::wstring& text, TMove& move, TDialogMessages& messages);

// The results of the save dialog, kept for the life of the process.
struct TSaveTempRegisterChoice {
    int32_t m_nMaxSizeMB = 10;
    uint8_t m_bCompressed = 1;
};
TSaveTempRegisterChoice& SaveTempRegisterChoice();
// The dialog's texts by the language: caption (0), 1711, 1715 and the Cancel button (2).
std::wstring SaveTempRegisterText(int control);
// OK: the size field's leading number must be above 0 ("Invalid value" otherwise, nothing stored).
bool ApplySaveTempRegisterForm(const std::wstring& sizeText, bool compressed, TDialogMessages& messages);
