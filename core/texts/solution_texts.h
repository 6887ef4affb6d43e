// Texts of lines of play: a stored variant as one line, the short algebraic notation of the last move, the
// remark when the stipulation is used up without mate; and small helpers the user interface and the solving
// threads share (record sanity, a pawn on its promotion rank, letter count, scheduler levels).
#pragma once

#include <cstdint>
#include <string>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// Buffer size for LastMoveToShortText.
constexpr int SHORT_MOVE_TEXT_SIZE = 16;

// The variant as one line: "{name}" (headerMode < 0: no header; > 0: "Wariant główny" / "Основний варіант"
// shown as "Main variant"), then the moves, each after a blank: with numbers "1." before White's moves and
// "1. ..." before a Black move that follows a written comment or opens the line; the move text (short notation
// when asked for and the line could be played); "x" and the mate quality text for a mate, "++" / "+" for a
// double / single check, "=" for stalemate; the comment in "()" with numbers, "[]" without (with comments).
// With comparison variants the moves that either of them has at the same index are left out up to the first
// move that differs (a missing variant or move counts as different). The moves are played on a copy of the
// start position with a search context of its own (no position: the stored texts, no signs). Returns out,
// which is overwritten.
std::wstring& FormatVariantLine(const TVariant& variant, std::wstring& out, bool comments, int8_t headerMode,
                                bool numbers, const TVariant* compare1, const TVariant* compare2,
                                const TChessboard* start, bool shortNotation);

// Short algebraic notation of m_lastMove ("Nf3", "Nbd2", "N1d2", "Nb1-d2", "ed5", "e:d5", "e8Q", "0-0") into
// buffer (SHORT_MOVE_TEXT_SIZE bytes); empty without a parent. Returns buffer.
char* LastMoveToShortText(const TChessboard& position, char* buffer);

// The other pieces that could have made the last move to the same target in the parent position (same piece
// code as the mover, path clear, not pinned off their king's line; pawns only for a capture); listed without
// repeats in `others`. Returns their number; 0 for a king move or without a parent.
uint8_t FindAmbiguousMovers(const TChessboard& position, TSquareList& others);

// With no plies left: "Last move, no mate. " and, when Black is in check, "Defence: " / "Defences: " and
// Black's legal replies in long notation separated by ", "; empty otherwise. In the language of Language().
std::wstring LastMoveNoMateText(TChessboard& position);

// The derived fields are within their ranges: officer counters at most 64, kings on the board, checker fields
// -1 or 0..64, the piece-square flag 0 or 1.
bool IsRecordSane(const TChessboard& position);

// The square of the one Black pawn on rank 1 or White pawn on rank 8; 64 when there are several, 255 when none.
uint8_t FindPawnOnPromotionRank(const uint8_t* board);

// The number of letters of the text (Latin, Latin-1 and Latin Extended-A, Cyrillic), at most 255.
uint8_t CountLetters(const std::wstring& text);

// The scheduler levels to use for a problem: at most (m_wPliesAtRoot - T) / 2 with T 17 when bit 0x2 of
// m_shSetupFlags is set, else 15; 0 when the plies are T or fewer. A negative request is returned unchanged.
int16_t GetEffectiveSchedulerLevels(const TChessboard& root, int16_t requested);
