#include "baflib/parameter_table_converter.h"

#include <algorithm>

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint8_t kIntegerType = 5;
constexpr uint8_t kDoubleType = 10;

int32_t ValueOf(const VarTabValueBlock::Value& value, int*) { return value.AsInt(); }
double ValueOf(const VarTabValueBlock::Value& value, double*) { return value.AsDouble(); }

// Walks the entries sorted by key and the type list (sorted by key) together; an entry whose
// key the current pair describes with `typeCode` is emitted. An entry that no pair describes
// is skipped, so that the entries after it are still matched.
template <typename T>
void Convert(const VarTabValueBlock* table, const VarTabDescBlock::TypeList* types, uint8_t typeCode,
             ParameterValues<T>& out)
{
  if (table == nullptr || types == nullptr) return;
  std::vector<VarTabValueBlock::Value> entries = table->Values();
  std::sort(entries.begin(), entries.end(),
            [](const VarTabValueBlock::Value& a, const VarTabValueBlock::Value& b) { return a.key < b.key; });
  out.clear();
  out.reserve(entries.size());
  auto entry = entries.begin();
  for (auto pair = types->begin(); pair != types->end() && entry != entries.end();) {
    if (entry->key < pair->first) {
      ++entry;
      continue;
    }
    if (entry->key == pair->first) {
      if (pair->second == typeCode) out.emplace_back(entry->key, ValueOf(*entry, static_cast<T*>(nullptr)));
      ++entry;
    }
    ++pair;
  }
}

}  // namespace

void ParameterTableConverter::ToParameters(const VarTabValueBlock* table, const TypeList* types,
                                           ParameterValues<int>& out)
{
  Convert(table, types, kIntegerType, out);
}

void ParameterTableConverter::ToParameters(const VarTabValueBlock* table, const TypeList* types,
                                           ParameterValues<double>& out)
{
  Convert(table, types, kDoubleType, out);
}

void ParameterTableConverter::ToParameters(const VarTabStringBlock* table, const TypeList* types,
                                           ParameterValues<std::string>& out)
{
  if (table == nullptr || types == nullptr) return;
  out.clear();
  out.reserve(table->Texts().size());
  for (const auto& text : table->Texts()) out.emplace_back(text.first, text.second);
}

}  // namespace ZDAL::AIDA::BAF
