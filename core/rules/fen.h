// FEN text of a position: the writer (TChessboard::ToFEN, TChessboard::GetFEN, declared in core/rules/chessboard.h) and
// the reader ParseFEN.
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/chessboard.h"

// Buffer size for TChessboard::ToFEN: the longest full FEN is 90 characters.
constexpr int FEN_BUFFER_SIZE = 91;

// Castling availability bits, in the order of the FEN letters.
constexpr uint8_t CASTLE_WHITE_KINGSIDE = 1;  // 'K'
constexpr uint8_t CASTLE_WHITE_QUEENSIDE = 2; // 'Q'
constexpr uint8_t CASTLE_BLACK_KINGSIDE = 4;  // 'k'
constexpr uint8_t CASTLE_BLACK_QUEENSIDE = 8; // 'q'

// Writes the piece placement of a bare 64-byte board (ranks 8 to 1, digits for runs of empty squares, '/' between
// ranks) with its terminating zero; at most 71 characters. Returns the end of the text (at the zero).
char* WriteFENPlacement(const uint8_t* board, char* buffer);

// The castlings that the position allows by its king and rook squares, those of the search context's root
// position and the targets of the moves of its parent chain (CASTLE_* bits). Empty squares between king and rook,
// checks and attacked squares are not tested. A position without a context compares with the top of its
// parent chain.
uint8_t GetCastlingAvailability(const TChessboard& position);

// Fills the 64 squares of the position from the FEN text and recomputes its bookkeeping
// (TChessboard::ValidatePosition with the reset flag). Only the placement is taken: castling and en passant follow
// the position and its parent chain, and the side to move, halfmove clock and move number are the caller's.
// bCastlingRestricted is cleared, then set when the castling field lacks a castling that the position allows (a
// text of the placement alone allows all); bEnPassantGiven is only ever set, when the en-passant field names a
// square. Returns false for a text that is no usable FEN or a position that is not valid; never throws. After a
// false result the position's squares may have been overwritten, and *error (when given) says why.
bool ParseFEN(TChessboard& position, const char* text, bool& bCastlingRestricted, bool& bEnPassantGiven,
              std::string* error = nullptr);
