/*
 * Load checks the counts and offsets stored in the block before it fills the entry list, and the
 * two queries search that list through Find. An absent GUID gives false and leaves the target
 * alone.
 */
#include "baflib/extension_data_impl.h"

#include <algorithm>
#include <cstring>

#include "baflib/baf_util.h"
#include "zfl/i_heap_binary.h"
#include "zfl/zfl_guid.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint16_t kSpectrumExtension = 0x4004;
constexpr uint64_t kEntryHeadSize = 24;

}  // namespace

void CExtensionDataImpl::Load(CONTAINER::IBlockSource& source)
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  ReadBlock(source, m_block, kSpectrumExtension);
  const uint32_t count = m_block.U32(24);
  if (count == 0) return;
  const uint64_t limit = std::min(m_block.End(), source.Length());
  // The count comes from the file, so it is bounded before the list is sized: with 240 bytes left,
  // at most 240 / 24 = 10 entries fit. The inner min keeps the subtraction from wrapping when the
  // block starts past the limit.
  if (count > (limit - std::min(limit, m_block.start)) / kEntryHeadSize) FailIncomplete();
  RequireInside(m_block.U16(8), 0, m_block.Size());
  source.Seek(m_block.start + m_block.U16(8));
  m_entries.resize(count);
  for (BinaryBlock& entry : m_entries) entry.Read(source, limit);
}

const BinaryBlock* CExtensionDataImpl::Find(const std::string& guidText) const
{
  GUID wanted{};
  ZFL::GENERIC::ZflGuid::FromString(wanted, guidText);
  // The GUID fills bytes 8 to 23 of an entry's head.
  const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const BinaryBlock& entry) {
    return std::memcmp(entry.head.data() + 8, &wanted, sizeof wanted) == 0;
  });
  return found == m_entries.end() ? nullptr : &*found;
}

bool CExtensionDataImpl::HasExtension(const std::string& guidText) const
{
  return Find(guidText) != nullptr;
}

bool CExtensionDataImpl::GetExtension(const std::string& guidText, ISerializableData& target) const
{
  const BinaryBlock* entry = Find(guidText);
  if (entry == nullptr) return false;
  ZFL::GENERIC::IHeapBinary stream(entry->data.data(), entry->data.size());
  target.Deserialize(stream);
  return true;
}

}  // namespace ZDAL::AIDA::BAF
