/*
 * Runs ordinary iostream code over ComStreamAdapter, a stream buffer on top of a COM stream
 * object, and checks the block sizes, errors and begin/end calls that arrive at the object. The
 * fixture gives each test a new RecordingStream. A test first sets the data and switches that
 * decide how this object behaves, then builds the adapter and perhaps a StreamOpGuard on its inner
 * unknown, and finally compares what was recorded. The last test puts the same two classes over a
 * registered stream class instead.
 */
#include "api_test_support.h"
#include "recording_stream.h"

#include "com_stream_adapter.h"
#include "stream_op_guard.h"
#include "platform/com/com_error.h"
#include "platform/com/object_base.h"
#include "platform/com/safearray.h"
#include "pal/exceptions.h"

#include <cstring>
#include <istream>
#include <locale>
#include <ostream>
#include <vector>

namespace {

using apitest::RecordingStream;
using com::ComPtr;

class StreamAdapterTest : public apitest::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ASSERT_EQ(com::createObject(&m_stream), S_OK);
  }
  void TearDown() override {
    m_stream->Release();
    ApiTest::TearDown();
  }

  // The flush sends the last, partly filled block while the stream still exists, and the badbit
  // mask turns a failed write into an exception instead of a silent state bit.
  void writeThrough(const std::string& text) {
    raxoapi::ComStreamAdapter adapter(m_stream->innerUnknown());
    std::ostream out(&adapter);
    out.imbue(std::locale::classic());
    out.exceptions(std::ios::badbit);
    out << text;
    out.flush();
  }

  // Holds the reference that TearDown releases; adapters and guards are locals of the tests, so
  // they are gone by then.
  RecordingStream* m_stream = nullptr;
};

TEST_F(StreamAdapterTest, OutputLeavesInWholeBlocks) {
  writeThrough(std::string(16384, 'a'));
  EXPECT_EQ(m_stream->writes, std::vector<ULONG>{16384});
  // Without this the second comparison would also see the first call's block.
  m_stream->writes.clear();
  writeThrough(std::string(16385, 'b'));
  EXPECT_EQ(m_stream->writes, (std::vector<ULONG>{16384, 1}));
  EXPECT_TRUE(m_stream->byteWrites.empty());  // the sequential interface wins
}

TEST_F(StreamAdapterTest, InputIsRequestedInBlocks) {
  m_stream->data = std::string(40000, 'x');
  raxoapi::ComStreamAdapter adapter(m_stream->innerUnknown());
  std::istream in(&adapter);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.size(), 40000u);
  // Two full requests cover 32752 of the 40000 bytes, the third the remaining 7248, and the fourth
  // finds the end.
  EXPECT_EQ(m_stream->requests, (std::vector<ULONG>{16376, 16376, 16376, 16376}));
  EXPECT_EQ(m_stream->position, 40000u);
}

TEST_F(StreamAdapterTest, PutBackKeepsRecentBytes) {
  m_stream->data = "hello";
  raxoapi::ComStreamAdapter adapter(m_stream->innerUnknown());
  std::istream in(&adapter);
  char c = 0;
  in.get(c);
  in.get(c);
  // After 'h' and 'e' have been read, unget steps back onto 'e', so the next get returns it again.
  ASSERT_TRUE(in.unget());
  in.get(c);
  EXPECT_EQ(c, 'e');
  EXPECT_TRUE(in.putback('e'));
}

TEST_F(StreamAdapterTest, ByteStreamPathReusesOneArray) {
  m_stream->sequential = false;
  writeThrough(std::string(20000, 'c'));
  // 20000 bytes split into one full block of 16384 and a rest of 3616, as on the sequential path.
  EXPECT_EQ(m_stream->byteWrites, (std::vector<ULONG>{16384, 3616}));
  EXPECT_EQ(m_stream->written.size(), 20000u);
  m_stream->data = "line one\nline two\n";
  raxoapi::ComStreamAdapter adapter(m_stream->innerUnknown());
  std::istream in(&adapter);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "line one");
  std::getline(in, line);
  EXPECT_EQ(line, "line two");
}

TEST_F(StreamAdapterTest, ObjectsWithoutByteInterfacesAreRefused) {
  m_stream->sequential = false;
  m_stream->byteStream = false;
  try {
    raxoapi::ComStreamAdapter adapter(m_stream->innerUnknown());
    FAIL() << "no exception";
  } catch (const _com_error& error) {
    EXPECT_EQ(error.Error(), E_NOINTERFACE);
  }
}

TEST_F(StreamAdapterTest, FailingWriteIsRecordedAndTheOperationAbandoned) {
  m_stream->failWrite = true;
  {
    // Declared before the adapter and therefore destroyed after it. As end() isn't called here,
    // leaving the block makes the guard report "end abandon", which is why the calls are compared
    // only outside it.
    raxoapi::StreamOpGuard guard(m_stream->innerUnknown(), 2);
    raxoapi::ComStreamAdapter adapter(m_stream->innerUnknown());
    std::ostream out(&adapter);
    out.exceptions(std::ios::badbit);
    EXPECT_THROW(
        {
          out << "data";
          out.flush();
        },
        std::ios_base::failure);
    // 0x80070070 is the HRESULT form of the Win32 disk-full error; the adapter keeps it because
    // the iostream exception doesn't carry it.
    EXPECT_EQ(adapter.recordedResult(), static_cast<HRESULT>(0x80070070u));
    EXPECT_EQ(adapter.recordedText(), L"disk is full");
  }
  EXPECT_EQ(m_stream->calls, (std::vector<std::string>{"begin 2", "end abandon"}));
}

TEST_F(StreamAdapterTest, FailedCommitIsAnApplicationError) {
  m_stream->failEnd = true;
  raxoapi::StreamOpGuard guard(m_stream->innerUnknown(), 2);
  writeThrough("all data");
  try {
    guard.end();
    FAIL() << "no exception";
  } catch (const PAL::AppError& error) {
    EXPECT_EQ(error.hresult(), static_cast<int32_t>(0x8004042Cu));
    EXPECT_EQ(error.message().id(), 0xC801002Cu);
    ASSERT_EQ(error.message().arguments().size(), 2u);
    // The second argument is the HRESULT of the failed commit as text, here E_FAIL.
    EXPECT_EQ(error.message().arguments()[1], L"0x80004005");
  }
  EXPECT_EQ(m_stream->written, "all data");
}

TEST_F(StreamAdapterTest, StreamsWithoutSignalAreNotBracketed) {
  m_stream->signal = false;
  m_stream->data = "abc";
  raxoapi::StreamOpGuard guard(m_stream->innerUnknown(), 1);
  // A stream without the signal interface leaves the guard inactive, and end() then does nothing
  // instead of failing.
  EXPECT_FALSE(guard.active());
  raxoapi::ComStreamAdapter adapter(m_stream->innerUnknown());
  std::istream in(&adapter);
  std::string text;
  in >> text;
  guard.end();
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(m_stream->calls.empty());
}

TEST_F(StreamAdapterTest, MixingDirectionsIsAStreamFailure) {
  m_stream->data = "abc";
  raxoapi::ComStreamAdapter adapter(m_stream->innerUnknown());
  std::istream in(&adapter);
  char c = 0;
  in.get(c);
  // Called on the buffer itself, since an ostream in between would catch the exception and only
  // set badbit.
  EXPECT_THROW(adapter.sputc('x'), std::ios_base::failure);
}

TEST_F(StreamAdapterTest, WorksOverTheStringVectorStream) {
  ASSERT_EQ(apitest::callEntry("libstreamkit.so", "DllRegisterServer"), S_OK);
  auto lines = create<IStringVectorIOStream>(CLSID_StringVectorIOStream);
  {
    raxoapi::StreamOpGuard guard(lines.get(), 2);
    raxoapi::ComStreamAdapter adapter(lines.get());
    std::ostream out(&adapter);
    out << "first\nsecond\n";
    out.flush();
    guard.end();
  }
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(lines->get_Vector(&value), S_OK);
  // Starts at -1 so that a failed bound query can't pass for the expected 1, the upper bound of
  // two lines counted from 0.
  LONG upper = -1;
  SafeArrayGetUBound(value.parray, 1, &upper);
  EXPECT_EQ(upper, 1);
  VariantClear(&value);
}

}  // namespace
