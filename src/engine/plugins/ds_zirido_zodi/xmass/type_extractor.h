#pragma once

#include <type_traits>

#include "xmass/i_type_extractor.h"
#include "xmass/xmass_util.h"

namespace ZDAL::AIDA::XMASS {

// The extractor of a parameter of value type T (a single value, or a vector of them when
// Vector is true); the alias templates below name the two families.
template <typename T>
class CTypeExtractorBase : public ITypeExtractor {
public:
  CTypeExtractorBase(int id, const std::string& name) : m_data(id, name) {}

  bool AddToDefinitions(TypedDefinitionMaps& maps) override
  {
    return maps.Map<T>().emplace(m_data.GetId(), m_data).second;
  }
  void AddToCollection(ParameterDefinitionCollectionAllTypes& collection) override
  {
    collection.List<T>().push_back({m_data.GetName(), m_data.GetId()});
  }
  int GetType() const override { return ParameterTypeCode<T>::value; }
  void SetDisplayName(const std::string& text) override { m_data.SetDisplayName(text); }
  void SetGroup(const std::string& text) override { m_data.SetGroup(text); }
  void SetUnit(const std::string& text) override { m_data.SetUnit(text); }
  void SetDefault(const std::string& text) override { m_data.SetValue(Parsed(text)); }
  void SetValueList(const std::vector<std::pair<int, std::string>>& values) override
  {
    if constexpr (std::is_same_v<T, int>) m_data.SetPermittedValues(values);
  }
  void SetDescription(const std::string& text) override { m_data.SetDescription(text); }
  void SetDisplayOrder(int order) override { m_data.SetDisplayOrder(order); }

  const ParameterDefinitionData<T>& Data() const { return m_data; }

private:
  // The default of a text that does not parse is the type's own default (0, empty).
  static T Parsed(const std::string& text)
  {
    T value{};
    bool ok = false;
    if constexpr (std::is_same_v<T, int>) {
      ok = CXMassUtil::ParseIntOrBool(value, text);
    } else if constexpr (std::is_same_v<T, double>) {
      ok = CXMassUtil::ParseDouble(value, text);
    } else if constexpr (std::is_same_v<T, std::string>) {
      ok = CXMassUtil::ParseString(value, text);
    } else if constexpr (std::is_same_v<T, std::vector<int>>) {
      ok = CXMassUtil::ParseIntArray(value, text);
    } else if constexpr (std::is_same_v<T, std::vector<double>>) {
      ok = CXMassUtil::ParseDoubleArray(value, text);
    } else {
      ok = CXMassUtil::ParseStringArray(value, text);
    }
    return ok ? value : T{};
  }

  ParameterDefinitionData<T> m_data;
};

template <typename T>
using CTypeExtractor = CTypeExtractorBase<T>;
template <typename T>
using CVectorTypeExtractor = CTypeExtractorBase<std::vector<T>>;

}  // namespace ZDAL::AIDA::XMASS
