// The buffered stream buffer: output blocks, input refills with put-back, the exclusion of
// input and output, and how failures of the two virtual operations reach the stream.

#include <algorithm>
#include <functional>
#include <ios>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pal/assert_failure.h"
#include "pal/stream_buf.h"

namespace {

// Records the blocks written and serves `source` in reads of at most the capacity asked.
class MemoryBuf : public PAL::StreamBuf {
public:
  MemoryBuf(std::size_t bufferSize, std::size_t putBackSize) : PAL::StreamBuf(bufferSize, putBackSize) {}

  std::string source;
  std::size_t readPos = 0;
  std::vector<std::string> written;
  std::vector<std::size_t> capacities;
  // When set, the two hooks run before any byte is moved, and what they throw leaves the virtual
  // operation for the base class to deal with.
  std::function<void()> failRead;
  std::function<void()> failWrite;
  // Added to the count that readData() returns without any bytes behind it, so that a test can
  // claim more than was asked for.
  std::size_t extraCount = 0;

protected:
  void writeData(const char* bytes, std::size_t count) override
  {
    if (failWrite) failWrite();
    written.emplace_back(bytes, count);
  }

  std::size_t readData(char* bytes, std::size_t capacity) override
  {
    // Noted before the hook runs, so a read that fails is listed as well.
    capacities.push_back(capacity);
    if (failRead) failRead();
    // Gives 0 once the source is used up, which the base class reports as end of data.
    const std::size_t count = std::min(capacity, source.size() - readPos);
    source.copy(bytes, count, readPos);
    readPos += count;
    return count + extraCount;
  }
};

// Overrides neither operation, so the base class's own versions are called.
class DefaultBuf : public PAL::StreamBuf {
public:
  DefaultBuf() : PAL::StreamBuf(8, 2) {}
};

// Catches stream failures only; an exception of another type passes through and fails the calling
// test.
std::string failureText(const std::function<void()>& action)
{
  try {
    action();
  } catch (const std::ios_base::failure& failure) {
    return failure.what();
  }
  return "(none)";
}

// std::ios_base::failure appends the error category to the text given.
bool startsWith(const std::string& text, const std::string& head)
{
  return text.compare(0, head.size(), head) == 0;
}

TEST(StreamBufTest, OutputLeavesInBlocksOfTheBufferSizeAndARestAtSync)
{
  MemoryBuf buf(4, 1);
  EXPECT_EQ(buf.sputn("abcdefghij", 10), 10);
  // Ten characters through a buffer of 4: two full blocks leave at once and "ij" waits for the
  // sync.
  EXPECT_EQ(buf.written, (std::vector<std::string>{"abcd", "efgh"}));
  EXPECT_EQ(buf.pubsync(), 0);
  EXPECT_EQ(buf.written, (std::vector<std::string>{"abcd", "efgh", "ij"}));
  EXPECT_EQ(buf.pubsync(), 0);  // nothing pending: no empty write
  EXPECT_EQ(buf.written.size(), 3u);
}

TEST(StreamBufTest, InputRefillsKeepThePutBackBytes)
{
  MemoryBuf buf(6, 2);
  buf.source = "abcdefghij";
  std::string read(6, '\0');
  EXPECT_EQ(buf.sgetn(&read[0], 6), 6);
  EXPECT_EQ(read, "abcdef");
  // Of the 6 bytes of buffer 2 are kept for put-back, so each refill asks for 4: "abcd", then
  // "efgh", of which "ef" completes the six.
  EXPECT_EQ(buf.capacities, (std::vector<std::size_t>{4, 4}));
  EXPECT_EQ(buf.sungetc(), 'f');
  EXPECT_EQ(buf.sungetc(), 'e');
  // The second refill kept "cd" for put-back. Stepping back over 'd' with a different character
  // overwrites it in the buffer, so the next read starts with 'E'; the source is not changed.
  EXPECT_EQ(buf.sputbackc('E'), 'E');
  EXPECT_EQ(buf.sgetc(), 'E');
  std::string rest(5, '\0');
  EXPECT_EQ(buf.sgetn(&rest[0], 5), 5);
  EXPECT_EQ(rest, "Eefgh");
  EXPECT_EQ(buf.sbumpc(), 'i');  // refilled after the put-back bytes "gh"
  // The third refill asks for 4 again, though only "ij" is left to deliver.
  EXPECT_EQ(buf.capacities, (std::vector<std::size_t>{4, 4, 4}));
  EXPECT_EQ(buf.sungetc(), 'i');
  EXPECT_EQ(buf.sungetc(), 'h');
  EXPECT_EQ(buf.sungetc(), 'g');
  EXPECT_EQ(buf.sungetc(), std::char_traits<char>::eof());  // put-back area exhausted
}

TEST(StreamBufTest, EndOfDataIsEof)
{
  MemoryBuf buf(6, 2);
  buf.source = "xy";
  EXPECT_EQ(buf.sbumpc(), 'x');
  EXPECT_EQ(buf.sbumpc(), 'y');
  EXPECT_EQ(buf.sbumpc(), std::char_traits<char>::eof());
}

TEST(StreamBufTest, InputAndOutputExcludeEachOtherUntilSync)
{
  MemoryBuf buf(6, 2);
  buf.source = "abc";
  // The pending character puts the buffer in output mode, in which even a mere look at the input
  // is refused.
  buf.sputc('x');
  EXPECT_TRUE(startsWith(failureText([&] { buf.sgetc(); }), "Output active"));
  EXPECT_TRUE(startsWith(failureText([&] { buf.sungetc(); }), "Output active"));
  EXPECT_EQ(buf.pubsync(), 0);
  EXPECT_EQ(buf.sbumpc(), 'a');  // neutral after sync: reading may start
  // The refill also brought 'b' and 'c', which are still unread when the write is refused.
  EXPECT_TRUE(startsWith(failureText([&] { buf.sputc('y'); }), "Input active"));
}

TEST(StreamBufTest, FailuresOfTheVirtualOperations)
{
  // One fault and the call that runs into it; text is the expected start of the message.
  struct Case {
    const char* what;
    std::function<void(MemoryBuf&)> arrange;
    std::function<void(MemoryBuf&)> act;
    const char* text;
  };
  const auto read = [](MemoryBuf& buf) { buf.sgetc(); };
  // Eight characters do not fit the buffer of 6, so the write happens within overflow and not at a
  // sync.
  const auto writeBlock = [](MemoryBuf& buf) { buf.sputn("abcdefgh", 8); };
  // A stream failure thrown by the operation keeps its own text, while another exception is
  // replaced by a stream failure that names the operation. For the count case, the source gives 3
  // bytes and 5 are added: 8 is above the capacity of 4.
  const std::vector<Case> cases = {
      {"stream failure passes", [](MemoryBuf& b) { b.failRead = [] { throw std::ios_base::failure("own"); }; }, read,
       "own"},
      {"other exception", [](MemoryBuf& b) { b.failRead = [] { throw std::runtime_error("x"); }; }, read,
       "readData() failed"},
      {"count above capacity", [](MemoryBuf& b) { b.extraCount = 5; }, read, "readData() buffer overrun"},
      {"write fails in overflow", [](MemoryBuf& b) { b.failWrite = [] { throw std::runtime_error("x"); }; },
       writeBlock, "sync() failed"},
  };
  for (const Case& c : cases) {
    MemoryBuf buf(6, 2);
    buf.source = "abc";
    c.arrange(buf);
    EXPECT_TRUE(startsWith(failureText([&] { c.act(buf); }), c.text)) << c.what;
  }
}

TEST(StreamBufTest, FailingWriteMakesSyncReturnMinusOne)
{
  MemoryBuf buf(6, 2);
  buf.failWrite = [] { throw std::runtime_error("x"); };
  buf.sputc('a');
  // Here the exception becomes a return value, whereas the same fault within overflow reaches the
  // caller as a stream failure.
  EXPECT_EQ(buf.pubsync(), -1);
}

TEST(StreamBufTest, DefaultOperationsAreNotImplemented)
{
  DefaultBuf reader;
  EXPECT_TRUE(startsWith(failureText([&] { reader.sgetc(); }), "readData() not implemented"));
  DefaultBuf writer;
  // One character fits the buffer, so writeData() is not called before the sync, which turns its
  // failure into -1.
  writer.sputc('a');
  EXPECT_EQ(writer.pubsync(), -1);
}

TEST(StreamBufTest, BufferAndPutBackSizesAreChecked)
{
  // The buffer must be larger than its put-back area, or a refill would have no room: 8 with 8 is
  // refused, 9 with 8 leaves one byte and is accepted. A put-back size of 0 is refused even with a
  // buffer of 64.
  const auto text = [](std::size_t bufferSize, std::size_t putBackSize) {
    try {
      MemoryBuf buf(bufferSize, putBackSize);
    } catch (const PAL::AssertFailure& failure) {
      return failure.message();
    }
    return std::wstring(L"(none)");
  };
  EXPECT_EQ(text(64, 0), L"putbk_size too small");
  EXPECT_EQ(text(8, 8), L"buf_size too small");
  EXPECT_EQ(text(8, 9), L"buf_size too small");
  EXPECT_EQ(text(9, 8), L"(none)");
}

}  // namespace
