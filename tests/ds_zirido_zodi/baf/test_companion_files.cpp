/*
 * Checks how the path of an analysis is resolved, how the files beside it are opened, and how an
 * anonymous data block is read. The tests build their bytes in a temporary folder or in memory,
 * make the call and compare its return code or exception. A file without a writer is judged at
 * once, while one held by a Writer counts as still being acquired and may be polled. The polls go
 * through a Waits object, so a test can count them and append bytes during one.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "aida/aida_version_exception.h"
#include "aida/std_file_helper.h"
#include "baf_test_bytes.h"
#include "baf_test_files.h"
#include "baflib/acquisition_readable_file.h"
#include "baflib/anonymous_data_impl.h"
#include "baflib/baf_file_helper.h"
#include "zfl/zfl_guid.h"
#include "zirido_test_support.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;

namespace {

const char kIndex[] = "analysis.baf_idx";

// Expected paths are compared as text with the reported ones, so they start from a normalised
// folder.
std::string SystemPath(const std::string& path) { return NormalizePath(path); }

}  // namespace

TEST(BafFileHelper, ResolvesTheAnalysisPath)
{
  zirido_test::TempFolder folder;
  const std::string dir = SystemPath(folder.Path());
  folder.Write("analysis.baf", "x");
  ::mkdir(folder.File("sub").c_str(), 0700);
  ::mkdir(folder.File("sub/analysis.baf").c_str(), 0700);
  folder.Write("readonly.baf", "x");
  ::chmod(folder.File("readonly.baf").c_str(), 0444);
  // The directory argument goes in and out. A path to an existing file is split, so
  // dir/analysis.baf comes back as dir. A missing path is neither split nor extended and gives
  // 120. The path sub is a folder, so the name is appended, and finding another folder under that
  // name gives 123.
  struct Case {
    std::string directory;
    int code;
    std::string fullPath;
    std::string directoryAfter;
  };
  const Case cases[] = {
      {dir, 0, dir + "/analysis.baf", dir},
      {dir + "/analysis.baf", 0, dir + "/analysis.baf", dir},
      {dir + "/missing", 120, dir + "/missing", dir + "/missing"},
      {dir + "/sub", 123, dir + "/sub/analysis.baf", dir + "/sub"},
      {dir + "/readonly.baf", 0, dir + "/readonly.baf", dir},
  };
  for (const Case& c : cases) {
    std::string fullPath;
    std::string directory = c.directory;
    // Starts as true, so the expected false proves that the call writes it, on failures too.
    bool acquisition = true;
    EXPECT_EQ(CheckForReading(fullPath, directory, "analysis.baf", acquisition), c.code) << c.directory;
    EXPECT_EQ(fullPath, c.fullPath);
    EXPECT_EQ(directory, c.directoryAfter);
    EXPECT_FALSE(acquisition);
  }
  {
    // A held file makes the call return true. The inner block ends the Writer's life before the
    // failure below is tried.
    Writer writer(folder.File("analysis.baf"));
    std::string fullPath;
    std::string directory = dir;
    EXPECT_TRUE(CheckForReadingOrThrow(fullPath, directory, "analysis.baf"));
  }
  std::string fullPath;
  std::string directory = dir + "/missing";
  // The throwing form turns the 120 that the table above expects for a missing path into an
  // exception that carries the path.
  const auto e = Failure<CAIDAFileException>([&] { CheckForReadingOrThrow(fullPath, directory, "analysis.baf"); });
  EXPECT_EQ(e.GetCode(), 120);
  EXPECT_EQ(e.GetLine(), 69);
  EXPECT_EQ(e.GetSourceFile(), "BAFFileHelper");
  EXPECT_EQ(e.GetMessage(), "CheckForReading failed");
  EXPECT_EQ(e.GetFileName(), dir + "/missing");
}

TEST(BafCompanionFile, OpensAFinishedFileAndChecksItsFrame)
{
  zirido_test::TempFolder folder;
  const std::string dir = SystemPath(folder.Path());
  const std::string full = dir + "/" + kIndex;
  folder.Write(kIndex, CompanionFile(0x7001, "RECORD", true));
  CAcquisitionReadableFile file(CAcquisitionReadableFile::kIndexFile);
  // The trailing slash must not be doubled: the full path expected below has a single one.
  EXPECT_EQ(file.Open(dir + "/", kIndex), 0);
  EXPECT_EQ(file.FullPath(), full);
  // Open stops right behind the identification, at byte 152, with what follows still unread.
  EXPECT_EQ(file.File().Tell(), 152u);
  EXPECT_EQ(ZDAL::ZFL::GENERIC::ZflGuid::ToString(file.GetGuid()), "13121110-1514-1716-1819-1a1b1c1d1e1f");
  EXPECT_FALSE(file.Acquiring());

  folder.Write(kIndex, CompanionFile(0x7001, "", true, 0xBFA00004u));
  CAcquisitionReadableFile old(CAcquisitionReadableFile::kIndexFile);
  const auto version = Failure<CAIDAVersionException>([&] { old.Open(dir, kIndex); });
  EXPECT_EQ(version.GetCode(), 304);
  EXPECT_EQ(version.GetLine(), 111);
  // The expected number is printed signed and the found one unsigned: -1080033275 is 0xBFA00005,
  // one above the 0xBFA00004 written here, which prints as 3214934020.
  EXPECT_EQ(version.GetMessage(), "expected version : -1080033275 got : 3214934020");

  // Nobody holds this file, so no more bytes can come and the absent end identifier is an error.
  folder.Write(kIndex, CompanionFile(0x7001, "RECORD", false));
  CAcquisitionReadableFile unfinished(CAcquisitionReadableFile::kIndexFile);
  const auto end = Failure<CAIDAContentException>([&] { unfinished.Open(dir, kIndex); });
  EXPECT_EQ(end.GetCode(), 133);
  EXPECT_EQ(end.GetLine(), 130);
  EXPECT_EQ(end.GetMessage(), full + " : missing file end identifier");

  // The bytes are those just refused; the open writer alone makes the absent end identifier
  // acceptable.
  Writer writer(folder.File(kIndex));
  CAcquisitionReadableFile acquiring(CAcquisitionReadableFile::kIndexFile);
  EXPECT_EQ(acquiring.Open(dir, kIndex), 0);
  EXPECT_TRUE(acquiring.Acquiring());
}

// Only a file that a writer holds can still be completed: one that nobody writes fails at
// once, however little of it there is.
TEST(BafCompanionFile, WaitsForAnIdentificationStillBeingWritten)
{
  const std::string whole = CompanionFile(0x7001, "", false);
  // Lacking just its last byte, the identification cannot be read until that byte is appended.
  const std::string partial = whole.substr(0, whole.size() - 1);
  struct Case {
    bool writer;
    int completedAfter;  // waits after which the last byte is appended; 0: never
    int code;            // 0: opens
    std::string bytes;
  };
  // Polling gives up after 20 waits, but a byte that arrives in the twentieth still counts,
  // because one more attempt follows it. A file without a writer gives 164 with no wait; a writer
  // that never finishes gives 1537.
  const Case cases[] = {{false, 0, 164, partial}, {false, 0, 164, "x"}, {true, 0, 1537, partial},
                        {true, 1, 0, partial},    {true, 20, 0, partial}};
  for (const Case& c : cases) {
    zirido_test::TempFolder folder;
    const std::string dir = SystemPath(folder.Path());
    folder.Write(kIndex, c.bytes);
    std::unique_ptr<Writer> writer;
    if (c.writer) writer = std::make_unique<Writer>(folder.File(kIndex));
    Waits waits;
    // Runs during a wait, so the byte appears between two read attempts. Cases without a writer
    // leave the pointer null, but they expect no wait at all.
    waits.onWait = [&](int count) {
      if (count == c.completedAfter) writer->Append(whole.substr(whole.size() - 1));
    };
    CAcquisitionReadableFile file(CAcquisitionReadableFile::kIndexFile, waits.Sleeper());
    if (c.code == 0) {
      EXPECT_EQ(file.Open(dir, kIndex), 0);
      EXPECT_EQ(waits.count, c.completedAfter);
      continue;
    }
    const auto e = Failure<CAIDAContentException>([&] { file.Open(dir, kIndex); });
    EXPECT_EQ(waits.count, c.writer ? 20 : 0);
    EXPECT_EQ(e.GetCode(), c.code);
    EXPECT_EQ(e.GetLine(), c.writer ? 95 : 99);
    EXPECT_EQ(e.GetMessage(), c.writer ? dir + "/" + kIndex + " : reading time out" : dir + "/" + kIndex);
  }
}

TEST(BafCompanionFile, OpenAndThrowNamesTheFile)
{
  zirido_test::TempFolder folder;
  const std::string dir = SystemPath(folder.Path());
  // The constructor that takes a folder and a name opens the file itself and has no return code to
  // give, so a failure must come out as an exception.
  const auto e = Failure<CAIDAFileException>([&] { CAcquisitionReadableFile(dir, "extension.baf"); });
  EXPECT_EQ(e.GetCode(), 120);
  EXPECT_EQ(e.GetLine(), 49);
  EXPECT_EQ(e.GetMessage(), "opening " + dir + "/extension.baf for reading failed");
}

TEST(BafCompanionFile, AFileThatDoesNotOpenGives98)
{
  zirido_test::TempFolder folder;
  const std::string dir = SystemPath(folder.Path());
  folder.Write("extension.baf", CompanionFile(0x6001, "", true));
  ::chmod(folder.File("extension.baf").c_str(), 0);
  // Root may read a file whatever its mode, so the chmod above cannot provoke the failure there.
  if (::access(folder.File("extension.baf").c_str(), R_OK) == 0) GTEST_SKIP() << "running as root";
  CAcquisitionReadableFile unreadable(CAcquisitionReadableFile::kExtensionFile);
  // The failure is returned to the caller, not thrown.
  EXPECT_EQ(unreadable.Open(dir, "extension.baf"), 98);
}

TEST(BafCompanionFile, AtFileEndWaitsOnlyWhileExactlyTwelveBytesAreLeft)
{
  const std::string record = Framed(Block(0x5003, U32(1)));
  struct Case {
    const char* name;
    std::string tail;
    int appendAfter;  // waits after which a record is appended; 0: never
    bool atEnd;
    int waits;
  };
  // Twelve bytes that are not the end identifier may still grow into a record, so they are polled
  // up to 20 times. Thirteen bytes already rule out the end, and so does the record appended in
  // the third wait, which stops the polling at 3.
  const Case cases[] = {
      {"end identifier", EndIdentifier(), 0, true, 0},
      {"twelve other bytes", std::string(12, 'x'), 0, false, 20},
      {"more than twelve bytes", std::string(13, 'x'), 0, false, 0},
      {"record appended", std::string(12, 'x'), 3, false, 3},
  };
  for (const Case& c : cases) {
    zirido_test::TempFolder folder;
    folder.Write(kIndex, CompanionFile(0x7001, c.tail, false));
    Writer writer(folder.File(kIndex));
    Waits waits;
    waits.onWait = [&](int count) {
      if (count == c.appendAfter) writer.Append(record);
    };
    CAcquisitionReadableFile file(CAcquisitionReadableFile::kIndexFile, waits.Sleeper());
    ASSERT_EQ(file.Open(SystemPath(folder.Path()), kIndex), 0) << c.name;
    EXPECT_EQ(file.IsAtFileEnd(), c.atEnd) << c.name;
    EXPECT_EQ(waits.count, c.waits) << c.name;
  }
}

TEST(BafAnonymousData, ReadsGuidNumberAndData)
{
  std::string guid;
  for (int i = 0; i < 16; ++i) guid.push_back(static_cast<char>(i));
  // 36 is the offset of the data from the start of the block: 8 bytes of block header, two 4-byte
  // numbers, 16 bytes of GUID and 4 more bytes. With the data the block is 40 bytes long.
  const std::string block = Block(0x4002, U32(36) + U32(7) + guid + U32(0) + "DATA");
  // The bytes behind the block show that Read stops at its end.
  MemorySource source(block + "next");
  CAnonymousDataImpl data;
  data.Read(source);
  // The first three groups are little-endian numbers, so bytes 00 01 02 03 print as 03020100; the
  // last eight bytes print in stored order.
  EXPECT_EQ(ZDAL::ZFL::GENERIC::ZflGuid::ToString(data.GetGuid()), "03020100-0504-0706-0809-0a0b0c0d0e0f");
  EXPECT_EQ(data.GetRecordNumber(), 7u);
  EXPECT_EQ(data.GetData().GetSize(), 4u);
  EXPECT_EQ(source.Tell(), block.size());

  // ReadInto hands the data bytes, from their start, to a serialisable object.
  struct FourBytes : ISerializableData {
    std::string read;
    GUID GetTypeGuid() const override { return GUID{}; }
    ZDAL::ZFL::GENERIC::OBinaryBase& Serialize(ZDAL::ZFL::GENERIC::OBinaryBase& stream) const override { return stream; }
    ZDAL::ZFL::GENERIC::IBinaryBase& Deserialize(ZDAL::ZFL::GENERIC::IBinaryBase& stream) override
    {
      // The string needs its four bytes before the stream writes through data().
      read.resize(4);
      stream.Read(read.data(), 4);
      return stream;
    }
  } target;
  EXPECT_TRUE(data.ReadInto(target));
  EXPECT_EQ(target.read, "DATA");

  // Offset 60 lies beyond the 40-byte block, so Read must refuse it with code 100.
  const std::string outside = Block(0x4002, U32(60) + U32(7) + guid + U32(0) + "DATA");
  MemorySource bad(outside);
  EXPECT_EQ(Failure<CAIDAContentException>([&] { CAnonymousDataImpl().Read(bad); }).GetCode(), 100);
}
