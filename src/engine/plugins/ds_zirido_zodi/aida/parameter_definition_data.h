#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "aida/parameter_types.h"
#include "aida/text_helpers.h"

namespace ZDAL::AIDA {

// Result codes of the definition records.
enum DefinitionResult { kDefinitionDone = 0, kDefinitionNotSet = 1, kDefinitionAlreadySet = 2, kDefinitionRejected = 3 };

// Presence bits of the optional fields.
enum DefinitionBit : int {
  kHasDisplayName = 0x01,
  kHasGroup = 0x02,
  kHasUnit = 0x04,
  kHasText4 = 0x08,
  kHasPermittedValues = 0x10,
  kHasValue = 0x20,
  kHasKindCode = 0x40,
  kHasDescription = 0x80,
  kHasDisplayOrder = 0x100,
};

// Reads a permitted-values text "value:text;value:text". An empty text is an empty list;
// a text of separators only, or a piece that is not exactly two parts, is rejected (false);
// a piece whose value does not read is skipped.
template <typename Element>
bool ParsePermittedValues(const std::string& text, std::vector<std::pair<Element, std::string>>& out)
{
  std::vector<std::pair<Element, std::string>> list;
  if (text.empty()) {
    out = list;
    return true;
  }
  std::vector<std::string> pieces;
  Tokenize(pieces, ';', text);
  if (pieces.empty()) return false;
  list.reserve(10);
  for (const std::string& piece : pieces) {
    std::vector<std::string> parts;
    Tokenize(parts, ':', piece);
    if (parts.size() != 2) return false;
    std::istringstream in(parts[0]);
    in.imbue(std::locale::classic());
    Element value{};
    if (!(in >> value)) continue;
    list.emplace_back(value, parts[1]);
  }
  out = list;
  return true;
}

// The definition of one parameter of value type T. Every field but id and name can be set
// once; its presence bit tells whether it was. Getters return 0 (copied) or 1 (not set);
// setters 0 (stored) or 2 (already set, nothing changed).
template <typename T>
class ParameterDefinitionData {
public:
  using PermittedList = PermittedValueList<T>;

  ParameterDefinitionData(int id, std::string name) : m_id(id), m_name(std::move(name)) {}
  ParameterDefinitionData(int id, std::string name, std::string displayName, std::string group, std::string unit,
                          std::string text4, T value, const std::string& permittedValues)
      : m_id(id),
        m_name(std::move(name)),
        m_flags(kHasDisplayName | kHasGroup | kHasUnit | kHasText4 | kHasValue),
        m_displayName(std::move(displayName)),
        m_group(std::move(group)),
        m_unit(std::move(unit)),
        m_text4(std::move(text4)),
        m_value(std::move(value))
  {
    SetPermittedValues(permittedValues);
  }

  int GetId() const { return m_id; }
  std::string GetName() const { return m_name; }
  int GetFlags() const { return m_flags; }

  int GetDisplayName(std::string& out) const { return get(kHasDisplayName, m_displayName, out); }
  int GetGroup(std::string& out) const { return get(kHasGroup, m_group, out); }
  int GetUnit(std::string& out) const { return get(kHasUnit, m_unit, out); }
  int GetText4(std::string& out) const { return get(kHasText4, m_text4, out); }
  int GetValue(T& out) const { return get(kHasValue, m_value, out); }
  int GetKindCode(int& out) const { return get(kHasKindCode, m_kindCode, out); }
  int GetDescription(std::string& out) const { return get(kHasDescription, m_description, out); }
  int GetDisplayOrder(int& out) const { return get(kHasDisplayOrder, m_displayOrder, out); }
  int GetPermittedValues(PermittedList& out) const { return get(kHasPermittedValues, m_permittedValues, out); }
  // The stored value, the type's default when none was set.
  const T& StoredValue() const { return m_value; }
  const PermittedList& StoredPermittedValues() const { return m_permittedValues; }

  int SetDisplayName(const std::string& text) { return set(kHasDisplayName, m_displayName, text); }
  int SetGroup(const std::string& text) { return set(kHasGroup, m_group, text); }
  int SetUnit(const std::string& text) { return set(kHasUnit, m_unit, text); }
  int SetText4(const std::string& text) { return set(kHasText4, m_text4, text); }
  int SetValue(const T& value) { return set(kHasValue, m_value, value); }
  int SetKindCode(int code) { return set(kHasKindCode, m_kindCode, code); }
  int SetDescription(const std::string& text) { return set(kHasDescription, m_description, text); }
  int SetDisplayOrder(int order) { return set(kHasDisplayOrder, m_displayOrder, order); }
  int SetPermittedValues(const PermittedList& list) { return set(kHasPermittedValues, m_permittedValues, list); }
  // 2 when already set, 3 when the text does not parse (nothing stored), else 0.
  int SetPermittedValues(const std::string& text)
  {
    if (m_flags & kHasPermittedValues) return kDefinitionAlreadySet;
    PermittedList list;
    if (!ParsePermittedValues(text, list)) return kDefinitionRejected;
    return set(kHasPermittedValues, m_permittedValues, list);
  }

  // "value:text;value:text" with standard stream formatting; 1 when the list is not set or
  // empty.
  int GetPermittedValuesText(std::string& out) const
  {
    if (!(m_flags & kHasPermittedValues) || m_permittedValues.empty()) return kDefinitionNotSet;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    for (size_t i = 0; i < m_permittedValues.size(); ++i) {
      if (i > 0) text << ';';
      text << m_permittedValues[i].first << ':' << m_permittedValues[i].second;
    }
    out = text.str();
    return kDefinitionDone;
  }

private:
  template <typename V>
  int get(int bit, const V& field, V& out) const
  {
    if (!(m_flags & bit)) return kDefinitionNotSet;
    out = field;
    return kDefinitionDone;
  }
  template <typename V>
  int set(int bit, V& field, const V& value)
  {
    if (m_flags & bit) return kDefinitionAlreadySet;
    field = value;
    m_flags |= bit;
    return kDefinitionDone;
  }

  int m_id;
  std::string m_name;
  int m_flags = 0;
  std::string m_displayName;
  std::string m_group;
  std::string m_unit;
  std::string m_text4;
  PermittedList m_permittedValues;
  T m_value{};
  int m_kindCode = 255;
  std::string m_description;
  int m_displayOrder = 0;
};

// Definitions of one type by parameter id.
template <typename T>
using ParameterDefinitionMap = std::map<int, ParameterDefinitionData<T>>;

}  // namespace ZDAL::AIDA
