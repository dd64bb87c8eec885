#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <vector>

namespace plat {
namespace file {
class LockFile;
class SaveSet;
}  // namespace file
}  // namespace plat

namespace halvorn {

class pv_errs;
class pv_save_place;
struct pv_file_stamp;

// Opens a configuration file with fopen semantics; the path is the bytes given, as on every read
// (a "\" is an ordinary byte of a name). A file opened for writing ("w") is written by the one
// save (platform/file/file_save.h) at the place of pv_save_place.h: a symbolic link is followed
// only when no other account can change where it leads, and any other is refused with 272. The
// save writes a temporary file in the same folder, which replaces the named file (keeping its permissions)
// only when fclose finds every write and the flush to disk done; otherwise the old file stays
// as it was. After a save that succeeded, what saves of that folder cut short left is removed
// (FileSave::removeLeftovers; the store's files and sessions are swept by their own roads,
// under the store's locks). A file written anew gets `newFileMode` (less the umask). On failure records 256
// with the path as given, the mode and the operating system's text, and returns null.
//
// Every other file is opened through the one open for writing (pv_regular_file.h): a path
// that names no regular file (a named pipe, a device, a folder) is refused at once with 272,
// which names the path and the reason.
FILE* openConfigFile(const char* path, const char* mode, pv_errs* errs, mode_t newFileMode = 0666);

// How a save ("w") replaces its file.
struct pv_save_rules {
  mode_t newFileMode = 0666;
  // When given, handed the new file before anything is written to it (its owner, group and
  // mode while nothing is replaced); a file replaced then hands the new one its owner (to the
  // superuser), group and permissions at the commit, as every save does.
  std::function<void(int fd)> onCreate;
  // When given, the place worked out by the save's guard (pv_save_guard::place()), which the
  // save then replaces in place of working out the path again; it outlives the open file.
  const pv_save_place* place = nullptr;
  // When given, the lock that guards the file (held by the caller until the file is closed):
  // the rename is made only while it still holds the lock file at its name, checked under it
  // just before (plat::file::LockFile::stillHeld); otherwise the save fails and the old file
  // stays.
  const plat::file::LockFile* lock = nullptr;
  // When given, a second lock that guards the file the same way (older builds' lock file beside
  // a link, pv_save_guard.h), checked with the first.
  const plat::file::LockFile* olderLock = nullptr;
  // Further locks that guard the file the same way (the store's locks beside the files its
  // links reach, pv_security_lock.h), checked with the first.
  std::vector<const plat::file::LockFile*> moreLocks;
  // When given, the file (or its absence) that the save's guard compared with what was read
  // (pv_save_guard): the save replaces only that file, else it fails (ESTALE) and the file stays.
  const pv_file_stamp* compared = nullptr;
  // When given, the save is not put in place when the file is closed: it joins this set of the
  // files of one change, which the caller commits once they are all written
  // (plat::file::SaveSet: every lock checked before the first rename). Until then the old file
  // stands; a set not committed gives the save up.
  plat::file::SaveSet* together = nullptr;
  // For a file written whole from a text (pv_xml_dom_helper::saveFile): the most bytes its
  // reader takes; a larger text is not written (0: no such bound).
  std::size_t mostBytes = 0;
  // Set for the security store's files and sessions, whose leftovers the store sweeps under its
  // own locks: such a save does not sweep its folder when it closes.
  bool sweptByItsStore = false;
};
FILE* openConfigFile(const char* path, const char* mode, pv_errs* errs, const pv_save_rules& rules);

}  // namespace halvorn
