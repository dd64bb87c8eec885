#pragma once

#include <sys/types.h>

#include <cstdio>

namespace halvorn {

class pv_errs;

// Opens a configuration file with fopen semantics after turning every "\" of the path into
// "/". A file opened for writing ("w") is written to a temporary file in the same folder,
// which replaces the named file (keeping its permissions) only when fclose finds every write
// and the flush to disk done; otherwise the old file stays as it was. A file written anew
// gets `newFileMode` (less the umask). On failure records 256 with the path as given, the
// mode and the operating system's text, and returns null.
FILE* openConfigFile(const char* path, const char* mode, pv_errs* errs, mode_t newFileMode = 0666);

}  // namespace halvorn
