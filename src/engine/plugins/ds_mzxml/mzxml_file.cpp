#include "mzxml_file.h"
#include "pal/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace raxoeng {
namespace {

// What a read after a jump takes first (a few lines of one scan), and how far past the
// buffer's bytes a read still counts as going on from them.
constexpr std::size_t kJumpBlock = 4 * 1024;
// The block startsWith reads when the previous check was at most a quarter of it behind.
constexpr std::size_t kProbeBlock = 16 * 1024;

// pread until `length` bytes are read or the file ends; interrupted calls are retried.
std::size_t readFully(int fd, int64_t offset, std::size_t length, char* bytes) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

MzXmlFile::~MzXmlFile() { close(); }

bool MzXmlFile::open(const std::string& name) {
    close();
    struct stat info;
    const int fd = PAL::openRegularFile(name, O_RDONLY, 0, &info);
    if (fd < 0) return false;
    m_fd = fd;
    m_size = static_cast<int64_t>(info.st_size);
    m_position = 0;
    m_bufferStart = 0;
    m_bufferLength = 0;
    m_probeLength = 0;
    m_lastProbe = -1;
    return true;
}

void MzXmlFile::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_position = 0;
    m_bufferLength = 0;
    m_probeLength = 0;
    m_lastProbe = -1;
}

bool MzXmlFile::seek(int64_t position) {
    if (position < 0 || position > m_size) return false;
    m_position = position;
    return true;
}

std::size_t MzXmlFile::fill(int64_t offset, std::size_t wanted) {
    if (m_fd < 0 || offset < 0 || offset >= m_size) return 0;
    const int64_t bufferEnd = m_bufferStart + static_cast<int64_t>(m_bufferLength);
    const bool covered = offset >= m_bufferStart && offset <= bufferEnd;
    if (covered && (bufferEnd - offset >= static_cast<int64_t>(wanted) || bufferEnd >= m_size))
        return static_cast<std::size_t>(bufferEnd - offset);
    if (!m_buffer) m_buffer.reset(new char[kBufferSize]);
    // A read that goes on from the buffer's bytes fills the whole buffer; one after a jump (a
    // look at the first lines of a scan) takes a smaller block, so that looking at every scan
    // of a run of large scans does not copy the whole file.
    const bool goesOn = m_bufferLength == 0 ||
                        (offset >= m_bufferStart && offset <= bufferEnd + static_cast<int64_t>(kJumpBlock));
    const std::size_t size = goesOn ? kBufferSize : std::max(kJumpBlock, std::min(wanted, kBufferSize));
    m_bufferStart = offset;
    m_bufferLength = readFully(m_fd, offset, size, m_buffer.get());
    return m_bufferLength;
}

bool MzXmlFile::readLineView(std::string_view& line) {
    line = std::string_view();
    const std::size_t available = fill(m_position, kLineWindow);
    const std::size_t windowLength = std::min(available, kLineWindow);
    if (windowLength < 2) return false;
    const char* window = m_buffer.get() + (m_position - m_bufferStart);
    const std::size_t searched = windowLength - 1;
    const void* feed = std::memchr(window, '\n', searched);
    const std::size_t length = feed ? static_cast<const char*>(feed) - window + 1 : searched;
    line = std::string_view(window, length);
    m_position += static_cast<int64_t>(length);
    return true;
}

std::string_view MzXmlFile::bytesAt(int64_t offset, std::size_t wanted) {
    const std::size_t available = fill(offset, std::min(wanted, kBufferSize));
    if (available == 0) return std::string_view();
    return std::string_view(m_buffer.get() + (offset - m_bufferStart), available);
}

bool MzXmlFile::readLine(std::string& line) {
    std::string_view view;
    const bool read = readLineView(view);
    line.assign(view.data(), view.size());
    return read;
}

std::size_t MzXmlFile::readAt(int64_t offset, std::size_t length, char* bytes) const {
    if (m_fd < 0 || offset < 0 || offset >= m_size) return 0;
    length = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(length), m_size - offset));
    return readFully(m_fd, offset, length, bytes);
}

bool MzXmlFile::startsWith(int64_t offset, const std::string& text) {
    const std::size_t length = text.size();
    const int64_t end = offset + static_cast<int64_t>(length);
    const bool covered = offset >= m_probeStart && end <= m_probeStart + static_cast<int64_t>(m_probeLength);
    if (!covered) {
        // A block when the previous check was close behind: the next checks then fall into
        // it. Otherwise only the text's bytes are read.
        const bool close = m_lastProbe >= 0 && offset > m_lastProbe &&
                           offset - m_lastProbe <= static_cast<int64_t>(kProbeBlock / 4);
        m_probe.resize(std::max(close ? kProbeBlock : length, std::size_t(1)));
        m_probeStart = offset;
        m_probeLength = readAt(offset, m_probe.size(), m_probe.data());
    }
    m_lastProbe = offset;
    if (end > m_probeStart + static_cast<int64_t>(m_probeLength)) return false;
    return std::memcmp(m_probe.data() + (offset - m_probeStart), text.data(), length) == 0;
}

}  // namespace raxoeng
