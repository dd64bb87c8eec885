/*
 * Reads a file through a POSIX descriptor. Read, Seek and Tell work on the descriptor's own
 * offset, while ReadAt passes its position along and leaves that offset alone. Missing bytes show
 * up as a smaller count, whereas failures of positioning or length become exceptions through
 * FailFileLayer.
 */
#include "aidacontainer/file_access_low_stdio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "aida/aida_file_exception.h"
#include "pal/file_name_match.h"

namespace ZDAL::AIDA::CONTAINER {

namespace {

constexpr const char* kSource = "FileAccessLOWSTDIO";

// `line` is a fixed number that the caller chooses for the exception, not a line of this source.
[[noreturn]] void FailFileLayer(int line, const char* message)
{
  throw CAIDAFileException(116, kSource, line, "", message);
}

}  // namespace

bool CFileAccessLOWSTDIO::Open(const std::string& path, int mode)
{
  // The path is not compared, so another file needs a Close first.
  if (m_open) return true;
  if (mode != 0) return false;
  const std::string systemPath = PAL::resolvePathNoCase(path);
  m_descriptor = ::open(systemPath.c_str(), O_RDONLY | O_CLOEXEC);
  m_open = m_descriptor >= 0;
  return m_open;
}

bool CFileAccessLOWSTDIO::Close()
{
  // The members are cleared before the system call, so the object counts as closed even when
  // ::close reports an error, and no descriptor is closed twice.
  m_open = false;
  const int descriptor = m_descriptor;
  m_descriptor = -1;
  return descriptor >= 0 && ::close(descriptor) == 0;
}

void CFileAccessLOWSTDIO::CloseIfOpen()
{
  if (m_open) Close();
}

uint64_t CFileAccessLOWSTDIO::Read(void* destination, uint64_t count)
{
  auto* target = static_cast<char*>(destination);
  uint64_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(m_descriptor, target + done, count - done);
    // A read interrupted by a signal is repeated; other errors end the loop like the end of the
    // file, with the bytes so far.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<uint64_t>(got);
  }
  return done;
}

uint64_t CFileAccessLOWSTDIO::ReadAt(uint64_t position, void* destination, uint64_t count)
{
  if (position > static_cast<uint64_t>(INT64_MAX)) FailFileLayer(131, "seeking failed for low level IO");
  auto* target = static_cast<char*>(destination);
  uint64_t done = 0;
  // The position check is repeated for the advancing offset, since off_t is signed and a larger
  // value would turn negative.
  while (done < count && position + done <= static_cast<uint64_t>(INT64_MAX)) {
    const ssize_t got = ::pread(m_descriptor, target + done, count - done, static_cast<off_t>(position + done));
    if (got < 0 && errno == EINTR) continue;
    // A descriptor that cannot be positioned fails as a failed seek would.
    if (got < 0 && (errno == EBADF || errno == ESPIPE)) FailFileLayer(131, "seeking failed for low level IO");
    if (got <= 0) break;
    done += static_cast<uint64_t>(got);
  }
  return done;
}

uint64_t CFileAccessLOWSTDIO::Tell()
{
  const off_t position = ::lseek(m_descriptor, 0, SEEK_CUR);
  if (position < 0) FailFileLayer(121, "telling failed for low level IO");
  return static_cast<uint64_t>(position);
}

void CFileAccessLOWSTDIO::Seek(uint64_t position)
{
  if (position > static_cast<uint64_t>(INT64_MAX) ||
      ::lseek(m_descriptor, static_cast<off_t>(position), SEEK_SET) < 0)
    FailFileLayer(131, "seeking failed for low level IO");
}

uint64_t CFileAccessLOWSTDIO::Length()
{
  struct stat status;
  // Asked of the system at each call, so growth of the file shows, and the offset does not move.
  if (::fstat(m_descriptor, &status) != 0) FailFileLayer(107, "file length failed for low level IO");
  return static_cast<uint64_t>(status.st_size);
}

}  // namespace ZDAL::AIDA::CONTAINER
