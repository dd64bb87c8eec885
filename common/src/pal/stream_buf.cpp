/*
 * Buffers a byte stream over the virtual readData() and writeData(). One buffer serves both
 * directions, but only one at a time: a read while the put area is set, or a write while the get
 * area is set, throws. sync() writes pending output and clears both areas, so it must come between
 * reading and writing.
 */
#include "pal/stream_buf.h"

#include <algorithm>
#include <cstring>
#include <ios>

#include "pal/assert_failure.h"

namespace PAL {

namespace {

const char kSource[] = "stream_buf";

}  // namespace

StreamBuf::StreamBuf(std::size_t bufferSize, std::size_t putBackSize) : m_size(bufferSize), m_putBack(putBackSize)
{
  // Together the two checks leave at least one byte for reading behind the put-back area, and at
  // least one for the put area in front of its reserved byte.
  if (putBackSize == 0) throw AssertFailure(L"putbk_size too small", __LINE__, kSource);
  if (bufferSize <= putBackSize) throw AssertFailure(L"buf_size too small", __LINE__, kSource);
  m_buffer.reset(new char[bufferSize]);
}

StreamBuf::~StreamBuf() = default;

void StreamBuf::writeData(const char*, std::size_t)
{
  throw std::ios_base::failure("writeData() not implemented");
}

std::size_t StreamBuf::readData(char*, std::size_t)
{
  throw std::ios_base::failure("readData() not implemented");
}

StreamBuf::int_type StreamBuf::overflow(int_type c)
{
  if (gptr() != nullptr) throw std::ios_base::failure("Input active");
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    // The put area ends one byte early so the character that overflows still fits. With a size of
    // 8, seven characters fill it, the eighth goes to index 7, and pptr() passes epptr(), which
    // triggers the flush below.
    if (pbase() == nullptr) setp(m_buffer.get(), m_buffer.get() + m_size - 1);
    *pptr() = traits_type::to_char_type(c);  // may use the reserved last byte
    pbump(1);
  }
  if (pptr() > epptr()) {
    if (sync() == -1) throw std::ios_base::failure("sync() failed");
    setp(m_buffer.get(), m_buffer.get() + m_size - 1);
  }
  return traits_type::not_eof(c);
}

int StreamBuf::sync()
{
  int result = 0;
  if (pbase() != nullptr && pptr() > pbase()) {
    try {
      writeData(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    } catch (...) {  // the writer has recorded its failure; the stream reports it through -1
      result = -1;
    }
  }
  // Runs after a failed write too, so those bytes are not tried again.
  setp(nullptr, nullptr);
  setg(nullptr, nullptr, nullptr);
  return result;
}

StreamBuf::int_type StreamBuf::underflow()
{
  if (pbase() != nullptr) throw std::ios_base::failure("Output active");
  if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  char* data = m_buffer.get() + m_putBack;
  std::size_t keep = 0;
  if (eback() != nullptr) {
    // Carries the last consumed bytes in front of the new data so they can still be put back. With
    // size 10 and put-back 4, a full read fills 4 to 9; bytes 6 to 9 then move to 0 to 3. After
    // short reads the ranges can overlap, hence memmove.
    keep = std::min(m_putBack, static_cast<std::size_t>(egptr() - eback()));
    std::memmove(data - keep, egptr() - keep, keep);
  }
  const std::size_t capacity = m_size - m_putBack;
  std::size_t count = 0;
  try {
    count = readData(data, capacity);
  } catch (const std::ios_base::failure&) {
    throw;
  } catch (...) {  // every other failure of the reader is a stream failure of its own
    throw std::ios_base::failure("readData() failed");
  }
  if (count > capacity) throw std::ios_base::failure("readData() buffer overrun");
  // Set even when nothing was read, so put-back still works at the end of input.
  setg(data - keep, data, data + count);
  if (count == 0) return traits_type::eof();
  return traits_type::to_int_type(*gptr());
}

StreamBuf::int_type StreamBuf::pbackfail(int_type c)
{
  if (pbase() != nullptr) throw std::ios_base::failure("Output active");
  if (gptr() == nullptr || gptr() == eback()) return traits_type::eof();
  gbump(-1);
  // A different character overwrites the buffered copy only; the source is untouched.
  if (!traits_type::eq_int_type(c, traits_type::eof())) *gptr() = traits_type::to_char_type(c);
  return traits_type::not_eof(c);
}

}  // namespace PAL
