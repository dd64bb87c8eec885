#pragma once
// Opening a file that must be a regular file: the one open shared by the common library and
// the parser library.

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace plat {
namespace file {

// Opens `path` with `flags` (and `mode` for a file the open creates) when it names a regular
// file, close-on-exec and with ordinary blocking reads and writes; -1 with errno set
// otherwise: the open's own error, EISDIR for a folder, EINVAL for any other kind of file
// (a named pipe, a device, a socket; a named pipe opened for writing without a reader among
// them). The open itself never waits: a named pipe without a writer would block it for good,
// and a device may never end. `info`, when given, receives the file's status.
int openRegularFile(const std::string& path, int flags = O_RDONLY, mode_t mode = 0, struct stat* info = nullptr);

}  // namespace file
}  // namespace plat
