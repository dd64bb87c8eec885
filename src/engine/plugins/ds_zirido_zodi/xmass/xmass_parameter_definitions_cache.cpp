#include "xmass/xmass_parameter_definitions_cache.h"

#include "xmass/xmass_parameter_definitions.h"

namespace ZDAL::AIDA::XMASS {

XmassParameterDefinitionsCache& XmassParameterDefinitionsCache::Instance()
{
  static XmassParameterDefinitionsCache cache;
  return cache;
}

boost::shared_ptr<IXmassParameterDefinitions> XmassParameterDefinitionsCache::Get(int acquisitionMode)
{
  // Analyses open on several threads at once: the lock spans the build, so that each code's
  // definitions are built once and every caller gets that one object.
  const std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_definitions.find(acquisitionMode);
  if (found != m_definitions.end()) return found->second;
  boost::shared_ptr<IXmassParameterDefinitions> definitions(
      m_definitionFile.empty() ? new XmassParameterDefinitions(acquisitionMode)
                               : new XmassParameterDefinitions(acquisitionMode, m_definitionFile));
  if (definitions) m_definitions[acquisitionMode] = definitions;
  return definitions;
}

}  // namespace ZDAL::AIDA::XMASS
