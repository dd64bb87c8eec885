/*
 * Builds condition blocks in memory, reads them and checks what the getters return. The helpers
 * parse a block into a condition object, and the tests then query it for parameters, parent
 * masses, calibration or keys. Much of the checking is about precedence: which table answers when
 * several could, and whether an output is replaced, cleared or left alone when none does. Outputs
 * are therefore often filled beforehand, so that an untouched one can be told from an emptied one.
 */
#include <gtest/gtest.h>

#include "aida/aida_calibration_exception.h"
#include "baf_analysis_bytes.h"
#include "baf_test_files.h"
#include "baflib/segment_condition_impl.h"
#include "baflib/spectrum_condition_impl.h"
#include "ntb/esquire_calibration_constants.h"

// Spectrum and segment conditions: their nested tables, calibration and parent masses, the
// parameter conversions and the lookup by condition key.

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;
using READ::ConditionKey;

namespace {

using Types = VarTabDescBlock::TypeList;

// Pairs a parameter id with its type code. In these tests 5 goes with a 4-byte integer, 10 with a
// double and 11 with text.
std::shared_ptr<const Types> TypeList() { return std::make_shared<Types>(Types{{3, 11}, {7, 5}, {8, 10}}); }

// The source ends with this function while the condition is used afterwards, so Read has to take
// in whatever the getters need. A null type list stands for an analysis without parameter types.
std::unique_ptr<CSpectrumConditionImpl> ReadSpectrumCondition(const std::string& block,
                                                              std::shared_ptr<const Types> types = TypeList())
{
  MemorySource source(block);
  auto condition = std::make_unique<CSpectrumConditionImpl>(types);
  condition->Read(source);
  return condition;
}

std::unique_ptr<CSegmentConditionImpl> ReadSegmentCondition(const std::string& block)
{
  MemorySource source(block);
  auto condition = std::make_unique<CSegmentConditionImpl>(TypeList());
  condition->Read(source);
  return condition;
}

// The level is stored ahead of the third value, although it comes last in the arguments here and
// in ConditionKey.
std::string KeyBytes(uint8_t first, uint8_t second, uint8_t third, uint8_t level)
{
  return Byte(first) + Byte(second) + Byte(level) + Byte(third);
}

}  // namespace

TEST(BafSpectrumCondition, NewBlockHasUnsetCodes)
{
  // Read is not called, so these are the values set on construction.
  CSpectrumConditionImpl condition(nullptr);
  EXPECT_EQ(condition.GetFirstCode(), 255);
  EXPECT_EQ(condition.GetSecondCode(), 255);
  EXPECT_EQ(condition.GetThirdCode(), 255);
  EXPECT_EQ(condition.GetFloatValue(), -1.0f);
}

TEST(BafSpectrumCondition, WithoutNestedBlocksOutputsStayAndCalibrationFails)
{
  const auto condition = ReadSpectrumCondition(SpectrumCondition(4, 9));
  EXPECT_EQ(condition->GetConditionKeyA(), 4u);
  EXPECT_EQ(condition->GetConditionKeyB(), 9u);
  EXPECT_EQ(condition->GetFirstCode(), 1);
  EXPECT_EQ(condition->GetThirdCode(), 3);
  EXPECT_EQ(condition->GetFloatValue(), 2.5f);
  EXPECT_EQ(condition->GetStoredValue(), 0x1122334455667788ull);
  // With no table to read from, the integer and list getters leave the entry for 99 in place.
  ParameterValues<int> ints = {{99, 1}};
  condition->GetIntParameters(ints);
  EXPECT_EQ(ints, (ParameterValues<int>{{99, 1}}));
  ParameterValues<std::vector<double>> lists = {{99, {1.0}}};
  condition->GetDoubleLists(lists);
  EXPECT_EQ(lists.size(), 1u);
  // Unlike those getters, this one clears its output when there are no parent masses.
  std::vector<float> masses = {1.0f};
  condition->GetMSMSParameters(masses);
  EXPECT_TRUE(masses.empty());
  CSpectrumConditionImpl::ConstantsPtr constants;
  CSpectrumConditionImpl::HpcPtr hpc;
  const auto error = Failure<CAIDACalibrationException>([&] { condition->GetCalibration(constants, hpc); });
  EXPECT_EQ(error.GetCode(), 1);
  EXPECT_EQ(error.GetMessage(), "invalid calibration");
  EXPECT_EQ(error.GetSourceFile(), "SpectrumConditionImpl");
  EXPECT_EQ(error.GetLine(), 279);
  EXPECT_EQ(error.GetFirst(), 5);
  EXPECT_EQ(error.GetSecond(), 1);
}

TEST(BafSpectrumCondition, NestedTablesCalibrationAndParentMasses)
{
  // The integer is stored as unsigned bits and must come back as -4. The ids are out of order, and
  // each getter picks out those of its own type.
  const std::string firstValues = ValueTable({{8, F64(2.5)}, {7, U32(static_cast<uint32_t>(-4))}, {3, "text"}});
  // A second value table for the same id: the first one wins, so 7 stays -4 and does not become
  // 100.
  const std::string secondValues = ValueTable({{7, U32(100)}});
  // The second argument of IntRecord separates single values (0) from lists (1). Record 8 has two
  // values but is marked 0, so neither the integer getter nor the list getter reports it.
  const std::string typed = TypedTable(0x0011, {IntRecord(7, 0, {4}), IntRecord(8, 0, {1, 2}), IntRecord(9, 1, {5, 6})});
  const auto condition = ReadSpectrumCondition(SpectrumCondition(
      1, 2, firstValues + secondValues + EsquireCalibration(1.0, 2.0, 0.5, 3.0, 4.0) + ParentMasses({512.5f, 256.25f}) + typed));
  ParameterValues<int> ints;
  condition->GetIntParameters(ints);
  EXPECT_EQ(ints, (ParameterValues<int>{{7, -4}}));
  ParameterValues<double> doubles;
  condition->GetDoubleParameters(doubles);
  EXPECT_EQ(doubles, (ParameterValues<double>{{8, 2.5}}));
  ParameterValues<std::vector<int>> lists;
  condition->GetIntLists(lists);
  // Lists come from the typed table even though a value table is present.
  EXPECT_EQ(lists, (ParameterValues<std::vector<int>>{{9, {5, 6}}}));
  std::vector<float> masses;
  condition->GetMSMSParameters(masses);
  EXPECT_EQ(masses, (std::vector<float>{512.5f, 256.25f}));
  CSpectrumConditionImpl::ConstantsPtr constants;
  condition->GetCalibrationConstants(constants);
  ASSERT_TRUE(constants);
  const auto* esquire = dynamic_cast<const ZDAL::NTB::CEsquireCalibrationConstants*>(constants.get());
  ASSERT_NE(esquire, nullptr);
  // The third argument of EsquireCalibration above ends up in c2.
  EXPECT_EQ(esquire->c2, 0.5);
}

TEST(BafSpectrumCondition, TypedTableStandsInOnlyWithoutAValueTable)
{
  const std::string typed = TypedTable(0x0011, {IntRecord(7, 0, {4}), IntRecord(8, 0, {1, 2}), IntRecord(9, 1, {5, 6})});
  // Without a value table the typed one supplies the integers, so 7 gives 4.
  const auto typedOnly = ReadSpectrumCondition(SpectrumCondition(1, 2, typed));
  ParameterValues<int> ints;
  typedOnly->GetIntParameters(ints);
  EXPECT_EQ(ints, (ParameterValues<int>{{7, 4}}));

  // A value table in an analysis without parameter types leaves both outputs untouched.
  const auto untyped = ReadSpectrumCondition(SpectrumCondition(1, 2, ValueTable({{7, U32(1)}}) + typed), nullptr);
  // The value table cannot be interpreted without types, yet its presence still keeps the typed
  // table from standing in: 7 appears neither as 1 nor as 4.
  ParameterValues<int> kept = {{1, 1}};
  untyped->GetIntParameters(kept);
  EXPECT_EQ(kept, (ParameterValues<int>{{1, 1}}));
  ParameterValues<double> keptDoubles = {{1, 1.0}};
  untyped->GetDoubleParameters(keptDoubles);
  EXPECT_EQ(keptDoubles, (ParameterValues<double>{{1, 1.0}}));
}

TEST(BafSegmentCondition, KeyedTablesAreFoundMostSpecificFirst)
{
  // In a stored key, 254 matches any value. The offset 20 leads to the record: 8 bytes of block
  // header, then 4, 2 and 2 bytes and the 4-byte key. The general table is stored first, so a
  // search in stored order would give the wrong answer.
  const auto segment = ReadSegmentCondition(SegmentCondition(
      6, Block(0x000D, U32(20) + U16(1) + U16(0) + KeyBytes(1, 254, 254, 0) + U16(7) + U32(11) + Zeros(4)) +
             Block(0x000D, U32(20) + U16(1) + U16(0) + KeyBytes(1, 2, 254, 2) + U16(7) + U32(22) + Zeros(4)) +
             ValueTable({{7, U32(33)}})));
  EXPECT_EQ(segment->GetSegmentKey(), 6u);
  // Key 1, 2, 3 fits both tables and must get 22 from the more specific one; 1, 5, 3 fits only the
  // general one and gets 11.
  const std::vector<std::pair<ConditionKey, int>> cases = {
      {ConditionKey(1, 2, 3, 2), 22}, {ConditionKey(1, 5, 3, 1), 11}};
  for (const auto& c : cases) {
    ParameterValues<int> ints;
    segment->GetIntParameters(ints, c.first);
    EXPECT_EQ(ints, (ParameterValues<int>{{7, c.second}}));
  }
  ParameterValues<int> none = {{1, 1}};
  // The first value 0 fits neither key. The output is cleared, and the table without a key, which
  // holds 33, is not used instead.
  segment->GetIntParameters(none, ConditionKey(0, 2, 3, 2));
  EXPECT_TRUE(none.empty());
  ParameterValues<int> global;
  segment->GetIntParameters(global);
  EXPECT_EQ(global, (ParameterValues<int>{{7, 33}}));
  std::vector<ConditionKey> keys;
  segment->GetConditionKeys(keys);
  // The more specific key is listed first, the reverse of the stored order.
  EXPECT_EQ(keys, (std::vector<ConditionKey>{ConditionKey(1, 2, 254, 2), ConditionKey(1, 254, 254, 0)}));
}

TEST(BafSegmentCondition, OneKeyIsListedOnce)
{
  // Three tables, one of them empty, share this key, and it must still be listed a single time.
  const std::string key = KeyBytes(0, 1, 254, 1);
  const auto segment = ReadSegmentCondition(
      SegmentCondition(1, TypedTable(0x0021, {IntRecord(5, 0, {1})}, key) + TypedTable(0x0022, {}, key) +
                              TypedTable(0x0021, {IntRecord(6, 1, {2, 3})}, key)));
  std::vector<ConditionKey> keys;
  segment->GetConditionKeys(keys);
  EXPECT_EQ(keys, (std::vector<ConditionKey>{ConditionKey(0, 1, 254, 1)}));
  ParameterValues<int> ints;
  segment->GetIntParameters(ints, ConditionKey(0, 1, 7, 1));
  // Only record 5 counts, since record 6 is a list.
  EXPECT_EQ(ints.size(), 1u);
}
