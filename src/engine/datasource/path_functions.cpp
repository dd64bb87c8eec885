#include "eng/path_functions.h"

#include <string>

#include "pal/utf8_lenient.h"

namespace raxoeng {

PAL::FilePath makeAbsolutePath(const PAL::FilePath& path) {
    if (!path.rootText().empty()) {
        // A drive or a network share of a stored Windows path: no file system here to ask,
        // and Windows itself folds ".." as text.
        PAL::FilePath absolute = path;
        absolute.normalize();
        return absolute;
    }
    // A path of this system: ".." is what the file system makes of it (after a link it
    // leads beside the link's target), never folded as text.
    std::string name = path.isRelative() ? std::string() : std::string("/");
    for (std::size_t i = 0; i < path.segmentCount(); ++i) {
        if (i > 0) name += '/';
        name += PAL::fileNameToBytes(path.segment(i));
    }
    const std::wstring absolute = PAL::fileNameToWide(PAL::FilePath::absoluteName(name));
    if (path.isRelative()) return PAL::FilePath(absolute, PAL::FilePath::kNameSpacePosix);
    return PAL::FilePath(absolute, path.nameSpace(), path.locale());
}

void makeRelativePath(const PAL::FilePath& path, const PAL::FilePath& base, PAL::FilePath& out) {
    if (base.isEmpty() || !path.sameRoot(base)) {
        out.clear();
        return;
    }
    out = path.relativeTo(base, true);
}

}  // namespace raxoeng
