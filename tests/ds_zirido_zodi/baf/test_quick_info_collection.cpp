/*
 * These tests feed made-up spectrum records to the quick-info collection and query its columns.
 * The records come either as one block in a memory source or as framed payloads in a table file
 * that the collection finds in a folder. The constructor already reads what is there, and Update
 * picks up records appended later, so the tests of a growing table write, update and count in
 * turns. The rest covers missing values, invalid positions and damaged or absent tables.
 */
#include <gtest/gtest.h>

#include "aida/aida_content_exception.h"
#include "aida/aida_invalid_index_exception.h"
#include "aida/enhanced_msms_data_ex.h"
#include "aida/parameter_value_collection_ex.h"
#include "aida/std_file_helper.h"
#include "baf_analysis_bytes.h"
#include "baf_test_files.h"
#include "baf_test_log.h"
#include "baflib/quick_info_collection_impl.h"
#include "zirido_test_support.h"

// The quick-info collection from the data file's block and from the quick-information table,
// its column rule and its single-value queries.

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;

namespace {

QuickInfo Spectrum(int32_t number, int64_t ticks, uint8_t msLevel = 1)
{
  QuickInfo info;
  info.number = number;
  info.ticks = ticks;
  info.msLevel = msLevel;
  return info;
}

// The numbers differ from member to member, so a value returned by a query shows which member it
// came from: 41 can only be m_value1.
EnhancedMSMSDataEx MSMSData()
{
  EnhancedMSMSDataEx data;
  data.m_value1 = 41;
  data.m_value2 = 2;
  data.m_value3 = 3;
  data.m_value4 = 4;
  data.m_value5 = 5;
  data.m_vector1 = {7, 8};
  data.m_vector2 = {{1.5f}, {2.5f}};
  data.m_vector3 = {9};
  data.m_vector4 = {{3.5f}};
  data.m_vector5 = {10};
  data.m_vector6 = {{4.5f}};
  data.m_vector7 = {{0.25f, 0.75f}};
  return data;
}

// Takes pairs and not a map, so that a test can give the same key twice.
std::string ParameterItem(std::vector<std::pair<int, double>> pairs)
{
  ParameterValueCollectionEx<double> values;
  values.assign(pairs.begin(), pairs.end());
  return DataItem(values.GetTypeGuid(), Serialised(values));
}

std::string MSMSItem(const EnhancedMSMSDataEx& data)
{
  return DataItem(data.GetTypeGuid(), Serialised(data));
}

class QuickInfoTable : public ::testing::Test {
protected:
  std::unique_ptr<CQuickInfoCollectionImpl> Open(const std::vector<std::string>& payloads)
  {
    // The file has to exist before the collection is made, because the constructor reads it. The
    // folder and the waits belong to the fixture and so outlive the returned collection.
    folder.Write("analysis.baf_xtr", TableFile(payloads));
    return std::make_unique<CQuickInfoCollectionImpl>(folder.Path(), waits.Sleeper());
  }

  zirido_test::TempFolder folder;
  Waits waits;
};

}  // namespace

TEST(BafQuickInfoBlock, ColumnsFromTheDataFileBlock)
{
  QuickInfo second = Spectrum(2, 12345, 2);
  second.parentMasses = {512.25f, 256.5f};
  second.polarity = 1;
  second.values[2] = 1000.0f;
  // Eight bytes stand before the block, so offsets wrongly counted from the start of the source
  // would show. The constructor reads from the current position, hence the Seek.
  MemorySource source(Zeros(8) + QuickInfoBlock({Spectrum(1, 0).Bytes(), second.Bytes()}));
  source.Seek(8);
  CQuickInfoCollectionImpl collection(source);
  collection.Update();
  // The Update before this must not read the block a second time, so the count stays 2.
  EXPECT_EQ(collection.GetCount(), 2);
  std::vector<int64_t> ticks;
  collection.GetRetentionTimes(ticks);
  EXPECT_EQ(ticks, (std::vector<int64_t>{0, 12345}));
  std::vector<int32_t> levels;
  collection.GetMSLevels(levels);
  EXPECT_EQ(levels, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(collection.HasRetentionTimes());
  EXPECT_TRUE(collection.HasParentMasses());
  EXPECT_TRUE(collection.HasPolarities());
  EXPECT_TRUE(collection.HasTotalIntensities());
  EXPECT_FALSE(collection.HasScanModes());
  EXPECT_FALSE(collection.HasMassRanges());
  std::vector<float> masses;
  // The first argument picks the column and the second the spectrum, counted from 0, so 1 is the
  // spectrum with number 2.
  ASSERT_TRUE(collection.GetFloatList(0, 1, masses));
  EXPECT_EQ(masses, (std::vector<float>{512.25f, 256.5f}));

  // No MS/MS or parameter data is kept for the block.
  int32_t value = 0;
  std::vector<int32_t> ints;
  std::pair<int32_t, int32_t> pair;
  double number = 0.0;
  for (int kind = 0; kind < 3; ++kind) EXPECT_FALSE(collection.HasEnhancedIntList(kind));
  EXPECT_FALSE(collection.HasIntValue(7));
  EXPECT_FALSE(collection.GetIntValue(7, 1, value));
  EXPECT_FALSE(collection.GetEnhancedIntList(0, 1, ints));
  EXPECT_FALSE(collection.GetEnhancedPair(0, 1, pair));
  EXPECT_FALSE(collection.HasParameterValue(5));
  EXPECT_FALSE(collection.GetParameterValue(5, 1, number));
}

TEST(BafQuickInfoBlock, AbsurdRecordCountFailsBeforeAnyAllocation)
{
  // The count claims 4,294,967,280 records, but the bytes of only one follow. The reader has to
  // find this out as a short read, code 100, before it makes room for them.
  MemorySource source(Block(0x0008, U16(20) + Zeros(6) + U32(0xFFFFFFF0u)) + Spectrum(1, 0).Bytes());
  EXPECT_EQ(Failure<CAIDAContentException>([&] { CQuickInfoCollectionImpl collection(source); }).GetCode(), 100);
}

TEST_F(QuickInfoTable, RecordsWithTheirDataItems)
{
  QuickInfo third = Spectrum(3, 300, 3);
  third.parentMasses = {1.0f, 2.0f, 3.0f};
  third.listOffset = false;
  const auto collection = Open({TablePayload(Spectrum(1, 100), {ParameterItem({{7, 1.5}, {7, 2.5}, {8, -1.0}})}),
                                TablePayload(Spectrum(2, 200, 2), {MSMSItem(MSMSData())}),
                                TablePayload(third)});
  ASSERT_EQ(collection->GetCount(), 3);
  // MS level 3 with a list offset of 0: no parent masses.
  std::vector<float> masses = {9.0f};
  // The 9 put in beforehand has to be cleared: the call succeeds with an empty list, which is
  // different from returning false.
  ASSERT_TRUE(collection->GetFloatList(0, 2, masses));
  EXPECT_TRUE(masses.empty());
  int32_t value = 0;
  ASSERT_TRUE(collection->GetIntValue(2, 2, value));
  EXPECT_EQ(value, 3);

  double number = 0.0;
  // Key 7 is stored twice, as 1.5 and 2.5, and the first one counts.
  ASSERT_TRUE(collection->GetParameterValue(7, 0, number));
  EXPECT_EQ(number, 1.5);
  EXPECT_FALSE(collection->GetParameterValue(7, 1, number));
  EXPECT_FALSE(collection->GetParameterValue(9, 0, number));
  // The Has query asks about the whole collection: key 8 occurs in the first spectrum only, and
  // that is enough.
  EXPECT_TRUE(collection->HasParameterValue(8));
  EXPECT_FALSE(collection->HasParameterValue(9));

  EXPECT_TRUE(collection->HasIntValue(7));
  // The column exists, but this spectrum came without MS/MS data, so the single query returns
  // false.
  EXPECT_FALSE(collection->GetIntValue(7, 0, value));
  ASSERT_TRUE(collection->GetIntValue(7, 1, value));
  EXPECT_EQ(value, 41);
  std::vector<int32_t> ints;
  // Index 1 leads to m_vector3 here, and to m_value4 with m_value5 in the pair query below.
  ASSERT_TRUE(collection->GetEnhancedIntList(1, 1, ints));
  EXPECT_EQ(ints, (std::vector<int32_t>{9}));
  std::vector<std::vector<float>> nested;
  ASSERT_TRUE(collection->GetEnhancedNestedList(0, 1, nested));
  EXPECT_EQ(nested, (std::vector<std::vector<float>>{{1.5f}, {2.5f}}));
  std::pair<int32_t, int32_t> pair;
  ASSERT_TRUE(collection->GetEnhancedPair(1, 1, pair));
  EXPECT_EQ(pair, std::make_pair(4, 5));
  std::vector<std::pair<float, float>> pairs;
  ASSERT_TRUE(collection->GetEnhancedPairList(0, 1, pairs));
  EXPECT_EQ(pairs, (std::vector<std::pair<float, float>>{{0.25f, 0.75f}}));

  // Kinds outside an operation's range, and the double column that is never filled.
  EXPECT_FALSE(collection->GetEnhancedPair(2, 1, pair));
  EXPECT_FALSE(collection->GetIntValue(8, 1, value));
  EXPECT_FALSE(collection->GetEnhancedPairList(1, 1, pairs));
  EXPECT_FALSE(collection->HasEnhancedNestedList(3));
  EXPECT_FALSE(collection->GetDoubleValue(0, 0, number));
  EXPECT_FALSE(collection->HasDoubleValue(0));
  EXPECT_TRUE(collection->HasMSLevels());
}

TEST_F(QuickInfoTable, PositionAtTheCountIsInvalid)
{
  const auto collection = Open({TablePayload(Spectrum(1, 1)), TablePayload(Spectrum(2, 2))});
  int32_t value = 0;
  // Positions run from 0 to the count less one, so with two entries 2 is already invalid. The
  // position is signed, and -1 is refused in the same way.
  const auto error = Failure<CAIDAInvalidIndexException>([&] { collection->GetIntValue(0, 2, value); });
  EXPECT_EQ(error.GetCode(), 32);
  EXPECT_EQ(error.GetMessage(), "invalid quick info index : 2 , maximum number of entries : 2");
  double number = 0.0;
  EXPECT_THROW(collection->GetParameterValue(1, -1, number), CAIDAInvalidIndexException);
}

TEST_F(QuickInfoTable, ColumnRuleEmptiesACalibrationColumnWithGaps)
{
  QuickInfo calibrated = Spectrum(2, 2);
  calibrated.calibratorId = 4129;
  calibrated.extensionId = 0;
  calibrated.calibration = EsquireReference(1.0, 2.0, 0.0, 0.0, 1.0);
  {
    // The inner scope ends this collection before the second Open writes the same file again.
    const auto collection = Open({TablePayload(Spectrum(1, 1)), TablePayload(calibrated)});
    EXPECT_EQ(collection->GetCount(), 2);
    // One of the two spectra has no calibration, and a single gap empties the whole column. Below,
    // both have one and the column stays.
    EXPECT_FALSE(collection->HasCalibrations());
  }
  const auto collection = Open({TablePayload(calibrated), TablePayload(calibrated)});
  EXPECT_TRUE(collection->HasCalibrations());
  EXPECT_FALSE(collection->HasHPCData());
  std::vector<CQuickInfoCollectionImpl::ConstantsPtr> constants;
  collection->GetCalibrations(constants);
  ASSERT_EQ(constants.size(), 2u);
  EXPECT_EQ(constants[0]->GetType(), 2);
}

TEST_F(QuickInfoTable, HalfWrittenRecordIsReadWholeByTheNextUpdate)
{
  const std::string last = Framed(TablePayload(Spectrum(2, 2)));
  // The false leaves the table unfinished, so more records may follow. The file must be there
  // before the writer and the collection use it.
  folder.Write("analysis.baf_xtr", TableFile({TablePayload(Spectrum(1, 1))}, false));
  Writer writer(folder.File("analysis.baf_xtr"));
  const auto collection = std::make_unique<CQuickInfoCollectionImpl>(folder.Path(), waits.Sleeper());
  // Without its last 5 bytes the frame is incomplete, which is no error in an unfinished table.
  // The collection has to stay at the start of the frame, so that the next Update reads it whole
  // once the rest has arrived.
  writer.Append(last.substr(0, last.size() - 5));
  collection->Update();
  EXPECT_EQ(collection->GetCount(), 1);
  writer.Append(last.substr(last.size() - 5));
  collection->Update();
  EXPECT_EQ(collection->GetCount(), 2);
  std::vector<int32_t> numbers;
  collection->GetSpectrumNumbers(numbers);
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2}));
}

TEST_F(QuickInfoTable, DamagedRecordOfAFinishedTableFails)
{
  std::string file = TableFile({TablePayload(Spectrum(1, 1)), TablePayload(Spectrum(2, 2)), TablePayload(Spectrum(3, 3))});
  const size_t recordSize = 24 + 12 + 60;
  // The first spectrum's frame starts at 152 + 44 = 196 and the second at 196 + 96 = 292. Its
  // payload starts 12 bytes later at 304, so the changed byte is 334. Flipping one bit breaks the
  // checksum but leaves the lengths alone.
  file[152 + 44 + recordSize + 12 + 30] ^= 0x10;  // inside the second spectrum's payload
  folder.Write("analysis.baf_xtr", file);
  // In a finished table no further data can repair the record, so the constructor itself throws.
  // The message is just the path of the file.
  const auto error = Failure<CAIDAContentException>([&] { CQuickInfoCollectionImpl(folder.Path(), waits.Sleeper()); });
  EXPECT_EQ(error.GetCode(), 164);
  EXPECT_EQ(error.GetMessage(), NormalizePath(folder.Path()) + "/analysis.baf_xtr");
}

TEST_F(QuickInfoTable, FailedRecordLeavesNoHalfRow)
{
  folder.Write("analysis.baf_xtr", TableFile({TablePayload(Spectrum(1, 1))}, false));
  Writer writer(folder.File("analysis.baf_xtr"));
  CQuickInfoCollectionImpl collection(folder.Path(), waits.Sleeper());
  // The item has the GUID of MS/MS data but not its content. Framed wraps it like any other
  // payload, so the failure comes from reading the item and not from the frame.
  const std::string garbage = DataItem(MSMSData().GetTypeGuid(), "not a record");
  writer.Append(Framed(TablePayload(Spectrum(2, 2), {garbage})));
  EXPECT_ANY_THROW(collection.Update());
  EXPECT_EQ(collection.GetCount(), 1);
  std::vector<int64_t> ticks;
  collection.GetRetentionTimes(ticks);
  // The times must still have one value: a row that fails part way may not leave some columns
  // longer than others.
  EXPECT_EQ(ticks, (std::vector<int64_t>{1}));
  EXPECT_TRUE(collection.HasRetentionTimes());
}

TEST_F(QuickInfoTable, TableThatDoesNotStartWithItsBlockHasNoSpectra)
{
  // The first framed block has type 0x7002 and is not the one a table starts with. The valid
  // spectrum behind it is therefore not read, and neither the constructor nor Update throws.
  folder.Write("analysis.baf_xtr",
               CompanionFile(0x7003, Framed(Block(0x7002, Zeros(10))) + Framed(TablePayload(Spectrum(1, 1))), true));
  CQuickInfoCollectionImpl collection(folder.Path(), waits.Sleeper());
  collection.Update();
  EXPECT_EQ(collection.GetCount(), 0);
}

TEST_F(QuickInfoTable, MissingTableIsLoggedAndLeavesTheCollectionEmpty)
{
  // The capture has to be in place first, because the warning is logged while the collection is
  // constructed. A missing table does not throw.
  LogCapture log;
  CQuickInfoCollectionImpl collection(folder.Path(), waits.Sleeper());
  EXPECT_EQ(collection.GetCount(), 0);
  EXPECT_FALSE(collection.HasRetentionTimes());
  EXPECT_TRUE(log.Has("table open failed", kAidaLogWarning));
}
