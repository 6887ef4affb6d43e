// An in-memory file with a path, for the fuzz targets of readers that take a file name.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

class TMemoryFile {
public:
    TMemoryFile() : m_nFd(memfd_create("fuzz-input", 0))
    {
        if (m_nFd < 0)
            std::abort();
        m_path = "/proc/self/fd/" + std::to_string(m_nFd);
    }
    ~TMemoryFile() { close(m_nFd); }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;

    // Replaces the contents; every open of the path reads them from the start.
    void Write(const uint8_t* data, size_t size)
    {
        if (ftruncate(m_nFd, 0) != 0)
            std::abort();
        for (size_t done = 0; done < size;) {
            const ssize_t written = pwrite(m_nFd, data + done, size - done, static_cast<off_t>(done));
            if (written <= 0)
                std::abort();
            done += static_cast<size_t>(written);
        }
    }
    const std::string& Path() const { return m_path; }

private:
    int m_nFd;
    std::string m_path;
};
