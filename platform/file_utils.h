// File helpers: tests, sizes, whole-file reads, the ".BAK" backup of a file before it is replaced, and the
// temporary problem files in "./tmp". Paths are narrow UTF-8 texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True for an existing file that is not a directory.
bool FileExists(const std::string& path);
// Size in bytes, -1 when the file cannot be opened for reading or its size cannot be read.
int64_t GetFileSize(const std::string& path);
// False when a file (not a directory) of that name exists or it cannot be created; otherwise creates it empty.
bool CreateEmptyFile(const std::string& path);
// Reads the file into the buffer: when the buffer is smaller than the file (or capacity below its size) it is
// resized to size + 16 and capacity := size. Then capacity bytes are read; true when exactly that many were
// read (so a capacity kept from a larger file reads a smaller one with false). False for an empty file.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& buffer, uint64_t& capacity);
// Whether the path is an existing directory; asked of the system once per path, then answered from a cache.
bool IsDirectoryCached(const std::string& path);

// Moves an existing file to path + ".BAK" (deleting an old backup first when deleteOld is set); when that name
// is still taken, to ".BAK1", ".BAK2", ... the first free one. Nothing for a missing file or a directory.
// False when the move fails.
bool BackupFile(const std::string& path, bool deleteOld);

// Creates "./tmp" when missing and appends a new file "./tmp/<name><n>.cp" (with "x" after it when xFlag is
// set) for the first n = 1, 2, ... not taken. The name is reduced to letters, digits, '_', '-' and '.' (others
// become '_'; no "..", no separators), so it cannot leave the folder. With a non-empty text, "UTF-8\n\n" and
// the text (already UTF-8) are written. On success name becomes the path and true is returned.
bool WriteTempProblemFile(std::string& name, const std::string& utf8Text, bool xFlag);
