/*
 * Runs the file stream object against real files and compares result codes and the bytes on disk.
 * The fixture creates one object and queries it for three further interfaces, so its four pointers
 * act on the same state: the open file, its position and the active operation. A transfer goes
 * through Open, BeginStreamOp, Write or Read, EndStreamOp and Close in that order, and a step out
 * of turn gets its own error code. Files are read back through a separate helper, so the results
 * don't rest on the stream's own reading.
 */
#include "streams_test_support.h"

#include "declared_byte_array.h"
#include "pal/utf8_lenient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

namespace {

using com::ComPtr;

// Given for a second Open while a file is open, provided the mode itself is valid.
constexpr HRESULT kAlreadyOpen = static_cast<HRESULT>(0x80040433u);
// Given by get_AtEOF and BeginStreamOp while no file is open; Close succeeds in that state.
constexpr HRESULT kNotOpen = static_cast<HRESULT>(0x80040434u);
// Given between BeginStreamOp and EndStreamOp to a second BeginStreamOp, to Close and to
// get_AtEOF.
constexpr HRESULT kOperationActive = static_cast<HRESULT>(0x80040435u);

class FileStreamTest : public streamtest::StreamTest {
 protected:
  // The base fixture is set up first. The assertion on m_stream ends the setup if creation failed,
  // so the queries below don't start from a null pointer.
  void SetUp() override {
    StreamTest::SetUp();
    m_stream = create<IFileIOStream>(L"Halvorn.FileIOStream");
    ASSERT_TRUE(m_stream);
    m_signal = ComPtr<IByteStreamSignal>::queryFrom(m_stream.get());
    m_seq = ComPtr<ISequentialStream>::queryFrom(m_stream.get());
    m_bytes = ComPtr<IByteStreamIO>::queryFrom(m_stream.get());
  }

  // Converts the name from its bytes, which need not be UTF-8, and hands back the result unchecked
  // so that tests can expect refusals. The holder keeps the string alive until Open returns.
  HRESULT open(const std::string& file, LONG mode) {
    com::BstrHolder text(PAL::fileNameToWide(file));
    return m_stream->Open(text.get(), mode);
  }

  // Performs one whole committed operation, so it needs a file open for writing and no operation
  // active. A failed ASSERT leaves only this helper; the calling test carries on.
  void writeText(const std::string& text) {
    ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagWrite), S_OK);
    ULONG written = 0;
    ASSERT_EQ(m_seq->Write(text.data(), static_cast<ULONG>(text.size()), &written), S_OK);
    EXPECT_EQ(written, text.size());
    ASSERT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), S_OK);
  }

  // Each of the four pointers holds a reference to the object, so all of them must be reset before
  // the server can unload.
  ComPtr<IFileIOStream> m_stream;
  ComPtr<IByteStreamSignal> m_signal;
  ComPtr<ISequentialStream> m_seq;
  ComPtr<IByteStreamIO> m_bytes;
};

TEST_F(FileStreamTest, RefusedModeFlags) {
  const std::string file = path("f.txt");
  writeFile(file, "x");
  // The file exists and nothing is open yet, so a refusal can come only from the flags.
  for (LONG mode : {0, 4, 16, 33, 68, 128, 48, 1 | 256}) EXPECT_EQ(open(file, mode), E_INVALIDARG) << mode;
  EXPECT_EQ(m_stream->Open(nullptr, 1), E_INVALIDARG);
  ASSERT_EQ(open(file, 1), S_OK);
  EXPECT_EQ(open(file, 1), kAlreadyOpen);
  EXPECT_EQ(open(file, 128), E_INVALIDARG);  // an invalid set is reported first
}

TEST_F(FileStreamTest, NewOnlyOnAnExistingFileFailsAsTheSystemReportsIt) {
  const std::string file = path("exists.bin");
  writeFile(file, "x");
  // The low word 0x50 is 80, the Win32 code ERROR_FILE_EXISTS, wrapped as an HRESULT.
  EXPECT_EQ(open(file, 50), static_cast<HRESULT>(0x80070050u));  // the file exists
  // The mask drops the low 16 bits: the test requires a failure of the Win32 facility but leaves
  // the exact code open.
  EXPECT_EQ(open(path("missing/dir.bin"), 1) & 0xFFFF0000, static_cast<HRESULT>(0x80070000u));
}

// A named pipe is refused at once, for reading and for writing, with and without a reader on
// its other end; a folder is refused at Open, not at the first read. Should an open wait, the
// test opens the pipe's other end itself after a time limit, which lets the open go on, and
// fails.
TEST_F(FileStreamTest, OnlyRegularFilesOpenAndNothingWaitsForAPipe) {
  const std::string pipe = path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string file;
    LONG mode;
    HRESULT expected;
    // Whether the test holds a reading end during the Open. A blocking open for writing waits only
    // when there is no reader, so both situations are tried.
    bool readerPresent;
  };
  const Case cases[] = {
      {pipe, streamkitFileModeFlagRead, E_INVALIDARG, false},
      {pipe, streamkitFileModeFlagWrite | streamkitFileModeFlagCreate, E_INVALIDARG, false},
      {pipe, streamkitFileModeFlagWrite | streamkitFileModeFlagCreate, E_INVALIDARG, true},
      {pipe, 26, E_INVALIDARG, false},
      {m_folder, streamkitFileModeFlagRead, E_ACCESSDENIED, false},
      {m_folder, streamkitFileModeFlagWrite, E_ACCESSDENIED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " mode " + std::to_string(c.mode));
    // O_NONBLOCK lets this reading end open at once although the pipe has no writer.
    const int held = c.readerPresent ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    // Runs on its own thread so that this one can measure the wait and step in.
    auto opening = std::async(std::launch::async, [&] { return open(c.file, c.mode); });
    const bool waited = opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
    // On Linux, opening a pipe with O_RDWR doesn't block and counts as reader and writer together,
    // which frees an open waiting for either.
    if (waited) ::close(::open(pipe.c_str(), O_RDWR));  // both ends at once: the open goes on
    EXPECT_FALSE(waited);
    // get() blocks until the open has returned, so it has to come after the release above.
    EXPECT_EQ(opening.get(), c.expected);
    if (held >= 0) ::close(held);
    VARIANT_BOOL atEnd = VARIANT_FALSE;
    EXPECT_EQ(m_stream->get_AtEOF(&atEnd), kNotOpen);  // a refused open leaves the stream closed
    // Close returns S_OK even with no file open, so it can run after every case; had an open
    // wrongly succeeded, the next case would still start closed.
    m_stream->Close();
  }
}

// A file named in Latin-1 in a folder so named (names Linux allows, no UTF-8) is created and
// written by its bytes, through the object model's text of its path.
TEST_F(FileStreamTest, AFileOfAnyNameIsWritten) {
  const std::string folder = path("dossier-\xE9t\xE9");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string file = folder + "/caf\xE9.txt";
  ASSERT_EQ(open(file, 66 | streamkitFileModeFlagCreate), S_OK);
  writeText("abc");
  ASSERT_EQ(m_stream->Close(), S_OK);
  // The literal is split because a, b and c are hex digits: written together, they would be taken
  // into the \xBF escape.
  EXPECT_EQ(readFile(file), "\xEF\xBB\xBF" "abc");
}

TEST_F(FileStreamTest, ByteOrderMarkRules) {
  const std::string file = path("bom.txt");
  ASSERT_EQ(open(file, 66 | streamkitFileModeFlagCreate), S_OK);
  writeText("abc");
  // The second operation continues after the first and adds no second mark.
  writeText("de");
  EXPECT_EQ(readFile(file), "\xEF\xBB\xBF" "abcde");
  // SeekBeg goes to the first byte after the mark, not to offset 0: X replaces the a at offset 3
  // and the mark stays whole.
  ASSERT_EQ(m_stream->SeekBeg(), S_OK);
  writeText("X");
  EXPECT_EQ(readFile(file), "\xEF\xBB\xBF" "Xbcde");
  // After X the position is at the b. Without this seek, Z would overwrite it instead of extending
  // the file.
  ASSERT_EQ(m_stream->SeekEnd(), S_OK);
  writeText("Z");
  EXPECT_EQ(readFile(file), "\xEF\xBB\xBF" "XbcdeZ");
  // An empty write leaves the mark undecided.
  ASSERT_EQ(m_stream->Close(), S_OK);
  const std::string second = path("bom2.txt");
  ASSERT_EQ(open(second, 66 | streamkitFileModeFlagCreate), S_OK);
  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagWrite), S_OK);
  // Starts at 7 so that the 0 below proves Write set it.
  ULONG written = 7;
  ASSERT_EQ(m_seq->Write("", 0, &written), S_OK);
  EXPECT_EQ(written, 0u);
  ASSERT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), S_OK);
  EXPECT_EQ(readFile(second), "");
  // The first write that carries data brings the mark with it, so the file goes from empty to four
  // bytes.
  writeText("q");
  EXPECT_EQ(readFile(second), "\xEF\xBB\xBF" "q");
}

TEST_F(FileStreamTest, BytesAreWrittenAndReadWithoutLineEndTranslation) {
  const std::string file = path("binary.bin");
  // The length is given because the text holds a NUL, at which the constructor would otherwise
  // stop. The ten bytes also include LF, CR LF, a lone CR and 0x1A, which text-mode input on some
  // systems takes as end of file.
  const std::string bytes("a\nb\r\nc\r\x1A\0z", 10);
  ASSERT_EQ(open(file, 26), S_OK);
  writeText(bytes);
  ASSERT_EQ(m_stream->Close(), S_OK);
  EXPECT_EQ(readFile(file), bytes);
  ASSERT_EQ(open(file, 1), S_OK);
  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagRead), S_OK);
  char buffer[32] = {};
  ULONG read = 0;
  // The buffer is larger than the file, so a single Read has to return all ten bytes.
  ASSERT_EQ(m_seq->Read(buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(std::string(buffer, read), bytes);
}

TEST_F(FileStreamTest, ShortReadsAndEndOfFile) {
  const std::string file = path("four.bin");
  writeFile(file, "1234");
  ASSERT_EQ(open(file, 1), S_OK);
  // Starts as true so that the false below must come from the call.
  VARIANT_BOOL atEnd = VARIANT_TRUE;
  ASSERT_EQ(m_stream->get_AtEOF(&atEnd), S_OK);
  EXPECT_EQ(atEnd, VARIANT_FALSE);
  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagRead), S_OK);
  EXPECT_EQ(m_stream->get_AtEOF(&atEnd), kOperationActive);
  char buffer[10];
  ULONG read = 0;
  // Asking for 10 bytes of a 4-byte file gives S_OK with a count of 4, and the next Read gives
  // S_OK with 0: callers must detect the end by the count, not by the result code.
  ASSERT_EQ(m_seq->Read(buffer, 10, &read), S_OK);
  EXPECT_EQ(read, 4u);
  ASSERT_EQ(m_seq->Read(buffer, 10, &read), S_OK);
  EXPECT_EQ(read, 0u);
  ULONG written = 9;
  // A read operation doesn't permit writing, and the refusal still resets the count from 9 to 0.
  EXPECT_EQ(m_seq->Write("x", 1, &written), E_ACCESSDENIED);
  EXPECT_EQ(written, 0u);
  ASSERT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), S_OK);
  ASSERT_EQ(m_stream->get_AtEOF(&atEnd), S_OK);
  EXPECT_EQ(atEnd, VARIANT_TRUE);
}

TEST_F(FileStreamTest, OperationAndStateChecks) {
  EXPECT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(m_stream->Close(), S_OK);
  VARIANT_BOOL atEnd = 0;
  EXPECT_EQ(m_stream->get_AtEOF(&atEnd), kNotOpen);
  // Taken straight after the failing call, since COM keeps one error object per thread and a later
  // call may replace it. The pair holds description and source.
  const auto error = takeError();
  EXPECT_EQ(error.first, L"No file is open on this stream.");
  EXPECT_EQ(error.second, L"Halvorn.FileIOStream.1");
  // The stream is still closed here, so E_POINTER shows that the argument is checked before the
  // state.
  EXPECT_EQ(m_stream->get_AtEOF(nullptr), E_POINTER);
  EXPECT_EQ(m_signal->BeginStreamOp(1), kNotOpen);

  const std::string file = path("rw.bin");
  writeFile(file, "data");
  ASSERT_EQ(open(file, 1), S_OK);
  // The operation may not ask for more than the mode given to Open allows.
  EXPECT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagWrite), E_ACCESSDENIED);
  EXPECT_EQ(m_signal->BeginStreamOp(0), E_INVALIDARG);
  EXPECT_EQ(m_signal->BeginStreamOp(1 | 8), E_INVALIDARG);
  ASSERT_EQ(m_stream->Close(), S_OK);
  ASSERT_EQ(open(file, 3), S_OK);
  ASSERT_EQ(m_signal->BeginStreamOp(3), S_OK);
  EXPECT_EQ(m_signal->BeginStreamOp(1), kOperationActive);
  // The refused Close leaves the file open and the operation active, so EndStreamOp below still
  // succeeds.
  EXPECT_EQ(m_stream->Close(), kOperationActive);
  ASSERT_EQ(m_signal->EndStreamOp(VARIANT_FALSE), S_OK);
  EXPECT_EQ(m_signal->EndStreamOp(VARIANT_FALSE), E_FAIL);
  EXPECT_EQ(m_stream->Close(), S_OK);
}

// For a file, VARIANT_FALSE in EndStreamOp undoes nothing: bytes already written stay. The string
// vector stream discards them instead.
TEST_F(FileStreamTest, UncommittedWriteKeepsTheBytes) {
  const std::string file = path("uncommitted.bin");
  ASSERT_EQ(open(file, 26), S_OK);
  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagWrite), S_OK);
  // A null count pointer is accepted.
  ASSERT_EQ(m_seq->Write("xyz", 3, nullptr), S_OK);
  ASSERT_EQ(m_signal->EndStreamOp(VARIANT_FALSE), S_OK);
  EXPECT_EQ(readFile(file), "xyz");
}

// ReadBytes reports its count as a LONG: an array of more elements than a LONG can count is
// refused before anything is read.
TEST_F(FileStreamTest, ReadBytesRefusesAnArrayLongerThanItsCountCanReport) {
  const std::string file = path("four.bin");
  writeFile(file, "data");
  ASSERT_EQ(open(file, 1), S_OK);
  // Without an active read operation ReadBytes answers E_ACCESSDENIED, which would hide the
  // refusal being tested.
  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagRead), S_OK);
  testsupport::expectReadBytesRefusesUncountableArrays(m_bytes.get(), "data");
  ASSERT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), S_OK);
}

TEST_F(FileStreamTest, ByteArrayChecks) {
  const std::string file = path("arrays.bin");
  writeFile(file, "hello");
  ASSERT_EQ(open(file, 1), S_OK);
  LONG count = 0;
  EXPECT_EQ(m_bytes->ReadBytes(nullptr, &count), E_POINTER);  // before the operation check
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 3);
  EXPECT_EQ(m_bytes->ReadBytes(&bytes, &count), E_ACCESSDENIED);
  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagRead), S_OK);
  const SAFEARRAYBOUND twoD[2] = {{2, 0}, {2, 0}};
  SAFEARRAY* square = SafeArrayCreate(VT_UI1, 2, twoD);
  EXPECT_EQ(m_bytes->ReadBytes(&square, &count), E_INVALIDARG);
  SAFEARRAY* longs = SafeArrayCreateVector(VT_I4, 0, 3);
  EXPECT_EQ(m_bytes->ReadBytes(&longs, &count), E_INVALIDARG);
  // The array's length sets how much is read: three of the five bytes. Getting "hel" also proves
  // that the refused calls above didn't move the position.
  ASSERT_EQ(m_bytes->ReadBytes(&bytes, &count), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(static_cast<char*>(bytes->pvData), 3), "hel");
  // A lock left behind would make SafeArrayDestroy fail.
  EXPECT_EQ(bytes->cLocks, 0u);
  SafeArrayDestroy(bytes);
  SafeArrayDestroy(square);
  SafeArrayDestroy(longs);
}

TEST_F(FileStreamTest, WriteBytesAndSharing) {
  const std::string file = path("shared.bin");
  ASSERT_EQ(open(file, 18), S_OK);
  auto other = create<IFileIOStream>(L"Halvorn.FileIOStream.1");
  // Widens byte by byte, which gives the right name only for an ASCII path.
  com::BstrHolder name(std::wstring(file.begin(), file.end()));
  // The first stream's open file shuts out a second one, even for reading, until Close; the same
  // call succeeds at the end of the test.
  EXPECT_EQ(other->Open(name.get(), 1), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  ASSERT_EQ(m_signal->BeginStreamOp(streamkitStreamOpFlagWrite), S_OK);
  // The lower bound of 5 checks that WriteBytes goes by element count and not by index. pvData
  // still begins at the first element.
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 5, 2);
  static_cast<char*>(bytes->pvData)[0] = 'o';
  static_cast<char*>(bytes->pvData)[1] = 'k';
  ASSERT_EQ(m_bytes->WriteBytes(&bytes), S_OK);
  ASSERT_EQ(m_signal->EndStreamOp(VARIANT_TRUE), S_OK);
  SafeArrayDestroy(bytes);
  ASSERT_EQ(m_stream->Close(), S_OK);
  EXPECT_EQ(readFile(file), "ok");
  EXPECT_EQ(other->Open(name.get(), 1), S_OK);
}

TEST_F(FileStreamTest, InterfacesAndUnloading) {
  ComPtr<IUnknown> unknown;
  // The object offers ISequentialStream but not the wider IStream.
  EXPECT_EQ(m_stream->QueryInterface(IID_IStream, unknown.putVoid()), E_NOINTERFACE);
  auto support = ComPtr<ISupportErrorInfo>::queryFrom(m_stream.get());
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IFileIOStream), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ISequentialStream), S_OK);
  auto classInfo = ComPtr<IProvideClassInfo>::queryFrom(m_stream.get());
  ComPtr<ITypeInfo> type;
  ASSERT_EQ(classInfo->GetClassInfo(type.put()), S_OK);
  GUID guid{};
  type->GetGuid(&guid);
  EXPECT_EQ(guid, CLSID_FileIOStream);
  EXPECT_EQ(streamtest::callEntry("DllCanUnloadNow"), S_FALSE);
  // Each interface pointer keeps the server in use, so all are released before the type
  // information is tested alone.
  m_stream.reset();
  m_signal.reset();
  m_seq.reset();
  m_bytes.reset();
  support.reset();
  classInfo.reset();
  // The type information points into the server's library description: it keeps the server
  // loaded until it is released too.
  EXPECT_EQ(streamtest::callEntry("DllCanUnloadNow"), S_FALSE);
  type.reset();
  EXPECT_EQ(streamtest::callEntry("DllCanUnloadNow"), S_OK);
}

TEST_F(FileStreamTest, DispatchOpenAndSeek) {
  auto dispatch = ComPtr<IDispatch>::queryFrom(m_stream.get());
  ASSERT_TRUE(dispatch);
  const std::string file = path("dispatch.bin");
  writeFile(file, "abc");
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[0].vt = VT_I4;  // lModeFlags (last argument first)
  args[0].lVal = 1;
  args[1].vt = VT_BSTR;
  args[1].bstrVal = com::allocBstr(std::wstring(file.begin(), file.end()));
  DISPPARAMS params{args, nullptr, 2, 0};
  EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  // Frees the string, which the caller still owns after Invoke; args[0] holds a plain number and
  // needs no clearing.
  VariantClear(&args[1]);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(dispatch->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(dispatch->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
}

}  // namespace
