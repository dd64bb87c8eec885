#pragma once
// Opening a file that must be a regular file: the one open shared by the common library and
// the parser library.

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace plat {
namespace file {

// Opens `path` with `flags` (and `mode` for a file the open creates) when it names a regular
// file (a file opened for writing through openRegularFileForWriting, below), close-on-exec and with ordinary blocking reads and writes; -1 with errno set
// otherwise: the open's own error, EISDIR for a folder, EINVAL for any other kind of file
// (a named pipe, a device, a socket; a named pipe opened for writing without a reader among
// them). The open itself never waits: a named pipe without a writer would block it for good,
// and a device may never end. `info`, when given, receives the file's status.
int openRegularFile(const std::string& path, int flags = O_RDONLY, mode_t mode = 0, struct stat* info = nullptr);

// A path opened for writing by the one open for writing (write_open.h), whose rules hold:
// `flags` holds O_WRONLY or O_RDWR, with O_APPEND, O_TRUNC, O_CREAT, O_EXCL and O_NOFOLLOW as
// wanted; `mode` is that of a file the open makes. With O_NOFOLLOW a symbolic link at the
// path is refused with ELOOP; without it, a link there is resolved once to the file it names,
// which is then opened in its own folder. With O_CREAT, `created` (when given) tells whether
// this open made the file: only then may the caller give it an owner or permissions. With
// `oneName` (a file written in place), a file that has more than one name is refused with
// EMLINK.
int openRegularFileForWriting(const std::string& path, int flags, mode_t mode, bool oneName = false,
                              bool* created = nullptr, struct stat* info = nullptr);

}  // namespace file
}  // namespace plat
