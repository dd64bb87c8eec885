/*
 * Holds one descriptor of a regular file from opening to destruction and serves reads at given
 * positions, checked against the size taken at opening.
 */
#include "scan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace raxoeng {

std::unique_ptr<ScanFile> ScanFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ScanFile>(new ScanFile(fd, path, static_cast<uint64_t>(info.st_size)));
}

ScanFile::ScanFile(int fd, std::string path, uint64_t size) : m_fd(fd), m_path(std::move(path)), m_size(size) {}

ScanFile::~ScanFile() { ::close(m_fd); }

bool ScanFile::readAt(uint64_t position, void* buffer, size_t count) const {
    // Subtracting cannot wrap after the first test, while a sum could: size 100, position 90,
    // count 20 fails as 20 > 10.
    if (position > m_size || count > m_size - position) return false;
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_fd, out + done, count - done, static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file now ends before the recorded size.
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace raxoeng
