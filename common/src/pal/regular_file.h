#pragma once
// Opening a data file that must be a regular file.

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace PAL {

// Opens `path` with `flags` (and `mode` for a file the open creates) when it names a regular
// file, close-on-exec and with ordinary blocking reads and writes; -1 with errno set
// otherwise: the open's own error, EISDIR for a folder, EINVAL for any other kind of file
// (a named pipe opened for writing without a reader among them).
// The open itself never waits: a named pipe without a writer would block it for good, and a
// device may never end. `info`, when given, receives the file's status.
int openRegularFile(const std::string& path, int flags = O_RDONLY, mode_t mode = 0, struct stat* info = nullptr);

// The cause of a failed open of a data file, for the user's message: the error that
// `openRegularFile` (or another open) left in errno, as a short sentence ("The file does not
// exist", "The path is a folder", "Permission denied", ...).
std::wstring openFailureText(int error);

}  // namespace PAL
