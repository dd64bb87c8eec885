/*
 * Serves reads from a memory range through a position that stays between 0 and the size. Read is
 * all or nothing, whereas ReadSome and Skip stop at the end. A reader made from an OHeapBinary
 * points into that buffer's bytes, without a copy.
 */
#include "zfl/i_heap_binary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "zfl/o_heap_binary.h"
#include "zfl/seek_position.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

IHeapBinary::IHeapBinary(const uint8_t* data, uint64_t size) : m_data(size == 0 ? nullptr : data), m_size(size) {}

IHeapBinary::IHeapBinary(const OHeapBinary& buffer)
    : IHeapBinary(buffer.Bytes().empty() ? nullptr : buffer.Bytes().data(), buffer.Bytes().size())
{
}

void IHeapBinary::Read(void* destination, uint32_t count)
{
  if (count == 0) return;
  if (m_position + count > m_size) {
    char text[128];
    std::snprintf(text, sizeof text, "Trying to read %u bytes from buffer of size %llu at offset %llu", count,
                  static_cast<unsigned long long>(m_size), static_cast<unsigned long long>(m_position));
    throw CZflSuppException(21, text);
  }
  std::memcpy(destination, m_data + m_position, count);
  m_position += count;
}

uint32_t IHeapBinary::ReadSome(void* destination, uint32_t count)
{
  // The minimum is taken in 64 bits and cannot exceed count, so narrowing it loses nothing.
  const uint32_t available = static_cast<uint32_t>(std::min<uint64_t>(count, m_size - m_position));
  // An empty range has a null data pointer, which must not reach memcpy.
  if (available == 0) return 0;
  std::memcpy(destination, m_data + m_position, available);
  m_position += available;
  return available;
}

void IHeapBinary::Skip(uint32_t count)
{
  m_position = count == kSkipToEnd ? m_size : std::min<uint64_t>(m_position + count, m_size);
}

void IHeapBinary::Seek(int32_t origin, int64_t offset)
{
  SeekPosition(m_position, m_size, origin, offset, m_position);
}

}  // namespace ZDAL::ZFL::GENERIC
