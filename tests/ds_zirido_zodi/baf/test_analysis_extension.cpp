/*
 * Builds extension.baf files byte by byte in a temporary folder, opens them with
 * CAnalysisReadExtensionImpl and compares what it lists. Record makes one framed record,
 * CompanionFile puts header and identification in front, and Numbers and DataText reduce the
 * result to plain values. The RecordList carries the state between calls: GetRecords fills it and
 * GetMoreRecords goes on from its content.
 */
#include <gtest/gtest.h>

#include "aida/aida_file_exception.h"
#include "baf_test_bytes.h"
#include "baf_test_files.h"
#include "baflib/analysis_read_extension_impl.h"
#include "baflib/anonymous_data_impl.h"
#include "zirido_test_support.h"

// The extension file reader: records listed by the GUID of their kind, continued behind the
// last record read, ended by a damaged record.

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;

namespace {

// Text form of Guid(0), the bytes 00 to 0f: the first three groups are little-endian, so 00 01 02
// 03 reads 03020100, while the last eight bytes keep their order.
const char kKindText[] = "03020100-0504-0706-0809-0a0b0c0d0e0f";

std::string Guid(char first)
{
  std::string guid;
  for (int i = 0; i < 16; ++i) guid.push_back(static_cast<char>(first + i));
  return guid;
}

// The leading 36 equals the offset of the data in the block: 8 header bytes, 4 for this field, 4
// for the number, 16 for the GUID and 4 zero bytes.
std::string Record(uint32_t number, const std::string& guid, const std::string& data)
{
  return Framed(Block(0x4002, U32(36) + U32(number) + guid + U32(0) + data));
}

std::string DataText(const IAnonymousData& record)
{
  const ZDAL::ZFL::GENERIC::CBinary data = record.GetData();
  return std::string(reinterpret_cast<const char*>(data.GetData()), data.GetSize());
}

std::vector<uint32_t> Numbers(const READ::IAnalysisExtension::RecordList& list)
{
  std::vector<uint32_t> numbers;
  for (const auto& entry : list) numbers.push_back(entry.first);
  return numbers;
}

}  // namespace

TEST(BafAnalysisExtension, ListsTheRecordsOfOneKindInEitherCase)
{
  zirido_test::TempFolder folder;
  const std::string records = Record(1, Guid(0), "first") + Record(2, Guid(0x40), "other") + Record(3, Guid(0), "third");
  folder.Write("extension.baf", CompanionFile(0x6001, records, true));
  CAnalysisReadExtensionImpl reader(folder.Path());
  EXPECT_FALSE(reader.IsAcquisitionRunning());
  std::string guid;
  reader.GetAnalysisGuid(guid);
  EXPECT_EQ(guid, "13121110-1514-1716-1819-1a1b1c1d1e1f");

  for (std::string text : {std::string(kKindText), std::string("03020100-0504-0706-0809-0A0B0C0D0E0F")}) {
    // The stale entry 99 must be gone afterwards: GetRecords replaces the content of the list
    // instead of adding to it.
    READ::IAnalysisExtension::RecordList list = {{99, nullptr}};
    ASSERT_TRUE(reader.GetRecords(list, text)) << text;
    EXPECT_EQ(Numbers(list), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(DataText(*list[1].second), "third");
  }
  READ::IAnalysisExtension::RecordList none;
  EXPECT_FALSE(reader.GetRecords(none, "00000000-0000-0000-0000-000000000001"));
}

TEST(BafAnalysisExtension, MoreRecordsContinueBehindTheLastRecordRead)
{
  zirido_test::TempFolder folder;
  const std::string first = Record(1, Guid(0), "one");
  const std::string second = Record(2, Guid(0), "two");
  folder.Write("extension.baf", CompanionFile(0x6001, first, false));
  Writer writer(folder.File("extension.baf"));
  CAnalysisReadExtensionImpl reader(folder.Path());
  EXPECT_TRUE(reader.IsAcquisitionRunning());

  READ::IAnalysisExtension::RecordList list;
  ASSERT_TRUE(reader.GetRecords(list, kKindText));
  EXPECT_EQ(Numbers(list), (std::vector<uint32_t>{1}));
  // The next record is half written: it ends the collection and is read whole later.
  writer.Append(second.substr(0, 20));
  // The 20 bytes on disk are the 12-byte opening frame block and the 8-byte header of the record
  // block, so neither number nor GUID is there yet; the call still returns true and leaves the
  // list as it was.
  EXPECT_TRUE(reader.GetMoreRecords(list));
  EXPECT_EQ(Numbers(list), (std::vector<uint32_t>{1}));
  writer.Append(second.substr(20) + EndIdentifier());
  EXPECT_TRUE(reader.GetMoreRecords(list));
  EXPECT_EQ(Numbers(list), (std::vector<uint32_t>{1, 2}));

  // An empty list holds no last record to continue behind, so the call returns false although the
  // file has two records of the kind.
  READ::IAnalysisExtension::RecordList empty;
  EXPECT_FALSE(reader.GetMoreRecords(empty));
  EXPECT_TRUE(empty.empty());
}

TEST(BafAnalysisExtension, ADamagedRecordEndsTheCollection)
{
  zirido_test::TempFolder folder;
  std::string damaged = Record(2, Guid(0), "two");
  // 12 bytes of opening frame block and 36 bytes before the data make index 49 the second data
  // byte: "two" becomes "tvo".
  damaged[12 + 37] ^= 0x01;  // a data byte: the CRC no longer matches
  // Record 3 is intact and of the right kind, yet must stay unlisted because it lies behind the
  // damage.
  folder.Write("extension.baf", CompanionFile(0x6001, Record(1, Guid(0), "one") + damaged + Record(3, Guid(0), "x"), true));
  CAnalysisReadExtensionImpl reader(folder.Path());
  READ::IAnalysisExtension::RecordList list;
  ASSERT_TRUE(reader.GetRecords(list, kKindText));
  EXPECT_EQ(Numbers(list), (std::vector<uint32_t>{1}));
}

TEST(BafAnalysisExtension, AMissingFileFailsTheConstruction)
{
  zirido_test::TempFolder folder;
  const auto error = Failure<CAIDAFileException>([&] { CAnalysisReadExtensionImpl reader(folder.Path()); });
  EXPECT_EQ(error.GetCode(), 120);
  EXPECT_EQ(error.GetSourceFile(), "AcquisitionReadableFile");
  EXPECT_EQ(error.GetMessage(), "opening " + error.GetFileName() + " for reading failed");
  EXPECT_NE(error.GetFileName().find("extension.baf"), std::string::npos);

  // The lambda is evaluated before the constructor runs, so the file exists when the reader opens
  // it.
  std::shared_ptr<READ::IAnalysisExtension> held = std::make_shared<CAnalysisReadExtensionImpl>(
      [&] {
        folder.Write("extension.baf", CompanionFile(0x6001, "", true));
        return folder.Path();
      }());
  ::unlink(folder.File("extension.baf").c_str());
  // The holder comes in with a live reader; a failed Create must leave it empty, not holding the
  // old one.
  EXPECT_THROW(CAnalysisReadExtensionImpl::Create(held, folder.Path()), CAIDAFileException);
  EXPECT_FALSE(held);
}
