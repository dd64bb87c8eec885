/*
 * Reserves room in the per-type lists and finds a string parameter by a linear, case-sensitive
 * search.
 */
#include "xmass/parameter_definition_collection_all_types.h"

namespace ZDAL::AIDA::XMASS {

ParameterDefinitionCollectionAllTypes::ParameterDefinitionCollectionAllTypes()
{
  // This sets capacity only: the lists start empty and still grow beyond 100 entries.
  for (auto* list : {&m_ints, &m_doubles, &m_strings, &m_intVectors, &m_doubleVectors, &m_stringVectors}) {
    list->reserve(100);
  }
}

bool ParameterDefinitionCollectionAllTypes::FindStringParameterId(int& id, const std::string& name) const
{
  for (const ParameterNameAndId& record : m_strings) {
    if (record.name != name) continue;
    id = record.id;
    return true;
  }
  return false;
}

}  // namespace ZDAL::AIDA::XMASS
