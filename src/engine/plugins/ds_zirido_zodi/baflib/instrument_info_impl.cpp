/*
 * Reads the fixed part of an instrument block, then follows the offsets in it, counted from the
 * block's start, to the texts and data items.
 */
#include "baflib/instrument_info_impl.h"

#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

void CInstrumentInfoImpl::Read(CONTAINER::IBlockSource& source)
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  ReadBlock(source, m_fixed, 0x0024);
  for (size_t i = 0; i < 3; ++i)
    m_texts[i] = ReadString(source, m_fixed.start, m_fixed.Size(), m_fixed.U32(16 + 4 * i), m_fixed.U16(32 + 2 * i));
  // Cleared before the count is tested, so a block without items leaves none from an earlier read.
  m_items.clear();
  const uint16_t count = m_fixed.U16(38);
  if (count == 0) return;
  RequireInside(m_fixed.U32(28), 0, m_fixed.Size());
  source.Seek(m_fixed.start + m_fixed.U32(28));
  for (uint16_t i = 0; i < count; ++i) {
    BinaryBlock item;
    item.Read(source, m_fixed.End());
    m_items.push_back(std::move(item));
  }
}

}  // namespace ZDAL::AIDA::BAF
