#pragma once

#include <map>
#include <string>

namespace ZDAL::AIDA::XMASS {

// The parameters of one XMASS spectrum: name -> value text exactly as cut out of its
// parameter files (blank after "=", angle brackets, array header and line breaks kept).
using XmassParameterMap = std::map<std::string, std::string>;

}  // namespace ZDAL::AIDA::XMASS
