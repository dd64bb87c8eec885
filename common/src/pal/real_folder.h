#pragma once
// The folder the file system resolves for a name (its links and ".." followed, as the kernel
// follows them when it opens a name below it), found in one walk from the root: each name is
// looked up in the folder before it, by descriptor, so the work follows the name's length.
// realpath asks the file system again for every leading part of the name, and asking it for
// every folder of a name costs the cube of its depth.

#include <string>
#include <vector>

namespace PAL {

// The real folder of the absolute name `name` (bytes; "/" separated, "." and ".." and empty
// parts allowed), without a trailing "/" ("/" for the root); empty when a part is missing, is
// no folder, cannot be read, or links loop. `prefixes`, when given, receives the real folder of
// each leading part of the name's folders, in order: the real folder after its first part,
// after its first two, and so on (one entry per "/"-separated part, "." and ".." and empty
// parts included); it is left shorter when the walk stops early.
std::string realFolderOf(const std::string& name, std::vector<std::string>* prefixes = nullptr);

}  // namespace PAL
