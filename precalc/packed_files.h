// Packed copies of a register's raw data file and the safe file writes of the generation: every file is written
// under a temporary name and renamed over the old one, so that a crash leaves either the old or the new file.
#pragma once

#include <cstdint>
#include <string>

// Writes the bytes to path + ".tmp", then renames it to path; false (the temporary file removed) when any step
// fails.
bool WriteFileAtomically(const std::string& path, const void* data, uint64_t size);
// The name of a packed copy: name + ".packed.lzw" (lzw) or ".packed.lz4"; when the name contains ".LZ4" the part
// from its last "." is replaced instead. False only when such a name has no ".".
bool MakePackedFileName(const std::string& name, std::string& out, bool lzw);
// The data as one "LZ4e" block in the file (written atomically); false when compression or writing fails.
bool WriteLZ4eFile(const uint8_t* data, uint64_t size, const std::string& fileName);
// The random-access LZW copy of a raw data file (one-byte values, or two-byte with the header's bit 4), written
// atomically to name; false when it cannot be made.
bool WritePackedLZWCopy(const std::string& rawName, const std::string& name);
