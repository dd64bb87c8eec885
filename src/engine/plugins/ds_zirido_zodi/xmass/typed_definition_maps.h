/*
 * Keeps parameter definitions in separate maps by value type and lets template code reach the
 * right one through Map<T>(). The extractors insert through it and XmassParameterDefinitions reads
 * through it, so neither needs a type switch.
 */
#pragma once

#include <string>
#include <vector>

#include "aida/parameter_definition_data.h"

namespace ZDAL::AIDA::XMASS {

// The parameter definitions of an analysis by id, one map per value type.
struct TypedDefinitionMaps {
  // It has no general body, so a T without a specialisation below fails to link.
  template <typename T>
  ParameterDefinitionMap<T>& Map();

  // An id is unique within one map only; nothing here stops the same id from standing in two of
  // them.
  ParameterDefinitionMap<int> ints;
  ParameterDefinitionMap<double> doubles;
  ParameterDefinitionMap<std::string> strings;
  ParameterDefinitionMap<std::vector<int>> intVectors;
  ParameterDefinitionMap<std::vector<double>> doubleVectors;
  ParameterDefinitionMap<std::vector<std::string>> stringVectors;
};

// A full specialisation is an ordinary function, so it needs inline to be defined in a header that
// several sources include.
template <>
inline ParameterDefinitionMap<int>& TypedDefinitionMaps::Map<int>()
{
  return ints;
}
template <>
inline ParameterDefinitionMap<double>& TypedDefinitionMaps::Map<double>()
{
  return doubles;
}
template <>
inline ParameterDefinitionMap<std::string>& TypedDefinitionMaps::Map<std::string>()
{
  return strings;
}
template <>
inline ParameterDefinitionMap<std::vector<int>>& TypedDefinitionMaps::Map<std::vector<int>>()
{
  return intVectors;
}
template <>
inline ParameterDefinitionMap<std::vector<double>>& TypedDefinitionMaps::Map<std::vector<double>>()
{
  return doubleVectors;
}
template <>
inline ParameterDefinitionMap<std::vector<std::string>>& TypedDefinitionMaps::Map<std::vector<std::string>>()
{
  return stringVectors;
}

}  // namespace ZDAL::AIDA::XMASS
