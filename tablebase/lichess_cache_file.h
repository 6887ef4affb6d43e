// The cache files of tablebase answers: one file per problem start position, named after its packed id, under
// "./SavedTmpSyzygyData/" (the folder is not created: without it nothing is cached). Each valid answer is appended
// as one record; reading a file puts its records into the process-wide answer map, the later of two equal keys
// winning. Record layout, little-endian, nothing between records:
//   L (1 byte), n (1 byte, the low byte of the count), key (L bytes: the FEN text with '_' for blanks),
//   wdl (1), dtm (2, signed), dtz (1), count (2, signed), n moves of 8 bytes (from, to, promotion, 0, wdl,
//   dtm (2, signed), dtz): L + 8 + 8n bytes, at most 2,303.
#pragma once

#include <string>

#include "tablebase/lichess_answer.h"

struct TChessboard;

constexpr size_t LICHESS_CACHE_WINDOW = 16384;
constexpr size_t LICHESS_MAX_RECORD = 255 + 8 + 8 * 255;

// The cache file of a problem whose start position this is (GetLiChessCacheFileName of its packed id). Throws
// std::string for a board that holds no valid piece codes.
std::string LiChessCacheFileName(const TChessboard& root);

// The record of an answer; empty when the answer cannot be stored (a key longer than 255 characters, a count
// outside 0..255 or not matching the moves).
std::string EncodeLiChessCacheRecord(const std::string& fen, const TLiChessAnswer& answer);

// Appends the record of the answer to the file; true when the whole record was written (a short write is taken
// back). False without writing for read-only files (a second instance) or an answer that cannot be stored. A file
// that cannot be opened shows "Error writing do file <path>" once in a row per path.
bool AppendLiChessCacheRecord(const std::string& path, const std::string& fen, const TLiChessAnswer& answer);
bool AppendLiChessCacheFile(const std::string& fen, const TLiChessAnswer& answer, const TChessboard& root);

// Reads the file into the answer map: true when it was read to its end (an empty file included); false without a
// message when it is missing. validate: each key must read as a FEN and each answer pass the checks. A rejected or
// cut record ends the reading with "Error reading file <path>" and false; the records before it stay in the map.
// With WarningOnLichessDataRepetition a key that is already in the map is reported as a duplicate.
bool LoadLiChessCacheFileAt(const std::string& path, bool validate = true);
bool LoadLiChessCacheFile(const TChessboard& root, bool validate = true);
