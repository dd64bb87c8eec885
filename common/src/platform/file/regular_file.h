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

// The one open of a file to be written: `flags` holds O_WRONLY or O_RDWR, with O_APPEND,
// O_TRUNC, O_CREAT, O_EXCL and O_NOFOLLOW as wanted; `mode` is that of a file the open makes.
// The rules of openRegularFile hold (a named pipe without a reader is refused with EINVAL, it
// is never waited for), and nothing is cut short before the file is known to be regular
// (O_TRUNC takes effect only then). With O_CREAT, `created` (when given) tells whether this
// open made the file: only then may the caller give it an owner or permissions. With
// `oneName`, a file that has more than one name (a hard link to a file elsewhere) is refused
// with EMLINK; with O_NOFOLLOW a symbolic link at the path is refused with ELOOP.
int openRegularFileForWriting(const std::string& path, int flags, mode_t mode, bool oneName = false,
                              bool* created = nullptr, struct stat* info = nullptr);

}  // namespace file
}  // namespace plat
