#pragma once
// The engine's rules for recording a data file's path: absolute against the process's
// working folder, and relative to a project's home folder.

#include "pal/file_path.h"

namespace raxoeng {

// A relative path joined to the current directory (so it must be a POSIX path with the
// user-default locale), an absolute one kept in its namespace and locale. A ".." is resolved
// by the file system (PAL::FilePath::absoluteName), never folded as text, except in a path
// with a drive or network share, which this system cannot ask; empty and "." segments go.
PAL::FilePath makeAbsolutePath(const PAL::FilePath& path);

// `out` becomes `path` relative to the folder `base`; it is cleared instead when the base
// is empty or the two have no common root.
void makeRelativePath(const PAL::FilePath& path, const PAL::FilePath& base, PAL::FilePath& out);

}  // namespace raxoeng
