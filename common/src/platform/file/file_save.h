#pragma once
// The one save of a file that the system replaces whole.
//
// Contract:
// - The new content is written to a temporary file made with O_EXCL (by the one open) in the
//   target's own folder, held by descriptor; commit() then fsyncs it, renames it over the
//   target's plain name in that folder, and fsyncs the folder (where the file system can). A save never writes into the
//   old file: a failure at any point leaves the old file as it was, and a second name of the
//   old file (a backup made with hard links) keeps the old content.
// - What stands at the target's name must be a regular file or nothing: a symbolic link (with
//   LinkAtPath::refuse), a folder, a named pipe, a device or a socket is refused at once
//   (ok() false, error() as for the one open) and nothing is made. The number of names of the
//   old file does not matter: its name is replaced.
// - The temporary file is the only file given an owner or a mode, through its descriptor:
//   keepAccessOfReplaced() gives it the group (and, to the superuser, the owner) and the
//   permission bits of the file it replaces; a caller with its own rule uses fd() itself.
// - The temporary file has a short name of its own, ".~<16 hex digits>.tmp", in the target's
//   folder, whatever the target's name: every name the file system allows can be saved. It is
//   locked (an exclusive lock on the whole file, through the save's descriptor) from the moment
//   it is made: a file of that name that nobody holds locked is what a save cut short by the end
//   of its process left (removeLeftovers).
// - A save not committed removes its temporary file when it goes.
// The caller that must not lose another's change holds the one lock (lock_file.h) from before
// it reads until after commit(), and hands that lock to commit(), which checks it again just
// before the rename.

#include <sys/stat.h>

#include <string>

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
  // A save of `path` (its folder opened here).
  FileSave(const std::string& path, mode_t newFileMode, LinkAtPath links);
  ~FileSave();
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;

  bool ok() const { return fd_ >= 0; }
  int error() const { return error_; }
  // The descriptor of the new content.
  int fd() const { return fd_; }
  // The plain name of the temporary file in the target's folder (empty when none), for a
  // writer that must open it by name; the save still commits the file it made.
  const std::string& temporaryName() const { return temporaryName_; }
  // Lets go of the save's own lock on the temporary file, for a writer that opens it by name
  // and locks it itself (a file stream that locks what it opens); that writer's lock then marks
  // the file as in use.
  void unlockForWriterByName();
  // The file the save replaces, as it stood when the save began; null when there was none.
  const struct stat* replaced() const { return replacedExists_ ? &replaced_ : nullptr; }
  void keepAccessOfReplaced();
  // Writes all of `size` bytes at `data`; false (error() set) on a failure.
  bool write(const void* data, std::size_t size);
  // Puts the new content in place (see above); false with error() set, the old file kept.
  // With `guard`, the lock that guards the target: the rename is made only while it is still
  // held on the file its name names (LockFile::stillHeld), else ESTALE. With `kept`, the
  // descriptor of the new file is handed to the caller instead of being closed: its lock on
  // the whole file goes on from before the rename (a caller that locks the target itself
  // takes it over, LockFile's adopting constructor); -1 on failure.
  bool commit(const LockFile* guard = nullptr, int* kept = nullptr);
  // Gives the save up: the temporary file is removed, the old file kept.
  void abandon();

  // Whether `name` is the name of a temporary file of a save: ".~<16 hex digits>.tmp".
  static bool isTemporaryName(const std::string& name);
  // Whether `name` may be the name of a temporary file that a save of `target` (a plain name)
  // makes: any temporary name (isTemporaryName, which names no target), or the form of older
  // versions, "<target>.<pid>.<16 hex digits>.tmp". What a save cut short by the end of its
  // process leaves beside the target. The temporary names of this version are shared by every
  // target of the folder: only a caller whose lock guards every save made in the folder may
  // remove them by name alone; any other uses removeLeftovers.
  static bool isTemporaryNameOf(const std::string& name, const std::string& target);
  // Removes from `folder` what saves of `target` cut short left: files of the older form of
  // its own name, and temporary files of this version that no save holds locked (a save in
  // progress, of any target, holds its own). Called by the holder of the target's lock.
  static void removeLeftovers(const Folder& folder, const std::string& target);

 private:
  void begin(const std::string& name, mode_t newFileMode);

  Folder ownFolder_;
  const Folder* folder_ = nullptr;
  std::string name_;
  std::string temporaryName_;
  int fd_ = -1;
  int error_ = 0;
  bool replacedExists_ = false;
  struct stat replaced_ {};
};

}  // namespace file
}  // namespace plat
