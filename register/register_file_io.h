// Byte-level helpers of the register files: little-endian integers and a writer that puts a file in place only
// once every byte of it has been written, so that a failed save never damages the file it was to replace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutU64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t GetU64(const uint8_t* p) { return GetU32(p) | (static_cast<uint64_t>(GetU32(p + 4)) << 32); }

// Creates the folder of a "./Folder/file" path when it is missing; false when it cannot be made.
bool EnsureParentFolder(const std::string& path);

// Writes a file under a temporary name beside it ("<path>.tmp<pid>-<n>") and renames it into place on Commit.
// Every write is checked; a failed save removes the temporary file and leaves the old file as it was.
class TReplacingFileWriter {
public:
    TReplacingFileWriter() = default;
    TReplacingFileWriter(const TReplacingFileWriter&) = delete;
    TReplacingFileWriter& operator=(const TReplacingFileWriter&) = delete;
    ~TReplacingFileWriter() { Abort(); }

    // Creates the temporary file; false when it cannot be created.
    bool Open(const std::string& path);
    // False (and the writer failed for good) when fewer bytes were written.
    bool Write(const void* data, size_t size);
    bool HasFailed() const { return m_bFailed; }
    FILE* File() const { return m_pFile; }
    // Flushes and closes the temporary file; when all went well, moves an existing file to "<path>.BAK" (when
    // backup is set; an older ".BAK" is deleted first) and renames the new file to path. False when anything
    // failed: the temporary file is then removed and the file at path is untouched.
    bool Commit(bool backup);
    // Closes and removes the temporary file (nothing after Commit).
    void Abort();

private:
    FILE* m_pFile = nullptr;
    std::string m_sPath;
    std::string m_sTempPath;
    bool m_bFailed = false;
};
