#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/file/write_open.h"

namespace plat {
namespace file {

// Where a file named by a path is saved, worked out once for its lock and its save, which then
// work through the folder descriptor held here by a plain name, never through the path again.
//
// The system's files lie in folders that another account may write (the configuration folder
// shared with the web server's account, a shared project folder), so a symbolic link at the
// name is taken only when no other account can change where it leads: the link (and every link
// met at the name it leads to) belongs to the running account or to root. The folders on the way
// to its target are opened as the direct path to the target would open them, no more: an
// account that may change such a folder could change the file at the direct path just as well
// (the kernel's protected-links rule, which applies on both ways, judges the links among them).
// Such a link (an operator's or a user's own) is resolved once, here, by descriptors; the file
// is then saved in its target's folder by its plain name. Another account's link is refused
// with its path (ok() false, refusal() names its owner) and nothing is made anywhere. A link
// followed leads the lock too: one file has one lock, whatever name reaches it, so a lock file
// is made beside the file reached (folder(), name()), never beside the link.
//
// A name is taken as the bytes given: a '\' is an ordinary byte of a name.
class SavePlace {
 public:
  explicit SavePlace(const std::string& path);
  SavePlace(const SavePlace&) = delete;
  SavePlace& operator=(const SavePlace&) = delete;

  // Whether the place was found; otherwise error() (an errno: ELOOP for a refused link) and
  // refusal() (empty for the operating system's own errors) tell why.
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  const std::string& refusal() const { return refusal_; }

  const std::string& path() const { return path_; }
  // The folder that holds the file and its plain name there (a link's target, or the path's
  // own last part).
  const Folder& folder() const;
  const std::string& name() const { return name_; }
  // The folder of the path as given and the path's last part.
  const Folder& namedFolder() const { return named_; }
  const std::string& namedName() const { return namedName_; }
  const std::string& namedFolderPath() const { return namedFolderPath_; }

  // The path, as shown, of the file `name` beside the file reached (its lock file).
  std::string pathOf(const std::string& name) const;

  // The file's status as it stands now (never through a link); false when there is none.
  bool status(struct stat& info) const;

 private:
  void resolve();
  bool follow(int linkFd, int& folderFd, int& hops);

  std::string path_;
  std::string namedFolderPath_;
  std::string folderPath_;  // the folder of the file reached, as shown
  std::string namedName_;
  Folder named_;
  Folder target_;  // open only when a link was followed
  std::string name_;
  int error_ = 0;
  std::string refusal_;
};

}  // namespace file
}  // namespace plat
