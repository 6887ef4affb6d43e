// The packed position id: the piece placement of a board in at most 320 bits, and its text form, which is safe in
// file names and names the cache files of tablebase answers and solved problems.
#pragma once

#include <cstdint>
#include <string>

// Bit k is bit (k mod 8) of byte k / 8. An empty square is one 0 bit; an occupied square a 1 bit followed by the
// 4-bit index of its piece, least significant bit first. A plain 42-byte value.
struct TChessboardId {
    int16_t m_shBitCount;
    uint8_t m_byBits[40];

    void Clear();
    // Clears the id and encodes the board. Throws std::string "Unknown figure code" for a byte that is neither
    // empty nor one of the twelve piece codes.
    void FromBoard(const uint8_t* board);
    // Decodes the id into the 64-byte board and returns it. Throws std::string "Unknown figure short code" for an
    // index of 12 to 15 and "Wrong chessboard id" when the bits end before square 63.
    uint8_t* ToBoard(uint8_t* board) const;
    // Stores the bit at the bit count; throws std::string "Exception in TChessboardId" beyond the 40 bytes.
    void AppendBit(int bit);
    // Reads a text form: 6 bits a character. False for a character outside the alphabet or a text of more than 53
    // characters.
    bool FromAlphanum6(const std::string& text);
};
static_assert(sizeof(TChessboardId) == 42);

// Text form: 6 bits a character from bit 0 upward, '0'-'9', 'a'-'z', 'A'-'Z', '(' and ')' for 0..63.
std::string ToAlphanum6(const TChessboardId& id);

// Cache file of the online tablebase answer for a position id, relative to the working directory:
// "./SavedTmpSyzygyData/" + id text + "." + letter-case signature of the id text + ".lichess".
std::string GetLiChessCacheFileName(const TChessboardId& id);
