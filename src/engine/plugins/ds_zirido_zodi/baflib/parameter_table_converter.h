#pragma once

#include <memory>
#include <string>
#include <vector>

#include "aida/parameter_types.h"
#include "baflib/typed_var_tab_value_block.h"
#include "baflib/var_tab_desc_block.h"
#include "baflib/var_tab_string_block.h"
#include "baflib/var_tab_value_block.h"

namespace ZDAL::AIDA::BAF {

// Turns the parameter tables of a condition into parameter values. A table that is absent
// (null) leaves the output as the caller passed it; otherwise the output is replaced.
class ParameterTableConverter {
public:
  using TypeList = VarTabDescBlock::TypeList;

  // Value table (0x0001, 0x000D) entries whose key the type list describes as integer (5)
  // or double (10), in key order; unchanged output without table or type list.
  static void ToParameters(const VarTabValueBlock* table, const TypeList* types, ParameterValues<int>& out);
  static void ToParameters(const VarTabValueBlock* table, const TypeList* types, ParameterValues<double>& out);
  // Text table (0x0002, 0x000E) records in file order; unchanged output without table or
  // type list.
  static void ToParameters(const VarTabStringBlock* table, const TypeList* types, ParameterValues<std::string>& out);
  // Typed table records with array flag 0 and exactly one value.
  template <typename T>
  static void ToParameters(const TypedVarTabValueBlock<T>* table, ParameterValues<T>& out);
  // Typed table records with array flag 1, all their values.
  template <typename T>
  static void ToLists(const TypedVarTabValueBlock<T>* table, ParameterValues<std::vector<T>>& out);
};

template <typename T>
void ParameterTableConverter::ToParameters(const TypedVarTabValueBlock<T>* table, ParameterValues<T>& out)
{
  if (table == nullptr) return;
  out.clear();
  out.reserve(table->Entries().size());
  for (const auto& entry : table->Entries()) {
    if (entry.arrayFlag == 0 && entry.values.size() == 1) out.emplace_back(entry.key, entry.values.front());
  }
}

template <typename T>
void ParameterTableConverter::ToLists(const TypedVarTabValueBlock<T>* table, ParameterValues<std::vector<T>>& out)
{
  if (table == nullptr) return;
  out.clear();
  for (const auto& entry : table->Entries()) {
    if (entry.arrayFlag == 1) out.emplace_back(entry.key, entry.values);
  }
}

}  // namespace ZDAL::AIDA::BAF
