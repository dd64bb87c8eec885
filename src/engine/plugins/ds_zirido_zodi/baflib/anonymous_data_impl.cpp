/*
 * Loads one block's record number, GUID and raw payload into memory, then hands the payload out as
 * a binary or feeds it to a deserializing target.
 */
#include "baflib/anonymous_data_impl.h"

#include <cstring>

#include "baflib/baf_util.h"
#include "zfl/i_heap_binary.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint16_t kAnonymousData = 0x4002;

}  // namespace

void CAnonymousDataImpl::Read(CONTAINER::IBlockSource& source)
{
  CBafBlock block;
  ReadBlock(source, block, kAnonymousData);
  const uint32_t dataOffset = block.U32(8);
  if (dataOffset < block.fixed.size()) FailIncomplete();
  RequireInside(dataOffset, 0, block.Size());
  RequireInside(block.start, block.Size(), source.Length());
  // The offset counts from the block start, so a 100-byte block with offset 40 holds 60 bytes; an
  // offset beyond the size would wrap this unsigned subtraction.
  m_data.resize(block.Size() - dataOffset);
  source.Seek(block.start + dataOffset);
  ReadExact(source, m_data.data(), m_data.size());
  m_recordNumber = block.U32(12);
  std::memcpy(&m_guid, block.fixed.data() + 16, sizeof m_guid);
  source.Seek(block.End());
}

ZFL::GENERIC::CBinary CAnonymousDataImpl::GetData() const
{
  return ZFL::GENERIC::CBinary(m_data.data(), m_data.size());
}

bool CAnonymousDataImpl::ReadInto(ISerializableData& target) const
{
  // Without payload the target stays untouched.
  if (m_data.empty()) return false;
  const std::vector<uint8_t> copy = m_data;
  ZFL::GENERIC::IHeapBinary stream(copy.data(), copy.size());
  target.Deserialize(stream);
  return true;
}

}  // namespace ZDAL::AIDA::BAF
