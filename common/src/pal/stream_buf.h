#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

namespace PAL {

// A buffered narrow stream buffer over two operations that subclasses give: writeData
// (bytes, count) and readData (bytes, capacity) returning the count read, 0 at the end of
// the data. One buffer serves as the put area while writing, or as put-back area plus get
// area while reading; sync() returns the buffer to neutral so the next operation may be
// either.
//
// - Output leaves in blocks of the buffer size (the put area is the buffer less its last
//   byte, and the byte that fills that last place triggers the write), plus a last partial
//   block at sync. Any exception from writeData makes sync return -1 (the subclass records
//   its failure); overflow then throws "sync() failed".
// - Input is requested in blocks of (buffer size - put-back size); up to put-back-size bytes
//   read before are kept for putback. A readData result above the capacity is the stream
//   failure "readData() buffer overrun"; a stream failure inside readData passes unchanged,
//   any other exception becomes "readData() failed".
// - Reading while output is pending, or writing while input is pending, is the stream
//   failure "Output active" or "Input active". Seeking is not supported.
// - The default readData and writeData throw "readData() not implemented" and
//   "writeData() not implemented".
// - Put-back size 0 is AssertFailure "putbk_size too small"; a buffer size not above the
//   put-back size "buf_size too small".
// Stream failures are std::ios_base::failure with the texts above.
class StreamBuf : public std::streambuf {
public:
  StreamBuf(std::size_t bufferSize, std::size_t putBackSize);
  StreamBuf(const StreamBuf&) = delete;
  StreamBuf& operator=(const StreamBuf&) = delete;
  ~StreamBuf() override;

protected:
  virtual void writeData(const char* bytes, std::size_t count);
  virtual std::size_t readData(char* bytes, std::size_t capacity);

  int_type overflow(int_type c) override;
  int sync() override;
  int_type underflow() override;
  int_type pbackfail(int_type c) override;

private:
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_size;
  std::size_t m_putBack;
};

}  // namespace PAL
