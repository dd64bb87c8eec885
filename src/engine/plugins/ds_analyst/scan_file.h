#pragma once
// The companion ".scan" file of a WIFF file, opened for reading as bytes at given positions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace raxoeng {

class ScanFile {
public:
    // The file at `path`, or null when it cannot be opened as a regular file.
    static std::unique_ptr<ScanFile> open(const std::string& path);
    ScanFile(const ScanFile&) = delete;
    ScanFile& operator=(const ScanFile&) = delete;
    ~ScanFile();

    const std::string& path() const { return m_path; }
    uint64_t size() const { return m_size; }
    // Reads exactly `count` bytes at `position`; false when the file does not hold them or
    // the read fails. Every read stands on its own: a failed one leaves no state behind.
    bool readAt(uint64_t position, void* buffer, size_t count) const;

private:
    ScanFile(int fd, std::string path, uint64_t size);

    int m_fd;
    std::string m_path;
    uint64_t m_size;
};

}  // namespace raxoeng
