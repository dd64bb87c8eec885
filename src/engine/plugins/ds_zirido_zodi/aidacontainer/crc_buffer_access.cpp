/*
 * Holds a block of bytes in memory, filled from another source, then checksummed or read like a
 * file.
 */
#include "aidacontainer/crc_buffer_access.h"

#include <algorithm>
#include <cstring>

namespace ZDAL::AIDA::CONTAINER {

void CRCBufferAccess::Reset()
{
  m_size = 0;
  m_position = 0;
  m_crc.Init();
}

bool CRCBufferAccess::Fill(IBlockSource& source, uint64_t count)
{
  // Checked before resizing, so an oversized count neither allocates nor disturbs the old content.
  if (!source.Holds(count)) return false;
  if (m_bytes.size() < count) m_bytes.resize(count);
  // The vector may be longer from an earlier fill; m_size alone bounds the content.
  m_size = count;
  m_position = 0;
  return source.Read(m_bytes.data(), count) == count;
}

uint32_t CRCBufferAccess::ComputeCrc()
{
  return m_crc.Compute(m_bytes.data(), m_size);
}

uint64_t CRCBufferAccess::Read(void* destination, uint64_t count)
{
  // Also keeps the subtraction below from wrapping after a seek past the end.
  if (m_position >= m_size) return 0;
  const uint64_t copied = std::min<uint64_t>(count, m_size - m_position);
  std::memcpy(destination, m_bytes.data() + m_position, copied);
  m_position += copied;
  return copied;
}

}  // namespace ZDAL::AIDA::CONTAINER
