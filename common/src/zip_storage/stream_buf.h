#pragma once

#include <cstddef>
#include <streambuf>
#include <vector>

namespace zipstor {

// A buffered std::streambuf over two virtual operations: input calls readData, output
// calls writeData. It serves one direction at a time: reading while output is pending
// fails with "Output active", writing after input began fails with "Input active" (both
// std::ios_base::failure). Underflow keeps up to the put-back size of bytes already read.
//
// readData returns the count read into the buffer, at most the maximum given, 0 at the end
// of the data; a std::ios_base::failure from it passes unchanged, any other exception
// becomes std::ios_base::failure "readData() failed". writeData writes all bytes given;
// when it fails, sync reports -1 and overflow throws "sync() failed".
class StreamBuf : public std::streambuf {
public:
  // putBackSize must be above 0 ("putbk_size too small") and below bufferSize
  // ("buf_size too small"); both PAL::AssertFailure.
  StreamBuf(std::size_t bufferSize, std::size_t putBackSize);
  StreamBuf(const StreamBuf&) = delete;
  StreamBuf& operator=(const StreamBuf&) = delete;

protected:
  virtual std::size_t readData(char* buffer, std::size_t maxCount);
  virtual void writeData(const char* data, std::size_t count);

  int_type underflow() override;
  int_type overflow(int_type c) override;
  int sync() override;

private:
  bool flushPending();

  std::vector<char> m_buffer;
  std::size_t m_putBackSize;
};

}  // namespace zipstor
