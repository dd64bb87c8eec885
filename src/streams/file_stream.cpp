/*
 * Reads and writes one regular file through a POSIX descriptor on behalf of COM callers. Open
 * checks the mode, opens and locks the file, and only then records the state. BeginStreamOp sets
 * m_opFlags, without which the read and write methods are refused, and EndStreamOp clears it;
 * seeking, AtEOF and Close need it to be 0. Both read methods end in readLoop, both write methods
 * in writeMarkIfDue and writeAll. Failures are thrown inside the lambda given to errors().run,
 * whose result the method returns.
 */
#include "file_stream.h"

#include "streamkit_module.h"
#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "platform/win/system_messages.h"
#include "platform/com/byte_array.h"
#include "pal/code_cvt.h"
#include "pal/exceptions.h"
#include "pal/regular_file.h"
#include "pal/utf8_lenient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace streamkit {

namespace {

constexpr const char* kUnit = "file_stream";
constexpr LONG kRead = streamkitFileModeFlagRead;
constexpr LONG kWrite = streamkitFileModeFlagWrite;
constexpr LONG kAppend = streamkitFileModeFlagAppend;
constexpr LONG kTruncate = streamkitFileModeFlagTruncate;
constexpr LONG kCreate = streamkitFileModeFlagCreate;
constexpr LONG kNewOnly = streamkitFileModeFlagNewOnly;
constexpr LONG kAddBOM = streamkitFileModeFlagAddBOM;
constexpr uint8_t kMark[3] = {0xEF, 0xBB, 0xBF};

// A failed file call: the operating system's error as a Win32 HRESULT when it has a Win32
// counterpart, else the C library's error number, else E_FAIL.
[[noreturn]] void throwCrtError(int line) {
  // Taken first, before another call can change it. Callers clear errno before a file call or
  // restore it after cleaning up, so a stale number is not reported.
  const int errnum = errno;
  if (errnum != 0) {
    // A code without the errno bit is a Win32 one and goes into the low 16 bits: 5 becomes
    // 0x80070005.
    const uint32_t code = win::errorFromErrno(errnum);
    if ((code & win::kErrnoCodeBit) == 0 && code != 0)
      _com_issue_error(static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu)));
    throw PAL::SystemError(errnum, line, kUnit);
  }
  _com_issue_error(E_FAIL);
}

// Builds the open flags from the mode, refusing every set the class does not accept.
struct OpenMode {
  LONG mode = 0;
  int flags = 0;
  bool truncate = false;
  bool exclusiveShare = false;
};

OpenMode parseMode(LONG given) {
  OpenMode m;
  const bool read = (given & kRead) != 0;
  const bool write = (given & kWrite) != 0;
  if (read && write) {
    m.mode = kRead | kWrite;
    m.flags = O_RDWR;
    m.exclusiveShare = true;
  } else if (read) {
    m.mode = kRead;
    m.flags = O_RDONLY;
  } else if (write) {
    m.mode = kWrite;
    m.flags = O_WRONLY;
    m.exclusiveShare = true;
  } else {
    _com_issue_error(E_INVALIDARG);
  }
  if (given & kAppend) {
    m.mode |= kAppend;
    // With O_APPEND the system puts each write at the end of the file, wherever a seek has left
    // the offset.
    m.flags |= O_APPEND;
  }
  if (given & kTruncate) {
    m.mode |= kTruncate;
    m.truncate = true;  // after the lock, so a refused open never empties the file
  }
  if (given & kCreate) {
    m.mode |= kCreate;
    m.flags |= O_CREAT;
  }
  if (given & kNewOnly) {
    if (!(given & kCreate)) _com_issue_error(E_INVALIDARG);
    m.mode |= kNewOnly;
    m.flags |= O_EXCL;
  }
  if (given & kAddBOM) {
    // An appending descriptor starts at offset 0 even when the file has content, so the offset
    // test in writeMarkIfDue would put a mark at the end of the old text.
    if (given & kAppend) _com_issue_error(E_INVALIDARG);
    m.mode |= kAddBOM;
  }
  // These flags change the file, so they need write access: read with truncate is refused here.
  if ((given & (kAppend | kTruncate | kCreate | kNewOnly | kAddBOM)) && !write) _com_issue_error(E_INVALIDARG);
  // m.mode was rebuilt from the known flags only, so an unknown bit in the given mode makes the
  // two differ.
  if (m.mode != given) _com_issue_error(E_INVALIDARG);
  return m;
}

}  // namespace

FileIOStream::FileIOStream() : StreamObject(CLSID_FileIOStream, IID_IFileIOStream) {}

FileIOStream::~FileIOStream() {
  if (m_isOpen) ::close(m_fd);  // a failing close at the end is ignored
}

void* FileIOStream::findInterface(REFIID iid) {
  if (iid == IID_IFileIOStream || iid == IID_IDispatch) return static_cast<IFileIOStream*>(this);
  return findStreamInterface(iid);
}

// Keeps the seeks and the end test out of a running operation, so they cannot move or query the
// offset between its reads and writes.
void FileIOStream::requireOpenIdle() const {
  if (!m_isOpen) raise(kNotOpen, kNotOpenMsg, __LINE__, kUnit);
  if (m_opFlags != 0) raise(kOperationActive, kOperationActiveMsg, __LINE__, kUnit);
}

// Needs no test of m_isOpen: m_opFlags is set only on an open stream, and Close refuses while it
// is set.
void FileIOStream::requireOperation(LONG flag) const {
  if (!(m_opFlags & flag)) _com_issue_error(E_ACCESSDENIED);
}

void FileIOStream::openFile(const std::string& path, int flags, bool truncate, bool exclusiveShare) {
  errno = 0;
  // Only a regular file is opened, and the open never waits: a named pipe would block it until
  // its other end appears, and a folder would fail only at the first read.
  const int fd = PAL::openRegularFile(path, flags, 0600);
  // A new-only open of an existing file reports "The file exists", as creating a new file does.
  if (fd == -1 && errno == EEXIST && (flags & O_EXCL)) _com_issue_error(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  if (fd == -1) throwCrtError(__LINE__);
  // Zeroed start and length, counted from SEEK_SET, cover the whole file however far it grows; an
  // OFD lock also needs l_pid to be 0.
  struct flock lock {};
  // A write lock needs a descriptor open for writing and a read lock one open for reading;
  // parseMode sets exclusiveShare exactly when writing is asked for.
  lock.l_type = static_cast<short>(exclusiveShare ? F_WRLCK : F_RDLCK);
  lock.l_whence = SEEK_SET;
  // Does not wait: a conflicting lock fails at once with EAGAIN or EACCES, reported below as a
  // sharing violation.
  if (::fcntl(fd, F_OFD_SETLK, &lock) == -1) {
    // Saved because close may overwrite errno.
    const int errnum = errno;
    ::close(fd);
    if (errnum == EAGAIN || errnum == EACCES) _com_issue_error(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
    errno = errnum;
    throwCrtError(__LINE__);
  }
  if (truncate && ::ftruncate(fd, 0) == -1) {
    const int errnum = errno;
    ::close(fd);
    errno = errnum;
    throwCrtError(__LINE__);
  }
  // The object owns the descriptor from here on; the failures above close it themselves, as the
  // destructor would not know of it.
  m_fd = fd;
}

HRESULT FileIOStream::Open(BSTR sPath, LONG lModeFlags) {
  return errors().run(IID_IFileIOStream, [&] {
    const std::wstring path = com::bstrText(sPath);
    if (path.empty()) _com_issue_error(E_INVALIDARG);
    const OpenMode mode = parseMode(lModeFlags);
    if (m_isOpen) raise(kAlreadyOpen, kAlreadyOpenMsg, __LINE__, kUnit);
    openFile(PAL::fileNameToBytes(path), mode.flags, mode.truncate, mode.exclusiveShare);
    // Set only after openFile succeeds, so a failed Open leaves the stream closed and ready for
    // another try.
    m_isOpen = true;
    m_modeFlags = mode.mode;
    m_addBOM = (mode.mode & kAddBOM) != 0;
    m_bomDecided = false;
    return S_OK;
  });
}

HRESULT FileIOStream::Close() {
  return errors().run(IID_IFileIOStream, [&] {
    if (m_opFlags != 0) raise(kOperationActive, kOperationActiveMsg, __LINE__, kUnit);
    if (!m_isOpen) return S_OK;
    // Cleared before the call, so that after a failing close neither the destructor nor a second
    // Close closes the same number again, which may by then belong to another file.
    m_isOpen = false;
    errno = 0;
    if (::close(m_fd) == -1) throwCrtError(__LINE__);
    return S_OK;
  });
}

HRESULT FileIOStream::get_AtEOF(VARIANT_BOOL* pVal) {
  return errors().run(IID_IFileIOStream, [&] {
    if (pVal == nullptr) _com_issue_error(E_POINTER);
    requireOpenIdle();
    errno = 0;
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    // The size is asked anew each time, so growth of the file counts. An empty file is at its end
    // at once: 0 >= 0.
    struct stat info {};
    if (position == -1 || ::fstat(m_fd, &info) == -1) throwCrtError(__LINE__);
    *pVal = position >= info.st_size ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT FileIOStream::SeekBeg() {
  return errors().run(IID_IFileIOStream, [&] {
    requireOpenIdle();
    errno = 0;
    if (::lseek(m_fd, 0, SEEK_SET) == -1) throwCrtError(__LINE__);
    // Back at offset 0 the mark is due again for the next write.
    m_bomDecided = false;
    return S_OK;
  });
}

HRESULT FileIOStream::SeekEnd() {
  return errors().run(IID_IFileIOStream, [&] {
    requireOpenIdle();
    errno = 0;
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    if (end == -1) throwCrtError(__LINE__);
    // An end at 0 means an empty file, where a mark is still due; otherwise the next write lands
    // behind existing bytes and gets none.
    m_bomDecided = end != 0;
    return S_OK;
  });
}

HRESULT FileIOStream::BeginStreamOp(LONG lFlags) {
  return errors().run(IID_IByteStreamSignal, [&] {
    if (!m_isOpen) raise(kNotOpen, kNotOpenMsg, __LINE__, kUnit);
    if (m_opFlags != 0) raise(kOperationActive, kOperationActiveMsg, __LINE__, kUnit);
    if (lFlags == 0) _com_issue_error(E_INVALIDARG);
    // Each direction asked for must be one the file was opened with; both may be asked for
    // together on a read-write stream.
    if ((lFlags & streamkitStreamOpFlagRead) && !(m_modeFlags & kRead)) _com_issue_error(E_ACCESSDENIED);
    if ((lFlags & streamkitStreamOpFlagWrite) && !(m_modeFlags & kWrite)) _com_issue_error(E_ACCESSDENIED);
    if (lFlags & ~(streamkitStreamOpFlagRead | streamkitStreamOpFlagWrite)) _com_issue_error(E_INVALIDARG);
    m_opFlags = lFlags;
    return S_OK;
  });
}

HRESULT FileIOStream::EndStreamOp(VARIANT_BOOL bCommit) {
  return errors().run(IID_IByteStreamSignal, [&] {
    if (m_opFlags == 0) _com_issue_error(E_FAIL);
    const LONG ended = m_opFlags;
    // Cleared before the sync, so the operation is over even when fsync fails.
    m_opFlags = 0;
    // Commit only decides whether the data is forced to the disk; without it the bytes already
    // written stay in the file.
    if ((ended & streamkitStreamOpFlagWrite) && bCommit != VARIANT_FALSE) {
      errno = 0;
      if (::fsync(m_fd) == -1) throwCrtError(__LINE__);
    }
    return S_OK;
  });
}

// Repeats short reads until the buffer is full or the file ends. With 10 wanted and 6 left, the
// first read gives 6, the next 0, and the result is 6.
uint32_t FileIOStream::readLoop(uint8_t* buffer, uint32_t wanted) {
  uint32_t total = 0;
  ssize_t last = 0;
  while (wanted > 0) {
    errno = 0;
    last = ::read(m_fd, buffer + total, wanted);
    if (last == -1 && errno == EINTR) continue;
    if (last <= 0) break;
    total += static_cast<uint32_t>(last);
    wanted -= static_cast<uint32_t>(last);
  }
  if (last == -1) throwCrtError(__LINE__);
  return total;
}

uint32_t FileIOStream::writeAll(const uint8_t* bytes, uint32_t count) {
  uint32_t total = 0;
  while (total < count) {
    errno = 0;
    const ssize_t written = ::write(m_fd, bytes + total, count - total);
    if (written == -1 && errno == EINTR) continue;
    // A write of 0 bytes would loop forever, so it counts as a failure; errno is then still 0 and
    // the error becomes E_FAIL.
    if (written <= 0) throwCrtError(__LINE__);
    total += static_cast<uint32_t>(written);
  }
  return total;
}

void FileIOStream::writeMarkIfDue() {
  if (!m_addBOM || m_bomDecided) return;
  errno = 0;
  const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
  if (position == -1) throwCrtError(__LINE__);
  if (position == 0) writeAll(kMark, sizeof kMark);
  // Also set when the offset was not 0, so later writes skip the lseek until a seek reopens the
  // question.
  m_bomDecided = true;
}

HRESULT FileIOStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  return errors().run(IID_ISequentialStream, [&] {
    // Zeroed first, so a call that fails reports no bytes.
    if (pcbRead != nullptr) *pcbRead = 0;
    if (pv == nullptr) _com_issue_error(E_POINTER);
    requireOperation(streamkitStreamOpFlagRead);
    const uint32_t total = readLoop(static_cast<uint8_t*>(pv), cb);
    if (pcbRead != nullptr) *pcbRead = total;
    // The end of the file is no error: the caller sees it as a count below cb, or 0.
    return S_OK;
  });
}

HRESULT FileIOStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
  return errors().run(IID_ISequentialStream, [&] {
    if (pcbWritten != nullptr) *pcbWritten = 0;
    if (pv == nullptr) _com_issue_error(E_POINTER);
    requireOperation(streamkitStreamOpFlagWrite);
    // Leaves before the mark, so an empty write does not put one into the file.
    if (cb == 0) return S_OK;
    writeMarkIfDue();
    const uint32_t written = writeAll(static_cast<const uint8_t*>(pv), cb);
    // Counts the caller's bytes only, not the three of a mark written before them.
    if (pcbWritten != nullptr) *pcbWritten = written;
    return S_OK;
  });
}

HRESULT FileIOStream::ReadBytes(SAFEARRAY** ppsaBytes, LONG* plReadCount) {
  return errors().run(IID_IByteStreamIO, [&] {
    // The caller must bring the array; a null one is refused, not created here.
    if (ppsaBytes == nullptr || *ppsaBytes == nullptr || plReadCount == nullptr) _com_issue_error(E_POINTER);
    requireOperation(streamkitStreamOpFlagRead);
    const com::ByteArray array(*ppsaBytes);
    *plReadCount = static_cast<LONG>(readLoop(array.data(), array.readCapacity()));
    return S_OK;
  });
}

HRESULT FileIOStream::WriteBytes(SAFEARRAY** ppsaBytes) {
  return errors().run(IID_IByteStreamIO, [&] {
    if (ppsaBytes == nullptr || *ppsaBytes == nullptr) _com_issue_error(E_POINTER);
    requireOperation(streamkitStreamOpFlagWrite);
    const com::ByteArray array(*ppsaBytes);
    if (array.size() == 0) return S_OK;
    writeMarkIfDue();
    writeAll(array.data(), array.size());
    return S_OK;
  });
}

}  // namespace streamkit
