#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace file {
class Folder;
class LockFile;
}  // namespace file
}  // namespace plat

namespace halvorn {

class pv_errs;

// A lock of the security store or of a session file, on the one lock of the system
// (platform/file/lock_file.h), whose rules hold: the lock file is permanent (made once, never
// removed, renamed or replaced), never a file that saves rename over, opened only at its own
// path (never through a symbolic link), and a busy lock is waited for in the kernel's queue
// for at most the wait given. A lock file that cannot be opened or is no regular file is not
// locked: held() is false, and reason() says why, for the caller's refusal.
//
// The first form locks the lock file `path` beside the store: exclusive while a change of
// users, groups or options is merged into the files and written, shared while the files are
// read, so that no writer works from a stale copy and no reader sees one file of a change
// without the other. Whoever may write the store must be able to lock it, whichever account
// made the lock file first: a lock file made here is given the owner, group and read/write
// permissions of the first of `guardedFiles` that exists (owner-only, 0600, while none does),
// through its descriptor; a lock file that is there keeps its own.
// A guarded file reached through a symbolic link (an operator's link in the store's folder, of
// this account or of root: platform/file/save_place.h) is saved in the folder its link leads to,
// and one file has one lock, whatever name reaches it: the lock file of the same name in that
// folder is locked too, the same way. Two stores that link one file so share its lock; a store
// whose folder holds the file itself takes it as its own lock. All of them are taken in one
// order (of the folders' device and inode numbers), so that two stores linked each into the
// other never wait on each other crosswise, and checked again once taken: a link changed
// meanwhile starts the locking again. A reader that may not make the lock file in such a
// folder (a folder of root's it may only read) reads without it: no account that may not make a
// file there can save there either, and whoever saves there makes it.

//
// The second form locks one session file exclusively: one byte, picked by the session's id,
// of the permanent lock file of the session files (kSessionLockFile, made with the store's
// access). Saves rename new session files over the old ones, so a session file itself is never
// locked.
class pv_security_lock {
 public:
  enum kind { SHARED, EXCLUSIVE };
  struct session_file {};
  struct all_session_files {};
  struct existing_file {};

  pv_security_lock(const std::string& path, const std::vector<std::string>& guardedFiles, kind wanted,
                   int waitMilliseconds = 30000);
  pv_security_lock(session_file, const std::string& sessionId, int waitMilliseconds = 30000);
  // Every session file at once (the whole lock file of the session files), exclusively.
  pv_security_lock(all_session_files, int waitMilliseconds);
  // The lock file `name` in `folder` (shown as `path`), made with the access of the file
  // `guarded` (private while that is null), locked exclusively: the guard of one save of the
  // server file `guardedName` beside it (pv_save_guard.h).
  //
  // Each form honours a lock file only where it could be a lock of this system for the files it
  // guards (plat::file::LockFile::Options::guardedName): in a sticky shared folder another
  // account's file at the lock file's name (not root's, nor the guarded file's or the folder's
  // owner's) is a plant that no saver made. The guarded file itself is then locked instead (the
  // store's users file, the session file, the server file), and a sweep of every session file
  // is left to the next that can lock.
  pv_security_lock(const plat::file::Folder& folder, const std::string& name, const std::string& path,
                   const std::string& guardedName, const struct stat* guarded, int waitMilliseconds = 30000);
  // The same for a lock file that must be there already: nothing is made (an older build's lock
  // file of a save, pv_save_guard.h); error() tells when there is none
  // (plat::file::LockFile::noFileToLock). It is honoured only when it belongs to this account,
  // to root or to `guardedOwner` (the saved file's owner); another account's is a plant, and
  // planted() tells so.
  pv_security_lock(existing_file, const plat::file::Folder& folder, const std::string& name, const std::string& path,
                   uid_t guardedOwner, int waitMilliseconds = 30000);
  ~pv_security_lock();
  pv_security_lock(const pv_security_lock&) = delete;
  pv_security_lock& operator=(const pv_security_lock&) = delete;

  bool held() const;
  // The lock file's path, and why the lock is not held (empty while held).
  const std::string& path() const { return path_; }
  std::string reason() const;
  // Why the lock is not held, as an errno (plat::file::LockFile::error()).
  int error() const;
  // Whether the lock file belongs to an account whose lock file is not honoured (existing_file).
  bool planted() const;
  // The lock itself, for a save's check just before its rename (pv_save_rules::lock); null
  // when none was asked for.
  const plat::file::LockFile* lockFile() const { return lock_.get(); }
  // Every lock held: lockFile() and those beside the files that the store's links reach (all
  // checked just before a save's rename).
  std::vector<const plat::file::LockFile*> lockFiles() const;
  // Those beside the files that the store's links reach (pv_save_rules::moreLocks).
  std::vector<const plat::file::LockFile*> reachedLockFiles() const;
  // Records in `errs` that `file` is not saved for want of this lock (279: the file, the lock
  // file and the reason).
  void recordRefusal(pv_errs& errs, const std::string& file) const;

  // The lock file of the session files.
  static const char* const kSessionLockFile;

 private:
  void lockStore(const std::string& path, const std::vector<std::string>& guardedFiles, kind wanted,
                 int waitMilliseconds);

  std::string path_;
  std::unique_ptr<plat::file::LockFile> lock_;
  std::vector<std::unique_ptr<plat::file::LockFile>> reached_;
  // The lock that could not be taken (its path is path_), when it is one of reached_'s.
  std::unique_ptr<plat::file::LockFile> failed_;
  // The links kept changing while the locks were taken.
  bool stale_ = false;
};

}  // namespace halvorn
