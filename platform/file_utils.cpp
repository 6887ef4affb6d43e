#include "platform/file_utils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

bool FileExists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error) && !fs::is_directory(path, error);
}

int64_t GetFileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return -1;
    const std::streamoff size = in.tellg();
    return size < 0 ? -1 : static_cast<int64_t>(size);
}

bool CreateEmptyFile(const std::string& path)
{
    if (FileExists(path))
        return false;
    std::ofstream out(path, std::ios::out | std::ios::app);
    return static_cast<bool>(out);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& buffer, uint64_t& capacity)
{
    if (FileExists(path) == false)
        return false;
    const int64_t size = GetFileSize(path);
    if (size <= 0)
        return false;
    const uint64_t bytes = static_cast<uint64_t>(size);
    if (buffer.size() < bytes + 16 || capacity < bytes) {
        try {
            buffer.assign(bytes + 16, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        capacity = bytes;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(capacity));
    return static_cast<uint64_t>(in.gcount()) == capacity;
}

bool IsDirectoryCached(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, bool> cache;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = cache.find(path);
        if (it != cache.end())
            return it->second;
    }
    std::error_code error;
    const bool directory = fs::is_directory(path, error);
    std::lock_guard<std::mutex> lock(mutex);
    cache.emplace(path, directory);
    return directory;
}

bool BackupFile(const std::string& path, bool deleteOld)
{
    if (!FileExists(path))
        return true;
    std::string backup = path + ".BAK";
    std::error_code error;
    if (deleteOld)
        fs::remove(backup, error);
    if (fs::exists(backup, error)) {
        for (unsigned n = 1;; ++n) {
            const std::string candidate = backup + std::to_string(n);
            if (!fs::exists(candidate, error)) {
                backup = candidate;
                break;
            }
        }
    }
    fs::rename(path, backup, error);
    return !error;
}

bool WriteTempProblemFile(std::string& name, const std::string& utf8Text, bool xFlag)
{
    std::string safe;
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '-' || c == '.';
        safe += allowed ? c : '_';
    }
    for (size_t dots = safe.find(".."); dots != std::string::npos; dots = safe.find(".."))
        safe.replace(dots, 2, "_.");
    std::error_code error;
    fs::create_directory("tmp", error);
    std::string path;
    for (unsigned n = 1;; ++n) {
        path = "./tmp/" + safe + std::to_string(n) + ".cp" + (xFlag ? "x" : "");
        if (!FileExists(path) && !fs::is_directory(path, error))
            break;
    }
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out)
        return false;
    if (!utf8Text.empty())
        out << "UTF-8\n\n" << utf8Text;
    out.close();
    name = path;
    return true;
}
