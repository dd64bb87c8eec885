#pragma once

#include <map>
#include <mutex>
#include <string>

#include <boost/shared_ptr.hpp>

#include "xmass/i_xmass_parameter_definitions.h"

namespace ZDAL::AIDA::XMASS {

// The parameter definitions of the process, one object per acquisition mode code, built on
// first request and kept until the process ends. Shared by every analysis of the process,
// which may be opened on several threads: access is locked. The definitions handed out are
// read only.
class XmassParameterDefinitionsCache {
public:
  static XmassParameterDefinitionsCache& Instance();

  // The definitions of the code, built (from the registry's definition file) when missing.
  boost::shared_ptr<IXmassParameterDefinitions> Get(int acquisitionMode);

private:
  XmassParameterDefinitionsCache() = default;

  std::mutex m_mutex;
  std::string m_definitionFile;
  std::map<int, boost::shared_ptr<IXmassParameterDefinitions>> m_definitions;
};

}  // namespace ZDAL::AIDA::XMASS
