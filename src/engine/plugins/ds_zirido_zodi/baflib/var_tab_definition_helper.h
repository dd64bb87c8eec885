#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aida/i_parameter_definition_entry.h"
#include "aida/parameter_definition_data.h"
#include "aida/read_interfaces.h"
#include "baflib/var_tab_desc_block.h"

namespace ZDAL::AIDA::BAF {

// Turns parameter description entries into parameter definitions: the operations that the
// analysis meta information serves, over its description block (null when it has none).
// Operation 1 always empties its map; the others leave it as passed when there is no
// block. An invalid entry (null, key 0xFFFF, empty name) fails with CAIDAContentException
// 18, a key met twice in one map with 25; both are logged at level 256 and reach the caller
// with the map holding what was inserted before.
class VarTabDefinitionHelper {
public:
  template <typename T>
  using DefinitionMap = std::map<int, ParameterDefinitionData<T>>;
  using EntryMap = READ::DefinitionEntries;

  static void GetParameterNameMap(VarTabDescBlock* block, std::map<std::string, int>& out);
  static void GetStringArrayParameterDefinitions(VarTabDescBlock* block, DefinitionMap<std::vector<std::string>>& out);
  static void GetDoubleArrayParameterDefinitions(VarTabDescBlock* block, DefinitionMap<std::vector<double>>& out);
  static void GetIntArrayParameterDefinitions(VarTabDescBlock* block, DefinitionMap<std::vector<int>>& out);
  static void GetStringParameterDefinitions(VarTabDescBlock* block, DefinitionMap<std::string>& out);
  static void GetDoubleParameterDefinitions(VarTabDescBlock* block, DefinitionMap<double>& out);
  static void GetIntParameterDefinitions(VarTabDescBlock* block, DefinitionMap<int>& out);
  // Every entry of type 5, 10 or 11 as a scalar definition; other types are logged as
  // warning 5 "parameter type not supported" and skipped.
  static void GetParameterDefinitionEntries(VarTabDescBlock* block, EntryMap& out);

  // One definition of element type T from an entry.
  template <typename T>
  static ParameterDefinitionData<T> Build(const VarTabDescBlock::Entry& entry);
};

}  // namespace ZDAL::AIDA::BAF
