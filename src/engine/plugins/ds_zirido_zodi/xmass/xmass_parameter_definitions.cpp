/*
 * Loads the parameter definitions of one acquisition mode during construction and serves them from
 * memory afterwards. The mode yields a file path and an analysis type; one read with both fills
 * the typed maps, the id map and the shared (name, id) collection. The getters hand out copies or
 * newly made entries and leave these tables unchanged. They return 2 when there is something to
 * deliver and 0 when there is nothing.
 */
#include "xmass/xmass_parameter_definitions.h"

#include <boost/make_shared.hpp>

#include "aida/aida_log.h"
#include "aida/parameter_definition_entry_impl.h"
#include "aida/registry_helper.h"
#include "xmass/xmass_util.h"

namespace ZDAL::AIDA::XMASS {

// The registry lookup runs before any member exists, which works because GetDefinitionFilePath is
// static.
XmassParameterDefinitions::XmassParameterDefinitions(int acquisitionMode)
    : XmassParameterDefinitions(acquisitionMode, GetDefinitionFilePath(acquisitionMode))
{
}

XmassParameterDefinitions::XmassParameterDefinitions(int acquisitionMode, const std::string& definitionFile)
    : m_definitionFile(definitionFile),
      m_collection(boost::make_shared<ParameterDefinitionCollectionAllTypes>()),
      m_analysisType(CXMassUtil::AnalysisTypeFromAcquisitionMode(acquisitionMode))
{
  // Loading has to wait for the constructor body, because it dereferences m_collection and passes
  // m_analysisType, the last two members to be initialised.
  LoadDefinitions();
}

std::string XmassParameterDefinitions::GetDefinitionFilePath(int acquisitionMode)
{
  const char* name = acquisitionMode == 33 ? "ICR_V1" : "TOF_V3";
  try {
    return ReadRegistryString(kRootLocalMachine, kRegistryKey, name, std::string(), false);
  } catch (...) {  // an unreachable registry means no definitions, as the open goes on
    CAIDALog::Instance().LogText("could not read xmass parameter definition file from registry", kAidaLogWarning);
    return std::string();
  }
}

void XmassParameterDefinitions::LoadDefinitions()
{
  // An empty path is the normal sign that no file is known, so it ends here without a read attempt
  // and the tables stay empty.
  if (m_definitionFile.empty()) return;
  try {
    CXMassUtil::ReadXMLParameterFile(m_maps, m_parameterIds, *m_collection, m_definitionFile, m_analysisType);
  } catch (...) {
    HandleCurrentException();
  }
}

int XmassParameterDefinitions::GetParameterIds(ParameterIdMap& out)
{
  if (m_parameterIds.empty()) return 0;
  // The address test avoids copying the map onto itself.
  if (&out != &m_parameterIds) out = m_parameterIds;
  return 2;
}

// An empty own map returns 0 and leaves `out` as the caller passed it, old content included;
// otherwise `out` is replaced, not merged. The typed overloads below all end here, with T deduced
// from their argument.
template <typename T>
int XmassParameterDefinitions::CopyMap(ParameterDefinitionMap<T>& out)
{
  const ParameterDefinitionMap<T>& own = m_maps.Map<T>();
  if (own.empty()) return 0;
  out = own;
  return 2;
}

int XmassParameterDefinitions::GetParameterDefinitions(ParameterDefinitionMap<std::vector<std::string>>& out)
{
  return CopyMap(out);
}

int XmassParameterDefinitions::GetParameterDefinitions(ParameterDefinitionMap<std::vector<double>>& out)
{
  return CopyMap(out);
}

int XmassParameterDefinitions::GetParameterDefinitions(ParameterDefinitionMap<std::vector<int>>& out)
{
  return CopyMap(out);
}

int XmassParameterDefinitions::GetParameterDefinitions(ParameterDefinitionMap<std::string>& out)
{
  return CopyMap(out);
}

int XmassParameterDefinitions::GetParameterDefinitions(ParameterDefinitionMap<double>& out)
{
  return CopyMap(out);
}

int XmassParameterDefinitions::GetParameterDefinitions(ParameterDefinitionMap<int>& out)
{
  return CopyMap(out);
}

// Wraps each record of one typed map in its own entry object, so that definitions of different
// value types can share one container.
template <typename T>
void XmassParameterDefinitions::AddEntries(READ::DefinitionEntries& out)
{
  for (const auto& [id, record] : m_maps.Map<T>()) {
    out.emplace(id, boost::make_shared<ParameterDefinitionEntryImpl<T, int>>(record));
  }
}

// Unlike the typed overloads, this one adds to `out` without replacing its content. The result
// looks at `out` as a whole, so entries the caller already had also lead to 2; pass an empty
// container if the result is to speak for these definitions alone.
int XmassParameterDefinitions::GetParameterDefinitions(READ::DefinitionEntries& out)
{
  AddEntries<int>(out);
  AddEntries<double>(out);
  AddEntries<std::string>(out);
  AddEntries<std::vector<int>>(out);
  AddEntries<std::vector<double>>(out);
  AddEntries<std::vector<std::string>>(out);
  return out.empty() ? 0 : 2;
}

}  // namespace ZDAL::AIDA::XMASS
