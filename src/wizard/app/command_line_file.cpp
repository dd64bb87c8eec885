#include "app/command_line_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "pal/file_path.h"
#include "pal/utf8_lenient.h"
#include "pal/shown_name.h"

namespace wizard {

bool commandLineFile(int argc, const char* const* argv, std::wstring& file, std::string* refusal) {
  file.clear();
  if (refusal != nullptr) refusal->clear();
  int at = 1;
  if (argc == 3 && std::string(argv[1]) == "--") at = 2;
  if (argc > at + 1) return false;
  if (argc <= at) return true;
  const std::string given = argv[at];
  if (given.empty() || (at == 1 && given[0] == '-')) return false;
  // Any name the file system allows, UTF-8 or not, is taken without loss.
  std::string absolute = PAL::FilePath::absoluteName(given);
  const auto refuse = [&](const std::string& reason) {
    if (refusal != nullptr) *refusal = "the file '" + standardErrorText(PAL::fileNameToWide(given)) + "' " + reason;
    return false;
  };
  // Another instance opens the name in its own working folder: a relative name would name
  // another file there. Without a working folder (it was removed) there is no absolute name.
  if (absolute.empty() || absolute[0] != '/')
    return refuse("cannot be named: the working folder was removed (" + std::string(std::strerror(ENOENT)) + ")");
  // A name ending in "/" names a folder (a data folder of a vendor format, say): the system's
  // verdict on it decides ("Not a directory" for a file's name with a "/" after it), and a
  // folder is handed on without the "/".
  if (absolute.size() > 1 && absolute.back() == '/') {
    struct stat info {};
    if (::stat(absolute.c_str(), &info) != 0) return refuse("cannot be opened (" + std::string(std::strerror(errno)) + ")");
    absolute.pop_back();
  }
  file = PAL::fileNameToWide(absolute);
  return true;
}

std::string standardErrorText(const std::wstring& text) {
  return PAL::wideToUtf8Lenient(PAL::shownName(text));
}

}  // namespace wizard
