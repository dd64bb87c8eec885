/*
 * Keeps an in-memory output stream as one byte vector plus a write position. The position stays
 * within 0 and the byte count: writes move it to the end of what they wrote, seeks are checked
 * against the size, and shrinking or replacing the bytes lowers it. Write relies on that when it
 * copies straight to the position.
 */
#include "zfl/o_heap_binary.h"

#include <algorithm>
#include <cstring>

#include "zfl/seek_position.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

OHeapBinary::OHeapBinary(const OHeapBinary& other)
    : BinaryBase(), ORanAccessBinary(), m_bytes(other.m_bytes), m_position(other.m_position)
{
}

OHeapBinary& OHeapBinary::operator=(const OHeapBinary& other)
{
  if (this == &other) return *this;
  m_bytes = other.m_bytes;
  m_position = other.m_position;
  SetFlags(other.GetFlags());
  return *this;
}

OHeapBinary::OHeapBinary(OHeapBinary&& other) noexcept
    : BinaryBase(), ORanAccessBinary(), m_bytes(std::move(other.m_bytes)), m_position(other.m_position)
{
  // Bytes and position are reset together, or the emptied source would keep a position beyond its
  // size.
  other.m_bytes.clear();
  other.m_position = 0;
}

OHeapBinary& OHeapBinary::operator=(OHeapBinary&& other) noexcept
{
  if (this == &other) return *this;
  m_bytes = std::move(other.m_bytes);
  m_position = other.m_position;
  SetFlags(other.GetFlags());
  other.m_bytes.clear();
  other.m_position = 0;
  return *this;
}

void OHeapBinary::Write(const void* source, uint32_t count)
{
  if (count == 0) return;
  // With 10 bytes, position 8 and count 5, end is 13: two bytes are overwritten and three added.
  const uint64_t end = m_position + count;
  if (end > m_bytes.size()) m_bytes.resize(end);
  std::memcpy(m_bytes.data() + m_position, source, count);
  m_position = end;
}

void OHeapBinary::Seek(int32_t origin, int64_t offset)
{
  // SeekPosition assigns its result last, so a throw leaves the position alone. Origin 2 counts
  // back from the end: offset 3 in 10 bytes gives 7.
  SeekPosition(m_position, m_bytes.size(), origin, offset, m_position);
}

void OHeapBinary::Resize(uint64_t count)
{
  m_bytes.resize(count);
  m_position = std::min(m_position, count);
}

void OHeapBinary::Clear()
{
  // Swapping with an empty temporary gives the memory back, which clear() need not do.
  std::vector<uint8_t>().swap(m_bytes);
  m_position = 0;
}

void OHeapBinary::Reserve(uint64_t count)
{
  if (count <= m_bytes.capacity()) return;
  // From capacity 10000, a request for 10001 reserves 28192, so small steps seldom reallocate.
  m_bytes.reserve(std::max<uint64_t>(count, 2 * uint64_t{m_bytes.capacity()} + 8192));
}

uint8_t* OHeapBinary::GetData()
{
  if (m_bytes.empty()) throw CZflSuppException(20);
  return m_bytes.data();
}

const uint8_t* OHeapBinary::GetData() const
{
  if (m_bytes.empty()) throw CZflSuppException(20);
  return m_bytes.data();
}

void OHeapBinary::TakeBytes(std::vector<uint8_t>&& bytes, uint64_t position)
{
  m_bytes = std::move(bytes);
  m_position = std::min<uint64_t>(position, m_bytes.size());
}

}  // namespace ZDAL::ZFL::GENERIC
