#pragma once
// The one save of a file that the system replaces whole.
//
// Contract:
// - The new content is written to a temporary file made with O_EXCL (by the one open) in the
//   target's own folder, held by descriptor; commit() then fsyncs it, checks the locks that
//   guard the target and the target itself, renames it over the target's plain name in that
//   folder (a plain rename: nothing of the old file is moved to another name), and fsyncs the
//   folder (where the file system can). A save never writes into the old file: a failure at
//   any point leaves the old file as it was, and a second name of the old file (a backup made
//   with hard links) keeps the old content.
// - What stands at the target's name must be a regular file or nothing: a symbolic link (with
//   LinkAtPath::refuse), a folder, a named pipe, a device or a socket is refused at once
//   (ok() false, error() as for the one open) and nothing is made. The number of names of the
//   old file does not matter: its name is replaced.
// - The temporary file is the only file given an owner or a mode, through its descriptor. A
//   save that replaces a file gives the new file the access of the file it replaces, as it
//   stands at the commit: its permission bits, its group (where the saver belongs to it, or is
//   the superuser) and, when the superuser saves, its owner (keepAccessOfReplaced(), which
//   commit() does itself just before the flush: every saver keeps the access alike, whoever
//   saves; where the saver cannot give it the old group, the group it has instead is given no
//   access: the group's bits, or the access list's entry of the owning group, are cleared),
//   its access list (system.posix_acl_access) and its users' attributes (user.*), so
//   that the new file gives nobody more access, nor less, than the old one did: an access list
//   that the new file took from its folder's default list is taken off where the old file had
//   none. Where an access list or attribute of the old file cannot be given to the new file
//   (the file system refuses it), the save is refused (kAttributesNotKept) and the old file
//   kept. A new file (nothing replaced) keeps the mode it was made with, less the umask, the
//   folder's default access list, and the owner and group the folder gives; a caller with its
//   own rule for a new file uses fd().
// - The temporary file has a short name of its own, ".~<16 hex digits>.tmp", in the target's
//   folder, whatever the target's name: every name the file system allows can be saved. It is
//   locked (an exclusive lock on the whole file, through the save's descriptor) from the moment
//   it is made until after the rename (the descriptor is closed last), and marked as a save's
//   temporary (the extended attribute "user.halvorn.save", whose value is its name; where the
//   file system keeps no extended attributes, the sticky bit of its mode, which no reader can
//   change, as reads changed the time of last access that older versions set) from
//   before it has that name until after the rename, when the mark comes off the new file. It is
//   made without a name (O_TMPFILE), locked and marked, and only then linked at its name; where
//   the file system cannot, it is made empty at ".~<the same digits>.new" (a making name), locked,
//   marked, and renamed to its ".tmp" name without replacing anything. A ".tmp" file that nobody
//   holds locked and that bears the mark, and an empty making file that nobody holds locked, are
//   what a save cut short by the end of its process left (removeLeftovers); a file that merely
//   has a ".tmp" name is never taken for one. A sweep that takes a making file before its save
//   has locked it costs that save nothing but another name: a save takes a file for its own only
//   once it holds it locked and finds it still at its name. So a save ended at any step leaves
//   nothing, or its own empty making file or marked temporary file, which the next sweep
//   removes, and never a whole file under another name.
// - A save not committed removes its temporary file when it goes.
// - A commit orders itself against the other saves of the same file by the file itself: from
//   just before its last checks until after its rename it holds the commit lock of the file it
//   replaces (an exclusive lock of the one byte at kCommitLockStart, far past any content, taken
//   through a descriptor of that file open for writing), and its new file is locked whole from
//   its making until after the rename, so the name never stands without a holder of that byte
//   while a save commits. Then the caller's lock (the file's own lock file, which orders the
//   savers of one file from before they read) is checked again, and the target must still be
//   the file the save began from: of two saves that began from one file (their lock file
//   removed between them by an operator's tool), the second to commit finds the name no longer
//   names it and is refused (ESTALE); neither change is lost unreported. Who can hold the
//   commit lock: only an account that may write the file (an exclusive lock needs a descriptor
//   open for writing); a save waits for another's (a few milliseconds) up to two seconds, then
//   is refused (EBUSY). A shared lock on the byte, which any reader may take, is never waited
//   for: the save goes on under its lock file alone, as where the file cannot be opened for
//   writing (a mode that keeps even its owner out) or a guard is the file itself (a project's
//   archive lock orders its savers already). No lock on a save's road is one that an account
//   other than the file's savers can hold against it (a flock of the folder, which any reader
//   of the folder could hold, would make every save wait on it). What no check can close: a
//   writer that ignores every lock can put its file at the target between the check and the
//   rename, and the rename then replaces it, as any save would.
// - The tests of a save cut short name a step (stopAtStepForTests) at which every save of their
//   process stops it; nothing outside the process (no environment variable) can.
// The caller that must not lose another's change holds the one lock (lock_file.h) from before
// it reads until after commit(), and hands that lock to commit(), which checks it again just
// before the rename.

#include <sys/stat.h>

#include <cerrno>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/file/write_open.h"

namespace plat {
namespace file {
class LockFile;
}
}  // namespace plat

namespace plat {
namespace file {

class FileSave {
 public:
  // A save of `name` in `folder`; `newFileMode` is the mode the temporary file is made with.
  FileSave(const Folder& folder, const std::string& name, mode_t newFileMode);
  // The same in a folder that the save holds itself (one that outlives whoever worked it out).
  FileSave(Folder&& folder, const std::string& name, mode_t newFileMode);
  // A save of `path` (its folder opened here).
  FileSave(const std::string& path, mode_t newFileMode, LinkAtPath links);
  ~FileSave();
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;

  bool ok() const { return fd_ >= 0; }
  int error() const { return error_; }
  // The descriptor of the new content.
  int fd() const { return fd_; }
  // The plain name of the temporary file in the target's folder (empty when none).
  const std::string& temporaryName() const { return temporaryName_; }
  // The file the save replaces, as it stood when the save began; null when there was none.
  const struct stat* replaced() const { return replacedExists_ ? &replaced_ : nullptr; }
  // Gives the new file the access of the file it replaces (above); commit() does it too.
  void keepAccessOfReplaced();
  // Writes all of `size` bytes at `data`; false (error() set) on a failure.
  bool write(const void* data, std::size_t size);
  // Puts the new content in place (see above); false with error() set, the old file kept.
  // The rename is made only while the target's name still names the file that was there when
  // the save began (or nothing, when nothing was), else ESTALE: a save never puts its file over
  // one that another put there meanwhile.
  // With `guard`, the lock that guards the target: the rename is made only while it is still
  // held on the file its name names (LockFile::stillHeld), else ESTALE. With `kept`, the
  // descriptor of the new file is handed to the caller instead of being closed: its lock on
  // the whole file goes on from before the rename (a caller that locks the target itself
  // takes it over, LockFile's adopting constructor); -1 on failure.
  bool commit(const LockFile* guard = nullptr, int* kept = nullptr);
  // The same under several locks that all guard the target (a null one is none): the rename is
  // made only while every one is still held.
  bool commit(std::initializer_list<const LockFile*> guards, int* kept = nullptr);
  bool commit(const std::vector<const LockFile*>& guards, int* kept = nullptr);
  // Gives the save up: the temporary file is removed, the old file kept.
  void abandon();
  // The plain name of the target in its folder.
  const std::string& targetName() const { return name_; }
  // The target's folder (the folder of the temporary file).
  const Folder& folder() const { return *folder_; }

  // Whether `name` is the name of a temporary file of a save: ".~<16 hex digits>.tmp".
  static bool isTemporaryName(const std::string& name);
  // Whether `name` may be the name of a temporary file that a save of `target` (a plain name)
  // makes: any temporary name (isTemporaryName, which names no target), a making name
  // (".~<16 hex digits>.new"), or the form of older versions, "<target>.<pid>.<16 hex digits>.tmp".
  // A reader never takes such a file for data; a name alone never proves a file to be a leftover
  // (removeLeftovers).
  static bool isTemporaryNameOf(const std::string& name, const std::string& target);
  // Removes from `folder` what saves cut short by the end of their process left: temporary
  // files that no save holds locked and that bear the save's mark, and empty files of a making
  // name that no save holds locked. A save in progress holds its own; a user's file of a ".tmp"
  // name, and a temporary file of an older version (unmarked, in either name form), are left
  // alone.
  // The number removed.
  static int removeLeftovers(const Folder& folder);

  // A new making name (".~<16 hex digits>.new") for a file that another primitive puts at its
  // place by rename (a lock file replaced): made empty and held under an exclusive lock of the
  // whole file (F_OFD_SETLK, through the descriptor that made it) until after its rename, it is
  // never taken by a sweep while its maker is at work, and one left by a maker killed before
  // the rename is removed by the next sweep (removeLeftovers) as a save's own.
  static std::string newMakingName();

  // The error of a save refused because the replaced file's access list or user attributes
  // could not be given to the new file (failureReason tells it).
  static constexpr int kAttributesNotKept = ENOTSUP;

  // The byte of a replaced file that its savers lock exclusively while they commit (above).
  static constexpr off_t kCommitLockStart = static_cast<off_t>(1) << 62;

  // For the tests of a save cut short only: every save of this process stops it (SIGSTOP) each
  // time it reaches `step` ("made", "synced", "checked", "renamed", "committed"; null: none),
  // or any of several parted by '|' ("checked|waiting"). "waiting" is reached once in a commit
  // that finds the commit lock of the file it replaces held by another save's commit, before it
  // waits. `step` must outlive the saves.
  static void stopAtStepForTests(const char* step);

 private:
  void begin(const std::string& name, mode_t newFileMode);
  // The two ways of making the temporary file (file_save.cpp).
  bool makeUnnamed(mode_t newFileMode);
  void makeNamed(mode_t newFileMode);
  // Whether the target's name still names the file that was there when the save began (or
  // still names nothing).
  bool replacesWhatItBeganFrom() const;
  // Whether `name` in the folder is the file that was at the target when the save began: the
  // same device, inode and kind of file, and (where the file system keeps it) the same birth
  // time, since a file removed and made again may get the freed inode number back.
  bool isTheReplacedFile(const std::string& name) const;
  friend class SaveSet;
  // The steps of commit(), each false with error() set: the new content flushed to the disk;
  // the locks and the target checked; the rename, then the mark taken off the new file; the
  // descriptor handed over or closed and the folder flushed.
  bool flush();
  bool lockCommit(const std::vector<const LockFile*>& guards);
  void unlockCommit();
  bool check(const std::vector<const LockFile*>& guards);
  bool keepAttributesOf(const struct stat& replaced, bool groupKept);
  bool putInPlace();
  void unmark();
  void finish(int* kept);
  bool renamed() const { return renamed_; }

  Folder ownFolder_;
  const Folder* folder_ = nullptr;
  std::string name_;
  std::string temporaryName_;
  int fd_ = -1;
  int error_ = 0;
  bool replacedExists_ = false;
  struct stat replaced_ {};
  // The birth time of the replaced file in nanoseconds, or -1 where the file system keeps none.
  long long replacedBirth_ = -1;
  bool markedByAttribute_ = false;
  bool markedByMode_ = false;
  // The permission bits given to the new file from the one it replaces (-1: none given).
  mode_t keptMode_ = static_cast<mode_t>(-1);
  bool renamed_ = false;
  // The descriptor of the replaced file through which its commit lock is held (-1: none).
  int commitLockFd_ = -1;
};

// The files of one change that are saved together (the store's users and groups), each by its
// own save. commit() flushes every one, takes the commit lock of every file replaced (in the
// order of the files, so two changes of the same files never wait on each other for good),
// then checks every lock and every target, and only
// then renames them one after the other: no check comes between two renames, so a lock file
// removed or replaced meanwhile never leaves a change half saved and reported failed. A rename
// that the file system refuses after another was made (a failing disk) leaves the files renamed
// before it saved, and failedName() names the first that is not. A set not committed gives its
// saves up.
class SaveSet {
 public:
  SaveSet() = default;
  SaveSet(const SaveSet&) = delete;
  SaveSet& operator=(const SaveSet&) = delete;

  // A save whose content is written whole.
  void add(std::unique_ptr<FileSave> save);
  bool commit(std::initializer_list<const LockFile*> guards);
  bool commit(const std::vector<const LockFile*>& guards);
  int error() const { return error_; }
  // The plain name of the file whose save failed.
  const std::string& failedName() const { return failedName_; }

 private:
  bool fail(const FileSave& save);

  std::vector<std::unique_ptr<FileSave>> saves_;
  int error_ = 0;
  std::string failedName_;
};

}  // namespace file
}  // namespace plat
