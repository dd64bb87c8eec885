#pragma once

// Finding one's way around the file system: path status, the normal form of a path text,
// recursive searches and listings by extension. Paths are texts with backslashes; every
// operating-system call goes through PAL::resolvePathNoCase, so names match without regard
// to ASCII case. Listings are sorted by name, and directories reached through a symbolic
// link are not entered, no directory is walked twice and no walk goes deeper than 64 levels,
// so every walk ends. A path text holding a NUL byte names nothing (status -1, no entries).
// A directory that cannot be opened holds nothing; a listing that fails part way is
// CAIDAFileException 97 (logged at level 256).

#include <set>
#include <string>
#include <vector>

namespace ZDAL::AIDA {

enum PathStatus {
  kPathDirectory = 1,
  kPathFile = 2,
  kPathMissing = 3,
  kPathUnreadable = 4,  // no read permission, or a writer holds a lock on it
  kPathReadOnly = 5,    // no write permission, or another open file holds a lock on it
  kPathOther = -1,
};

// The path with one trailing '/' dropped (not of "/" itself); every other byte as given
// (blanks, '\' and letter case alike).
std::string NormalizePath(const std::string& text);
// The PathStatus of the normal form of `path`; never throws, never opens for writing.
int GetPathStatus(const std::string& path);
// Whether a file (not a directory) named `name` (any case) lies in `directory` or below.
bool FindFileRecursive(const std::string& directory, const std::string& name);
// The format id of the first file directly in `directory` (in name order) whose name has one,
// with `path` set to that file's path; -1 (path untouched) when none has.
int FormatIdFromDirectory(std::string& path, const std::string& directory);
// FormatIdFromDirectory, or 1 (XMASS) when none has an id but a "FID" file lies below.
int FormatIdFromDirectoryTree(std::string& path, const std::string& directory);

// Orders directory paths by the number that their last component starts with (0 for none),
// then by text.
struct NumericLastComponentLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// Adds every directory at or below `directory` that directly holds a file named `name`.
void GetPathOf(std::set<std::string>& out, const std::string& directory, const std::string& name);
void GetPathOf(std::set<std::string, NumericLastComponentLess>& out, const std::string& directory,
               const std::string& name);

// The paths of the files directly in `directory` whose extension (FileExtension) equals
// `extension` without regard to case, in name order.
void FindFilesWithExtension(std::vector<std::string>& out, const std::string& directory, const std::string& extension);

}  // namespace ZDAL::AIDA
