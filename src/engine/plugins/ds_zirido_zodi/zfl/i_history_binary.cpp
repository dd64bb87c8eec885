/*
 * Replays recorded bytes first and turns to the source only when the history is used up. The
 * position indexes the history and never exceeds its length; whenever the source is read or
 * skipped, it equals that length. Bytes taken while recording are appended and move the position
 * along, while bytes taken without recording leave both unchanged and cannot be revisited.
 */
#include "zfl/i_history_binary.h"

#include <algorithm>
#include <cstring>

#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

constexpr uint32_t kChunk = 1024;

}  // namespace

IHistoryBinary::IHistoryBinary(IBinaryBase& source, bool recording) : m_source(source), m_recording(recording) {}

IHistoryBinary::~IHistoryBinary()
{
  m_source.SetFlags(GetFlags());
}

uint32_t IHistoryBinary::readFromSource(uint8_t* destination, uint32_t count)
{
  if (!m_recording) return m_source.ReadSome(destination, count);
  // The history grows by what the source really gives, never by what was asked for.
  uint32_t total = 0;
  uint8_t chunk[kChunk];
  while (total < count) {
    // A request for 2500 bytes is fetched as 1024, 1024 and 452; a short piece means the source
    // has run out and ends the loop.
    const uint32_t wanted = std::min(kChunk, count - total);
    const uint32_t got = m_source.ReadSome(chunk, wanted);
    m_history.insert(m_history.end(), chunk, chunk + got);
    m_position += got;
    std::memcpy(destination + total, chunk, got);
    total += got;
    if (got < wanted) break;
  }
  return total;
}

uint32_t IHistoryBinary::ReadSome(void* destination, uint32_t count)
{
  auto* out = static_cast<uint8_t*>(destination);
  // This subtraction would wrap if the position could pass the history's length, which SetPosition
  // prevents.
  const uint32_t inHistory = static_cast<uint32_t>(m_history.size()) - m_position;
  const uint32_t fromHistory = std::min(inHistory, count);
  if (fromHistory > 0) std::memcpy(out, m_history.data() + m_position, fromHistory);
  m_position += fromHistory;
  if (fromHistory == count) return count;
  return fromHistory + readFromSource(out + fromHistory, count - fromHistory);
}

void IHistoryBinary::Read(void* destination, uint32_t count)
{
  if (ReadSome(destination, count) < count) throw CZflSuppException(21);
}

void IHistoryBinary::skipInSource(uint32_t count)
{
  // Without recording the source can skip by itself; with it, the skipped bytes must be read so
  // that they enter the history.
  if (!m_recording) {
    m_source.Skip(count);
    return;
  }
  uint8_t chunk[kChunk];
  uint32_t left = count;
  // For kSkipToEnd the count left is not used, and only a short read ends the loop.
  while (count == kSkipToEnd || left > 0) {
    const uint32_t wanted = count == kSkipToEnd ? kChunk : std::min(kChunk, left);
    const uint32_t got = readFromSource(chunk, wanted);
    left -= count == kSkipToEnd ? 0 : got;
    if (got < wanted) break;
  }
}

void IHistoryBinary::Skip(uint32_t count)
{
  if (count == 0) return;
  const uint32_t inHistory = static_cast<uint32_t>(m_history.size()) - m_position;
  if (count != kSkipToEnd && count <= inHistory) {
    m_position += count;
    return;
  }
  // The position must reach the history's end first, because readFromSource appends there and
  // advances it by the same amount.
  m_position = static_cast<uint32_t>(m_history.size());
  skipInSource(count == kSkipToEnd ? kSkipToEnd : count - inHistory);
}

bool IHistoryBinary::AtEnd() const
{
  return m_position == m_history.size() && m_source.AtEnd();
}

void IHistoryBinary::SetPosition(uint32_t position)
{
  if (position > m_history.size()) throw CZflSuppException(24);
  m_position = position;
}

}  // namespace ZDAL::ZFL::GENERIC
