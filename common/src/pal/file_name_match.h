#pragma once

#include <string>
#include <vector>

namespace PAL {

// File names in vendor folders, whose software writes them in one case while copies from
// other systems may carry another. Names are UTF-8 paths with '/' separators; only ASCII
// letters are folded. Listings are sorted by name, so a result never depends on the order
// in which the file system lists a folder.

// The names in `folder` other than "." and "..", sorted; none when it cannot be listed.
std::vector<std::string> sortedFolderNames(const std::string& folder);
// The same, telling a folder that cannot be opened (`opened` false, no names) from a listing
// that failed part way (`readFailed` true, the names read so far).
std::vector<std::string> sortedFolderNames(const std::string& folder, bool& opened, bool& readFailed);

// `path` when something exists under it; otherwise the path of the first name (in sorted
// order) in its folder that equals its last component without regard to case; `path`
// itself when there is none or the folder cannot be listed. A path without '/' is looked
// up in the current folder and the result has no folder either.
std::string findFileNoCase(const std::string& path);

// The file-system path of a path text in any letter case: each component (between '/'
// separators), from the first on, is kept as written when something exists under it, or else
// becomes the one name in its folder that equals it without regard to ASCII case (the
// byte-wise smallest when several do). From the first component that matches nothing, the rest
// is kept as written. A leading '/' and a trailing separator are kept; empty components are
// dropped. No other byte changes: a '\' is part of a name ("back\slash" stays one
// component). "PDATA/1/1R" finds "pdata/1/1r".
std::string resolvePathNoCase(const std::string& path);

}  // namespace PAL
