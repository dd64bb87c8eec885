// The spectra of a YEP analysis: profile and peak blocks, parameters, precursors, codes,
// the sharing of one decoded spectrum by its views, and damaged blocks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "aida/aida_invalid_index_exception.h"
#include "aida/aida_zfl_exception.h"
#include "yep/descriptor_codes.h"
#include "yep/yep_read_spectrum.h"
#include "yep/yep_read_spectrum_impl.h"
#include "yep/yep_spectrum_blocks.h"
#include "yep_analysis_files.h"
#include "yep_record_bytes.h"
#include "zfl/binary_operators.h"
#include "zfl/zfl_supp_exception.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::YEP;

// Checks that spectra decoded from stored analyses, or from blocks built in memory, give the
// expected points, parameters, precursors and errors. Fixture tests load an analysis by file name,
// pick a spectrum by its zero-based index and ask it for raw data, reduced data or parameters.
// Plain tests pass the bytes from profileBlock straight to DecodeProfile. Two pieces of state
// outlive a test: the block read counter, which is therefore compared only with an earlier
// reading, and the profile point ceiling, which has to be put back after a change.
class YepSpectra : public YepAnalysisFiles {
protected:
  static CYepReadSpectrum Spectrum(const Analysis& analysis, uint32_t index)
  {
    // The headers go in as the pointer the analysis holds, so a spectrum sees a later resize of
    // that list; SpectrumBeyondAReloadedListFails depends on this.
    return CYepReadSpectrum(analysis.records->SharedContainer(), analysis.headers, index,
                            analysis.records->Parameters().Types());
  }
};

TEST_F(YepSpectra, DenseProfileOnTheCalibratedGrid)
{
  const Analysis analysis = Load("spectra.yep");
  CYepReadSpectrum spectrum = Spectrum(analysis, 0);
  const auto raw = spectrum.GetRawData();
  ASSERT_TRUE(raw);
  std::vector<double> masses, intensities, indices;
  raw->GetMasses(masses);
  raw->GetIntensities(intensities);
  raw->GetIndices(indices);
  ASSERT_EQ(masses.size(), 5u);
  // Index 100 is mass 10.0 and index 104 is 10.4, a tenth per index. The tolerance absorbs the
  // rounding of 0.1 * j.
  for (size_t j = 0; j < 5; ++j) EXPECT_NEAR(masses[j], 10.0 + 0.1 * j, 1e-12) << j;
  EXPECT_EQ(intensities, (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(indices, (std::vector<double>{100, 101, 102, 103, 104}));
  double total = 0, low = 0, high = 0;
  raw->GetTotalIntensity(total);
  raw->GetIntensityRange(low, high);
  // For a profile the total is the sum of its points, 1+2+3+4+5. The header of this same spectrum
  // says 1500, which PeaksAndParameters expects from the peaks.
  EXPECT_DOUBLE_EQ(total, 15.0);
  EXPECT_DOUBLE_EQ(low, 1.0);
  EXPECT_DOUBLE_EQ(high, 5.0);
}

TEST_F(YepSpectra, RunLengthProfile)
{
  const Analysis analysis = Load("spectra.yep");
  CYepReadSpectrum spectrum = Spectrum(analysis, 1);
  const auto raw = spectrum.GetRawData();
  ASSERT_TRUE(raw);
  std::vector<double> masses, intensities;
  raw->GetMasses(masses);
  raw->GetIntensities(intensities);
  EXPECT_EQ(intensities, (std::vector<double>{5, 0, 0, 7, 0}));
  ASSERT_EQ(masses.size(), 5u);
  for (size_t j = 0; j < 5; ++j) EXPECT_NEAR(masses[j], 10.0 + 0.1 * j, 1e-12) << "every mass is set, " << j;
}

namespace {

// A profile block of the given form over F..L at 10 points per unit.
ZDAL::ZFL::GENERIC::CBinary profileBlock(int32_t first, int32_t last, const std::vector<int32_t>& items,
                                         bool runLength)
{
  // The head is 24 words, 96 bytes, and the items follow it directly. Words not set below stay
  // zero.
  std::vector<int32_t> head(24, 0);
  head[1] = runLength ? static_cast<int32_t>(0x80030001) : 0;
  head[18] = 10;
  head[20] = first;
  head[21] = last;
  // Word 0 is the size of the whole block in bytes: five items give 96 + 20 = 116.
  head[0] = static_cast<int32_t>(96 + 4 * items.size());
  ZDAL::ZFL::GENERIC::CBinary block;
  for (const int32_t word : head) block << word;
  for (const int32_t item : items) block << item;
  return block;
}


}  // namespace

TEST(YepProfileBlocks, RunLengthJumps)
{
  struct Case {
    std::vector<int32_t> items;
    std::vector<double> intensities;
    std::vector<bool> massSet;
  };
  // A negative item is a jump to an absolute index, not a count of zeros. In the first case 5
  // lands on index 100, -103 moves to 103, 7 lands there, and 104 keeps its zero. In the second,
  // -100 returns to the start, so 7 overwrites the 5.
  const Case cases[] = {
      {{5, -103, 7}, {5, 0, 0, 7, 0}, {true, true, true, true, true}},
      {{5, -100, 7}, {7, 0, 0, 0, 0}, {true, true, true, true, true}},  // a jump back only moves
      {{-102, 4}, {0, 0, 4, 0, 0}, {true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    DecodedProfile profile;
    DecodeProfile(profileBlock(100, 104, c.items, true), profile);
    EXPECT_EQ(profile.intensities, c.intensities);
    // The grid starts at mass 10.0, so a zero can only be a mass that was left unset. Points that
    // were jumped over need their mass too.
    for (size_t j = 0; j < 5; ++j) EXPECT_EQ(profile.masses[j] != 0.0, c.massSet[j]) << j;
  }
}

TEST(YepProfileBlocks, DamagedBlocksAreShortReads)
{
  struct Case {
    const char* name;
    ZDAL::ZFL::GENERIC::CBinary block;
  };
  // N is last - first + 1, so 100..104 has room for five points: a sixth item or a jump to 200
  // falls outside, and 100..99 gives 0. The dense form needs one item for each point, so two or
  // none are too few.
  const Case cases[] = {
      {"point beyond N", profileBlock(100, 104, {1, 1, 1, 1, 1, 1}, true)},
      {"jump beyond N", profileBlock(100, 104, {-200}, true)},
      {"N of 0", profileBlock(100, 99, {}, false)},
      {"N negative", profileBlock(100, -2000000000, {}, false)},
      {"dense too short", profileBlock(100, 104, {1, 2}, false)},
      {"head only", profileBlock(100, 104, {}, false)},
  };
  for (const Case& c : cases) {
    DecodedProfile profile;
    // Code 21 is the short read; the same code is expected for every kind of damage in the table.
    EXPECT_EQ(yep_test::ZflCodeOf([&] { DecodeProfile(c.block, profile); }), 21u) << c.name;
  }
}

// A sound profile of more points than the reader accepts is refused as too large, not as a
// damaged record.
TEST(YepProfileBlocks, ProfilesPastThePointCeilingAreRefusedAsTooLarge)
{
  // The ceiling lasts beyond this test, so the old value is kept to be restored after the refusal.
  const uint32_t ceiling = ProfilePointCeiling();
  SetProfilePointCeiling(4);
  DecodedProfile profile;
  try {
    DecodeProfile(profileBlock(100, 104, {1, 2, 3, 4, 5}, false), profile);
    ADD_FAILURE() << "a profile of 5 points was read under a ceiling of 4";
  } catch (const ZDAL::ZFL::GENERIC::CZflSuppException& error) {
    // Code 1, not the 21 of a damaged block, lets a caller tell a sound but oversized profile from
    // a broken one.
    EXPECT_EQ(error.m_zflErrorCode, 1u);
    EXPECT_EQ(error.m_message,
              "spectrum of 5 points is larger than the reader accepts (at most 4 points, setting YepMaxProfilePoints)");
  }
  SetProfilePointCeiling(ceiling);
  // The same block decodes once the old ceiling is back, so the refusal came from the ceiling and
  // not from the bytes.
  DecodeProfile(profileBlock(100, 104, {1, 2, 3, 4, 5}, false), profile);
  EXPECT_EQ(profile.points, 5u);
}

// A profile block inflates only as far as the file's budget allows: two profiles of 512 KiB
// from a file of 8 KB read within the usual floor, and are refused as too large to inflate
// under a budget of 256 KiB.
TEST_F(YepSpectra, ProfilesInflatingPastTheBudgetAreRefused)
{
  const Analysis analysis = Load("profiles_inflating.yep");
  {
    CYepReadSpectrum spectrum = Spectrum(analysis, 0);
    const auto raw = spectrum.GetRawData();
    ASSERT_TRUE(raw);
    std::vector<double> intensities;
    raw->GetIntensities(intensities);
    // 128 * 1024 points of 4 bytes each are the 512 KiB of the inflated block.
    EXPECT_EQ(intensities.size(), size_t{128} << 10);
  }
  // Set up only after the first profile was read under the usual floor. From here the budget is
  // half of what the second profile inflates to.
  const InflationFloorFor floor(uint64_t{256} << 10);
  CYepReadSpectrum spectrum = Spectrum(analysis, 1);
  try {
    spectrum.GetRawData();
    ADD_FAILURE() << "a profile of 512 KiB was read under a budget of 256 KiB";
  } catch (const CAIDAZflException& error) {
    EXPECT_NE(error.GetMessage().find("too large to inflate"), std::string::npos) << error.GetMessage();
  }
}

TEST_F(YepSpectra, DamagedSpectrumBlocksFailTranslated)
{
  const Analysis analysis = Load("spectra_damaged.yep");
  for (uint32_t index = 0; index < 3; ++index) {
    CYepReadSpectrum spectrum = Spectrum(analysis, index);
    // DecodeProfile itself throws CZflSuppException; through the spectrum the failure has to
    // arrive as the AIDA exception type.
    EXPECT_THROW(spectrum.GetRawData(), CAIDAZflException) << index;
  }
  CYepReadSpectrum peaks = Spectrum(analysis, 3);
  EXPECT_THROW(peaks.GetReducedData(), CAIDAZflException);
}

TEST_F(YepSpectra, PeaksAndParameters)
{
  const Analysis analysis = Load("spectra.yep");
  CYepReadSpectrum spectrum = Spectrum(analysis, 0);
  const auto peaks = spectrum.GetReducedData();
  ASSERT_TRUE(peaks);
  std::vector<double> masses, intensities;
  peaks->GetMasses(masses);
  peaks->GetIntensities(intensities);
  EXPECT_EQ(masses, (std::vector<double>{100.5, 200.25}));
  EXPECT_EQ(intensities, (std::vector<double>{10.0, 30.0}));
  // The two peaks add up to 40, so a total of 1500 cannot have been computed from them.
  double total = 0;
  peaks->GetTotalIntensity(total);
  EXPECT_DOUBLE_EQ(total, 1500.0) << "the header's total ion current, not a sum";

  const auto parameter = spectrum.GetParameter();
  ParameterValues<double> doubles;
  ParameterValues<int> ints;
  // In these tests the parameter getters return 2 when the value was found and 0 when it was not.
  EXPECT_EQ(parameter->GetParameterValues(doubles), 2);
  EXPECT_EQ(parameter->GetParameterValues(ints), 2);
  // One stored set is split by the type map given to the spectrum: key 102 is a double and key 100
  // an int, and neither shows up in the other list.
  EXPECT_EQ(doubles, (ParameterValues<double>{{102, 2.5}}));
  EXPECT_EQ(ints, (ParameterValues<int>{{100, 2}}));
  // Starts with an ID other than the expected 2, so the check below proves that the calibrator was
  // replaced.
  ZDAL::NTB::CCalibrator calibrator(5);
  EXPECT_EQ(parameter->GetCalibrator(calibrator), 2);
  EXPECT_EQ(calibrator.GetID(), 2);
  int polarity = -1, mode = -1;
  EXPECT_EQ(parameter->GetPolarity(polarity), 2);
  EXPECT_EQ(parameter->GetModeCode(mode), 2);
  EXPECT_EQ(polarity, 1);
  EXPECT_EQ(mode, 2);
  double time = 0;
  EXPECT_EQ(parameter->GetTime(time), 2);
  EXPECT_DOUBLE_EQ(time, 1.0);
}

TEST_F(YepSpectra, PeakBlockWithoutCalibrationHasNoPeaks)
{
  const Analysis analysis = Load("spectra.yep");
  CYepReadSpectrum spectrum = Spectrum(analysis, 3);
  const auto peaks = spectrum.GetReducedData();
  // Missing calibration still gives a view, only with no masses in it. A null view is a different
  // answer, expected for spectrum 2 of spectra_v2.yep.
  ASSERT_TRUE(peaks);
  std::vector<double> masses;
  peaks->GetMasses(masses);
  EXPECT_TRUE(masses.empty());
  ZDAL::NTB::CCalibrator calibrator(5);
  EXPECT_EQ(spectrum.GetParameter()->GetCalibrator(calibrator), 0);
  int polarity = 0, mode = 0;
  EXPECT_EQ(spectrum.GetParameter()->GetPolarity(polarity), 0) << "two descriptors only";
  EXPECT_EQ(spectrum.GetParameter()->GetModeCode(mode), 0);
  // The outputs are written even when the getter returns 0: 255 stands for an unknown code and
  // replaces the zeros set above.
  EXPECT_EQ(polarity, 255);
  EXPECT_EQ(mode, 255);
}

TEST_F(YepSpectra, PrecursorsFromTheHeaderOrThePeakBlock)
{
  const Analysis v5 = Load("spectra.yep");
  std::vector<double> precursors;
  EXPECT_EQ(Spectrum(v5, 1).GetParameter()->GetPrecursorMasses(precursors), 2);
  EXPECT_EQ(precursors, (std::vector<double>{500.25, 250.5})) << "the header's list, not the peak block's";

  // The vector still holds the two masses of the previous spectrum, so finding it empty below
  // shows that the getter clears it.
  CYepReadSpectrum empty = Spectrum(v5, 2);
  const auto parameter = empty.GetParameter();
  // Read after the view was made, so that only blocks read by the precursor call itself would
  // count.
  const uint64_t reads = CYepReadSpectrumImpl::BlockReadCount();
  EXPECT_EQ(parameter->GetPrecursorMasses(precursors), 0);
  EXPECT_TRUE(precursors.empty());
  EXPECT_EQ(CYepReadSpectrumImpl::BlockReadCount(), reads) << "the peak block was not read";

  const Analysis v2 = Load("spectra_v2.yep");
  EXPECT_EQ(Spectrum(v2, 0).GetParameter()->GetPrecursorMasses(precursors), 2);
  // The stored mass is a 32-bit float. Widened, 500.2f is not the double 500.2, so the expected
  // value takes the same conversion and can be compared exactly.
  EXPECT_EQ(precursors, (std::vector<double>{static_cast<double>(500.2f)}));
  EXPECT_EQ(Spectrum(v2, 1).GetParameter()->GetPrecursorMasses(precursors), 2);
  EXPECT_EQ(precursors.size(), 3u);
  CYepReadSpectrum without = Spectrum(v2, 2);
  // Here there is no reduced data at all, and the precursor call must answer 0 with an empty list
  // instead of failing.
  EXPECT_FALSE(without.GetReducedData());
  EXPECT_EQ(without.GetParameter()->GetPrecursorMasses(precursors), 0);
  EXPECT_TRUE(precursors.empty());
}

TEST_F(YepSpectra, ViewsShareOneDecodedSpectrumWhileHeld)
{
  const Analysis analysis = Load("spectra.yep");
  CYepReadSpectrum spectrum = Spectrum(analysis, 0);
  const uint64_t start = CYepReadSpectrumImpl::BlockReadCount();
  {
    const auto raw = spectrum.GetRawData();
    const auto peaks = spectrum.GetReducedData();
    const auto parameter = spectrum.GetParameter();
    // The views are different interfaces, whose addresses may differ within one object. Casting
    // each to the implementation class makes the comparison one of object identity.
    EXPECT_EQ(dynamic_cast<CYepReadSpectrumImpl*>(raw.get()), dynamic_cast<CYepReadSpectrumImpl*>(peaks.get()));
    EXPECT_EQ(dynamic_cast<CYepReadSpectrumImpl*>(raw.get()), dynamic_cast<CYepReadSpectrumImpl*>(parameter.get()));
    EXPECT_TRUE(spectrum.GetRawData());
    // One read for the profile and one for the peaks. The parameter view and the second GetRawData
    // add none while the first views are held.
    EXPECT_EQ(CYepReadSpectrumImpl::BlockReadCount(), start + 2) << "each block once";
  }
  // The scope above released every view, and the spectrum does not keep the decoded data alive by
  // itself, so the profile is read once more.
  EXPECT_TRUE(spectrum.GetRawData());
  EXPECT_EQ(CYepReadSpectrumImpl::BlockReadCount(), start + 3) << "released views read again";
}

TEST_F(YepSpectra, SpectrumBeyondAReloadedListFails)
{
  Analysis analysis = Load("spectra.yep");
  CYepReadSpectrum spectrum = Spectrum(analysis, 3);
  const auto parameter = spectrum.GetParameter();
  // Index 3 was valid when the spectrum and its parameter view were made. The index therefore has
  // to be checked at each access, not only at construction.
  analysis.headers->resize(2);
  double time = 0;
  EXPECT_THROW(parameter->GetTime(time), CAIDAInvalidIndexException);
  EXPECT_THROW(spectrum.GetReducedData(), CAIDAInvalidIndexException);
}

TEST(YepDescriptorCodes, TruncatedWithinTheirRange)
{
  const double nan = std::nan("");
  struct Case {
    double value;
    int polarity;       // truncated
    int polarityHalf;   // 0.5 added
    int scanMode;       // 0.5 added
  };
  // 2.4 truncates to 2, which is no polarity and gives 255, yet it is a valid scan mode. 0.6
  // truncates to 0 but becomes 1 once 0.5 is added, and -0.7 gives 0 both ways. Converting 1e30 or
  // NaN to an integer is undefined in C++, so those rows need a range check before the conversion.
  const Case cases[] = {
      {0.6, 0, 1, 1},     {1.0, 1, 1, 1},     {2.4, 255, 255, 2}, {-0.7, 0, 0, 0},
      {3.6, 255, 255, 255}, {1e30, 255, 255, 255}, {-1e30, 255, 255, 255}, {nan, 255, 255, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PolarityCode(c.value, false), c.polarity) << c.value;
    EXPECT_EQ(PolarityCode(c.value, true), c.polarityHalf) << c.value;
    EXPECT_EQ(ScanModeCode(c.value), c.scanMode) << c.value;
  }
}
