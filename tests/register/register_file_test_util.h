// Working folders, byte files and a file-size limit for the tests of the register files.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Runs a test in a fresh folder of its own (the register files use paths relative to the working folder).
class TWorkingFolder {
public:
    TWorkingFolder()
    {
        m_saved = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "oskavell-regfile-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
        std::filesystem::current_path(m_folder);
    }
    ~TWorkingFolder()
    {
        std::filesystem::current_path(m_saved);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    // Names of the entries of a folder (relative to the working folder), sorted.
    static std::vector<std::string> Entries(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_saved;
    std::string m_folder;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// While alive, no file of this process may grow beyond the given size: writes past it fail (EFBIG) as on a full
// disk.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};
