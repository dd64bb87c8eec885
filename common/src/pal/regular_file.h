#pragma once
// Opening a data file that must be a regular file.

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace PAL {

// Opens `path` when it names a regular file, never waiting on a pipe or a device: see
// plat::file::openRegularFile, which it calls.
int openRegularFile(const std::string& path, int flags = O_RDONLY, mode_t mode = 0, struct stat* info = nullptr);

// The cause of a failed open of a data file, for the user's message: the error that
// `openRegularFile` (or another open) left in errno, as a short sentence ("The file does not
// exist", "The path is a folder", "Permission denied", ...).
std::wstring openFailureText(int error);

}  // namespace PAL
