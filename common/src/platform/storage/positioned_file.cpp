/*
 * Opens a regular file by path and serves exact reads from it. The constructor turns
 * operating-system errors into StorageError codes and records the size; readAt checks the range
 * against that size before it touches the descriptor.
 */
#include "platform/storage/positioned_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/storage/storage_error.h"

namespace storage {
namespace {

HRESULT openFailureCode(int error) {
  switch (error) {
    case ENOENT: return STG_E_FILENOTFOUND;
    case ENOTDIR:
    case ENAMETOOLONG: return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return STG_E_ACCESSDENIED;
    case EMFILE:
    case ENFILE: return STG_E_TOOMANYOPENFILES;
    default: return STG_E_READFAULT;
  }
}

std::string osText(int error) {
  return std::strerror(error);
}

}  // namespace

PositionedFile::PositionedFile(const std::string& path) {
  if (path.empty()) {
    throw StorageError(STG_E_INVALIDNAME, "compound file: empty path");
  }
  // O_NONBLOCK keeps a FIFO or device from blocking the open; it changes nothing for the
  // regular files accepted below.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    // errno is copied at once, because later calls, including the building of the message, may
    // change it.
    const int error = errno;
    throw StorageError(openFailureCode(error), "compound file: cannot open '" + path + "': " + osText(error));
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    const int error = errno;
    // The destructor does not run when the constructor throws, so the descriptor has to be closed
    // here.
    closeDescriptor();
    throw StorageError(STG_E_READFAULT, "compound file: cannot inspect '" + path + "': " + osText(error));
  }
  if (!S_ISREG(info.st_mode)) {
    closeDescriptor();
    throw StorageError(STG_E_ACCESSDENIED, "compound file: '" + path + "' is not a regular file");
  }
  size_ = static_cast<uint64_t>(info.st_size);
}

PositionedFile::~PositionedFile() {
  closeDescriptor();
}

void PositionedFile::closeDescriptor() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void PositionedFile::readAt(uint64_t offset, void* buffer, size_t count) const {
  // Written as a subtraction because offset + count could wrap around. With size 100 and offset
  // 90, count 10 passes and 11 throws.
  if (offset > size_ || count > size_ - offset) {
    throw StorageError(STG_E_DOCFILECORRUPT, "compound file: data lies beyond the end of the file");
  }
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  // pread may return fewer bytes than asked, so the loop goes on from where it stopped; a count of
  // 0 makes no call.
  while (done < count) {
    const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      throw StorageError(STG_E_READFAULT, "compound file: read failed: " + osText(errno));
    }
    // Zero means end of file; without this throw the loop would not end.
    if (got == 0) {
      throw StorageError(STG_E_READFAULT, "compound file: the file became shorter while open");
    }
    done += static_cast<size_t>(got);
  }
}

}  // namespace storage
