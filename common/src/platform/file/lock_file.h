#pragma once
// The one lock of the files the system writes.
//
// Contract:
// - Lock, then verify: once the lock is granted, the name (looked up by plain name through the
//   folder's descriptor, a link never followed) must still name the file locked. A file that
//   was removed, or replaced by rename (a clean-up, a restore, a synchronising tool), while
//   this lock was being taken is let go and the file at the name now is opened and locked
//   instead; a name that keeps being replaced is given up after a bounded number of rounds
//   (error() ESTALE). A holder checks again with stillHeld(), under the lock, just before
//   every rename that the lock guards (FileSave::commit does so when handed the lock): a lock
//   is never taken as held because a file was locked once.
// - What is locked: a permanent lock file in a folder only the system's own account writes
//   (made here by the one open, O_EXCL, given its owner and mode through its descriptor by
//   `onCreate` only when this very open made it; never removed while the system runs), or,
//   with `create` false, a user's file itself (nothing is made: a missing file gives ENOENT).
//   A file that saves replace by rename is locked itself only when every save locks its new
//   file before the rename (adopt, below), so that the name is never without a holder.
// - The lock is an open-file-description lock: it conflicts between processes and between two
//   objects of one process alike, and goes when the object goes. `range` picks the byte range
//   locked (one lock file may guard many files, one byte each); the whole file by default.
// - A busy lock is asked for again and again, with pauses that grow from a millisecond to a
//   few and never reach past the wait, in the calling thread: past `wait` the lock is not held
//   and error() is ETIMEDOUT, and nothing of the wait is left behind (no thread, no
//   descriptor). A wait of zero only tries: a busy lock gives EAGAIN at once. (The kernel's
//   own wait, F_OFD_SETLKW, cannot be bounded without a thread or a signal left behind; and
//   it keeps no order either: a release wakes every waiter and they race, so short pauses
//   cost the waiters nothing in fairness but a few milliseconds.)
// - A file that cannot be opened, or is not a regular file (a symbolic link, a folder, a named
//   pipe), is not locked: held() is false and error() tells why (refusalReason of
//   write_open.h, or the operating system's error). The caller then refuses its save with that
//   reason: nothing is ever saved without the lock.
// - A shared lock is taken through a read-only descriptor when the account may read but not
//   write the file (or the file system is mounted read-only); such a file is never made. A
//   file that is not there and that this account cannot make (a folder it may not write, a
//   read-only file system) gives the error of the make (EACCES, EROFS).

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/file/write_open.h"

namespace plat {
namespace file {

class LockFile {
 public:
  enum Kind { Shared, Exclusive };
  struct Options {
    mode_t mode = 0600;                    // of a lock file made here (less the umask)
    std::function<void(int fd)> onCreate;  // handed a lock file made here, before it is locked
    std::chrono::milliseconds wait{30000};
    off_t rangeStart = 0;                  // the byte range locked; length 0: to the end
    off_t rangeLength = 0;
    bool create = true;                    // false: the file must be there; nothing is made
    bool createOnly = false;               // with create: the file must not be there (EEXIST)
    std::function<void(int fd)> beforeLock;  // for tests: handed every file opened, before its lock
    // For a lock file of older versions that must be there already (create false): it is
    // honoured only when it belongs to the running account, to root or to `honouredOwner` (the
    // owner of the file it guards). Any other account's file at the name is a plant, which no
    // older version of the accounts that may save the file could have made: it is not locked,
    // held() is false and planted() true.
    bool onlyHonouredOwners = false;
    uid_t honouredOwner = static_cast<uid_t>(-1);
    // The file the lock file guards: its plain name in `guardedFolder` (the lock file's own
    // folder when null; a name may be left empty where the lock guards a whole folder). With
    // onlyHonouredOwners, a lock file at the name is honoured only where it could be a lock of
    // this system for that file: it belongs to the running account, to root, to
    // `honouredOwner`, to the guarded file's owner or to its folder's owner (who may always
    // replace a file there), or it lies in the guarded file's own folder and that folder is not
    // sticky (every account that may make a file there may replace the guarded file too, and
    // the guarded file's owner may remove it). In a sticky shared folder (1777) another
    // account's file at the lock's name is so a plant, which no saver of the guarded file made.
    std::string guardedName;
    const Folder* guardedFolder = nullptr;
    // With guardedName: where the lock file at the name is a plant, the guarded file itself is
    // locked instead (the whole file; nothing is made; lockedGuarded() true). Every save of it
    // locks its new file from before the rename until after it (FileSave), so its name is
    // never without a holder; and the planting account can neither replace it (a sticky folder)
    // nor open a private one. Two savers that meet the same plant lock the same file. Where no
    // guarded file is there, nothing is locked: held() is true with fd() -1, and stillHeld()
    // holds while the guarded name names nothing (a save that makes the file renames it only
    // onto no file, so two such saves never both put their file there).
    bool lockGuardedWhenPlanted = false;
    // A lock file that holds nothing but its lock (never a user's file locked itself): in a
    // group's shared folder (set-group-id and group-writable, a lab's 2775 folder) one made here
    // is given group read and write, and one of another account than root that this account may
    // not open for writing is replaced (LockFile::replaceUnwritable), so that no member's lock
    // file locks out the owner or another member.
    bool sharedInGroupFolders = false;
  };

  LockFile(const Folder& folder, const std::string& name, Kind kind, const Options& options);
  LockFile(const std::string& path, Kind kind, const Options& options);
  // Takes over `fd`, a descriptor of the file at `name` that this process already holds
  // locked through that open file (a save's new file, renamed into place): the lock becomes
  // exactly `options`' range, and is held when the name names the file. The descriptor is
  // duplicated; the caller keeps its own.
  LockFile(const Folder& folder, const std::string& name, int fd, Kind kind, const Options& options);
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  bool held() const { return held_; }
  // Whether the lock is held and its name still names the file locked (checked now, through
  // the folder's descriptor).
  bool stillHeld() const;
  // Why the lock is not held: ETIMEDOUT when the wait ran out, EAGAIN when a wait of zero met a
  // holder, ESTALE when the name kept being replaced, else the open's error.
  int error() const { return error_; }
  // error() as a phrase, for the caller's message.
  std::string reason() const;
  // The descriptor of the file locked (-1 when none): the lock goes with the last descriptor of
  // its open file, so a duplicate keeps it.
  int fd() const { return fd_; }
  // The folder and the plain name looked up by every check.
  const Folder& folder() const { return folder_; }
  const std::string& name() const { return name_; }
  // Whether this lock made its file (create, and no file was there).
  bool created() const { return created_; }
  // Whether the file at the name belongs to an account whose lock file is not honoured
  // (Options::onlyHonouredOwners); error() is then EPERM.
  bool planted() const { return planted_; }
  // Whether the lock file at the name was a plant and the guarded file is locked instead
  // (Options::lockGuardedWhenPlanted); folder() and name() are then the guarded file's.
  bool lockedGuarded() const { return lockedGuarded_; }

  // Whether a lock of a file that must be there (Options::create false) failed for want of a
  // file that any program could lock at the name: none there, a name too long, or no regular
  // file (a symbolic link, a folder, a named pipe, a socket). Such a name locks nothing, for
  // this version and an older one alike (an older version's lock file that is not there).
  static bool noFileToLock(int error);

 private:
  void lock(const Folder& folder, const std::string& name, Kind kind, const Options& options);
  bool lockRounds(Kind kind, const Options& options, std::chrono::steady_clock::time_point deadline);
  bool honours(const struct stat& lockStatus, const Options& options) const;
  bool openFile(Kind kind, const Options& options);
  bool replaceUnwritable(const Options& options);
  void shareWithTheFolder() const;
  bool names(int fd) const;
  void closeFile();

  Folder folder_;
  std::string name_;
  int fd_ = -1;
  bool held_ = false;
  bool created_ = false;
  bool planted_ = false;
  bool lockedGuarded_ = false;
  bool guardsNothing_ = false;  // lockedGuarded_, and no guarded file was there to lock
  int error_ = 0;
  std::chrono::steady_clock::time_point deadline_{};
};

}  // namespace file
}  // namespace plat
