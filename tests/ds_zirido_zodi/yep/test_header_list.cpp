// The spectrum header list of a YEP analysis, by record version word.

#include <gtest/gtest.h>

#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "yep_analysis_files.h"
#include "zfl/binary_operators.h"
#include "zfl/zfl_supp_exception.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::YEP;

// Checks how the stored header list of a YEP analysis becomes AIDAQuickInfo entries, with the
// record version deciding which fields are read and which valid flags are set. Most cases load a
// generated analysis through the fixture and look at its headers, while two work without a
// fixture, on bare version words and on a hand-made buffer. The last case loads the same analysis
// twice, under two inflation limits, so its order of steps matters.
class YepHeaderList : public YepAnalysisFiles {};

namespace {

int validCount(const AIDAQuickInfo& header)
{
  // The flags are counted, not named, so a test can tell none, some or all set: version 1 gives 0,
  // version 3 gives 6 and a header without a value record gives kValidFlagCount.
  int count = 0;
  for (const bool flag : header.valid) count += flag ? 1 : 0;
  return count;
}

}  // namespace

TEST(YepRecordVersion, WordsCompareAsSignedValues)
{
  EXPECT_TRUE(RecordVersionAtLeast(0xBFA00003, 3));
  EXPECT_FALSE(RecordVersionAtLeast(0xBFA00003, 4));
  EXPECT_FALSE(RecordVersionAtLeast(0xBFA00001, 2));
  // Read as signed numbers, words such as 0xBFA00005 are negative because their top bit is set, so
  // 0 ranks above them. An unsigned comparison would turn this result round.
  EXPECT_TRUE(RecordVersionAtLeast(0, 5)) << "no value record counts as every version";
}

TEST_F(YepHeaderList, Version1NumbersTheSpectraInListOrder)
{
  const Analysis analysis = Load("headers_v1.yep");
  ASSERT_EQ(analysis.headers->size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const AIDAQuickInfo& header = (*analysis.headers)[i];
    EXPECT_EQ(header.spectrumNumber, i);
    EXPECT_DOUBLE_EQ(header.retentionTime, 1.0 * (i + 1)) << "15625 ticks of 64 us are one second";
    EXPECT_DOUBLE_EQ(header.totalIonCurrent, i + 1.0);
    // No flag is set although the time and the current above hold real values, so the flags cannot
    // be used to tell whether those two were read.
    EXPECT_EQ(validCount(header), 0);
    EXPECT_EQ(header.analysisKey0, 11);
    EXPECT_EQ(header.analysisKey1, 12);
    EXPECT_EQ(header.moduleId, 7);
  }
}

TEST_F(YepHeaderList, NoValueRecordReadsTheVersion5Layout)
{
  const Analysis analysis = Load("headers_v0.yep");
  ASSERT_EQ(analysis.headers->size(), 1u);
  const AIDAQuickInfo& header = analysis.headers->front();
  EXPECT_EQ(header.spectrumNumber, 9);
  EXPECT_DOUBLE_EQ(header.retentionTime, 1.0) << "from the 64-bit tick count";
  EXPECT_EQ(validCount(header), AIDAQuickInfo::kValidFlagCount);
  // Only whole floats count: 7 / 4 leaves one float and 3 bytes over, and the rest is dropped
  // without an error.
  EXPECT_EQ(header.parentMasses.size(), 1u) << "7 bytes hold one float";
  EXPECT_TRUE(header.descriptors.empty()) << "3 bytes hold none";
}

TEST_F(YepHeaderList, TimesByVersion)
{
  const Analysis v3 = Load("headers_v3.yep");
  ASSERT_EQ(v3.headers->size(), 1u);
  EXPECT_DOUBLE_EQ(v3.headers->front().retentionTime, 1.0) << "version 3 still takes the 32-bit time";
  EXPECT_EQ(v3.headers->front().parentMasses, (std::vector<double>{1.5, 2.5}));
  EXPECT_EQ(validCount(v3.headers->front()), 6);

  const Analysis v5 = Load("spectra.yep");
  ASSERT_EQ(v5.headers->size(), 4u);
  EXPECT_DOUBLE_EQ((*v5.headers)[0].retentionTime, 1.0) << "version 5 takes the 64-bit count";
  EXPECT_DOUBLE_EQ((*v5.headers)[1].retentionTime, 2.0);
  EXPECT_EQ((*v5.headers)[1].version5Word, 52);
}

TEST_F(YepHeaderList, OlderSummaryServesWithoutTheNewer)
{
  const Analysis analysis = Load("headers_old.yep");
  ASSERT_EQ(analysis.headers->size(), 2u);
  EXPECT_EQ((*analysis.headers)[0].spectrumNumber, 5);
  EXPECT_EQ((*analysis.headers)[1].spectrumNumber, 6);
}

TEST_F(YepHeaderList, NoHeadersGiveAnEmptyList)
{
  const Analysis analysis = Load("headers_none.yep");
  EXPECT_TRUE(analysis.headers->empty());
}

TEST(YepHeaderListBytes, CountBeyondTheBufferIsAShortRead)
{
  ZDAL::ZFL::GENERIC::CBinary buffer;
  // Nothing follows these two words, yet the second announces 0x40000000, or 1,073,741,824,
  // headers. The decoder has to fail on the missing bytes and not first make room for that many.
  buffer << uint32_t{0xBFA00001} << uint32_t{0x40000000};
  std::vector<AIDAQuickInfo> headers;
  try {
    DecodeHeaderList(buffer, 0xBFA00005, headers);
    FAIL() << "a huge count was accepted";
  } catch (const ZDAL::ZFL::GENERIC::CZflSuppException& error) {
    EXPECT_EQ(error.m_zflErrorCode, 21u);
  }
}

// What the header list inflates follows the file: eight stored headers of 256 KiB each from a
// file of 10 KB read within the usual floor, and are refused with the container's own error
// as soon as they pass a budget of 1 MiB, before the rest is inflated.
TEST_F(YepHeaderList, HeadersInflatingPastTheBudgetAreRefused)
{
  EXPECT_EQ(Load("headers_inflating.yep").headers->size(), 8u);
  // Made only after the first load, which has to run under the usual floor. Counting the headers
  // alone, four of 256 KiB fill 1 MiB exactly and the fifth passes it.
  const InflationFloorFor floor(uint64_t{1} << 20);
  try {
    Load("headers_inflating.yep");
    ADD_FAILURE() << "headers of 2 MiB were read under a budget of 1 MiB";
  } catch (const ZDAL::ZFL::GENERIC::CDSSException& error) {
    EXPECT_EQ(error.Code(), 0xC400003Du);
    EXPECT_NE(std::string(error.what()).find("too large to inflate"), std::string::npos) << error.what();
  }
}
