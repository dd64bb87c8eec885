/*
 * Opens one data file, plain or through a decompressed copy, and hands out typed values from a
 * moving position. open has to come first: it sets the stream and m_size, against which
 * requireRemaining, skip and seekTo check their offsets. The fixed-width readers go through
 * readValue, which applies the byte order set last, while readBytes and the string readers deliver
 * the bytes as stored. A read that comes up short ends in failEndOfFile, except in readLine, which
 * returns what it has.
 */
#include "kratos_binary_file.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "axima_copies.h"
#include "ds/utils.h"
#include "pal/regular_file.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/file_name_match.h"
#include "pal/utf8_lenient.h"

extern char** environ;

namespace raxoeng {
namespace {

const char* const kSource = "kratos_binary_file";

// A stat failure of any kind counts as absent, also a folder that may not be searched.
bool exists(const std::string& name) {
    struct stat info;
    return ::stat(name.c_str(), &info) == 0;
}

}  // namespace

AximaFile::AximaFile(const std::wstring& path, const std::shared_ptr<AximaCopies>& copies)
    : m_path(path), m_compressedPath(path + L".gz"), m_copies(copies) {}

AximaFile::~AximaFile() { close(); }

bool AximaFile::onlyCompressedExists() const {
    return !exists(PAL::findFileNoCase(PAL::fileNameToBytes(m_path))) && exists(PAL::findFileNoCase(PAL::fileNameToBytes(m_compressedPath)));
}

void AximaFile::failOpen(int error) const {
    throw PAL::AppError(static_cast<int32_t>(0x80040802),
                        PAL::Message(0xC8020003).arg(m_path).arg(PAL::openFailureText(error)), 74, kSource);
}

void AximaFile::open(const EventSocketPtr&) {
    close();
    // The plain file wins when both exist. Once a copy is held, later opens use it without looking
    // at the disk names again.
    if (m_privateCopy < 0 && onlyCompressedExists()) makePrivateCopy();
    struct stat info;
    int fd = -1;
    if (m_privateCopy >= 0) {
        // A new open file description of the shared copy: its own offset, so that readers of
        // one data set never move each other's position.
        fd = PAL::openRegularFile("/proc/self/fd/" + std::to_string(m_privateCopy), O_RDONLY, 0, &info);
    } else {
        fd = PAL::openRegularFile(PAL::findFileNoCase(PAL::fileNameToBytes(m_path)), O_RDONLY, 0, &info);
    }
    if (fd < 0) failOpen(errno);
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        // errno is saved first, because ::close may overwrite it.
        const int error = errno;
        ::close(fd);
        failOpen(error);
    }
    // From here the stream owns the descriptor and fclose closes it too; until then the failure
    // paths have to close fd themselves.
    m_stream = ::fdopen(fd, "rb");
    if (m_stream == nullptr) {
        const int error = errno;
        ::close(fd);
        failOpen(error);
    }
    m_size = static_cast<uint64_t>(info.st_size);
}

// The data set's copies decompress each compressed file once; a file read on its own gets
// copies of its own.
void AximaFile::makePrivateCopy() {
    if (!m_copies) m_copies = std::make_shared<AximaCopies>();
    // The descriptor belongs to m_copies, so close() leaves it alone.
    m_privateCopy = m_copies->copyOf(PAL::findFileNoCase(PAL::fileNameToBytes(m_compressedPath)), m_path);
}

pid_t AximaFile::spawnHidden(const std::vector<std::string>& arguments, int outputFd) {
    std::vector<char*> argv;
    // The pointers refer into `arguments`, which must stay unchanged until the spawn call returns.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as standard input, a program that reads it meets the end at once instead of
    // taking the engine's own input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    pid_t child = 0;
    // posix_spawnp returns the error number itself, so errno is not consulted.
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw PAL::AppError(static_cast<int32_t>(0x8004082E), PAL::Message(0xC802002E), 350, kSource);
    return child;
}

int AximaFile::runHidden(const std::vector<std::string>& arguments, int outputFd) {
    const pid_t child = spawnHidden(arguments, outputFd);
    int status = 0;
    // A signal may interrupt the wait; repeating it on EINTR keeps the child from being left
    // unreaped.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps m_size and the decompressed copy, so a later open can reuse the copy. position() gives 0
// from here on.
void AximaFile::close() {
    if (m_stream == nullptr) return;
    std::fclose(m_stream);
    m_stream = nullptr;
}

uint64_t AximaFile::position() const {
    if (m_stream == nullptr) return 0;
    const off_t at = ::ftello(m_stream);
    return at < 0 ? 0 : static_cast<uint64_t>(at);
}

void AximaFile::failEndOfFile(uint64_t offset, bool eof, int32_t line) const {
    std::wstring text = L"Unexpected end of file in " + m_path + L" at offset " + std::to_wstring(offset) +
                        L". EOF = " + (eof ? L"16" : L"0");
    throw PAL::AssertFailure(text, line, kSource);
}

void AximaFile::requireRemaining(uint64_t n) const {
    const uint64_t at = position();
    // The position is compared with m_size before the subtraction, which would otherwise wrap
    // round. With m_size 100 and position 90, n = 10 passes and n = 11 fails.
    if (m_stream == nullptr || at > m_size || m_size - at < n) failEndOfFile(at, true, 209);
}

void AximaFile::readValue(void* value, std::size_t width, int32_t line) {
    const uint64_t at = position();
    if (m_stream == nullptr || std::fread(value, 1, width, m_stream) != width)
        failEndOfFile(at, m_stream != nullptr && std::feof(m_stream) != 0, line);
    // Memory order is taken to be least significant byte first. The stored big-endian bytes 00 00
    // 01 02 are reversed to 02 01 00 00, which reads as 258.
    if (m_littleEndian) return;
    auto* bytes = static_cast<unsigned char*>(value);
    std::reverse(bytes, bytes + width);
}

uint8_t AximaFile::readU8() {
    uint8_t value = 0;
    readValue(&value, 1, 125);
    return value;
}

uint16_t AximaFile::readU16() {
    uint16_t value = 0;
    readValue(&value, 2, 139);
    return value;
}

uint32_t AximaFile::readU32() {
    uint32_t value = 0;
    readValue(&value, 4, 156);
    return value;
}

float AximaFile::readF32() {
    float value = 0;
    readValue(&value, 4, 174);
    return value;
}

double AximaFile::readF64() {
    double value = 0;
    readValue(&value, 8, 192);
    return value;
}

void AximaFile::readBytes(void* buffer, std::size_t n) {
    const uint64_t at = position();
    if (n == 0) return;
    if (m_stream == nullptr || std::fread(buffer, 1, n, m_stream) != n)
        failEndOfFile(at, m_stream != nullptr && std::feof(m_stream) != 0, 209);
}

std::string AximaFile::readByteString(uint64_t n) {
    // Checked before the string is sized, so a damaged length fails here instead of asking for a
    // huge allocation.
    requireRemaining(n);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    readBytes(&bytes[0], bytes.size());
    return bytes;
}

std::string AximaFile::readLine() {
    std::string line;
    // A file that is not open gives an empty line, as does the end of the file, so the caller
    // cannot tell either from a blank line.
    if (m_stream == nullptr) return line;
    for (;;) {
        const int c = std::fgetc(m_stream);
        if (c == EOF || c == '\n') return line;
        if (c == '\r') {
            std::fgetc(m_stream);  // the line feed of a pair (whatever follows is dropped)
            return line;
        }
        line.push_back(static_cast<char>(c));
    }
}

void AximaFile::skip(uint64_t n) {
    // fseeko would move past the end without an error, hence the check. It also runs for n = 0, so
    // a closed file fails even then.
    requireRemaining(n);
    if (n == 0) return;
    if (::fseeko(m_stream, static_cast<off_t>(n), SEEK_CUR) != 0) failEndOfFile(position(), false, 209);
}

bool AximaFile::seekTo(uint64_t offset) {
    // An offset equal to m_size is accepted; the next read of a value then fails.
    if (m_stream == nullptr || offset > m_size) return false;
    return ::fseeko(m_stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace raxoeng
