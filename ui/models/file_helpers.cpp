#include "ui/models/file_helpers.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// rename() replaces its target silently; renameat2 with RENAME_NOREPLACE refuses an existing one atomically.
// Where the file system lacks it, a hard link (which never replaces) and the removal of the old name do it.
int RenameNoReplace(const std::string& oldName, const std::string& newName)
{
    if (renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (link(oldName.c_str(), newName.c_str()) != 0)
        return errno;
    if (unlink(oldName.c_str()) != 0) {
        const int error = errno;
        unlink(newName.c_str());
        return error;
    }
    return 0;
}

bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Moves an existing file out of the way: to path + ".BAK", or the first free ".BAK<n>".
void MoveAside(const std::string& path)
{
    std::string target = path + ".BAK";
    std::error_code error;
    for (unsigned n = 1; std::filesystem::exists(target, error); ++n)
        target = path + ".BAK" + std::to_string(n);
    RenameNoReplace(path, target);
}

struct TFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<FILE, TFileCloser>;

} // namespace

int RenameWithRetries(const std::string& oldName, const std::string& newName, unsigned retries)
{
    int result = RenameNoReplace(oldName, newName);
    for (unsigned i = 0; result != 0 && i < retries; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * i));
        result = RenameNoReplace(oldName, newName);
    }
    return result;
}

bool WidenFileTo16Bit(const std::string& fileName, const std::string& backupName)
{
    if (IsRegularFile(backupName))
        MoveAside(backupName);
    if (RenameNoReplace(fileName, backupName) != 0)
        return false;
    const auto restore = [&]() {
        std::remove(fileName.c_str());
        RenameNoReplace(backupName, fileName);
    };
    TFile in(std::fopen(backupName.c_str(), "rb"));
    if (!in) {
        RenameNoReplace(backupName, fileName);
        return false;
    }
    // The new file is created only where no file of that name exists, so nothing is overwritten.
    TFile out(std::fopen(fileName.c_str(), "wbx"));
    if (!out) {
        in.reset();
        RenameNoReplace(backupName, fileName);
        return false;
    }
    constexpr size_t BLOCK = 16u << 20;
    std::vector<uint8_t> readBuffer;
    std::vector<uint8_t> writeBuffer;
    try {
        readBuffer.resize(BLOCK);
        writeBuffer.resize(2 * BLOCK);
    } catch (const std::bad_alloc&) {
        in.reset();
        out.reset();
        restore();
        return false;
    }
    for (;;) {
        const size_t count = std::fread(readBuffer.data(), 1, BLOCK, in.get());
        for (size_t i = 0; i < count; ++i) {
            writeBuffer[2 * i] = readBuffer[i];
            writeBuffer[2 * i + 1] = 0;
        }
        if (count > 0 && std::fwrite(writeBuffer.data(), 1, 2 * count, out.get()) != 2 * count) {
            in.reset();
            out.reset();
            restore();
            return false;
        }
        if (count < BLOCK)
            break;
    }
    const bool readFailed = std::ferror(in.get()) != 0;
    in.reset();
    const bool closeFailed = std::fclose(out.release()) != 0;
    if (readFailed || closeFailed) {
        restore();
        return false;
    }
    return true;
}
