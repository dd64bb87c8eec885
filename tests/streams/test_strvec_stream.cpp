/*
 * Tests the string vector stream, which keeps text in memory and shows it both as UTF-8 bytes and
 * as an array of strings, one per line. Bytes enter through Write or WriteBytes inside an
 * operation and become content when it is committed, while put_Vector replaces the content in one
 * step. The fixture's helpers go both ways, so a test can put strings and read bytes, or the
 * reverse. The last test calls the line-counting functions directly, on content too large to build
 * in ordinary memory.
 */
#include "streams_test_support.h"

#include "declared_byte_array.h"
#include "platform/com/com_error.h"
#include "strvec_lines.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using com::ComPtr;

// Given here to BeginStreamOp and Clear during an operation, and to get_Vector during a write;
// get_Vector is allowed during a read.
constexpr HRESULT kOperationActive = static_cast<HRESULT>(0x80040435u);

class StrVecTest : public streamtest::StreamTest {
 protected:
  // Nothing has to be opened: the stream is empty and ready as soon as it is created.
  void SetUp() override {
    StreamTest::SetUp();
    m_stream = create<IStringVectorIOStream>(L"Halvorn.StringVectorIOStream");
    ASSERT_TRUE(m_stream);
    m_signal = ComPtr<IByteStreamSignal>::queryFrom(m_stream.get());
    m_seq = ComPtr<ISequentialStream>::queryFrom(m_stream.get());
    m_bytes = ComPtr<IByteStreamIO>::queryFrom(m_stream.get());
  }

  // Writes all bytes in one operation. With the initial settings a committed call replaces the
  // earlier content, and with VARIANT_FALSE the bytes are dropped.
  void writeBytes(const std::string& bytes, VARIANT_BOOL commit = VARIANT_TRUE) {
    ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagWrite), S_OK);
    ASSERT_EQ(m_seq->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
    ASSERT_EQ(m_signal->EndStreamOp(commit), S_OK);
  }

  // BeginStreamOp starts at the first byte, so repeated calls return the same content. The
  // four-byte buffer forces several reads: "kept\n" arrives as 4 bytes, then 1, then the 0 that
  // ends the loop.
  std::string readAll() {
    EXPECT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagRead), S_OK);
    std::string out;
    char buffer[4];
    ULONG read = 0;
    while (m_seq->Read(buffer, sizeof buffer, &read) == S_OK && read > 0) out.append(buffer, read);
    EXPECT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), S_OK);
    return out;
  }

  // Copies the array out as plain strings and checks its form on the way: VARIANT elements holding
  // BSTRs, counted from 0. An empty stream gives an upper bound of -1, so the loop doesn't run.
  std::vector<std::wstring> lines() {
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(m_stream->get_Vector(&value), S_OK);
    EXPECT_EQ(value.vt, VT_ARRAY | VT_VARIANT);
    std::vector<std::wstring> out;
    // Starts at -1 so that a failed bound query is caught by the check for 0 below.
    LONG lower = -1;
    LONG upper = -1;
    SafeArrayGetLBound(value.parray, 1, &lower);
    SafeArrayGetUBound(value.parray, 1, &upper);
    EXPECT_EQ(lower, 0);
    for (LONG i = lower; i <= upper; ++i) {
      VARIANT item;
      VariantInit(&item);
      // SafeArrayGetElement makes a copy, which is cleared on every turn; the array with its own
      // strings is freed after the loop.
      SafeArrayGetElement(value.parray, &i, &item);
      EXPECT_EQ(item.vt, VT_BSTR);
      out.push_back(com::bstrText(item.bstrVal));
      VariantClear(&item);
    }
    VariantClear(&value);
    return out;
  }

  // The array starts at index 1, so put_Vector can't assume a base of 0. A null pointer in the
  // list becomes a null BSTR element.
  HRESULT putStrings(const std::vector<const wchar_t*>& texts) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 1, static_cast<ULONG>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
      static_cast<BSTR*>(array->pvData)[i] = texts[i] == nullptr ? nullptr : SysAllocString(texts[i]);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_BSTR;
    value.parray = array;
    const HRESULT hr = m_stream->put_Vector(value);
    // Frees the array and its strings. Later reads still find the text, so the stream must hold
    // its own copy.
    VariantClear(&value);
    return hr;
  }

  ComPtr<IStringVectorIOStream> m_stream;
  ComPtr<IByteStreamSignal> m_signal;
  ComPtr<ISequentialStream> m_seq;
  ComPtr<IByteStreamIO> m_bytes;
};

// An LF ends a line rather than separating two, so "a\nb\n" has two lines and "\n" has one empty
// line. A CR is ordinary text and stays in its line.
TEST_F(StrVecTest, LineSplitting) {
  EXPECT_TRUE(lines().empty());
  const struct {
    std::string bytes;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"a\nb", {L"a", L"b"}},
      {"a\nb\n", {L"a", L"b"}},
      {"\n", {L""}},
      {"a\r\n", {L"a\r"}},
      {"\xC3\xA9t\xC3\xA9", {L"\u00e9t\u00e9"}},
  };
  for (const auto& c : cases) {
    writeBytes(c.bytes);
    EXPECT_EQ(lines(), c.lines) << c.bytes;
  }
}

TEST_F(StrVecTest, PutVectorBuildsLinesAndRefusesBadOnes) {
  ASSERT_EQ(putStrings({L"x", L""}), S_OK);
  // Every line gets its own LF, the empty one too, hence two at the end.
  EXPECT_EQ(readAll(), "x\n\n");
  // The first string is valid, yet the whole array is refused and the old content stays, as the
  // read below shows.
  EXPECT_EQ(putStrings({L"new", L"bad\nline"}), E_INVALIDARG);
  EXPECT_EQ(putStrings({L"cr\r"}), E_INVALIDARG);
  EXPECT_EQ(readAll(), "x\n\n");
  ASSERT_EQ(putStrings({L"a", nullptr, L"b"}), S_OK);  // null strings are skipped
  EXPECT_EQ(readAll(), "a\nb\n");

  // A new array is zeroed, so items[1] is VT_EMPTY without being set; such elements are skipped
  // like null strings.
  SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  auto* items = static_cast<VARIANT*>(variants->pvData);
  items[0].vt = VT_BSTR;
  items[0].bstrVal = SysAllocString(L"one");
  items[2].vt = VT_I4;
  items[2].lVal = 4;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_ARRAY | VT_VARIANT;
  value.parray = variants;
  EXPECT_EQ(m_stream->put_Vector(value), E_INVALIDARG);
  // Only the number caused the refusal: once it is marked empty, the same array is accepted.
  items[2].vt = VT_EMPTY;
  ASSERT_EQ(m_stream->put_Vector(value), S_OK);
  EXPECT_EQ(lines(), std::vector<std::wstring>{L"one"});
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
  // Refers to the same array that value owns, so only value is cleared; VariantClear frees nothing
  // for a by-reference variant.
  byRef.pparray = &variants;
  EXPECT_EQ(m_stream->put_Vector(byRef), S_OK);
  VariantClear(&value);

  VARIANT wrong;
  VariantInit(&wrong);
  wrong.vt = VT_I4;
  EXPECT_EQ(m_stream->put_Vector(wrong), E_INVALIDARG);
  wrong.vt = VT_ARRAY | VT_BSTR;
  wrong.parray = nullptr;
  EXPECT_EQ(m_stream->put_Vector(wrong), E_INVALIDARG);
  // A lone surrogate cannot become UTF-8.
  const wchar_t lone[] = {0xDC00, L'a', 0};
  // The lone low half stands first, with an ordinary letter after it.
  EXPECT_EQ(putStrings({lone}), E_INVALIDARG);
}

// The VARIANT's tag and the array's own record of its element type can disagree. Going by the tag
// alone would read numbers as string pointers, so a mismatch has to be refused before any element
// is touched.
TEST_F(StrVecTest, PutVectorChecksTheArraysRealElementType) {
  ASSERT_EQ(putStrings({L"kept"}), S_OK);
  struct Case {
    VARTYPE tag;
    VARTYPE real;
  } cases[] = {
      {VT_ARRAY | VT_BSTR, VT_I4},
      {VT_ARRAY | VT_BSTR, VT_VARIANT},
      {VT_ARRAY | VT_VARIANT, VT_BSTR},
      {VT_ARRAY | VT_VARIANT, VT_R8},
      {VT_BYREF | VT_ARRAY | VT_BSTR, VT_I4},
  };
  for (const Case& c : cases) {
    SAFEARRAY* array = SafeArrayCreateVector(c.real, 0, 2);
    VARIANT value;
    VariantInit(&value);
    value.vt = c.tag;
    if (c.tag & VT_BYREF)
      value.pparray = &array;
    else
      value.parray = array;
    EXPECT_EQ(m_stream->put_Vector(value), DISP_E_TYPEMISMATCH) << c.tag << " over " << c.real;
    // Destroyed directly because VariantClear would free nothing in the by-reference case.
    SafeArrayDestroy(array);
  }
  EXPECT_EQ(readAll(), "kept\n");
}

// EndStreamOp decides whether written bytes count, and AutoClearOnWrite decides whether they
// replace the content or extend it.
TEST_F(StrVecTest, WritesBecomeVisibleOnlyWhenCommitted) {
  writeBytes("abc", VARIANT_FALSE);
  EXPECT_TRUE(lines().empty());
  writeBytes("one\n");
  // With clearing off the next write is appended, so both lines remain; switched on again, "three"
  // replaces them.
  ASSERT_EQ(m_stream->put_AutoClearOnWrite(VARIANT_FALSE), S_OK);
  writeBytes("two\n");
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"one", L"two"}));
  ASSERT_EQ(m_stream->put_AutoClearOnWrite(VARIANT_TRUE), S_OK);
  VARIANT_BOOL autoClear = 0;
  ASSERT_EQ(m_stream->get_AutoClearOnWrite(&autoClear), S_OK);
  EXPECT_EQ(autoClear, VARIANT_TRUE);
  writeBytes("three\n");
  EXPECT_EQ(lines(), std::vector<std::wstring>{L"three"});

  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagWrite), S_OK);
  ASSERT_EQ(m_seq->Write("x", 1, nullptr), S_OK);
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(m_stream->get_Vector(&value), kOperationActive);
  // A refused get_Vector leaves the result empty, so the caller has nothing to free.
  EXPECT_EQ(value.vt, VT_EMPTY);
  EXPECT_EQ(m_stream->Clear(), kOperationActive);
  ASSERT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), S_OK);
}

// Text of many megabytes, written in pieces of uneven size, grows its storage several times
// over and keeps every byte in order.
TEST_F(StrVecTest, LargeTextWrittenInPiecesKeepsEveryLine) {
  std::string text;
  std::vector<std::wstring> expected;
  // Adds lines until the text reaches 12 MiB. The run of x has 0 to 36 characters, so line ends
  // fall at irregular distances.
  for (int i = 0; text.size() < (size_t(12) << 20); ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(i % 37, 'x');
    text += line + "\n";
    expected.emplace_back(line.begin(), line.end());
  }
  // One operation spans all pieces, because with clearing on, a separate operation for each would
  // keep only the last.
  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagWrite), S_OK);
  // The sizes run 1, 8, 57, 400, 2801, 1606 and so on, never above 9001. The position advances by
  // the old size before the next is computed, and the last piece is cut to what remains.
  for (size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece * 7 % 9001 + 1) {
    const size_t count = std::min(piece, text.size() - at);
    ASSERT_EQ(m_seq->Write(text.data() + at, static_cast<ULONG>(count), nullptr), S_OK);
  }
  ASSERT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), S_OK);
  EXPECT_EQ(lines(), expected);
}

TEST_F(StrVecTest, OperationChecks) {
  // Flags 3 are refused here, while the file stream accepts them on a file opened with mode 3.
  EXPECT_EQ(m_signal->BeginStreamOp(3), E_INVALIDARG);
  EXPECT_EQ(m_signal->BeginStreamOp(0), E_INVALIDARG);
  EXPECT_EQ(m_signal->BeginStreamOp(4), E_INVALIDARG);
  EXPECT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), E_FAIL);
  ULONG count = 5;
  EXPECT_EQ(m_seq->Write("x", 1, &count), E_ACCESSDENIED);
  EXPECT_EQ(count, 0u);
  writeBytes("line\n");
  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagRead), S_OK);
  EXPECT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagRead), kOperationActive);
  EXPECT_EQ(m_stream->Clear(), kOperationActive);
  EXPECT_EQ(lines(), std::vector<std::wstring>{L"line"});  // allowed while reading
  // "line\n" has five bytes, so an array of three receives 3, then 2, then 0.
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 3);
  LONG read = 0;
  ASSERT_EQ(m_bytes->ReadBytes(&bytes, &read), S_OK);
  EXPECT_EQ(read, 3);
  ASSERT_EQ(m_bytes->ReadBytes(&bytes, &read), S_OK);
  EXPECT_EQ(read, 2);
  SAFEARRAY* wrongType = SafeArrayCreateVector(VT_I4, 0, 3);
  ASSERT_EQ(m_bytes->ReadBytes(&wrongType, &read), S_OK);  // at the end: no type check
  EXPECT_EQ(read, 0);
  ASSERT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), S_OK);
  SafeArrayDestroy(bytes);
  SafeArrayDestroy(wrongType);
  ASSERT_EQ(m_stream->Clear(), S_OK);
  EXPECT_TRUE(lines().empty());
}

TEST_F(StrVecTest, WriteBytesAppendsEveryElement) {
  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagWrite), S_OK);
  // Elements run from -1 to 1; all three must be written whatever the lower bound.
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, -1, 3);
  std::memcpy(bytes->pvData, "p\nq", 3);
  ASSERT_EQ(m_bytes->WriteBytes(&bytes), S_OK);
  ASSERT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), S_OK);
  SafeArrayDestroy(bytes);
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"p", L"q"}));
}

TEST_F(StrVecTest, RegisteredUnderBothProgIds) {
  CLSID clsid{};
  // The fixtures create their objects by the names without a version, so the versioned ones are
  // looked up here.
  ASSERT_EQ(CLSIDFromProgID(L"Halvorn.StringVectorIOStream.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_StringVectorIOStream);
  ASSERT_EQ(CLSIDFromProgID(L"Halvorn.FileIOStream.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_FileIOStream);
}

}  // namespace

namespace {

TEST_F(StrVecTest, InvalidUtf8ContentIsACommonLibraryFailure) {
  // 0xFF and 0xFE never occur in UTF-8. The write and its commit succeed all the same, since the
  // bytes are decoded only when get_Vector builds strings.
  writeBytes("ok\n\xFF\xFE\n");
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(m_stream->get_Vector(&value), static_cast<HRESULT>(0x80040400u));
  EXPECT_EQ(value.vt, VT_EMPTY);
  const auto error = takeError();
  EXPECT_EQ(error.second, L"Halvorn.StringVectorIOStream.1");
  // Only the square brackets in the message are checked, not its wording.
  EXPECT_NE(error.first.find(L"]"), std::wstring::npos);
  EXPECT_NE(error.first.find(L" ["), std::wstring::npos);
}

}  // namespace

namespace {

// A line that ends in the high half of a surrogate pair, without its low half, is no UTF-16
// text: put refuses it and keeps the content, where it used to store bytes that get then
// refused for the whole content. A whole pair at the end is a line like any other.
TEST_F(StrVecTest, PutVectorRefusesALineEndingInAHighSurrogate) {
  ASSERT_EQ(putStrings({L"kept"}), S_OK);
  const wchar_t endsHigh[] = {L'a', 0xD83D, 0};
  const wchar_t onlyHigh[] = {0xDBFF, 0};
  for (const wchar_t* line : {endsHigh, onlyHigh}) {
    // The bad line comes second, so a valid line before it must not be stored either.
    EXPECT_EQ(putStrings({L"first", line}), E_INVALIDARG);
    EXPECT_EQ(lines(), std::vector<std::wstring>{L"kept"});
  }
  // 0xD83D and 0xDE00 together are U+1F600, which takes the four bytes F0 9F 98 80 in UTF-8.
  const wchar_t pair[] = {L'a', 0xD83D, 0xDE00, 0};
  ASSERT_EQ(putStrings({pair}), S_OK);
  EXPECT_EQ(lines(), std::vector<std::wstring>{pair});
  EXPECT_EQ(readAll(), "a\xF0\x9F\x98\x80\n");
}

// ReadBytes reports its count as a LONG: an array of more elements than a LONG can count is
// refused before anything is read, and the read goes on from where it was.
TEST_F(StrVecTest, ReadBytesRefusesAnArrayLongerThanItsCountCanReport) {
  ASSERT_EQ(putStrings({L"abc"}), S_OK);
  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagRead), S_OK);
  // The expected text ends in the LF that put_Vector added to "abc".
  testsupport::expectReadBytesRefusesUncountableArrays(m_bytes.get(), "abc\n");
  ASSERT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), S_OK);
}

// Whole LF lines, `size` bytes of them, mapped from one small block of LFs again and again:
// 4 GiB of content that takes 2 MiB of memory.
class RepeatedLineFeeds {
 public:
  // Success shows only in m_base: when a step fails it stays or becomes null, and ok() must be
  // asked before view() is used.
  explicit RepeatedLineFeeds(uint64_t size) : m_size(size) {
    constexpr size_t kBlock = size_t(2) << 20;
    const int fd = ::memfd_create("line-feeds", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, kBlock) != 0) return;
    // MAP_SHARED puts the LFs into the file's memory itself, so every later mapping of the
    // descriptor shows them.
    void* block = ::mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (block != MAP_FAILED) {
      std::memset(block, '\n', kBlock);
      ::munmap(block, kBlock);
      // Rounds up to whole blocks: 2^32 bytes are exactly 2048 blocks, while a single byte would
      // still take one.
      m_length = (size + kBlock - 1) / kBlock * kBlock;
      // Reserves one unbroken address range without using memory. MAP_FIXED below replaces
      // whatever lies at its address, so it may only be pointed into a range this object already
      // holds.
      void* area = ::mmap(nullptr, m_length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      m_base = area == MAP_FAILED ? nullptr : static_cast<char*>(area);
      for (size_t at = 0; m_base != nullptr && at < m_length; at += kBlock) {
        if (::mmap(m_base + at, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) {
          ::munmap(m_base, m_length);
          // The whole range has been unmapped, finished blocks included; the null base ends the
          // loop and keeps the destructor from unmapping again.
          m_base = nullptr;
        }
      }
    }
    ::close(fd);
  }
  ~RepeatedLineFeeds() {
    // One call covers the reservation and all blocks mapped over it, so it needs the rounded
    // length and not m_size.
    if (m_base != nullptr) ::munmap(m_base, m_length);
  }
  bool ok() const { return m_base != nullptr; }
  // Covers the requested size, not the rounded one, and is valid only while this object lives.
  std::string_view view() const { return std::string_view(m_base, m_size); }

 private:
  uint64_t m_size;
  size_t m_length = 0;
  char* m_base = nullptr;
};

// Turns the exception into its result code so that a test can compare it; the length itself is
// dropped and S_OK means nothing was thrown.
HRESULT vectorLengthError(std::string_view content) {
  try {
    streamkit::vectorLength(content);
  } catch (const _com_error& e) {
    return e.Error();
  }
  return S_OK;
}

// Vector returns one element per line, and an array holds at most 2^32 - 1: content of more
// lines is refused instead of being counted in 32 bits (2^32 lines made an array of none, then
// written past).
TEST(StrVecLines, MoreLinesThanAnArrayHoldsAreRefused) {
  EXPECT_EQ(streamkit::countLines(""), 0u);
  EXPECT_EQ(streamkit::countLines("a\nb"), 2u);
  EXPECT_EQ(streamkit::countLines("a\nb\n"), 2u);
  EXPECT_EQ(streamkit::countLines("\n"), 1u);
  // The lines are "a\r", an empty one and "b", the last counted without an LF.
  EXPECT_EQ(streamkit::vectorLength("a\r\n\nb"), 3u);

  const uint64_t lines = uint64_t(1) << 32;
  const RepeatedLineFeeds content(lines);
  // A machine that can't provide the mapping skips the check instead of failing it.
  if (!content.ok()) GTEST_SKIP() << "4 GiB of address space could not be mapped";
  EXPECT_EQ(vectorLengthError(content.view()), E_INVALIDARG);
}

}  // namespace
