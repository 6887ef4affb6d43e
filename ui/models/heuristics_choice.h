// The engine's question "which heuristics for this root position?": one dialog at a time in the whole process,
// the choice confirmed with OK kept and applied silently to every later question of the same solving run, and
// the time spent in the dialog kept out of the solving time limit. The showing of the dialog is handed in, so
// that the desktop window can run it on its own thread while the asking solving thread waits.
#pragma once

#include <cstdint>
#include <functional>

struct TChessboard;

// Shows the dialog for the position and returns its result: 1 OK (the position then holds the chosen
// settings), anything else Cancel.
using TShowHeuristicsDialog = std::function<int(TChessboard& position)>;

// The callback's work, on the asking thread: waits while another heuristics dialog is open; applies a stored
// choice (1, no dialog) when one is valid; otherwise pauses the problem's elapsed-time display, shows the dialog,
// adds its time to the dialog time of the run, keeps the choice on OK, and returns the dialog's result.
int ChooseHeuristics(TChessboard& position, const TShowHeuristicsDialog& show);

// A solving run starts: the stored choice is dropped and the run's dialog time set to 0.
void InvalidateStoredHeuristicsChoice();
bool HasStoredHeuristicsChoice();

// The dialog opens / closes with OK or Cancel: marks the problem (its progress check does not stop the search
// for time meanwhile) and keeps the open time that the root drivers add to the time limit. The mark is cleared
// only when the dialog closes, also after an OK whose fields were refused.
void HeuristicsDialogOpened(TChessboard& position);
void HeuristicsDialogClosed(TChessboard& position);
