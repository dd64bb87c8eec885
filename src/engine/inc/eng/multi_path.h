#pragma once
// Where a project keeps the location of one data file: the path relative to the project
// home, the full (absolute, normalised) path, its network form, and the path resolved
// from them for use now. All four are empty Windows-namespace paths with the user-default
// locale after construction.
//
// Recording (assign), resolving, rebasing and the XML element come with the project layer.

#include "pal/file_path.h"

namespace raxoeng {

class MultiPath {
public:
    MultiPath();

    PAL::FilePath fullPath() const { return m_full; }
    bool isFullEmpty() const { return m_full.isEmpty(); }
    PAL::FilePath resolvedPath() const { return m_resolved; }
    bool isResolvedEmpty() const { return m_resolved.isEmpty(); }

private:
    PAL::FilePath m_relative;
    PAL::FilePath m_full;
    PAL::FilePath m_network;
    PAL::FilePath m_resolved;
};

}  // namespace raxoeng
