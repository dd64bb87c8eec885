#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>

namespace halvorn {

class pv_errs;
class pv_save_place;
class pv_security_lock;
struct pv_save_rules;

// What a reader saw of a local file when it began to read it: the file's identity, size and
// times (or that there was no file). A file written since, in place or by a replacement, no
// longer matches. Taken before the reading starts, so that a change during the reading counts
// as a change after it.
struct pv_file_stamp {
  bool taken = false;   // false: nothing local was read (a fetched file, a buffer, no read)
  std::string path;     // the name the file was read under
  // Where the file stands, whatever name it was given ("./g.dat", "/srv/g.dat", a link to
  // it): its folder's device and inode and its own name there.
  bool placed = false;
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  std::string name;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  // The stamp of the local file `path` as it stands; not taken for a URL or an empty name.
  static pv_file_stamp of(const std::string& path);
  // The stamp of the file at `place`, under the place's path.
  static pv_file_stamp at(const pv_save_place& place);
  bool sameFileAs(const pv_file_stamp& other) const;
  // Takes the identity, size and times of the file of status `status` (which exists).
  void take(const struct stat& status);
  // Whether `other` names the file of this stamp: the same place, or the same file.
  bool samePlaceAs(const pv_file_stamp& other) const;
};

// The guard of one save of a server file that an object read, changed and now writes back.
// Two objects that read the file before either saved must not both replace it, the later one
// silently undoing the earlier one's change. The guard works out where the file stands once
// (pv_save_place.h: a symbolic link only when no other account can change where it leads,
// any other refused with 272), and its lock, its compare and the save (through saveRules())
// all use that one place. It takes the exclusive lock (the one lock, pv_security_lock) on the
// permanent lock file "<name>.lock" beside the file the place reaches (an operator's own link
// leads the lock to its target, so one file has one lock whatever name reaches it; made once
// with the access of the file, never removed; in a sticky shared folder another account's file
// at that name, which no saver of the file could have made, is passed by and the file itself is
// locked instead), and lets the save go on only while the file at
// the place still is the one the object read; the save checks the lock again just before its
// rename (saveRules()). Saved through a link, it also holds the lock file of older builds,
// "<name>.lock" beside the link, exclusively and checked the same way, where that is a regular
// file already (never made): an older build's save through the link and this one exclude each
// other.
// Otherwise it records 278 (changed since it was read) or 279 (the lock not had: held by
// another save beyond the wait, or a lock file that cannot be opened, with the reason), and
// nothing must be written. A save to a file the object did not read (a new file, a copy saved
// elsewhere, a fetched file saved locally) is not compared, but still takes the lock. After
// the file was written, written() gives the stamp that the object keeps for its next save,
// taken while the lock is still held.
class pv_save_guard {
 public:
  pv_save_guard(const std::string& path, const pv_file_stamp& asRead, pv_errs& errs);
  ~pv_save_guard();
  pv_save_guard(const pv_save_guard&) = delete;
  pv_save_guard& operator=(const pv_save_guard&) = delete;

  bool allowed() const { return allowed_; }
  pv_file_stamp written() const;
  // The rules of the save this guard allows: the save replaces the file at the guard's place.
  pv_save_rules saveRules() const;

 private:
  // Whether the file reached stands at the name given (no link led elsewhere): its lock file is
  // then the one older builds lock too.
  bool atNamedPlace() const;

  std::string path_;
  std::unique_ptr<pv_save_place> place_;
  std::unique_ptr<pv_security_lock> lock_;
  std::unique_ptr<pv_security_lock> olderLock_;  // the older builds' lock beside a link, when there
  pv_file_stamp compared_;  // the file at the place when the lock was had
  bool allowed_ = false;
};

}  // namespace halvorn
