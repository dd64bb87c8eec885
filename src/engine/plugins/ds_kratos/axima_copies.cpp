#include "axima_copies.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "axima_error.h"
#include "ds/registry_failure.h"
#include "kratos_binary_file.h"
#include "pal/app_error.h"
#include "pal/regular_file.h"
#include "platform/registry/key.h"

namespace raxoeng {
namespace {

const char* const kSource = "axima_copies";
constexpr std::size_t kChunk = 64 * 1024;

[[noreturn]] void failOpen(const std::wstring& path, const std::wstring& cause, int32_t line) {
    throw PAL::AppError(static_cast<int32_t>(0x80040802), PAL::Message(0xC8020003).arg(path).arg(cause), line, kSource);
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    if (folder != nullptr && folder[0] != '\0') return folder;
    return "/tmp";
}

// A new temporary file that only this process can reach: created private and unlinked at once.
int createAnonymousFile() {
    std::string name = temporaryFolder() + "/axima-XXXXXX";
    const int fd = ::mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0) return -1;
    ::unlink(name.c_str());
    return fd;
}

bool writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

int waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// gzip's exit status 0 is success and 2 a warning: with -q the only warning decompression
// gives is trailing bytes after the compressed data, which it ignores once it has written
// the whole data out. Status 1 (a damaged or cut stream) and a gzip that did not exit
// normally (-1) leave the data incomplete.
constexpr int kGzipWarning = 2;

bool decompressedWhole(int status) { return status == 0 || status == kGzipWarning; }

// Closes a descriptor when it goes out of scope, unless released.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        const int kept = fd;
        fd = -1;
        return kept;
    }
};

}  // namespace

AximaCopies::AximaCopies() : m_limit(uint64_t(kDefaultLimitMiB) << 20) {
    const registry::Hive hive = registry::Hive::LocalMachine;
    registry::Key key;
    DWORD mib = 0;
    if (raxoeng::registryReadSucceeded(hive, registry::Key::open(hive, L"SOFTWARE\\Halvorn\\RAXO", key), __LINE__,
                                       __FILE__) &&
        raxoeng::registryReadSucceeded(hive, key.queryDword(L"AximaMaxDecompressedMiB", mib), __LINE__, __FILE__) &&
        mib != 0)
        m_limit = uint64_t(mib) << 20;
}

AximaCopies::~AximaCopies() {
    for (const auto& copy : m_copies) ::close(copy.second);
}

int AximaCopies::copyOf(const std::string& compressedPath, const std::wstring& path) {
    const auto found = m_copies.find(compressedPath);
    if (found != m_copies.end()) return found->second;
    const int fd = decompress(compressedPath, path);
    m_copies.emplace(compressedPath, fd);
    return fd;
}

// gzip writes into a pipe; the bytes are copied into the private file up to the limit.
int AximaCopies::decompress(const std::string& compressedPath, const std::wstring& path) const {
    Descriptor copy{createAnonymousFile()};
    if (copy.fd < 0) failOpen(path, L"Its private copy cannot be made: " + PAL::openFailureText(errno), __LINE__);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) failOpen(path, PAL::openFailureText(errno), __LINE__);
    Descriptor reading{ends[0]};
    pid_t child = 0;
    {
        Descriptor writing{ends[1]};
        child = AximaFile::spawnHidden({"gzip", "-d", "-c", "-q", "--", compressedPath}, writing.fd);
    }
    std::vector<char> chunk(kChunk);
    uint64_t total = 0;
    bool written = true;
    int writeError = 0;
    for (;;) {
        const ssize_t n = ::read(reading.fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<uint64_t>(n);
        if (total > m_limit) {
            ::kill(child, SIGKILL);
            waitFor(child);
            throwAximaDamaged(path, L"it decompresses to more than " + std::to_wstring(m_limit >> 20) +
                                        L" MiB (setting AximaMaxDecompressedMiB)",
                              __LINE__, kSource);
        }
        if (!writeAll(copy.fd, chunk.data(), static_cast<std::size_t>(n))) {
            writeError = errno != 0 ? errno : EIO;
            written = false;
            break;
        }
    }
    if (!written) ::kill(child, SIGKILL);
    const int status = waitFor(child);
    if (!written) failOpen(path, L"Its private copy cannot be written: " + PAL::openFailureText(writeError), __LINE__);
    if (!decompressedWhole(status)) failOpen(path, L"The compressed file cannot be decompressed", __LINE__);
    return copy.release();
}

}  // namespace raxoeng
