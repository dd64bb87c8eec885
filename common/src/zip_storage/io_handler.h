#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pal/error_holder.h"
#include "pal/file_path.h"
#include "pal/smart_ptr.h"
#include "platform/file/lock_file.h"
#include "zip_storage/zip_error.h"

namespace PAL {
class Progress;
}
namespace zipstor {

// A file descriptor that holds a byte-range lock (an OFD lock, so it conflicts inside one
// process as well as between processes) for as long as the file is open.
//
// Lock modes and the range each locks: 1 bytes 0-3 (appending after existing data),
// 2 byte 0 (the storage's own handle on its archive, "main mode"), 3 byte 1 (every further
// handle on a storage's archive), 4 bytes 0-3 (temporary files). The lock is exclusive when
// the file is open for writing and shared when it is open read-only; a conflicting lock
// fails at once with code 6.
//
// Lock modes 1 and 4 lock the file itself (files of a private working folder, never
// replaced). An archive (lock modes 2 and 3) is replaced by every commit, which renames a new
// file over it. Readers need no lock: a commit never writes into the file it replaces, so a
// read-only handle and every lock-mode-3 handle open the archive by its path and lock nothing,
// and make no file. A writable lock-mode-2 handle (a writable storage's own) locks the archive
// itself through plat::file::LockFile: the file that the path names (an operator's own
// symbolic link at the path resolved once; another account's link refused with its path and
// owner) is opened by its plain name in its folder, its range locked, and checked to be still
// the file at the name (lock, then verify); a commit locks its new file before the rename and
// the handle takes that file and lock over (adoptArchive), so the name is never without a
// holder. No lock file is made beside an archive; where older versions made "<archive>.lock",
// its byte 0 is locked too (shared), so that an older writer and this one exclude each other.
// An account that can never put a new archive at the name (it may not write the archive's
// folder, or the folder is sticky and the archive another account's) can never save it: its
// writable open reads the archive it opened, as a read-only one does, and locks nothing
// (saveRefusal()). An older version's lock file is honoured only where it could be one of an
// account that may save the archive: in a sticky shared folder one of this account, root, the
// archive's owner or the folder's owner; another account's is a plant there.
//
// Lead byte rule: a lock-mode-3 handle never touches offset 0, the byte that the main
// handle holds. Reading from offset 0 yields "P" (the first byte of every ZIP archive)
// without reading the file; writing at offset 0 requires the first byte to be "P" and skips
// it.
//
// Reads and writes go through a buffer of the handle's own (minizip asks for a few bytes at
// a time, seeking between the fields of every header), so most calls cost no system call;
// the position is kept here and the file is read and written at explicit offsets. Buffered
// writes reach the file before any read, size query, truncation, sync, copy or close, and
// a write failure is reported by whichever of those flushes it. A read that meets the end of
// the file remembers where it is, so that reads at or past it (minizip reads a damaged
// header byte by byte) cost no further system call until the handle writes or truncates.
//
// A failure of the file closes the handle; every later operation on it reports that same
// failure again (its cause, such as "File too large"), not the closed descriptor.
//
// Failures are ZipError (errno as detail, kind 2) or AssertFailure for broken
// preconditions. The operations that minizip reaches (open, close, seek, tell, read,
// write) and copyFrom record a copy of the error (code 28 for an AssertFailure, 29 for
// anything else) in recorder() before it leaves them.
class IoHandler {
public:
  enum LockMode { AppendLock = 1, MainLock = 2, MemberLock = 3, TempLock = 4 };

  IoHandler();
  IoHandler(const IoHandler&) = delete;
  IoHandler& operator=(const IoHandler&) = delete;
  // Closes the file, swallowing errors.
  ~IoHandler();

  // Opens `path` with POSIX open flags (O_RDONLY/O_WRONLY/O_RDWR, O_CREAT, O_TRUNC,
  // O_EXCL) and takes the lock of `lockMode`. A truncating open cuts the file only after
  // the lock is held (never in lock mode 3); in lock mode 2 the emptied file receives the
  // single byte "P". A missing or unopenable file gives code 2, a lock conflict code 6.
  //
  // A commit puts a new file in place of an archive by a rename; a writable archive opened
  // just before such a rename is therefore checked once the lock is held, and the file that
  // the path names then is opened and locked instead (code 6 when a program that takes no
  // lock keeps changing the path). A writable archive that this account may not open (another
  // account's file) gives code 2 naming it, its owner and what to do.
  void open(const PAL::FilePath& path, int lockMode, int openFlags, mode_t permission);

  // Whether the handle holds the lock of a writable archive (lock mode 2), on the file its
  // name names now.
  bool holdsLock() const { return m_fd >= 0 && m_archiveLock != nullptr && m_archiveLock->held(); }
  // Why the archive, opened for writing, can never be saved from here (an errno: EACCES when
  // this account may not write its folder, EPERM for another account's archive in a sticky
  // folder; plat::file::replaceRefusal; a read-only file system refuses the open itself), 0 when
  // it can: such an open reads the archive it opened and holds no lock, so that it keeps out
  // none who can save it.
  int saveRefusal() const { return m_saveRefusal; }
  // The lock of a writable archive (null otherwise): the guard of the commit's rename.
  const plat::file::LockFile* archiveLock() const;
  // Takes over `fd`, the descriptor of a commit's new file just renamed to the archive's name
  // and still locked through it, in place of the file held: the lock moves to the new file
  // before the old one's goes. False (the handle keeping the file it held) when the name no
  // longer names that file.
  bool adoptArchive(int fd);
  // Removes the file that this handle's open made (create), while its name still names it:
  // a creation that failed leaves nothing.
  void removeCreatedFile();

  // For tests only: a function called by every open between opening the file and locking
  // it, with the path; null (the default) calls nothing. Not thread-safe to change while
  // files are being opened.
  using OpenHook = void (*)(const PAL::FilePath& path);
  static void setOpenHook(OpenHook hook);
  // Unlocks and closes (code 7, code 3); nothing when closed.
  void close();
  bool isOpen() const { return m_fd >= 0; }
  // The open file's descriptor (-1 when closed), for naming it to a second open.
  int descriptor() const { return m_fd; }
  int lockMode() const { return m_lockMode; }

  // origin: SEEK_SET, SEEK_CUR or SEEK_END. Returns the new position; code 8.
  int64_t seek(int64_t offset, int origin);
  // code 9.
  int64_t tell();
  // Returns the count read, 0 at the end of the file; code 4.
  size_t read(void* buffer, size_t size);
  // Returns the count written; code 5.
  size_t write(const void* buffer, size_t size);
  // Sets the file length; code 10.
  void truncateOrExtend(int64_t size);
  // Makes this file's content equal to `source`'s, chunk by chunk, stepping a child node
  // of `parent`. Neither handle may be in lock mode 2.
  void copyFrom(IoHandler& source, const PAL::SmartPtr<PAL::Progress>& parent);

  // The permission bits of the open file (code 4), and setting them (code 5).
  mode_t permissions();
  void setPermissions(mode_t permissions);
  // Writes the file's data through to the disk (code 5).
  void syncToDisk();

  // Whether `path` names this handle's open file now (the same device and inode). False
  // when closed; when the path names nothing, false with the errno of the look-up in
  // `errnum` (0 when the path names another file).
  bool isNamedBy(const PAL::FilePath& path, int* errnum) const;
  // The status of the open file (fstat); false when closed or when it cannot be had.
  bool status(struct stat& status) const;
  // Whether both handles are open on the same file (device and inode).
  bool isSameFileAs(const IoHandler& other) const;

  PAL::ErrorHolder<ZipError>& recorder() { return m_recorder; }

private:
  void openFile(const PAL::FilePath& path, int lockMode, int openFlags, mode_t permission);
  void openDescriptor(const std::string& name, int flags, mode_t permission);
  void openAndLock(const PAL::FilePath& path, int lockMode, int flags, mode_t permission);
  void openArchive(const PAL::FilePath& path, int lockMode, int flags, mode_t permission);
  void closeFile();
  int64_t seekFile(int64_t offset, int origin);
  int64_t tellFile();
  size_t readFile(void* buffer, size_t size);
  size_t writeFile(const void* buffer, size_t size);
  void copyFile(IoHandler& source, const PAL::SmartPtr<PAL::Progress>& parent);
  size_t readAt(unsigned char* buffer, size_t size, int64_t offset);
  void writeAt(const unsigned char* buffer, size_t size, int64_t offset);
  size_t readBuffered(unsigned char* buffer, size_t size);
  void writeBuffered(const unsigned char* buffer, size_t size);
  void flushWrites();
  void resetBuffers();
  void requireDescriptor(int code, int32_t line);
  [[noreturn]] void failAndClose(int code, int errnum, int32_t line);
  template <class F>
  auto recorded(F&& operation) -> decltype(operation());

  PAL::ErrorHolder<ZipError> m_recorder;
  int m_fd;
  int m_lockMode;
  int64_t m_position;  // the file position the next read or write starts at
  std::vector<unsigned char> m_readBuffer;
  int64_t m_readStart;  // file offset of m_readBuffer[0]
  size_t m_readLength;  // bytes of m_readBuffer that hold file content
  std::vector<unsigned char> m_writeBuffer;
  int64_t m_writeStart;  // file offset that m_writeBuffer[0] goes to
  int64_t m_knownEnd;    // the end of the file as the last read met it; -1 when not known
  std::unique_ptr<ZipError> m_closedBy;  // the failure that closed the handle, until it opens again
  std::unique_ptr<plat::file::LockFile> m_archiveLock;  // a writable archive's lock (lock mode 2)
  std::unique_ptr<plat::file::LockFile> m_olderLock;    // with it, older versions' "<archive>.lock"
  int m_saveRefusal;  // why a writable archive can never be saved from here (0: it can)
  int m_openFlags;   // the flags the file was opened with
  bool m_created;    // the open made the file
};

}  // namespace zipstor
