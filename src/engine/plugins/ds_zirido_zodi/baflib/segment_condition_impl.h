#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "aida/condition_key.h"
#include "aida/parameter_types.h"
#include "aidacontainer/i_block_source.h"
#include "baflib/baf_block.h"
#include "baflib/baf_util.h"
#include "baflib/typed_var_tab_value_block.h"
#include "baflib/var_tab_desc_block.h"
#include "baflib/var_tab_string_block.h"
#include "baflib/var_tab_value_block.h"

namespace ZDAL::AIDA::BAF {

// The condition of one segment (block 0x2001, 20-byte fixed part, segment key at +16): global
// tables (the first 0x0001, 0x0002, 0x0011, 0x0012, 0x0013 of its nested region) and every
// kind-specific table (0x000D, 0x000E, 0x0021, 0x0022, 0x0023), each carrying a condition key.
// A per-key query takes the most specific table whose key matches the given key, and empties
// its output when none does; the global queries leave an output no table fills untouched.
class CSegmentConditionImpl {
public:
  using ConditionKey = READ::ConditionKey;

  explicit CSegmentConditionImpl(std::shared_ptr<const VarTabDescBlock::TypeList> types);

  void Read(CONTAINER::IBlockSource& source);
  uint32_t GetSegmentKey() const { return m_block.U32(16); }

  void GetStringLists(ParameterValues<std::vector<std::string>>& out, const ConditionKey& key) const;
  void GetDoubleLists(ParameterValues<std::vector<double>>& out, const ConditionKey& key) const;
  void GetIntLists(ParameterValues<std::vector<int>>& out, const ConditionKey& key) const;
  void GetStringParameters(ParameterValues<std::string>& out, const ConditionKey& key) const;
  void GetDoubleParameters(ParameterValues<double>& out, const ConditionKey& key) const;
  void GetIntParameters(ParameterValues<int>& out, const ConditionKey& key) const;

  void GetStringLists(ParameterValues<std::vector<std::string>>& out) const;
  void GetDoubleLists(ParameterValues<std::vector<double>>& out) const;
  void GetIntLists(ParameterValues<std::vector<int>>& out) const;
  void GetStringParameters(ParameterValues<std::string>& out) const;
  void GetDoubleParameters(ParameterValues<double>& out) const;
  void GetIntParameters(ParameterValues<int>& out) const;

  // Every condition key of the kind-specific tables, most specific first, each once.
  void GetConditionKeys(std::vector<ConditionKey>& out) const;

private:
  // The kind-specific tables of one type, with their keys ordered most specific first.
  template <typename Table>
  struct KeyedTables {
    std::vector<std::shared_ptr<Table>> tables;
    std::vector<std::pair<ConditionKey, size_t>> keys;
    void Read(CONTAINER::IBlockSource& source, BlockMap& blocks, uint16_t type);
    // The most specific table whose key matches; null when none.
    const Table* Find(const ConditionKey& key) const;
  };

  CBafBlock m_block;
  std::shared_ptr<const VarTabDescBlock::TypeList> m_types;
  std::shared_ptr<VarTabValueBlock> m_values;
  std::shared_ptr<VarTabStringBlock> m_texts;
  std::shared_ptr<TypedVarTabValueBlock<int32_t>> m_typedInts;
  std::shared_ptr<TypedVarTabValueBlock<double>> m_typedDoubles;
  std::shared_ptr<TypedVarTabValueBlock<std::string>> m_typedTexts;
  KeyedTables<VarTabValueBlock> m_keyedValues;
  KeyedTables<VarTabStringBlock> m_keyedTexts;
  KeyedTables<TypedVarTabValueBlock<int32_t>> m_keyedInts;
  KeyedTables<TypedVarTabValueBlock<double>> m_keyedDoubles;
  KeyedTables<TypedVarTabValueBlock<std::string>> m_keyedTypedTexts;
  std::recursive_mutex m_lock;
};

}  // namespace ZDAL::AIDA::BAF
