#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "xmass/i_xmass_parameter_definitions.h"

namespace ZDAL::AIDA::XMASS {

// The parameter definitions of the process, one object per acquisition mode code, built on
// first request and kept until the process ends. Not synchronised: the engine serialises
// calls into a data source.
class XmassParameterDefinitionsCache {
public:
  static XmassParameterDefinitionsCache& Instance();

  // The definitions of the code, built (from the registry's definition file) when missing.
  boost::shared_ptr<IXmassParameterDefinitions> Get(int acquisitionMode);

private:
  XmassParameterDefinitionsCache() = default;

  std::string m_definitionFile;
  std::map<int, boost::shared_ptr<IXmassParameterDefinitions>> m_definitions;
};

}  // namespace ZDAL::AIDA::XMASS
