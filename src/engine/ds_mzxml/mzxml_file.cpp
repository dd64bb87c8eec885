/*
 * Reads a regular file in two ways: lines through one large buffer, and byte ranges at a given
 * offset by direct pread. readLineView has fill bring the text at m_position into the buffer, then
 * moves m_position past what it returns. seek changes only m_position, so text already buffered
 * can be used again. readAt and startsWith touch neither the position nor the buffer.
 */
#include "mzxml_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace raxoeng {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

// pread until `length` bytes are read or the file ends; interrupted calls are retried.
std::size_t readFully(int fd, int64_t offset, std::size_t length, char* bytes) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the file; an error also ends the loop, and the caller gets the count
        // read so far.
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

MzXmlFile::~MzXmlFile() { close(); }

bool MzXmlFile::open(const std::string& name) {
    close();
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    // A directory can be opened read-only too, so the type is checked before the object takes over
    // fd.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<int64_t>(info.st_size);
    m_position = 0;
    m_bufferStart = 0;
    m_bufferLength = 0;
    return true;
}

void MzXmlFile::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_position = 0;
    m_bufferLength = 0;
}

bool MzXmlFile::seek(int64_t position) {
    // m_size itself is allowed: it is the end, where the next line read returns false.
    if (position < 0 || position > m_size) return false;
    m_position = position;
    return true;
}

std::size_t MzXmlFile::fill(int64_t offset, std::size_t wanted) {
    if (m_fd < 0 || offset < 0 || offset >= m_size) return 0;
    const int64_t bufferEnd = m_bufferStart + static_cast<int64_t>(m_bufferLength);
    const bool covered = offset >= m_bufferStart && offset <= bufferEnd;
    // Fewer bytes than wanted are enough when the buffer already reaches the end of the file.
    // Otherwise it is refilled starting at offset, so that the whole window lies in one piece.
    if (covered && (bufferEnd - offset >= static_cast<int64_t>(wanted) || bufferEnd >= m_size))
        return static_cast<std::size_t>(bufferEnd - offset);
    if (!m_buffer) m_buffer.reset(new char[kBufferSize]);
    m_bufferStart = offset;
    m_bufferLength = readFully(m_fd, offset, kBufferSize, m_buffer.get());
    return m_bufferLength;
}

bool MzXmlFile::readLineView(std::string_view& line) {
    line = std::string_view();
    const std::size_t available = fill(m_position, kLineWindow);
    const std::size_t windowLength = std::min(available, kLineWindow);
    if (windowLength < 2) return false;
    const char* window = m_buffer.get() + (m_position - m_bufferStart);
    // The last byte of the window is held back, so one call returns at most kLineWindow - 1 bytes
    // and a longer line comes in several pieces.
    const std::size_t searched = windowLength - 1;
    const void* feed = std::memchr(window, '\n', searched);
    const std::size_t length = feed ? static_cast<const char*>(feed) - window + 1 : searched;
    // The view points into m_buffer, and a later read may refill that; readLine copies the text
    // instead.
    line = std::string_view(window, length);
    m_position += static_cast<int64_t>(length);
    return true;
}

bool MzXmlFile::readLine(std::string& line) {
    std::string_view view;
    const bool read = readLineView(view);
    line.assign(view.data(), view.size());
    return read;
}

std::size_t MzXmlFile::readAt(int64_t offset, std::size_t length, char* bytes) const {
    if (m_fd < 0 || offset < 0 || offset >= m_size) return 0;
    // With size 100, offset 90 and length 20, 10 bytes are read.
    length = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(length), m_size - offset));
    return readFully(m_fd, offset, length, bytes);
}

bool MzXmlFile::startsWith(int64_t offset, const std::string& text) const {
    std::string bytes(text.size(), '\0');
    if (readAt(offset, bytes.size(), &bytes[0]) != bytes.size()) return false;
    return bytes == text;
}

}  // namespace raxoeng
