#pragma once
// A folder that only the current user may use: made 0700 when missing, refused when it is a
// symlink, belongs to another user or is open to others.

#include <stdexcept>
#include <string>

struct stat;

namespace wizard {

class PrivateFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PrivateFolder {
 public:
  // Makes `path` (its parent must exist) and checks it; throws PrivateFolderError when it
  // cannot be made or is not private.
  static std::string prepare(const std::string& path);

  // A descriptor (O_PATH) of the folder `path`, checked private as opened; throws
  // PrivateFolderError when it cannot be opened or is not private.
  static int open(const std::string& path);

  // Makes `path` (0700; its parent must exist) when missing and checks that it is this
  // account's own or root's, through a link of this account's own or root's; its mode is not
  // judged (a cache folder of 0755, or one moved to a scratch disk and linked). The folder for
  // the wizard's own private folder; throws PrivateFolderError naming the owner otherwise.
  static std::string ownFolder(const std::string& path);

  // The folder of the single-instance lock and hand-over socket:
  // $XDG_RUNTIME_DIR/halvorn-parvexwizard when XDG_RUNTIME_DIR names a folder of the user's own
  // that only the user may write in, else <crash folder>/parvexwizard-<whole host name> (the
  // crash folder made when missing, and taken as ownFolder takes it); never in a folder other
  // accounts may write. HOME and XDG_CACHE_HOME of another account (sudo -E) are passed over
  // for the account's own home, so that nothing of this account's is left in another's.
  static std::string instanceFolder();

  // The folder of crash reports: ${XDG_CACHE_HOME:-~/.cache}/halvorn; XDG_CACHE_HOME counts
  // only when it is an absolute path, and the cache folder is made (0700) when missing. It is
  // taken as the instance folder's parent is (ownFolder): a link or a mode of 0755 is the user's.
  static std::string crashFolder();

 private:
  // Refuses (PrivateFolderError) a folder whose `info` is not a private folder of this user.
  static void checkPrivate(const std::string& path, const struct stat& info);
};

}  // namespace wizard
