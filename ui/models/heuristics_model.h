// The "Selection of heuristics" dialog without a display: its controls, filling them from a root position, and
// the check that writes them back into the position, its search state and its problem; the mode note, the
// "Show" summary of the passes, the caption and the help texts.
//
// The check works on copies and writes the position, its search state and its problem only when every field
// passed, so a refused form (the dialog stays open) or a Cancel after it leaves the position as it was.
#pragma once

#include <cstdint>
#include <string>

#include "ui/models/dialog_form.h"

struct TChessboard;
class TMoveList;

// The kinds of the dialog's controls, for the widget builder.
enum class TControlKind { Check, Radio, Edit, Static, Label };
struct THeuristicsControl {
    int m_nControl;       // 0 for a plain label
    TControlKind m_kind;
    const wchar_t* m_text;
    int m_nRow;           // controls of one row stand side by side; radio buttons of one row form a group
};
const THeuristicsControl* HeuristicsControls(size_t& count);
// The English help text of a control's tooltip, or null (the same in every language).
const wchar_t* HeuristicsHelpText(int control);

// "Wybór heurystyk", "Selection of heuristics", "Вибір евристики " by the language.
std::wstring HeuristicsDialogCaption();
// The static text 222: how quick mode applies to the problem (English in every language).
std::wstring GetHeuristicsModeNote(const TChessboard& position);

// The controls as the position carries them.
TDialogForm LoadHeuristicsForm(const TChessboard& position);

// Reads, checks and writes back; false after the first refused field (its message added). Notes that do not
// stop the check are added too.
bool ApplyHeuristicsForm(const TDialogForm& form, TChessboard& position, TDialogMessages& messages);

// The "Show" button: applies the form, then describes pass 1 and the passes that the relaxation of the
// heuristics gives after it. The text to show, or an empty text when the apply refused the form (its message
// added). The relaxation steps are taken on the position, as the engine would take them.
std::wstring HeuristicsPassSummary(const TDialogForm& form, TChessboard& position, TDialogMessages& messages);

// Square fields: "E4", or "e4", or "Be4" (a leading piece letter is passed over), blanks at both ends ignored.
// 0-63 a square, 255 an empty field where that is allowed, 254 refused (message added).
uint8_t ReadSquareField(const TDialogForm& form, int control, const char* label, bool emptyAllowed,
                        TDialogMessages& messages);
