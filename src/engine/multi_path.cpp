/*
 * Starts the four paths of a MultiPath in the Windows name space.
 */
#include "eng/multi_path.h"

namespace raxoeng {

MultiPath::MultiPath()
    : m_relative(PAL::FilePath::kNameSpaceWindows),
      m_full(PAL::FilePath::kNameSpaceWindows),
      m_network(PAL::FilePath::kNameSpaceWindows),
      m_resolved(PAL::FilePath::kNameSpaceWindows) {}

}  // namespace raxoeng
