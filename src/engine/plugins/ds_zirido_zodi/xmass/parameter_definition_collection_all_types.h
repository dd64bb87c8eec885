#pragma once

#include <string>
#include <vector>

namespace ZDAL::AIDA::XMASS {

// One parameter of the collection: its name and id.
struct ParameterNameAndId {
  std::string name;
  int id = 0;
};

// The parameter definitions of an analysis as (name, id) lists, one per value type (int,
// double, string, vector of int, vector of double, vector of string); shared by every
// spectrum of the analysis, which deliver these parameters under these ids.
class ParameterDefinitionCollectionAllTypes {
public:
  ParameterDefinitionCollectionAllTypes();

  template <typename T>
  std::vector<ParameterNameAndId>& List();
  template <typename T>
  const std::vector<ParameterNameAndId>& List() const
  {
    return const_cast<ParameterDefinitionCollectionAllTypes*>(this)->List<T>();
  }

  // The id of the first string parameter named `name`; false, `id` untouched, when none is.
  bool FindStringParameterId(int& id, const std::string& name) const;

private:
  std::vector<ParameterNameAndId> m_ints;
  std::vector<ParameterNameAndId> m_doubles;
  std::vector<ParameterNameAndId> m_strings;
  std::vector<ParameterNameAndId> m_intVectors;
  std::vector<ParameterNameAndId> m_doubleVectors;
  std::vector<ParameterNameAndId> m_stringVectors;
};

template <>
inline std::vector<ParameterNameAndId>& ParameterDefinitionCollectionAllTypes::List<int>()
{
  return m_ints;
}
template <>
inline std::vector<ParameterNameAndId>& ParameterDefinitionCollectionAllTypes::List<double>()
{
  return m_doubles;
}
template <>
inline std::vector<ParameterNameAndId>& ParameterDefinitionCollectionAllTypes::List<std::string>()
{
  return m_strings;
}
template <>
inline std::vector<ParameterNameAndId>& ParameterDefinitionCollectionAllTypes::List<std::vector<int>>()
{
  return m_intVectors;
}
template <>
inline std::vector<ParameterNameAndId>& ParameterDefinitionCollectionAllTypes::List<std::vector<double>>()
{
  return m_doubleVectors;
}
template <>
inline std::vector<ParameterNameAndId>& ParameterDefinitionCollectionAllTypes::List<std::vector<std::string>>()
{
  return m_stringVectors;
}

}  // namespace ZDAL::AIDA::XMASS
