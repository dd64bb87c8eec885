/*
 * Turns the rows of the parameter table into typed definitions and answers name questions about
 * them. FillIfEmpty makes double and int definitions together with a key-to-type map that is
 * shared through a pointer. LookupPermittedName chains the steps: fill, name to key, key to the
 * int value in a record, value to its permitted text. A malformed table row raises an exception,
 * while a failed lookup gives an empty string.
 */
#include "yep/yep_parameter_definitions.h"

#include <stdexcept>

namespace ZDAL::AIDA::YEP {

using ZFL::GENERIC::CGenericVarTabEntry;

namespace {

std::string displayNameOf(const CGenericVarTabEntry& entry)
{
  return entry.displayName.empty() ? entry.name : entry.displayName;
}

// "value:name;value:name" from the entry's two value-name lists.
std::string permittedValuesText(const CGenericVarTabEntry& entry)
{
  // Surplus names in the second list are ignored; only a shorter one would make the loop read past
  // its end.
  if (entry.valueList2.size() < entry.valueList1.size())
    throw std::invalid_argument("parameter " + std::to_string(entry.key) + ": value names missing");
  std::string text;
  for (size_t j = 0; j < entry.valueList1.size(); ++j) {
    // The separator goes before all but the first pair: values {"0","1"} with names {"Off","On"}
    // give "0:Off;1:On".
    if (j > 0) text += ';';
    text += entry.valueList1[j] + ":" + entry.valueList2[j];
  }
  return text;
}

template <typename T>
ParameterDefinitionData<T> definitionOf(const CGenericVarTabEntry& entry, const std::string& moduleName)
{
  return ParameterDefinitionData<T>(entry.key, displayNameOf(entry), entry.name, moduleName, entry.text1,
                                    entry.text2, T{}, permittedValuesText(entry));
}

}  // namespace

void CYepParameterDefinitions::FillIfEmpty()
{
  // A table with no entry of type 1 or 2 leaves both maps empty, so it is walked again on each
  // call.
  if (!m_doubles.empty() || !m_ints.empty()) return;
  DoubleDefinitions doubles;
  IntDefinitions ints;
  ParameterTypeMap types;
  const std::vector<std::string>& modules = m_table.ModuleNames();
  for (const CGenericVarTabEntry& entry : m_table.Entries()) {
    if (entry.moduleIndex < 0 || static_cast<size_t>(entry.moduleIndex) >= modules.size())
      throw std::invalid_argument("parameter " + std::to_string(entry.key) + ": module index out of range");
    const std::string& moduleName = modules[entry.moduleIndex];
    if (entry.type == 1) {
      doubles.emplace(entry.key, definitionOf<double>(entry, moduleName));
      types[entry.key] = kParameterDouble;
    } else if (entry.type == 2) {
      ints.emplace(entry.key, definitionOf<int>(entry, moduleName));
      types[entry.key] = kParameterInt;
    }
  }
  // Everything is built in locals first, so a bad entry that throws halfway leaves the members as
  // they were.
  m_doubles.swap(doubles);
  m_ints.swap(ints);
  // Swaps the contents, not the pointer, so holders of the shared map see the new types.
  m_types->swap(types);
}

void CYepParameterDefinitions::GetParameterNameMap(std::map<std::string, int>& out) const
{
  std::map<std::string, int> names;
  for (const CGenericVarTabEntry& entry : m_table.Entries()) names.emplace(displayNameOf(entry), entry.key);
  out.swap(names);
}

std::string CYepParameterDefinitions::LookupPermittedName(const ValueRecordView& record, const std::string& name,
                                                          const std::string& otherName)
{
  FillIfEmpty();
  std::map<std::string, int> names;
  GetParameterNameMap(names);
  auto found = names.find(name);
  // The second name is tried only when the first is absent from the table, not when the first has
  // no value in the record.
  if (found == names.end()) found = names.find(otherName);
  if (found == names.end()) return std::string();
  const int key = found->second;
  ParameterValues<double> doubles;
  ParameterValues<int> ints;
  record.DecodeParameterValues(doubles, ints, ParameterTypeMap{{key, kParameterInt}});
  // No value and several values are treated alike, as nothing to name.
  if (ints.size() != 1) return std::string();
  const auto definition = m_ints.find(key);
  if (definition == m_ints.end()) return std::string();
  for (const auto& [permitted, text] : definition->second.StoredPermittedValues())
    if (permitted == ints.front().second) return text;
  return std::string();
}

int IonSourceCode(const std::string& name)
{
  static const std::map<std::string, int> codes = {
      {"ESI", 1},  {"APCI", 2}, {"NanoESI, off-line", 3}, {"CAESIUM", 0},
      {"NONE", 0}, {"NanoESI, on-line", 4}, {"APPI", 5}, {"AP MALDI", 6},
  };
  // The match is exact, case and spaces included: "esi" gives 0.
  const auto found = codes.find(name);
  return found == codes.end() ? 0 : found->second;
}

}  // namespace ZDAL::AIDA::YEP
