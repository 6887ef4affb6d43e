// The ".details" file of a generation in 2-bit mode: one record per position index (the mate length in moves, 0
// none; record 0 the header), one byte wide and widened to two bytes little-endian when mates grow long. The
// worker threads queue their records; full batches of 16,384 are written in queue order with relative seeks, one
// batch at a time, while the other threads fill the emptied queue.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class TDetailsFile {
public:
    static constexpr size_t BATCH = 16384;

    TDetailsFile() = default;
    ~TDetailsFile() { Close(); }
    TDetailsFile(const TDetailsFile&) = delete;
    TDetailsFile& operator=(const TDetailsFile&) = delete;

    // Opens the file for update, or creates it with `records` zero records of the width; false when it cannot be
    // had (a file left short by a failed creation is removed).
    bool Open(const std::string& path, uint64_t records, uint32_t width);
    void Close();
    bool IsOpen() const { return m_pFile != nullptr; }
    uint32_t Width() const { return m_dwWidth; }

    // Queues one record; when the queue is full its batch is written first. False when that write failed (the
    // batch is kept in the flush pair).
    bool Set(uint64_t index, uint16_t value);
    // Writes the queued records (between levels, while no worker runs); false when a seek or write failed.
    bool FlushPending();
    // The file's own buffers to disk.
    bool Sync() const { return m_pFile != nullptr && std::fflush(m_pFile) == 0; }

    // Rewrites the one-byte file with two-byte records: the file is closed, moved to path + ".BAK" (an older
    // backup moved aside first) and written anew with every byte widened, then reopened for update; the caller
    // queues the header with its two-byte bit. False (the backup moved back) when any step fails.
    bool WidenToTwoBytes();

private:
    struct TPairs {
        std::vector<uint64_t> m_indexes;
        std::vector<uint16_t> m_values;
    };
    bool Write(const TPairs& pairs);

    std::string m_sPath;
    std::FILE* m_pFile = nullptr;
    uint64_t m_qwPosition = 0;
    uint32_t m_dwWidth = 1;
    std::mutex m_pendingLock, m_flushLock;
    TPairs m_pending, m_flush;
};

// Moves the file to backup (an existing backup moved aside first) and writes it anew with every byte widened to a
// 16-bit little-endian value, in pieces of 16 MiB; when a piece cannot be written the new file is deleted and the
// backup moved back. True when all was written.
bool WidenFileTo16Bit(const std::string& path, const std::string& backup);
