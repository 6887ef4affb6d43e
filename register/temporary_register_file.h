// Temporary-register files (".tmpReg"): a problem's temporary register saved between solves.
//
// The stream is a sequence of items, little-endian, with no file header:
//   section header, 12 bytes: FFFF FFFF, u64 key (0 the main table, else the heuristics key of a doubtful
//                             sub-register: mask in the low half, parameters in the high half)
//   record, 68 bytes:         u16 first value, u16 second value, 64-byte board
// For each odd plies value n from the stipulation down to 1: the main table's section, then one section per
// sub-register in key order, each holding the items whose larger value is n. A file is the raw stream or the
// stream compressed as a whole (an "LZ4 " block or an "lz4 " container).
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/chessboard_id.h"

class TAggregatedTemporaryChessboardRegister;
class TChessProblem;

constexpr uint32_t TMPREG_HEADER_SIZE = 12;
constexpr uint32_t TMPREG_RECORD_SIZE = 68;

// Writes the register to path: raw with a limit of sizeMB MiB, or compressed (the raw stream bounded by
// min(physical memory / 4, sizeMB x 5 MiB)), falling back to raw when the memory cannot be had. The file is
// written under a temporary name and renamed into place only when complete; with backup an existing file is
// kept as path + ".BAK". Throws ChessException: the writers' texts, or "Error writing to file " + path when the
// file cannot be created or completed. The old file is untouched whenever it throws.
void WriteTemporaryRegisterFile(TAggregatedTemporaryChessboardRegister& reg, const std::string& path,
                                uint16_t stipulationPlies, uint32_t sizeMB, bool compress, bool backup);

// Reads a register file into the register (loaded items are added), with the load log when the setting
// LogToFileTmpRegLoad is on. False when invalid positions were found. Throws ChessException with the load's
// texts ("Error reading file" when the file cannot be opened).
bool ReadTemporaryRegisterFile(TAggregatedTemporaryChessboardRegister& reg, const std::string& path,
                               uint32_t bucketCount);

// The save command: writes the problem's register (stipulation from the problem). With automatic, the size
// budget is AutoSaveMB, the old file is kept as ".BAK" once the new one is complete, and failures are silent;
// otherwise a failure shows "Error writing to file " + path. True when the file was written.
bool SaveTempRegister(TChessProblem* problem, const std::string& path, bool compress, bool automatic,
                      uint32_t sizeMB);
// The load command's work: reads the file into the problem's register (bucketCount buckets) and returns the
// text to show: "File has been read: " + path, "File has been read with errors: " + path + the note on
// invalid positions, or "Error reading file " + the error's text.
std::string LoadTempRegister(TChessProblem* problem, const std::string& path, uint32_t bucketCount);

// "./SavedTmpRegisterData/AutoSave.tmpReg".
std::string GetAutoSavePath();
// Moves an existing automatic-save file to its ".BAK" name (an older ".BAK" deleted first), retrying the rename
// up to 10 times with pauses of 0, 100, 200, ... ms.
void BackUpAutoSaveFile();
// "./SavedTmpRegisterData/" + id text + "." + its letter-case text + ".tmpReg".
std::string TemporaryRegisterFileName(const TChessboardId& id);

// One line of "TmpRegLoad.log" (header line first in a process run; closed after every 65,536th line).
void LogTmpRegLoadRecord(uint16_t first, uint16_t second, uint32_t keyLow, uint32_t keyHigh, const uint8_t* board);

// Installs the automatic save into the register services (save command, path, the problem's tick). The
// backup service stays empty: the automatic save makes its ".BAK" itself once the new file is complete, so that
// a failed save never leaves the automatic-save file missing.
void InstallTemporaryRegisterFileServices();
