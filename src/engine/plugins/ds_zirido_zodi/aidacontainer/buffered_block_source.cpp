/*
 * Serves small reads from a window of file bytes and keeps a position of its own, so the file is
 * asked only through ReadAt and Length. A seek just changes that position; Read then finds out
 * whether the window covers it and refills on a miss. Length and Holds share one remembered
 * length.
 */
#include "aidacontainer/buffered_block_source.h"

#include <algorithm>
#include <cstring>

namespace ZDAL::AIDA::CONTAINER {

CBufferedBlockSource::CBufferedBlockSource(IBlockSource& file, size_t capacity) : m_file(file), m_capacity(capacity)
{
  m_buffer.reserve(capacity);
}

void CBufferedBlockSource::Reset()
{
  // The position is kept, so reading goes on there with fresh bytes.
  m_buffer.clear();
  m_bufferStart = 0;
  m_lengthKnown = false;
}

uint64_t CBufferedBlockSource::Length()
{
  if (!m_lengthKnown || m_position + m_capacity >= m_length) {
    m_length = m_file.Length();
    m_lengthKnown = true;
  }
  return m_length;
}

bool CBufferedBlockSource::Holds(uint64_t count)
{
  // The inner minimum keeps the subtraction from wrapping: length 100 and position 120 leave 100 -
  // 100 = 0 bytes.
  const auto holds = [&] { return count <= m_length - std::min(m_length, m_position); };
  if (m_lengthKnown && holds()) return true;
  m_length = m_file.Length();
  m_lengthKnown = true;
  return holds();
}

// Fills the buffer from the position; false at the end of the file.
bool CBufferedBlockSource::Refill()
{
  m_buffer.resize(m_capacity);
  const uint64_t got = m_file.ReadAt(m_position, m_buffer.data(), m_capacity);
  // Shrinking to what arrived keeps the window test in Read from covering bytes that were never
  // read.
  m_buffer.resize(got);
  m_bufferStart = m_position;
  return got != 0;
}

uint64_t CBufferedBlockSource::Read(void* destination, uint64_t count)
{
  auto* target = static_cast<uint8_t*>(destination);
  uint64_t done = 0;
  while (done < count) {
    const bool buffered = m_position >= m_bufferStart && m_position < m_bufferStart + m_buffer.size();
    // A large remainder goes straight to the target; the old window stays usable.
    if (!buffered && count - done >= m_capacity) {
      const uint64_t got = m_file.ReadAt(m_position, target + done, count - done);
      m_position += got;
      return done + got;
    }
    if (!buffered && !Refill()) return done;
    const uint64_t offset = m_position - m_bufferStart;
    const uint64_t copied = std::min<uint64_t>(count - done, m_buffer.size() - offset);
    std::memcpy(target + done, m_buffer.data() + offset, copied);
    done += copied;
    m_position += copied;
  }
  return done;
}

}  // namespace ZDAL::AIDA::CONTAINER
