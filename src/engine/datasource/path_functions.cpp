#include "eng/path_functions.h"

namespace raxoeng {

PAL::FilePath makeAbsolutePath(const PAL::FilePath& path) {
    PAL::FilePath absolute = path;
    if (path.isRelative()) {
        absolute = PAL::FilePath::currentDirectory();
        absolute.append(path);
    }
    absolute.normalize();
    return absolute;
}

void makeRelativePath(const PAL::FilePath& path, const PAL::FilePath& base, PAL::FilePath& out) {
    if (base.isEmpty() || !path.sameRoot(base)) {
        out.clear();
        return;
    }
    out = path.relativeTo(base, true);
}

}  // namespace raxoeng
