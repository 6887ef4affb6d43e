#include "register/register_file_io.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/file_utils.h"

namespace fs = std::filesystem;

bool EnsureParentFolder(const std::string& path)
{
    const fs::path folder = fs::path(path).parent_path();
    if (folder.empty())
        return true;
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error);
}

bool TReplacingFileWriter::Open(const std::string& path)
{
    Abort();
    static std::atomic<uint32_t> serial{0};
    m_sPath = path;
    m_sTempPath =
        path + ".tmp" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(serial.fetch_add(1));
    m_bFailed = false;
    m_pFile = std::fopen(m_sTempPath.c_str(), "wb");
    if (m_pFile == nullptr) {
        m_bFailed = true;
        return false;
    }
    return true;
}

bool TReplacingFileWriter::Write(const void* data, size_t size)
{
    if (m_pFile == nullptr || m_bFailed)
        return false;
    if (size != 0 && std::fwrite(data, 1, size, m_pFile) != size)
        m_bFailed = true;
    return !m_bFailed;
}

bool TReplacingFileWriter::Commit(bool backup)
{
    if (m_pFile == nullptr)
        return false;
    // Buffered data reaches the disk only here: a full disk or a size limit shows in the flush or the close.
    if (std::fflush(m_pFile) != 0 || std::ferror(m_pFile) != 0)
        m_bFailed = true;
    if (std::fclose(m_pFile) != 0)
        m_bFailed = true;
    m_pFile = nullptr;
    std::error_code error;
    if (!m_bFailed && backup && !BackupFile(m_sPath, true))
        m_bFailed = true;
    if (!m_bFailed) {
        fs::rename(m_sTempPath, m_sPath, error);
        if (error)
            m_bFailed = true;
    }
    if (m_bFailed) {
        fs::remove(m_sTempPath, error);
        m_sTempPath.clear();
        return false;
    }
    m_sTempPath.clear();
    return true;
}

void TReplacingFileWriter::Abort()
{
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_sTempPath.empty()) {
        std::error_code error;
        fs::remove(m_sTempPath, error);
        m_sTempPath.clear();
    }
}
