/*
 * Adapts a typed definition record to the type-neutral entry interface. The optional text and
 * number fields are forwarded to the record together with its result codes; values and permitted
 * values go through two private templates that decide at compile time whether the requested type
 * fits the entry's own. The record is copied in, so later changes to the source do not show here.
 */
#pragma once

#include <type_traits>

#include "aida/i_parameter_definition_entry.h"
#include "aida/parameter_definition_data.h"

namespace ZDAL::AIDA {

// An IParameterDefinitionEntry over a copy of one definition record, fixed at construction.
template <typename T, typename Key = int>
class ParameterDefinitionEntryImpl : public IParameterDefinitionEntry {
public:
  explicit ParameterDefinitionEntryImpl(const ParameterDefinitionData<T>& data) : m_data(data), m_key(data.GetId()) {}

  // For example 2 when T is double and 32 when T is a vector of doubles.
  int GetType() const override { return ParameterTypeCode<T>::value; }
  // Refers to a member, so the reference is valid as long as the entry lives.
  const int& GetKey() const override { return m_key; }
  std::string& GetName(std::string& out) const override { return out = m_data.GetName(); }
  int GetDisplayName(std::string& out) const override { return m_data.GetDisplayName(out); }
  int GetGroup(std::string& out) const override { return m_data.GetGroup(out); }
  int GetUnit(std::string& out) const override { return m_data.GetUnit(out); }
  int GetText4(std::string& out) const override { return m_data.GetText4(out); }
  int GetPermittedValuesText(std::string& out) const override { return m_data.GetPermittedValuesText(out); }
  int GetPermittedValues(std::vector<std::pair<double, std::string>>& out) const override { return permitted(out); }
  int GetPermittedValues(std::vector<std::pair<int, std::string>>& out) const override { return permitted(out); }
  int GetValue(std::vector<std::string>& out) const override { return value(out); }
  int GetValue(std::vector<double>& out) const override { return value(out); }
  int GetValue(std::vector<int>& out) const override { return value(out); }
  int GetValue(std::string& out) const override { return value(out); }
  int GetValue(double& out) const override { return value(out); }
  int GetValue(int& out) const override { return value(out); }
  int GetKindCode(int& out) const override { return m_data.GetKindCode(out); }
  int GetDescription(std::string& out) const override { return m_data.GetDescription(out); }
  int GetDisplayOrder(int& out) const override { return m_data.GetDisplayOrder(out); }

  const ParameterDefinitionData<T>& Data() const { return m_data; }

private:
  // The stored value (the type's default when none was set) for the entry's own type.
  template <typename V>
  int value(V& out) const
  {
    // if constexpr drops the assignment when V and T differ, since most such pairs would not
    // compile. A double entry answers GetValue(double&) with 0 and GetValue(int&) with 3. An unset
    // value also gives 0, not 1, so the result does not tell whether a value was set.
    if constexpr (std::is_same_v<V, T>) {
      out = m_data.StoredValue();
      return kDefinitionDone;
    } else {
      return kDefinitionRejected;
    }
  }

  // The permitted values (empty when none) for the numeric types of that element type.
  template <typename Element>
  int permitted(std::vector<std::pair<Element, std::string>>& out) const
  {
    // Compares element types, so int and vector-of-int entries both fit the int overload, while
    // string entries return 3 from both overloads. An unset list gives 0 and an empty result here,
    // but 1 from GetPermittedValuesText.
    if constexpr (std::is_same_v<typename PermittedElement<T>::type, Element>) {
      out = m_data.StoredPermittedValues();
      return kDefinitionDone;
    } else {
      return kDefinitionRejected;
    }
  }

  // The const members rule out assigning to an entry and keep the key equal to the record's id.
  const ParameterDefinitionData<T> m_data;
  const int m_key;
};

}  // namespace ZDAL::AIDA
