#include "precalc/details_file.h"

#include <algorithm>
#include <filesystem>

#include "platform/file_utils.h"

bool TDetailsFile::Open(const std::string& path, uint64_t records, uint32_t width)
{
    Close();
    if (width != 1 && width != 2)
        return false;
    m_pending.m_indexes.reserve(BATCH);
    m_pending.m_values.reserve(BATCH);
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) {
        file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            return false;
        std::vector<uint8_t> zeros(std::min<uint64_t>(records * width, 1048576), 0);
        for (uint64_t left = records * width; left > 0;) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
            if (std::fwrite(zeros.data(), 1, piece, file) != piece) {
                std::fclose(file);
                std::remove(path.c_str());
                return false;
            }
            left -= piece;
        }
        if (std::fclose(file) != 0 || (file = std::fopen(path.c_str(), "r+b")) == nullptr) {
            std::remove(path.c_str());
            return false;
        }
    }
    m_sPath = path;
    m_pFile = file;
    m_dwWidth = width;
    m_qwPosition = 0;
    return true;
}

void TDetailsFile::Close()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    m_pFile = nullptr;
}

bool TDetailsFile::Write(const TPairs& pairs)
{
    if (m_pFile == nullptr)
        return false;
    for (size_t i = 0; i < pairs.m_indexes.size(); ++i) {
        const uint64_t offset = pairs.m_indexes[i] * m_dwWidth;
        const uint8_t bytes[2] = {static_cast<uint8_t>(pairs.m_values[i]), static_cast<uint8_t>(pairs.m_values[i] >> 8)};
        if (offset != m_qwPosition && fseeko(m_pFile, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
        if (std::fwrite(bytes, 1, m_dwWidth, m_pFile) != m_dwWidth)
            return false;
        m_qwPosition = offset + m_dwWidth;
    }
    // A write that fails only when the stream's buffer goes out fails the batch too.
    return std::fflush(m_pFile) == 0;
}

bool TDetailsFile::Set(uint64_t index, uint16_t value)
{
    for (;;) {
        std::unique_lock<std::mutex> pending(m_pendingLock);
        if (m_pending.m_indexes.size() < BATCH) {
            m_pending.m_indexes.push_back(index);
            m_pending.m_values.push_back(value);
            return true;
        }
        // The full batch goes to the flush pair; the others fill the emptied queue while it is written.
        std::lock_guard<std::mutex> flush(m_flushLock);
        m_flush.m_indexes.swap(m_pending.m_indexes);
        m_flush.m_values.swap(m_pending.m_values);
        m_pending.m_indexes.clear();
        m_pending.m_values.clear();
        pending.unlock();
        if (!Write(m_flush))
            return false;
    }
}

bool TDetailsFile::FlushPending()
{
    std::lock_guard<std::mutex> pending(m_pendingLock);
    std::lock_guard<std::mutex> flush(m_flushLock);
    if (!Write(m_pending))
        return false;
    m_pending.m_indexes.clear();
    m_pending.m_values.clear();
    return true;
}

bool TDetailsFile::WidenToTwoBytes()
{
    if (m_pFile == nullptr || m_dwWidth != 1 || !FlushPending())
        return false;
    Close();
    if (!WidenFileTo16Bit(m_sPath, m_sPath + ".BAK"))
        return false;
    m_pFile = std::fopen(m_sPath.c_str(), "r+b");
    m_dwWidth = 2;
    m_qwPosition = 0;
    return m_pFile != nullptr;
}

bool WidenFileTo16Bit(const std::string& path, const std::string& backup)
{
    std::error_code error;
    if (std::filesystem::exists(backup, error) && !BackupFile(backup, false))
        return false;
    std::filesystem::rename(path, backup, error);
    if (error)
        return false;
    std::FILE* in = std::fopen(backup.c_str(), "rb");
    std::FILE* out = in != nullptr ? std::fopen(path.c_str(), "wb") : nullptr;
    bool ok = out != nullptr;
    const int64_t size = GetFileSize(backup);
    const size_t PIECE = static_cast<size_t>(std::clamp<int64_t>(size, 1, 16777216));
    std::vector<uint8_t> bytes(ok ? PIECE : 0), words(ok ? 2 * PIECE : 0);
    while (ok) {
        const size_t read = std::fread(bytes.data(), 1, PIECE, in);
        for (size_t i = 0; i < read; ++i) {
            words[2 * i] = bytes[i];
            words[2 * i + 1] = 0;
        }
        ok = std::fwrite(words.data(), 1, 2 * read, out) == 2 * read && !std::ferror(in);
        if (read < PIECE)
            break;
    }
    if (out != nullptr)
        ok = std::fclose(out) == 0 && ok;
    if (in != nullptr)
        std::fclose(in);
    if (ok)
        return true;
    std::remove(path.c_str());
    std::filesystem::rename(backup, path, error);
    return false;
}
