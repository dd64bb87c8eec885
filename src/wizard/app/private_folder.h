#pragma once
// A folder that only the current user may use: made 0700 when missing, refused when it is a
// symlink, belongs to another user or is open to others.

#include <stdexcept>
#include <string>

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

  // The folder of the single-instance lock and hand-over socket:
  // $XDG_RUNTIME_DIR/halvorn-parvexwizard, else <crash folder>/parvexwizard-<host name> (the
  // crash folder made when missing); never in a folder other accounts may write.
  static std::string instanceFolder();

  // The folder of crash reports: ${XDG_CACHE_HOME:-~/.cache}/halvorn.
  static std::string crashFolder();
};

}  // namespace wizard
