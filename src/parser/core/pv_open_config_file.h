#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>

namespace halvorn {

class pv_errs;

// Opens a configuration file with fopen semantics after turning every "\" of the path into
// "/". A file opened for writing ("w") is written by the one save (platform/file/file_save.h):
// a temporary file in the same folder, which replaces the named file (keeping its permissions)
// only when fclose finds every write and the flush to disk done; otherwise the old file stays
// as it was. A file written anew gets `newFileMode` (less the umask). On failure records 256
// with the path as given, the mode and the operating system's text, and returns null.
//
// Every other file is opened through the one open for writing (pv_regular_file.h): a path
// that names no regular file (a named pipe, a device, a folder) is refused at once with 272,
// which names the path and the reason.
FILE* openConfigFile(const char* path, const char* mode, pv_errs* errs, mode_t newFileMode = 0666);

// How a save ("w") replaces its file.
struct pv_save_rules {
  mode_t newFileMode = 0666;
  // A file of the security store: the path itself is replaced, never the target of a symbolic
  // link, and a path that holds a link or anything else but a regular file is refused with 272
  // (whoever may write the store's folders must not make the library replace a file elsewhere).
  // A second name of the file (a backup made with hard links) keeps the old content.
  bool storeFile = false;
  // When given, handed the new file before anything is written to it, in place of giving it
  // the owner, group and permissions of the file it replaces.
  std::function<void(int fd)> onCreate;
};
FILE* openConfigFile(const char* path, const char* mode, pv_errs* errs, const pv_save_rules& rules);

}  // namespace halvorn
