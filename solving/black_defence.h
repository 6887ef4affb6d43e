// Black's defence thread: in a displayed position with Black to move, the reply that refutes White's mate within
// the plies left, or, when every reply loses, the reply after which the mate is hardest; shown with a short
// verdict and played on the board.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/rules/chessboard.h"

// Thread routine: analyses the displayed position of the current problem (Black to move, plies left even).
void BlackDefenceThreadProc();

// Black's-defence analyses running now (the analysis of a White-to-move position waits until it is 0).
std::atomic<int64_t>& RunningDefenceAnalyses();

// The position repeats an earlier one of its line (same board and Black's castling rights, the same side to
// move, plies left not 0 and not above searchPlies), looking back four, six, eight ... plies while no
// irreversible move (a pawn move or a capture) lies between.
bool IsPositionRepetition(const TChessboard& position, int16_t searchPlies);

// The result text of Black's defence (the verdict table); moves: the moves text, suffix: " (from register)" or
// empty.
std::wstring DefenceVerdictText(bool single, bool fast, bool onlyReply, bool mated, bool replyMateInRegister,
                                const std::wstring& moves, const std::wstring& suffix);
