#include <cstdlib>

#include "aida/text_helpers.h"
#include "xmass/xmass_util.h"

// The search for FAST segment directories of CXMassUtil.

namespace ZDAL::AIDA::XMASS {

namespace {

// True for a last component such as "1SRef", "12sref" or "SREF3": without its first "SREF"
// it is exactly the decimal text of its own number.
bool isSegmentDirectory(const std::string& directory)
{
  std::string name = directory;
  LastPathComponent(name);
  ToUpper(name);
  const size_t at = name.find("SREF");
  if (at == std::string::npos) return false;
  name.erase(at, 4);
  return name == std::to_string(std::atoi(name.c_str()));
}

}  // namespace

void CXMassUtil::SelectFastSegmentDirectories(std::set<std::string, NumericLastComponentLess>& directories,
                                              const std::string& firstDirectory)
{
  directories.clear();
  const size_t slash = firstDirectory.rfind('/');
  const std::string parent = slash == std::string::npos ? firstDirectory : firstDirectory.substr(0, slash);
  std::set<std::string> found;
  GetPathOf(found, parent, "FID");
  for (const std::string& directory : found) {
    if (isSegmentDirectory(directory)) directories.insert(directory);
  }
}

}  // namespace ZDAL::AIDA::XMASS
