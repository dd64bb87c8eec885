// The standard-stream adapters over member streams: text through std::ostream and
// std::istream, put-back, and storage errors recorded behind stream failures.

#include <functional>
#include <istream>
#include <locale>
#include <ostream>

#include <gtest/gtest.h>

#include "pal/assert_failure.h"
#include "storage_test_support.h"
#include "zip_storage/storage_stream_stl.h"
#include "zip_test_support.h"

using zipstor::ZipError;
using zipstor::ZipStgInStream;
using zipstor::ZipStgOutStream;
using zipstor::ZipStorage;
using namespace ziptest;

namespace {

// The fixture opens a new archive for each test, and the tests wrap its member streams in buffers
// driven by std::ostream and std::istream. One test writes text and reads it back. Another closes
// the storage while buffers are in use, then asks each for the error it kept. The precondition
// test needs no storage and compares assertion messages.
class StlStreamTest : public ::testing::Test {
protected:
  void SetUp() override { m_storage.open(posixPath(m_folder.file("s.zip")), ZipStorage::Create); }

  // Declared first, so TMPDIR is redirected before the storage opens and restored only after the
  // storage is destroyed.
  TmpDirScope m_tmp;
  TempFolder m_folder;
  ZipStorage m_storage;
};

TEST_F(StlStreamTest, TextRoundTripsThroughStandardStreams)
{
  const std::string text = compressibleBytes(100000);
  {
    PAL::SmartPtr<zipstor::StorageOutStream> member = m_storage.openOutStream(L"text", -1);
    ZipStgOutStream buffer(member, 4096);
    std::ostream out(&buffer);
    // A grouping locale could write 12345 as "12,345", and the extraction below would stop at 12.
    out.imbue(std::locale::classic());
    out.exceptions(std::ios::badbit);
    out << text << 12345 << '\n';
    // Pushes out what the buffer still holds while the member is open.
    out.flush();
    member->close();
  }
  PAL::SmartPtr<zipstor::StorageInStream> member = m_storage.openInStream(L"text");
  ZipStgInStream buffer(member, 4096, 8);
  std::istream in(&buffer);
  std::string read(text.size(), '\0');
  in.read(&read[0], static_cast<std::streamsize>(read.size()));
  EXPECT_EQ(read, text);
  in.unget();  // the put-back area keeps the last bytes across a refill
  // The text ends in '3', so this get must take it again; otherwise the extraction would read
  // 312345.
  EXPECT_EQ(in.get(), text.back());
  int number = 0;
  in >> number;
  EXPECT_EQ(number, 12345);
  buffer.rethrowRecorded();  // nothing recorded: returns
}

TEST_F(StlStreamTest, StorageErrorsAreRecordedBehindStreamFailures)
{
  PAL::SmartPtr<zipstor::StorageOutStream> writer = m_storage.openOutStream(L"w", -1);
  writeMember(m_storage, L"r", compressibleBytes(20000));
  PAL::SmartPtr<zipstor::StorageInStream> reader = m_storage.openInStream(L"r");
  ZipStgOutStream outBuffer(writer, 64);
  ZipStgInStream inBuffer(reader, 64, 8);
  std::ostream out(&outBuffer);
  std::istream in(&inBuffer);
  out << "before";
  EXPECT_EQ(in.get(), 'm');
  m_storage.close();  // closes both member streams

  // 200 characters exceed the 64-byte buffer, so the closed member has to be reached.
  out << std::string(200, 'x');
  out.flush();
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(zipCode([&] { outBuffer.rethrowRecorded(); }), ZipError::StreamNotOpen);

  std::string rest(100, '\0');
  in.read(&rest[0], 100);
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(zipCode([&] { inBuffer.rethrowRecorded(); }), ZipError::StreamNotOpen);

  // The state must be cleared first, because exceptions() throws at once if badbit is already set.
  in.clear();
  in.exceptions(std::ios::badbit);
  EXPECT_THROW(in.get(), std::ios_base::failure);
}

TEST(StlStreamPreconditionTest, NullStreamsAndBufferSizes)
{
  const auto text = [](const std::function<void()>& make) {
    try {
      make();
    } catch (const PAL::AssertFailure& failure) {
      return failure.message();
    }
    return std::wstring(L"(none)");
  };
  EXPECT_EQ(text([] { ZipStgInStream(PAL::SmartPtr<zipstor::StorageInStream>(), 64, 8); }), L"Stream pointer is NULL");
  EXPECT_EQ(text([] { ZipStgOutStream(PAL::SmartPtr<zipstor::StorageOutStream>(), 64); }), L"Stream pointer is NULL");
  // The pointer is null here too, so the expected message also fixes the order: sizes are checked
  // before the pointer.
  EXPECT_EQ(text([] { ZipStgInStream(PAL::SmartPtr<zipstor::StorageInStream>(), 64, 0); }), L"putbk_size too small");
  // The buffer must be larger than its put-back area; equal sizes are refused.
  EXPECT_EQ(text([] { ZipStgInStream(PAL::SmartPtr<zipstor::StorageInStream>(), 8, 8); }), L"buf_size too small");
}

}  // namespace
