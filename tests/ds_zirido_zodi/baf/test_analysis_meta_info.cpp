/*
 * Checks the readers of two BAF blocks, the analysis meta information (0x3001) and the instrument
 * information (0x0024), against bytes built in memory. The helpers at the top assemble blocks
 * field by field, so the stored offsets have to agree with the lengths of what precedes them. A
 * test wraps the bytes in a MemorySource, calls Read once and then compares the getters with the
 * values put in. Damaged input is covered too: an impossible month is reported by the date getter,
 * while an unknown calibration id and an overlong data item make Read throw.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "aida/aida_calibration_exception.h"
#include "baf_test_bytes.h"
#include "aida/aida_content_exception.h"
#include "baflib/analysis_meta_info_impl.h"
#include "baflib/instrument_info_impl.h"
#include "ntb/linear_calibration_constants.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;
using ZDAL::AIDA::READ::ConditionKey;

namespace {

std::string Byte(uint8_t b) { return std::string(1, static_cast<char>(b)); }

// The 60-byte fixed part: name "Run" at 60 (length 4), nested blocks at 64 when any.
std::string MetaInfo(const std::string& nested, uint8_t month = 3)
{
  // The fields add up to 52 bytes and the block head takes 8, which gives the 60 used as the name
  // offset. Adding or resizing a field here means changing both 60 and 64.
  const std::string fixed = U32(0xBFA00005u) + U32(60) + U32(nested.empty() ? 0 : 64) + U32(77) + U16(4) + U16(0) +
                            U32(11) + U32(100) + U64(5) + U32(6) + Byte(7) + Byte(month) + U16(2005) + U16(60) +
                            U16(250) + Byte(5) + Byte(4) + Byte(15) + Byte(0);
  // The stored name length of 4 includes the NUL, which the reader drops, so the name comes back
  // as "Run".
  return Block(0x3001, fixed + std::string("Run\0", 4) + nested);
}

// A description block with texts 1 ("Instrument" up to text 3) and 3 ("Reg"), text 2 absent.
std::string Description(const std::string& first)
{
  // Ten offsets and 16 further bytes follow the 8-byte head, so the texts begin at 64. No lengths
  // are stored: a text runs to the next offset that is set, or to the end of the block.
  std::string offsets = U32(0) + U32(64) + U32(0) + U32(64 + 16);
  for (int i = 4; i < 10; ++i) offsets += U32(0);
  const std::string fixed = offsets + U16(48) + Byte(2) + Byte(0) + U16(9) + U16(0) + U32(0) + U32(0);
  std::string texts = first;
  // Padding to 16 bytes keeps the second text at 80 whatever the first one is; it must therefore
  // not be longer than 16.
  texts.resize(16, '\0');
  return Block(0x3003, fixed + texts + "Reg");
}

std::string Linear(double a, double b)
{
  std::string out;
  for (double v : {a, b}) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    out += U64(bits);
  }
  return out;
}

std::string Reference(uint16_t id, const std::string& serialized)
{
  // Eight bytes, with the calibrator id in the middle, come before the serialized constants.
  return Block(0x0006, U32(0) + U16(id) + U16(0) + serialized);
}

}  // namespace

TEST(BafAnalysisMetaInfo, WithoutNestedBlocks)
{
  MemorySource source(MetaInfo(""));
  CAnalysisMetaInfoImpl meta;
  meta.Read(source);
  std::string text = "x";
  meta.GetAnalysisName(text);
  EXPECT_EQ(text, "Run");
  meta.GetInstrumentName(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(meta.GetInstrumentFamily().familyCode, 0);
  EXPECT_FALSE(meta.HasReferenceCalibrators());
  EXPECT_EQ(meta.GetVariableTypes(), nullptr);
  // With no definitions stored, the getter leaves the caller's map as it is instead of clearing
  // it, unlike the text getters above, which overwrite "x".
  std::map<int, ParameterDefinitionData<int>> kept{{1, ParameterDefinitionData<int>(1, "kept")}};
  meta.GetIntParameterDefinitions(kept);
  EXPECT_EQ(kept.size(), 1u);
  EXPECT_EQ(meta.GetAnalysisId(), 11u);
  EXPECT_EQ(meta.GetTimeTickLength(), 100u);

  const auto when = meta.GetAcquisitionDateTime();
  EXPECT_EQ(when.Value().Year(), 2005);
  // Second 5 and millisecond 250 are stored apart and combined: 5 * 1000 + 250 = 5250.
  EXPECT_EQ(when.Value().MillisecondsOfMinute(), 5250);
  EXPECT_EQ(when.Value().Minute(), 4);
  EXPECT_TRUE(when.HasOffset());
  EXPECT_EQ(when.OffsetMinutes(), 60);

  // Month 13 does not stop Read. The date then comes back invalid, and the stored offset of 60
  // minutes is dropped with it.
  MemorySource badMonth(MetaInfo("", 13));
  CAnalysisMetaInfoImpl bad;
  bad.Read(badMonth);
  EXPECT_FALSE(bad.GetAcquisitionDateTime().IsValid());
  EXPECT_FALSE(bad.GetAcquisitionDateTime().HasOffset());
}

TEST(BafAnalysisMetaInfo, DescriptionAndReferenceCalibrations)
{
  // Of two description blocks the first one counts, so "Second" must not show up below. Id 0xFFFF
  // stands for a reference without constants, which still takes its place in the list.
  const std::string nested = Description("Instrument") + Description("Second") + Reference(0xFFFF, "") +
                             Reference(4130, Linear(1, 2) + std::string("\x01\x02\x03\x04", 4));
  MemorySource source(MetaInfo(nested));
  CAnalysisMetaInfoImpl meta;
  meta.Read(source);
  std::string text;
  meta.GetInstrumentName(text);
  EXPECT_EQ(text, "Instrument");
  meta.GetOperatorName(text);
  EXPECT_EQ(text, "");
  meta.GetRegistrationText1(text);
  EXPECT_EQ(text, "Reg");
  EXPECT_EQ(meta.GetInstrumentFamily().familyCode, 9);
  EXPECT_EQ(meta.GetIonSourceType(), 2);

  std::vector<CAnalysisMetaInfoImpl::ReferenceCalibrator> references;
  meta.GetReferenceCalibrators(references);
  ASSERT_EQ(references.size(), 2u);
  EXPECT_FALSE(references[0].constants);
  EXPECT_FALSE(references[0].hpcData);
  EXPECT_EQ(references[0].key, ConditionKey());
  ASSERT_TRUE(references[1].constants);
  // The third and fourth stored key bytes reach the constructor in swapped order: 1, 2, 3, 4
  // becomes (1, 2, 4, 3).
  EXPECT_EQ(references[1].key, ConditionKey(1, 2, 4, 3));
  EXPECT_EQ(dynamic_cast<ZDAL::NTB::CLinearCalibrationConstants&>(*references[1].constants).c1, 2.0);

  MemorySource unknown(MetaInfo(Reference(5, Linear(1, 2))));
  CAnalysisMetaInfoImpl failing;
  try {
    failing.Read(unknown);
    ADD_FAILURE();
  } catch (const CAIDACalibrationException& e) {
    EXPECT_EQ(e.GetCode(), 65);
  }
}

TEST(BafInstrumentInfo, TextsNumbersAndDataItems)
{
  // Texts: 0 at 40 with length 0 (stays empty), 1 "Name" at 40 length 4, 2 at 44 length 0;
  // two data items at 48.
  const std::string item1 = U16(26) + U16(24) + std::string(20, '\0') + "ab";
  // The first number of an item is its whole size and the second the size of its head, so 26 - 24
  // leaves the two bytes "ab" and 24 - 24 leaves no data.
  const std::string item2 = U16(24) + U16(24) + std::string(20, '\0');
  const std::string fixed = U32(7) + U32(8) + U32(40) + U32(40) + U32(44) + U32(48) + U16(0) + U16(4) + U16(0) + U16(2);
  MemorySource source(Block(0x0024, fixed + "Name" + std::string(4, '\0') + item1 + item2));
  CInstrumentInfoImpl info;
  info.Read(source);
  std::string text = "x";
  info.GetText0(text);
  EXPECT_EQ(text, "");
  info.GetInstrumentName(text);
  EXPECT_EQ(text, "Name");
  info.GetText2(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(info.GetFirstInstrumentNumber(), 7u);
  EXPECT_EQ(info.GetSecondInstrumentNumber(), 8u);
  ASSERT_EQ(info.DataItems().size(), 2u);
  EXPECT_EQ(info.DataItems()[0].data, (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_TRUE(info.DataItems()[1].data.empty());

  std::string tooLong = item1;
  // Changes the low byte of the item size from 26 to 100. The item starts at 48 and the block ends
  // at 98, so it would run past its block.
  tooLong[0] = 100;
  MemorySource bad(Block(0x0024, fixed + "Name" + std::string(4, '\0') + tooLong + item2));
  CInstrumentInfoImpl failing;
  try {
    failing.Read(bad);
    ADD_FAILURE();
  } catch (const CAIDAContentException& e) {
    EXPECT_EQ(e.GetCode(), 100);
  }
}
