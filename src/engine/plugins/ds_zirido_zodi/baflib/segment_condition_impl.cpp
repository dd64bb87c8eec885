/*
 * Reads the tables nested in a segment-condition block and answers parameter queries from them.
 * Read sorts the nested blocks by type id and fills two groups: single tables for the queries
 * without a key, and keyed tables, each with the condition it applies to. A parameter query
 * prefers the older-style value or text table, which needs the shared type list to be interpreted,
 * and turns to the typed table only if there is none. List queries use typed tables alone.
 */
#include "baflib/segment_condition_impl.h"

#include <algorithm>

#include "baflib/baf_util.h"
#include "baflib/parameter_table_converter.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint16_t kSegmentCondition = 0x2001;

}  // namespace

// Each key is stored with the index its table is about to get, so sorting the keys leaves the
// tables in place. The stable sort keeps tables with equal keys in the order they were read, and
// Find then meets the first one read.
template <typename Table>
void CSegmentConditionImpl::KeyedTables<Table>::Read(CONTAINER::IBlockSource& source, BlockMap& blocks, uint16_t type)
{
  for (const uint64_t position : TakeAll(blocks, type)) {
    source.Seek(position);
    auto table = std::make_shared<Table>();
    table->Read(source, type);
    keys.emplace_back(table->Header().key, tables.size());
    tables.push_back(table);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// A table matches when its key can be combined with the wanted one, which is not the same as being
// equal, so the keys are tried in turn rather than by binary search. The first match in key order
// wins. The table stays owned by this object.
template <typename Table>
const Table* CSegmentConditionImpl::KeyedTables<Table>::Find(const ConditionKey& key) const
{
  for (const auto& entry : keys) {
    if (ConditionKey::Combine(entry.first, key).IsValid()) return tables[entry.second].get();
  }
  return nullptr;
}

CSegmentConditionImpl::CSegmentConditionImpl(std::shared_ptr<const VarTabDescBlock::TypeList> types)
    : m_types(std::move(types))
{
  m_block.fixed.assign(FixedPartSize(kSegmentCondition), 0);
}

void CSegmentConditionImpl::Read(CONTAINER::IBlockSource& source)
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  ReadBlock(source, m_block, kSegmentCondition);
  const uint32_t nested = m_block.U32(8);
  // An offset of 0 means the block holds no nested tables.
  if (nested == 0) return;
  RequireInside(nested, 0, m_block.Size());
  // The offset counts from the block's start: start 1000 and offset 40 scan from 1040 to the
  // block's end. The first id list is for the single tables, the second for the keyed ones; an id
  // read below has to be listed here too.
  BlockMap blocks = ScanBlocks(source, m_block.start + nested, m_block.End(),
                               {{0x0001, 0x0002, 0x0011, 0x0012, 0x0013}, {0x000D, 0x000E, 0x0021, 0x0022, 0x0023}});
  m_values = ReadFirstTable<VarTabValueBlock>(source, blocks, 0x0001);
  m_texts = ReadFirstTable<VarTabStringBlock>(source, blocks, 0x0002);
  m_typedInts = ReadFirstTable<TypedVarTabValueBlock<int32_t>>(source, blocks, 0x0011);
  m_typedDoubles = ReadFirstTable<TypedVarTabValueBlock<double>>(source, blocks, 0x0012);
  m_typedTexts = ReadFirstTable<TypedVarTabValueBlock<std::string>>(source, blocks, 0x0013);
  m_keyedValues.Read(source, blocks, 0x000D);
  m_keyedTexts.Read(source, blocks, 0x000E);
  m_keyedInts.Read(source, blocks, 0x0021);
  m_keyedDoubles.Read(source, blocks, 0x0022);
  m_keyedTypedTexts.Read(source, blocks, 0x0023);
}

void CSegmentConditionImpl::GetStringLists(ParameterValues<std::vector<std::string>>& out, const ConditionKey& key) const
{
  out.clear();
  ParameterTableConverter::ToLists(m_keyedTypedTexts.Find(key), out);
}

void CSegmentConditionImpl::GetDoubleLists(ParameterValues<std::vector<double>>& out, const ConditionKey& key) const
{
  out.clear();
  ParameterTableConverter::ToLists(m_keyedDoubles.Find(key), out);
}

void CSegmentConditionImpl::GetIntLists(ParameterValues<std::vector<int>>& out, const ConditionKey& key) const
{
  out.clear();
  ParameterTableConverter::ToLists(m_keyedInts.Find(key), out);
}

// The two kinds of table are not merged: a matching text table hides a typed one with the same
// key.
void CSegmentConditionImpl::GetStringParameters(ParameterValues<std::string>& out, const ConditionKey& key) const
{
  out.clear();
  if (const auto* table = m_keyedTexts.Find(key)) return ParameterTableConverter::ToParameters(table, m_types.get(), out);
  ParameterTableConverter::ToParameters(m_keyedTypedTexts.Find(key), out);
}

void CSegmentConditionImpl::GetDoubleParameters(ParameterValues<double>& out, const ConditionKey& key) const
{
  out.clear();
  if (const auto* table = m_keyedValues.Find(key)) return ParameterTableConverter::ToParameters(table, m_types.get(), out);
  ParameterTableConverter::ToParameters(m_keyedDoubles.Find(key), out);
}

// Integers and doubles share the keyed value tables and differ only in the typed table they fall
// back to.
void CSegmentConditionImpl::GetIntParameters(ParameterValues<int>& out, const ConditionKey& key) const
{
  out.clear();
  if (const auto* table = m_keyedValues.Find(key)) return ParameterTableConverter::ToParameters(table, m_types.get(), out);
  ParameterTableConverter::ToParameters(m_keyedInts.Find(key), out);
}

void CSegmentConditionImpl::GetStringLists(ParameterValues<std::vector<std::string>>& out) const
{
  ParameterTableConverter::ToLists(m_typedTexts.get(), out);
}

void CSegmentConditionImpl::GetDoubleLists(ParameterValues<std::vector<double>>& out) const
{
  ParameterTableConverter::ToLists(m_typedDoubles.get(), out);
}

void CSegmentConditionImpl::GetIntLists(ParameterValues<std::vector<int>>& out) const
{
  ParameterTableConverter::ToLists(m_typedInts.get(), out);
}

// The presence of the table decides, not its content, so even an empty text table keeps the typed
// one from being used.
void CSegmentConditionImpl::GetStringParameters(ParameterValues<std::string>& out) const
{
  if (m_texts) return ParameterTableConverter::ToParameters(m_texts.get(), m_types.get(), out);
  ParameterTableConverter::ToParameters(m_typedTexts.get(), out);
}

void CSegmentConditionImpl::GetDoubleParameters(ParameterValues<double>& out) const
{
  if (m_values) return ParameterTableConverter::ToParameters(m_values.get(), m_types.get(), out);
  ParameterTableConverter::ToParameters(m_typedDoubles.get(), out);
}

void CSegmentConditionImpl::GetIntParameters(ParameterValues<int>& out) const
{
  if (m_values) return ParameterTableConverter::ToParameters(m_values.get(), m_types.get(), out);
  ParameterTableConverter::ToParameters(m_typedInts.get(), out);
}

// Several tables can carry the same key, for instance one with values and one with texts. Sorting
// brings equal keys together, which std::unique needs: A, B and A become A, A, B and then A, B.
void CSegmentConditionImpl::GetConditionKeys(std::vector<ConditionKey>& out) const
{
  out.clear();
  for (const auto* keys : {&m_keyedValues.keys, &m_keyedTexts.keys, &m_keyedInts.keys, &m_keyedDoubles.keys,
                           &m_keyedTypedTexts.keys}) {
    for (const auto& entry : *keys) out.push_back(entry.first);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace ZDAL::AIDA::BAF
