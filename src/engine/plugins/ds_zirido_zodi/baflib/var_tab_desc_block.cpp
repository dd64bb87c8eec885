/*
 * Reads the parameter description block into a list of shared entries and derives two views from
 * it: the entries of one data type and array flag, and a list of (key, data type) pairs. The first
 * view sorts the stored list itself, so Entries() shows the new order afterwards. The second is
 * built on first request and then handed out again.
 */
#include "baflib/var_tab_desc_block.h"

#include <algorithm>

#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint16_t kDescriptionBlock = 0x3002;
constexpr uint32_t kEntryHeadSize = 20;

VarTabDescBlock::Entry ReadEntry(CONTAINER::IBlockSource& source, uint64_t blockEnd)
{
  const uint64_t start = source.Tell();
  RequireInside(start, kEntryHeadSize, blockEnd);
  uint8_t head[kEntryHeadSize];
  ReadExact(source, head, sizeof head);
  auto entry = std::make_shared<VarTabDescEntryBlock>();
  entry->size = LoadU16(head);
  entry->key = LoadU16(head + 2);
  entry->dataType = head[4];
  entry->classByte = head[5];
  entry->arrayFlag = head[6];
  // The size includes the 20-byte head. Without this check a size of 0 would send the closing seek
  // back to the same entry.
  if (entry->size < kEntryHeadSize) FailIncomplete();
  RequireInside(start, entry->size, blockEnd);
  std::vector<uint32_t> offsets;
  // Six u16 offsets at +8, +10 and so on to +18 fill the rest of the head, in the order in which
  // the texts are assigned below.
  for (int i = 0; i < 6; ++i) offsets.push_back(LoadU16(head + 8 + 2 * i));
  const std::vector<std::string> texts = ReadImpliedStrings(source, start, entry->size, offsets);
  entry->name = texts[0];
  entry->groupName = texts[1];
  entry->displayName = texts[2];
  entry->permittedValues = texts[3];
  entry->fourthText = texts[4];
  entry->unit = texts[5];
  // Reading the texts moves the source, so the next entry is found from the size.
  source.Seek(start + entry->size);
  return entry;
}

bool TypeAndFlagLess(const VarTabDescBlock::Entry& a, const VarTabDescBlock::Entry& b)
{
  if (!a || !b) return false;
  // The data type decides first, then the flag: (5, 1) comes before (10, 0).
  return std::make_pair(a->dataType, a->arrayFlag) < std::make_pair(b->dataType, b->arrayFlag);
}

}  // namespace

void VarTabDescBlock::Read(CONTAINER::IBlockSource& source)
{
  CBafBlock block;
  ReadBlock(source, block, kDescriptionBlock);
  // Clipped to the source's length, so a block that claims to run past the end fails the range
  // checks.
  const uint64_t blockEnd = std::min<uint64_t>(block.End(), source.Length());
  const uint16_t count = block.U16(10);
  m_entries.clear();
  if (count == 0) return;
  RequireInside(block.start + block.U16(8), 0, blockEnd);
  source.Seek(block.start + block.U16(8));
  for (uint16_t i = 0; i < count; ++i) m_entries.push_back(ReadEntry(source, blockEnd));
}

void VarTabDescBlock::SortByTypeAndFlag()
{
  if (m_sorted) return;
  std::stable_sort(m_entries.begin(), m_entries.end(), TypeAndFlagLess);
  m_sorted = true;
}

std::vector<VarTabDescBlock::Entry> VarTabDescBlock::EntriesOf(uint8_t dataType, uint8_t arrayFlag)
{
  SortByTypeAndFlag();
  // The search compares whole entries, so the probe carries the two fields that the ordering looks
  // at. The result holds pointers to the stored entries, not copies of them.
  auto probe = std::make_shared<VarTabDescEntryBlock>();
  probe->dataType = dataType;
  probe->arrayFlag = arrayFlag;
  const auto range = std::equal_range(m_entries.begin(), m_entries.end(), probe, TypeAndFlagLess);
  return std::vector<Entry>(range.first, range.second);
}

std::shared_ptr<const VarTabDescBlock::TypeList> VarTabDescBlock::GetVariableTypes()
{
  if (m_types) return m_types;
  auto types = std::make_shared<TypeList>();
  for (const Entry& entry : m_entries)
    if (entry) types->emplace_back(entry->key, entry->dataType);
  std::stable_sort(types->begin(), types->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  m_types = types;
  return m_types;
}

}  // namespace ZDAL::AIDA::BAF
