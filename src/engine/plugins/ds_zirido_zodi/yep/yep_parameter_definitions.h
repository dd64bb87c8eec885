#pragma once

#include <map>
#include <memory>
#include <string>

#include "aida/parameter_definition_data.h"
#include "ntds-core/datastorageservice/structs/generic_var_tab.h"
#include "yep/value_items.h"

namespace ZDAL::AIDA::YEP {

// The parameter table of an analysis's acquisition module and the definitions built from
// it: double (value type 1) and int (value type 2) definitions by key, and the type of each
// defined key in a map shared with the spectra.
class CYepParameterDefinitions {
public:
  using DoubleDefinitions = std::map<int, ParameterDefinitionData<double>>;
  using IntDefinitions = std::map<int, ParameterDefinitionData<int>>;

  CYepParameterDefinitions() : m_types(std::make_shared<ParameterTypeMap>()) {}

  ZFL::GENERIC::CGenericVarTab& Table() { return m_table; }
  const ZFL::GENERIC::CGenericVarTab& Table() const { return m_table; }

  // Builds the definitions when both maps are empty. A module index outside the module
  // names, or a second value-name list shorter than the first, is std::invalid_argument.
  void FillIfEmpty();
  const DoubleDefinitions& Doubles() const { return m_doubles; }
  const IntDefinitions& Ints() const { return m_ints; }
  const std::shared_ptr<ParameterTypeMap>& Types() const { return m_types; }

  // Display name (the name when it is empty) -> key; the first entry of a name wins.
  void GetParameterNameMap(std::map<std::string, int>& out) const;

  // The name of the permitted value that an int parameter, named `name` or else
  // `otherName`, holds in `record`; empty when the parameter, a single value or the
  // permitted value is missing. Fills the definitions first.
  std::string LookupPermittedName(const ValueRecordView& record, const std::string& name,
                                  const std::string& otherName);

private:
  ZFL::GENERIC::CGenericVarTab m_table;
  DoubleDefinitions m_doubles;
  IntDefinitions m_ints;
  std::shared_ptr<ParameterTypeMap> m_types;
};

// The code of an ion source name: "ESI" 1, "APCI" 2, "NanoESI, off-line" 3,
// "NanoESI, on-line" 4, "APPI" 5, "AP MALDI" 6; any other name, "CAESIUM" and "NONE"
// included, 0.
int IonSourceCode(const std::string& name);

}  // namespace ZDAL::AIDA::YEP
