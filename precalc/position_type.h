// Position types of the precalculated endgame data: the material of a position with at most five pieces besides
// the kings, named by a 64-bit type key and a type text of the letters "QRBNPqrbnpXx", the file-name form of such a
// text, and the small text algebra of the generation.
//
// Digit d (1 to 12) of a key is the letter d of "QRBNPqrbnpXx": White queen, rook, bishop, knight, pawn, the Black
// ones, a White pawn on the eighth rank and a Black pawn on the first rank. A plain key is the digits of the pieces
// (White queens first ... Black pawns last) appended in hexadecimal, times two: even, non-zero, below 2 * 16^5.
#pragma once

#include <cstdint>
#include <string>

struct TChessboard;

inline constexpr const char* POS_TYPE_LETTERS = "QRBNPqrbnpXx";
// Plain types hold at most this many pieces besides the kings.
constexpr int MAX_POS_TYPE_PIECES = 5;

// The plain type key of the position from its ten piece counters; 0 with more than five pieces besides the kings
// or with the bare kings.
uint64_t GetPosType(const TChessboard& position);
// The type text of a plain or promotion key (every hexadecimal digit of key / 2 from 1 to 12); "" for a key that
// is not one.
std::string PosTypeKeyToText(uint64_t key);
// The key of a type text of the letters above (inverse of PosTypeKeyToText); 0 for a text that is no plain type
// (empty, over five letters, a letter out of order or not one of "QRBNPqrbnp").
uint64_t PosTypeTextToKey(const std::string& text);
// The type text from the counters, without a limit on the number of pieces.
std::string GetPosTypeText(const TChessboard& position);
// File-name form: "_" after every lower-case piece letter (after a "+" group letter, or outside parentheses before
// the first "+"), so that names differing only in case stay apart on case-insensitive file systems.
std::string PosTypeToFileName(const std::string& text);
// All pieces of a plain type text, the kings included.
inline int GetPieceCountOfTypeText(const std::string& text) { return static_cast<int>(text.size()) + 2; }
// The text without the first occurrence of the letter; throws std::runtime_error when there is none.
std::string RemoveFromPosType(const std::string& text, char letter);
// The smallest i such that a without its i-th character is b; -1 when none. Throws std::runtime_error unless a is
// one character longer than b.
int64_t GetIndexToRemoveToObtainOtherPosType(const std::string& a, const std::string& b);
// The text has a pawn letter ("P" or "p").
bool TypeTextHasPawns(const std::string& text);
// The piece code of a type letter (White 0x40 | kind, Black 0x80 | kind); 0 for "X", "x" and other characters.
uint8_t PieceCodeOfTypeLetter(char letter);

// The survey of the data of all types: the next type text of the same length in the order Q R B N (P) q r b n (p),
// each text a multiset in that order beginning with a White piece; false after the last one. withPawns admits the
// pawn letters.
bool NextPositionTypeText(size_t length, std::string& text, bool withPawns);
// Types without precalculated data (a lone minor piece and the light-material types that the searches settle by
// their material).
bool IsPositionTypeWithoutData(const std::string& text);
