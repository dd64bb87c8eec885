#pragma once
// The one open of a file that the system writes. Every write of every library opens its file
// here (directly, or through the one save of file_save.h and the one lock of lock_file.h).
//
// Contract, for every open made here:
// - The file is opened relative to a folder held by descriptor, by a plain name: a name with a
//   '/' in it (or "", "." or "..") is refused with EXDEV and nothing is opened. A symbolic link
//   swapped into a part of the folder's path after the folder was opened cannot redirect it.
// - The open is O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC: a symbolic link at the name is refused
//   (ELOOP), a named pipe or a device never keeps it waiting. O_NONBLOCK is cleared once the
//   file is known to be regular; anything else is refused at once (EISDIR for a folder,
//   EINVAL for a named pipe, a device or a socket) and closed.
// - O_CREAT is carried out as O_EXCL first: `created` then tells whether this very open made
//   the file. Only such a file may be given an owner or a mode, and only through its
//   descriptor (fchown, fchmod): a file that was there is never changed.
// - O_TRUNC takes effect only after fstat has shown a regular file (and, for a file written
//   in place, one of one name).
// - `inPlace` (a file written in place: an appended log) refuses a file with a second name
//   (EMLINK): a hard link put in its place must not make the system write a file elsewhere.
//   A file that the one save replaces by rename needs no such check.
// On failure -1 with errno set; refusalReason() tells a refusal from the open's own error.

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>

namespace plat {
namespace file {

// A folder held open (read-only, close-on-exec) for the opens made relative to it. Checks of
// the folder are made on this descriptor (status()), never on its path again.
class Folder {
 public:
  Folder() = default;
  // Opens `path` (its own symbolic links are followed: the caller checks the folder it got
  // through status()); isOpen() false with errno set when it is no folder or cannot be opened.
  explicit Folder(const std::string& path);
  // A folder already held by the descriptor `fd` (opened O_RDONLY | O_DIRECTORY), which it
  // takes over and closes when it goes.
  static Folder adopt(int fd);
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The folder's status, from its descriptor.
  bool status(struct stat& info) const;
  // Flushes the folder's entries (a rename made in it) to disk.
  bool sync() const;
  // A second descriptor of the same folder, for an object that outlives this one.
  Folder duplicate() const;

 private:
  int fd_ = -1;
};

// Whether `name` is a plain file name: not empty, no '/', not "." or "..".
bool isPlainName(const std::string& name);

// `path` split into its folder ("." when none, "/" for the root) and its last part.
void splitPath(const std::string& path, std::string& folder, std::string& name);

// The one open for writing (the contract above). `flags` holds O_WRONLY or O_RDWR, with
// O_APPEND, O_CREAT, O_EXCL and O_TRUNC as wanted; `mode` is that of a file the open makes.
int openForWriting(const Folder& folder, const std::string& name, int flags, mode_t mode, bool inPlace,
                   bool* created = nullptr, struct stat* info = nullptr);

// The same for a regular file opened for reading only (a lock taken for reading by an
// account that may not write it).
int openForReading(const Folder& folder, const std::string& name, struct stat* info = nullptr);

// What a path's last part may be when a path (not a folder and a name) is given.
enum class LinkAtPath {
  refuse,  // a symbolic link there is refused (ELOOP): files in folders that others may write
  resolve  // a symbolic link there of this account or of root (SavePlace, save_place.h: the
           // operator's or the user's own) is resolved once to the file it names, which is then
           // opened (or replaced) in its own folder by its plain name; another account's link is
           // refused (ELOOP)
};

// Keeps `fd` when it is a regular file, made an ordinary blocking descriptor: 0. Otherwise
// closes it and gives the error (EISDIR for a folder, EINVAL for anything else but a regular
// file, or fstat's own).
int keepOnlyRegular(int fd, struct stat& status);

// `path`, or for a symbolic link there the path of what it names (read once; a link that leads
// to no file yet gives where it leads).
std::string resolvedPath(const std::string& path);

// The file a path stands for: its folder opened, and its plain last name. With
// LinkAtPath::resolve a symbolic link of this account or of root at the path is first resolved
// to what it names (SavePlace), another account's refused with ELOOP. False
// with errno set when the folder cannot be opened or the path has no last name.
bool placeOf(const std::string& path, LinkAtPath links, Folder& folder, std::string& name);

// The one open for writing of a path: its folder is opened, then the file by its last name.
int openForWriting(const std::string& path, int flags, mode_t mode, bool inPlace, LinkAtPath links,
                   bool* created = nullptr, struct stat* info = nullptr);

// Why this account can never put a file at `name` in `folder` by the one save (a new file made
// in the folder and renamed over the name), as an errno; 0 when it can. EACCES: it may not make
// a file in the folder; EROFS: the folder is on a read-only file system; EPERM: the folder is
// sticky (a shared 1777 folder) and the file there belongs to another account, which only that
// account (or the folder's owner) may replace. Such an account takes no lock on the file: a lock
// of one that can never save would only keep out those who can.
int replaceRefusal(const Folder& folder, const std::string& name);

// The reason of a refusal by the opens, lock and save of this folder, as a phrase ("it is a
// symbolic link, which is never followed", ...); null for an error that is no refusal (the
// operating system's own: a missing file, a permission denied, a full disk).
const char* refusalReason(int error);
// The reason of any failure: refusalReason, else the operating system's own text.
std::string failureReason(int error);

}  // namespace file
}  // namespace plat
