#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace halvorn {

class pv_errs;

// The one way the library opens a file it reads. A named pipe without a writer would block an
// ordinary open for good, and a device may never end, so the open never waits: it refuses
// anything that is not a regular file at once, and a regular file is then read with ordinary
// blocking reads.
//
// The descriptor of the regular file `path` opened for reading (close-on-exec), or -1 with
// errno set: the open's own error, EISDIR for a folder, EINVAL for a named pipe, a device or
// a socket; `notRegular` (when given) then tells the second case from the first. `info`,
// when given, receives the file's status.
int openRegularFileForReading(const std::string& path, bool* notRegular = nullptr, struct stat* info = nullptr);

// The same as a stream for reading. On failure records in `errs` (when given) 269 with the
// path for something that is not a regular file, else 256 with the path, "r" and the
// operating system's text, and returns null.
std::FILE* openRegularFileStream(const std::string& path, pv_errs* errs);

// A file that the library writes in place, by path, through the one open for writing
// (platform/file/write_open.h): what is not a regular file is refused at once, a named pipe
// without a reader included, which would block an ordinary open for writing for good. `flags`
// holds O_WRONLY or O_RDWR with O_APPEND, O_TRUNC, O_CREAT and O_EXCL as wanted (O_TRUNC takes
// effect only on a regular file); `newFileMode` is that of a file the open makes. Files that
// are replaced whole go through the one save (openConfigFile), locks through the one lock.
//
// With pv_links::refuse a symbolic link at the path is never followed and a file that has a
// second name (a hard link to a file elsewhere) is refused too, since it is written in place.
// `created` (when given) tells whether this open made the file; only a file it made may be
// given an owner or permissions. The descriptor, or -1 with errno set; `notRegular` (when
// given) then tells a refusal (plat::file::refusalReason) from the open's own error.
enum class pv_links { follow, refuse };
int openRegularFileForWriting(const std::string& path, int flags, mode_t newFileMode, pv_links links,
                              bool* notRegular = nullptr, bool* created = nullptr, struct stat* info = nullptr);

// The whole regular file `path` into `bytes`, at most `maxBytes` of it; false (errno set,
// `notRegular` as above) when it cannot be opened or read, or is larger (EFBIG).
bool readRegularFile(const std::string& path, std::string& bytes, std::size_t maxBytes, bool* notRegular = nullptr);

}  // namespace halvorn
