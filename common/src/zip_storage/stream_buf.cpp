/*
 * Implements buffering over readData and writeData with a single buffer shared by both directions.
 * The standard get and put pointers serve as the direction state: a non-null pbase means output
 * has begun, a non-null eback means input has. underflow refills the buffer for input, while
 * overflow and sync both empty it through flushPending.
 */
#include "zip_storage/stream_buf.h"

#include <cstring>
#include <ios>

#include "pal/assert_failure.h"

namespace zipstor {

namespace {

const char kSource[] = "stream_buf";

}  // namespace

StreamBuf::StreamBuf(std::size_t bufferSize, std::size_t putBackSize) : m_putBackSize(putBackSize)
{
  if (putBackSize == 0) throw PAL::AssertFailure(L"putbk_size too small", __LINE__, kSource);
  // The strict inequality leaves at least one byte of room in underflow after the put-back bytes
  // are kept.
  if (bufferSize <= putBackSize) throw PAL::AssertFailure(L"buf_size too small", __LINE__, kSource);
  m_buffer.resize(bufferSize);
}

std::size_t StreamBuf::readData(char*, std::size_t)
{
  throw std::ios_base::failure("readData() not implemented");
}

void StreamBuf::writeData(const char*, std::size_t)
{
  throw std::ios_base::failure("writeData() not implemented");
}

StreamBuf::int_type StreamBuf::underflow()
{
  if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (pbase() != nullptr) throw std::ios_base::failure("Output active");

  std::size_t kept = 0;
  if (gptr() != nullptr) {
    kept = static_cast<std::size_t>(gptr() - eback());
    if (kept > m_putBackSize) kept = m_putBackSize;
    // Moves the last bytes read to the front so they can be put back. With a buffer of 8, a
    // put-back size of 2 and all 8 bytes read, 2 are kept and readData gets room for 6. The ranges
    // may overlap, hence memmove.
    std::memmove(m_buffer.data(), gptr() - kept, kept);
  }
  char* const start = m_buffer.data() + kept;
  const std::size_t room = m_buffer.size() - kept;
  std::size_t count = 0;
  try {
    count = readData(start, room);
  } catch (const std::ios_base::failure&) {
    throw;
  } catch (...) {
    throw std::ios_base::failure("readData() failed");
  }
  if (count > room) throw std::ios_base::failure("readData() buffer overrun");
  setg(m_buffer.data(), start, start + count);
  if (count == 0) return traits_type::eof();
  return traits_type::to_int_type(*start);
}

bool StreamBuf::flushPending()
{
  if (pbase() == nullptr || pptr() == pbase()) return true;
  try {
    writeData(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  } catch (const std::exception&) {
    return false;
  }
  // Reached only after a successful write, so a failed flush leaves the bytes pending.
  setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
  return true;
}

StreamBuf::int_type StreamBuf::overflow(int_type c)
{
  if (eback() != nullptr) throw std::ios_base::failure("Input active");
  if (pbase() == nullptr) setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
  if (!flushPending()) throw std::ios_base::failure("sync() failed");
  // An eof argument asks for a flush without a character to store.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int StreamBuf::sync()
{
  return flushPending() ? 0 : -1;
}

}  // namespace zipstor
