// Packed copies of a register's raw data file and the safe file writes of the generation: every file is written
// under a temporary name and renamed over the old one, so that a crash leaves either the old or the new file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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

// The packing flags of the random-access copies: the raw file's header bits of the combination-index mapping and
// of two-byte values; every other bit 0.
uint16_t PackingFlagsOfHeader(int header);

// ---- The ".packed.lz4" copies (written for other tools; nothing here reads them back) ----

// Bytes of raw data per bucket of the bucket copy.
constexpr uint64_t PACKED_LZ4_BUCKET_SIZE = 16777216;
// Raw bytes per block of the simple copy.
constexpr uint64_t SIMPLE_COPY_BLOCK_SIZE = 2048;

// The bucket copy of `count` values of `width` bytes read from the file's current position: a 32-byte header (the
// bytes after it but the offset table, the count, the bucket size, the flags, "LZ4e"), the absolute offset of
// every bucket, then each bucket's raw bytes as an "LZ4e" sequence stream without its block header. The file
// name + ".log" holds one line on the progress, rewritten after every bucket. Written under a temporary name and
// renamed; false (nothing left under the name) when a read, the compression or a write fails. bucketSize other
// than PACKED_LZ4_BUCKET_SIZE serves the tests.
bool PackFileToLZ4eBuckets(const std::string& name, std::FILE* file, uint64_t count, uint16_t flags, uint32_t width,
                           uint64_t bucketSize = PACKED_LZ4_BUCKET_SIZE);

// The content of the simple copy of one-byte data: its size S, the block count B, the offset of every block's
// first code in the code area, then the codes: each literal (0x00 to 0x7F, or 0xFF), followed, when it repeats,
// by r from 0x80 to 0xFE for r - 126 occurrences in all (2 to 128), never past the end of its block. False when
// the data hold a byte from 0x80 to 0xFE, which this coding cannot carry.
bool CodeSimpleRandomAccess(const uint8_t* data, uint64_t size, std::vector<uint8_t>& content);

// A Yes/No question ("Question" caption) to the user: true for Yes.
using TPackQuestion = std::function<bool(const std::string& text)>;

// The offers of packed copies for a raw data file of a type of `pieces` pieces besides the kings, up to
// min(maxLevel, askLevel) (the setting AskForGlobalRegisterRecompression): 1 the simple copy (three pieces), 2
// the LZW copy, 3 the bucket copy (three or more pieces). Each is written when the question is answered Yes;
// failures are shown with ShowPrecalcMessage. Once the simple copy was accepted the data count as held in memory,
// and the bucket copy (which streams an open data file) is no longer written. True when the simple copy was
// accepted.
bool PackRegisterCopies(const std::string& rawName, int pieces, int maxLevel, int askLevel, const TPackQuestion& ask);
// The simple copy of the raw data file (one "LZ4e" block of its content under the ".packed.lz4" name) after the
// question of its saving ratio; false when the data cannot be coded, the answer is No or a step fails (its
// message shown).
bool PackSimpleForRandomAccess(const std::string& rawName, const TPackQuestion& ask);
