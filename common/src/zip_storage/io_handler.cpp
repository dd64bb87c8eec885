#include "zip_storage/io_handler.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "pal/regular_file.h"
#include "platform/file/lock_file.h"
#include "platform/file/save_place.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "zip_storage/utils.h"
#include "pal/progress.h"
#include "pal/utf8_lenient.h"

namespace zipstor {

namespace {

const char kSource[] = "io_handler";
const unsigned char kLeadByte = 'P';
const int64_t kMaxChunk = 262144;
const int kMaxOpenAttempts = 100;
// Reads shorter than this are served from the read buffer, writes shorter than it are
// gathered in the write buffer; longer ones go to the file directly.
const size_t kBufferSize = 65536;

IoHandler::OpenHook openHook = nullptr;

const char kOlderLockSuffix[] = ".lock";

struct LockRange {
  off_t start;
  off_t length;
};

LockRange lockRange(int lockMode)
{
  switch (lockMode) {
  case IoHandler::MainLock:
    return {0, 1};
  case IoHandler::MemberLock:
    return {1, 1};
  default:
    return {0, 4};
  }
}

// Whether the lock mode is that of a handle on a storage's archive: a file that commits
// replace by rename, locked (by a writable storage's own handle only) through the one lock.
bool locksArchive(int lockMode)
{
  return lockMode == IoHandler::MainLock || lockMode == IoHandler::MemberLock;
}

// The name of the account `uid`, or its number.
std::string accountName(uid_t uid)
{
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->pw_name;
  return "account " + std::to_string(uid);
}

// What to tell of an archive that this account may not open for writing.
std::string refusalOf(const plat::file::Folder& folder, const std::string& name, int errnum)
{
  struct stat status;
  if ((errnum == EACCES || errnum == EPERM) && fstatat(folder.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      status.st_uid != geteuid()) {
    const std::string owner = accountName(status.st_uid);
    return "it belongs to " + owner + " and this account may not write it; it can be read, and saved under " +
           "another name, or " + owner + " may give this account write access (for example to a shared group)";
  }
  // The error's own text stands before this one: it is not said twice.
  if (errnum == EROFS) return "it lies on a read-only medium or mount, where nothing is ever made or saved";
  return plat::file::failureReason(errnum);
}

// While older versions may still run on the same archives, a writer also holds their lock:
// older versions lock byte 0 of "<archive>.lock" beside the archive (exclusively to write,
// shared to read) and never look at the archive's own lock. Where such a lock file is there,
// its byte 0 is locked shared: an older writer's exclusive lock refuses this writer, and this
// lock refuses an older writer, while older readers go on. None is ever made. Null when there
// is nothing to honour: no such file (none can be beside a name of 251 bytes or more), one that
// no version could lock (a link, a pipe, a socket), one this account may not open (an older version of
// this account could not lock it either), or, in a sticky shared folder, one of another account
// than this one, root, the archive's owner `archiveOwner` or the folder's owner (a plant: no
// older version of an account that may save the archive made it; in a folder that is not sticky
// every account that may make a file there may replace the archive too).
std::unique_ptr<plat::file::LockFile> lockOlderLockFile(const plat::file::Folder& folder, const std::string& archive,
                                                        uid_t archiveOwner)
{
  const std::string name = archive + kOlderLockSuffix;
  if (!plat::file::isPlainName(name)) return nullptr;
  const LockRange range = lockRange(IoHandler::MainLock);
  plat::file::LockFile::Options options;
  options.create = false;
  options.wait = std::chrono::milliseconds(0);
  options.rangeStart = range.start;
  options.rangeLength = range.length;
  options.onlyHonouredOwners = true;
  options.honouredOwner = archiveOwner;
  options.guardedName = archive;
  std::unique_ptr<plat::file::LockFile> lock(
      new plat::file::LockFile(folder, name, plat::file::LockFile::Shared, options));
  const int errnum = lock->error();
  if (!lock->held() && (plat::file::LockFile::noFileToLock(errnum) || errnum == EACCES || errnum == EPERM ||
                        lock->planted()))
    return nullptr;
  return lock;
}

// Sets an OFD lock (type F_RDLCK, F_WRLCK or F_UNLCK) on the lock mode's range of the file
// itself without waiting. Returns false with errno set on failure.
bool setLock(int fd, int lockMode, short type)
{
  const LockRange range = lockRange(lockMode);
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = range.start;
  lock.l_len = range.length;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

void IoHandler::setOpenHook(OpenHook hook)
{
  openHook = hook;
}

IoHandler::IoHandler()
    : m_fd(-1), m_lockMode(0), m_position(0), m_readStart(0), m_readLength(0), m_writeStart(0), m_knownEnd(-1),
      m_openFlags(0), m_created(false), m_saveRefusal(0)
{
}

IoHandler::~IoHandler()
{
  try {
    closeFile();
  } catch (const PAL::Exception&) {
    // A destructor cannot report; the descriptor is closed in any case.
  }
}

template <class F>
auto IoHandler::recorded(F&& operation) -> decltype(operation())
{
  try {
    return operation();
  } catch (const ZipError& error) {
    m_recorder.record(error);
    throw;
  } catch (const PAL::AssertFailure& failure) {
    m_recorder.record(ZipError(ZipError::AssertFailed, failure.line(), failure.sourceFile()));
    throw;
  } catch (...) {
    m_recorder.record(ZipError(ZipError::UnknownException, __LINE__, kSource));
    throw;
  }
}

void IoHandler::open(const PAL::FilePath& path, int lockMode, int openFlags, mode_t permission)
{
  recorded([&] { openFile(path, lockMode, openFlags, permission); });
}

void IoHandler::close()
{
  recorded([&] { closeFile(); });
}

int64_t IoHandler::seek(int64_t offset, int origin)
{
  return recorded([&] { return seekFile(offset, origin); });
}

int64_t IoHandler::tell()
{
  return recorded([&] { return tellFile(); });
}

size_t IoHandler::read(void* buffer, size_t size)
{
  return recorded([&] { return readFile(buffer, size); });
}

size_t IoHandler::write(const void* buffer, size_t size)
{
  return recorded([&] { return writeFile(buffer, size); });
}

void IoHandler::copyFrom(IoHandler& source, const PAL::SmartPtr<PAL::Progress>& parent)
{
  recorded([&] { copyFile(source, parent); });
}

void IoHandler::failAndClose(int code, int errnum, int32_t line)
{
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
    m_lockMode = 0;
  }
  m_archiveLock.reset();
  m_olderLock.reset();
  resetBuffers();
  const ZipError failure(code, ZipError::ErrnoDetail, errnum, line, kSource);
  if (!m_closedBy) m_closedBy.reset(new ZipError(failure));
  throw failure;
}

void IoHandler::openFile(const PAL::FilePath& path, int lockMode, int openFlags,
                         mode_t permission)
{
  if (path.isEmpty()) throw PAL::AssertFailure(L"Empty path", __LINE__, kSource);
  if (m_fd >= 0) throw PAL::AssertFailure(L"Handle in use", __LINE__, kSource);
  if (lockMode < AppendLock || lockMode > TempLock)
    throw PAL::AssertFailure(L"Bad open mode", __LINE__, kSource);
  if ((openFlags & O_TRUNC) && !(openFlags & O_CREAT))
    throw PAL::AssertFailure(L"O_TRUNC without O_CREAT", __LINE__, kSource);

  m_closedBy.reset();
  m_saveRefusal = 0;
  const bool truncate = (openFlags & O_TRUNC) != 0 && lockMode != MemberLock;
  const int flags = (openFlags & ~O_TRUNC) | O_CLOEXEC;
  m_created = false;
  if (locksArchive(lockMode))
    openArchive(path, lockMode, flags, permission);
  else
    openAndLock(path, lockMode, flags, permission);
  const int fd = m_fd;
  resetBuffers();
  if (truncate && ftruncate(fd, 0) != 0) failAndClose(ZipError::WriteFailed, errno, __LINE__);
  if (truncate && lockMode == MainLock) {
    if (::pwrite(fd, &kLeadByte, 1, 0) != 1) failAndClose(ZipError::WriteFailed, errno, __LINE__);
    m_position = 1;
  }
  m_lockMode = lockMode;
  m_openFlags = flags & ~(O_CREAT | O_EXCL);
}

bool IoHandler::adoptArchive(int fd)
{
  return recorded([&] {
    if (m_fd < 0 || m_lockMode != MainLock || !m_archiveLock)
      throw PAL::AssertFailure(L"Not a locked archive handle", __LINE__, kSource);
    flushWrites();
    const LockRange range = lockRange(MainLock);
    plat::file::LockFile::Options options;
    options.rangeStart = range.start;
    options.rangeLength = range.length;
    std::unique_ptr<plat::file::LockFile> lock(new plat::file::LockFile(
        m_archiveLock->folder(), m_archiveLock->name(), fd, plat::file::LockFile::Exclusive, options));
    const int copy = lock->held() ? fcntl(lock->fd(), F_DUPFD_CLOEXEC, 0) : -1;
    if (copy < 0) return false;
    ::close(m_fd);
    m_fd = copy;
    m_archiveLock = std::move(lock);  // the replaced file's lock goes only now
    resetBuffers();
    return true;
  });
}

void IoHandler::resetBuffers()
{
  m_position = 0;
  m_readStart = 0;
  m_readLength = 0;
  m_writeBuffer.clear();
  m_writeStart = 0;
  m_knownEnd = -1;
}

// A handle that a failure closed answers with that failure: minizip goes on seeking and
// writing after a write failed, and the cause must not give way to "Bad file descriptor".
void IoHandler::requireDescriptor(int code, int32_t line)
{
  if (m_fd >= 0) return;
  if (m_closedBy) throw ZipError(*m_closedBy);
  failAndClose(code, EBADF, line);
}

// Opens `name` into m_fd; code 2 when it cannot be opened. Only a regular file is an archive:
// a FIFO or a device would block the open or the reads for good.
void IoHandler::openDescriptor(const std::string& name, int flags, mode_t permission)
{
  const int fd = PAL::openRegularFile(name, flags, permission);
  if (fd < 0) throw ZipError(ZipError::OpenFailed, ZipError::ErrnoDetail, errno, __LINE__, kSource);
  m_fd = fd;
}

// A file of the private working folder: it is locked itself (nobody renames another file
// over it).
void IoHandler::openAndLock(const PAL::FilePath& path, int lockMode, int flags, mode_t permission)
{
  openDescriptor(nativePath(path), flags, permission);
  if (openHook != nullptr) openHook(path);
  const bool writable = (flags & O_ACCMODE) != O_RDONLY;
  if (!setLock(m_fd, lockMode, writable ? F_WRLCK : F_RDLCK)) failAndClose(ZipError::LockFailed, errno, __LINE__);
}

// An archive: read by its path without a lock (a commit never writes into the file it
// replaces, so a reader always sees one whole archive, and no reader keeps a writer off), or,
// by a writable storage's own handle, locked itself through the one lock: the file that the
// path names (a symbolic link at the path resolved once) is opened by its plain name in its
// folder and its range locked, and a file replaced meanwhile is let go for the one at the name
// now (lock, then verify). No other file is made or locked.
void IoHandler::openArchive(const PAL::FilePath& path, int lockMode, int flags, mode_t permission)
{
  const std::string name = nativePath(path);
  if (lockMode != MainLock || (flags & O_ACCMODE) == O_RDONLY) {
    openDescriptor(name, flags & ~(O_CREAT | O_EXCL), permission);
    if (openHook != nullptr) openHook(path);
    return;
  }
  // A link at the path is followed only when it is the operator's own; another account's is
  // refused with its path and owner, and nothing is opened, locked or made where it leads.
  const plat::file::SavePlace place(name);
  if (!place.ok()) {
    const int errnum = place.error();
    const std::string reason = place.refusal().empty() ? plat::file::failureReason(errnum) : place.refusal();
    const ZipError failure(ZipError::OpenFailed, PAL::fileNameToWide(name), ZipError::ErrnoDetail, errnum,
                           PAL::fileNameToWide(reason), __LINE__, kSource);
    m_closedBy.reset(new ZipError(failure));
    throw failure;
  }
  const plat::file::Folder& folder = place.folder();
  const std::string& plain = place.name();
  // An account that can never put a new archive at the name (it may not write the folder, the
  // folder is sticky and the archive another account's, or the file system is read-only: a
  // disc, a read-only mount) can never save it there: it opens the archive to read only, and
  // takes no lock that would keep out those who can save it; its save is refused, saying why.
  if (const int refusal = plat::file::replaceRefusal(folder, plain)) {
    const int fd = plat::file::openForReading(folder, plain);
    if (fd < 0) {
      const int errnum = errno == ENOENT && (flags & O_CREAT) != 0 ? refusal : errno;
      const ZipError failure(ZipError::OpenFailed, PAL::fileNameToWide(name), ZipError::ErrnoDetail, errnum,
                             PAL::fileNameToWide(refusalOf(folder, plain, errnum)), __LINE__, kSource);
      m_closedBy.reset(new ZipError(failure));
      throw failure;
    }
    if (openHook != nullptr) openHook(path);
    m_fd = fd;
    m_saveRefusal = refusal;
    return;
  }
  const LockRange range = lockRange(lockMode);
  plat::file::LockFile::Options options;
  options.mode = permission;
  options.create = (flags & O_CREAT) != 0;
  options.createOnly = (flags & O_EXCL) != 0;
  options.wait = std::chrono::milliseconds(0);
  options.rangeStart = range.start;
  options.rangeLength = range.length;
  if (openHook != nullptr) options.beforeLock = [&path](int) { openHook(path); };
  std::unique_ptr<plat::file::LockFile> lock(
      new plat::file::LockFile(folder, plain, plat::file::LockFile::Exclusive, options));
  std::unique_ptr<plat::file::LockFile> olderLock;
  struct stat archiveStatus;
  if (lock->held() && fstat(lock->fd(), &archiveStatus) == 0)
    olderLock = lockOlderLockFile(folder, plain, archiveStatus.st_uid);
  if (!lock->held() || (olderLock && !olderLock->held())) {
    const bool older = lock->held();
    const int errnum = older ? olderLock->error() : lock->error();
    const std::string shown = older ? place.pathOf(plain + kOlderLockSuffix) : name;
    ZipError failure(ZipError::OpenFailed, ZipError::ErrnoDetail, errnum, __LINE__, kSource);
    if (errnum == EAGAIN)
      failure = ZipError(ZipError::LockFailed, PAL::fileNameToWide(name), ZipError::ErrnoDetail, errnum,
                         older ? L"an older version of this system holds it open for saving (its lock file " +
                                     PAL::fileNameToWide(shown) + L"); it can be opened to read only, or for saving "
                                     L"once that program has closed it"
                               : L"another program holds it open for saving; it can be opened to read only, or for "
                                 L"saving once that program has closed it",
                         __LINE__, kSource);
    else if (errnum == ESTALE && !older)
      failure = ZipError(ZipError::LockFailed, ZipError::ErrnoDetail, errnum, __LINE__, kSource);
    else if (older || errnum == EACCES || errnum == EPERM || plat::file::refusalReason(errnum) != nullptr)
      failure = ZipError(ZipError::OpenFailed, PAL::fileNameToWide(shown), ZipError::ErrnoDetail, errnum,
                         PAL::fileNameToWide(older ? "the lock file that older versions of this system take "
                                                     "cannot be locked: " + refusalOf(folder, plain + kOlderLockSuffix, errnum)
                                               : refusalOf(folder, plain, errnum)),
                         __LINE__, kSource);
    // A file that this very open made goes again: a refused open leaves nothing.
    if (lock->created() && lock->stillHeld()) unlinkat(folder.fd(), plain.c_str(), 0);
    m_closedBy.reset(new ZipError(failure));
    throw failure;
  }
  const int fd = fcntl(lock->fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw ZipError(ZipError::OpenFailed, ZipError::ErrnoDetail, errno, __LINE__, kSource);
  m_fd = fd;
  m_created = lock->created();
  m_archiveLock = std::move(lock);
  m_olderLock = std::move(olderLock);
}


void IoHandler::removeCreatedFile()
{
  if (!m_created || !m_archiveLock || !m_archiveLock->stillHeld()) return;
  unlinkat(m_archiveLock->folder().fd(), m_archiveLock->name().c_str(), 0);
  m_created = false;
}

const plat::file::LockFile* IoHandler::archiveLock() const
{
  return m_archiveLock.get();
}

bool IoHandler::isNamedBy(const PAL::FilePath& path, int* errnum) const
{
  *errnum = 0;
  struct stat opened;
  struct stat named;
  if (m_fd < 0 || fstat(m_fd, &opened) != 0) return false;
  if (stat(nativePath(path).c_str(), &named) != 0) {
    *errnum = errno;
    return false;
  }
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool IoHandler::status(struct stat& status) const
{
  return m_fd >= 0 && fstat(m_fd, &status) == 0;
}

bool IoHandler::isSameFileAs(const IoHandler& other) const
{
  struct stat mine;
  struct stat theirs;
  if (m_fd < 0 || other.m_fd < 0 || fstat(m_fd, &mine) != 0 || fstat(other.m_fd, &theirs) != 0) return false;
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

void IoHandler::closeFile()
{
  if (m_fd < 0) return;
  flushWrites();
  resetBuffers();
  const int fd = m_fd;
  const int lockMode = m_lockMode;
  m_fd = -1;
  m_lockMode = 0;
  if (locksArchive(lockMode)) {
    const int closed = ::close(fd);
    const int errnum = errno;
    m_archiveLock.reset();  // closing the lock file releases its lock
    m_olderLock.reset();
    if (closed != 0) throw ZipError(ZipError::CloseFailed, ZipError::ErrnoDetail, errnum, __LINE__, kSource);
    return;
  }
  if (!setLock(fd, lockMode, F_UNLCK)) {
    const int errnum = errno;
    ::close(fd);
    throw ZipError(ZipError::UnlockFailed, ZipError::ErrnoDetail, errnum, __LINE__, kSource);
  }
  if (::close(fd) != 0)
    throw ZipError(ZipError::CloseFailed, ZipError::ErrnoDetail, errno, __LINE__, kSource);
}

int64_t IoHandler::seekFile(int64_t offset, int origin)
{
  requireDescriptor(ZipError::SeekFailed, __LINE__);
  int64_t target = -1;
  if (origin == SEEK_SET) target = offset;
  if (origin == SEEK_CUR) target = m_position + offset;
  if (origin == SEEK_END) {
    flushWrites();
    target = lseek(m_fd, offset, SEEK_END);
    if (target < 0) failAndClose(ZipError::SeekFailed, errno, __LINE__);
  }
  if (target < 0) failAndClose(ZipError::SeekFailed, EINVAL, __LINE__);
  m_position = target;
  return target;
}

int64_t IoHandler::tellFile()
{
  requireDescriptor(ZipError::TellFailed, __LINE__);
  return m_position;
}

// Reads until `size` bytes or the end of the file, at `offset`; the file position is not
// used.
size_t IoHandler::readAt(unsigned char* buffer, size_t size, int64_t offset)
{
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(m_fd, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failAndClose(ZipError::ReadFailed, errno, __LINE__);
    if (n == 0) {
      m_knownEnd = offset + static_cast<int64_t>(done);
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

void IoHandler::writeAt(const unsigned char* buffer, size_t size, int64_t offset)
{
  m_knownEnd = -1;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(m_fd, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failAndClose(ZipError::WriteFailed, errno, __LINE__);
    done += static_cast<size_t>(n);
  }
}

void IoHandler::flushWrites()
{
  if (m_writeBuffer.empty()) return;
  // A failure closes the handle and empties the buffer; clear() keeps its storage, so the
  // bytes being written stay valid until writeAt returns or throws.
  writeAt(m_writeBuffer.data(), m_writeBuffer.size(), m_writeStart);
  m_writeBuffer.clear();
}

// Reads at the position from the read buffer, refilling it when the position lies outside;
// a request of a buffer's size or more bypasses it. Returns 0 at the end of the file only.
size_t IoHandler::readBuffered(unsigned char* buffer, size_t size)
{
  const bool inBuffer = m_position >= m_readStart && m_position < m_readStart + static_cast<int64_t>(m_readLength);
  if (!inBuffer && m_knownEnd >= 0 && m_position >= m_knownEnd) return 0;
  if (!inBuffer && size >= kBufferSize) {
    const size_t n = readAt(buffer, size, m_position);
    m_position += static_cast<int64_t>(n);
    return n;
  }
  if (!inBuffer) {
    // A read that ends a little before the buffer is a step of a scan backwards (minizip looks
    // for the end records from the end of the file back, a kilobyte at a time): the buffer is
    // filled so that it ends where the request ends, and the next steps find their bytes in
    // it. A lock-mode-3 handle leaves byte 0 alone.
    int64_t start = m_position;
    const int64_t request = static_cast<int64_t>(size);
    const int64_t buffered = static_cast<int64_t>(kBufferSize);
    if (m_readLength > 0 && m_position < m_readStart && m_readStart - m_position < buffered) {
      const int64_t lowest = m_lockMode == MemberLock ? 1 : 0;
      start = std::max(lowest, std::min(m_position, m_position + request - buffered));
    }
    m_readBuffer.resize(kBufferSize);
    m_readLength = 0;
    m_readStart = start;
    m_readLength = readAt(m_readBuffer.data(), kBufferSize, start);
    if (m_readStart + static_cast<int64_t>(m_readLength) <= m_position) return 0;
  }
  const size_t offset = static_cast<size_t>(m_position - m_readStart);
  const size_t n = std::min(size, m_readLength - offset);
  std::memcpy(buffer, m_readBuffer.data() + offset, n);
  m_position += static_cast<int64_t>(n);
  return n;
}

// Writes at the position, gathering consecutive small writes; the read buffer is dropped,
// since it may hold what these bytes replace.
void IoHandler::writeBuffered(const unsigned char* buffer, size_t size)
{
  m_readLength = 0;
  const bool continues = m_writeStart + static_cast<int64_t>(m_writeBuffer.size()) == m_position;
  if (!m_writeBuffer.empty() && (!continues || m_writeBuffer.size() + size > kBufferSize)) flushWrites();
  if (size >= kBufferSize) {
    writeAt(buffer, size, m_position);
  } else {
    if (m_writeBuffer.empty()) m_writeStart = m_position;
    m_writeBuffer.insert(m_writeBuffer.end(), buffer, buffer + size);
  }
  m_position += static_cast<int64_t>(size);
}

size_t IoHandler::readFile(void* buffer, size_t size)
{
  if (size == 0) return 0;
  if (buffer == nullptr) throw PAL::AssertFailure(L"bufp is NULL", __LINE__, kSource);
  requireDescriptor(ZipError::ReadFailed, __LINE__);
  flushWrites();
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  if (m_lockMode == MemberLock && m_position == 0) {
    bytes[0] = kLeadByte;  // byte 0 belongs to the main handle's lock
    m_position = 1;
    done = 1;
  }
  while (done < size) {
    const size_t n = readBuffered(bytes + done, size - done);
    if (n == 0) break;
    done += n;
  }
  return done;
}

size_t IoHandler::writeFile(const void* buffer, size_t size)
{
  if (size == 0) return 0;
  if (buffer == nullptr) throw PAL::AssertFailure(L"bufp is NULL", __LINE__, kSource);
  requireDescriptor(ZipError::WriteFailed, __LINE__);
  const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
  if (m_lockMode != MemberLock || m_position != 0) {
    writeBuffered(bytes, size);
    return size;
  }
  if (bytes[0] != kLeadByte) throw PAL::AssertFailure(L"Unexpected lead byte", __LINE__, kSource);
  m_position = 1;
  writeBuffered(bytes + 1, size - 1);
  return size;
}

void IoHandler::truncateOrExtend(int64_t size)
{
  requireDescriptor(ZipError::SeekFailed, __LINE__);
  flushWrites();
  m_readLength = 0;
  m_knownEnd = -1;
  if (ftruncate(m_fd, size) != 0) failAndClose(ZipError::TruncateFailed, errno, __LINE__);
}

mode_t IoHandler::permissions()
{
  struct stat status;
  if (fstat(m_fd, &status) != 0) failAndClose(ZipError::ReadFailed, errno, __LINE__);
  return status.st_mode & 07777;
}

void IoHandler::setPermissions(mode_t permissions)
{
  if (fchmod(m_fd, permissions) != 0) failAndClose(ZipError::WriteFailed, errno, __LINE__);
}

void IoHandler::syncToDisk()
{
  flushWrites();
  if (fdatasync(m_fd) != 0) failAndClose(ZipError::WriteFailed, errno, __LINE__);
}

void IoHandler::copyFile(IoHandler& source, const PAL::SmartPtr<PAL::Progress>& parent)
{
  if (source.m_lockMode == MainLock) throw PAL::AssertFailure(L"Source is in main mode", __LINE__, kSource);
  if (m_lockMode == MainLock) throw PAL::AssertFailure(L"Destination is in main mode", __LINE__, kSource);

  const int64_t size = source.seek(0, SEEK_END);
  unsigned char probe = 0;
  if (size > 0) {
    source.seek(size - 1, SEEK_SET);
    if (source.read(&probe, 1) != 1)
      throw ZipError(ZipError::ReadFailed, ZipError::ErrnoDetail, EIO, __LINE__, kSource);
  }

  const int64_t chunk = size < 1 ? 1 : (size > kMaxChunk ? kMaxChunk : size);
  std::vector<unsigned char> buffer(static_cast<size_t>(chunk));
  const int64_t steps = size / chunk;
  const unsigned long maxSteps = std::numeric_limits<uint32_t>::max();
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(
      parent, steps > static_cast<int64_t>(maxSteps) ? maxSteps : static_cast<unsigned long>(steps), 1));

  truncateOrExtend(size);
  source.seek(0, SEEK_SET);
  seek(0, SEEK_SET);
  for (;;) {
    const size_t n = source.read(buffer.data(), buffer.size());
    if (n == 0) break;
    write(buffer.data(), n);
    node->step(1);
  }
  flushWrites();
}

}  // namespace zipstor
