/*
 * Checks how profile spectra, line spectra and spectrum extensions are decoded from blocks built
 * in memory or placed in a file. LoadProfile and LoadLine wrap a block in a source, load it and
 * hand back the spectrum, optionally with a calibrator that turns indices into masses. A profile
 * can also be loaded together with its file, in which case it fetches its values on request; two
 * tests compare that path with immediate reading and cut the file underneath it. The remaining
 * tests cover conversions, stored against computed summary values, failure codes and the handling
 * of absent calibrators.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "aida/aida_calibration_exception.h"
#include "aida/aida_content_exception.h"
#include "aida/enhanced_msms_data_ex.h"
#include "aidacontainer/file_access_low_stdio.h"
#include "baf_analysis_bytes.h"
#include "baf_test_files.h"
#include "baf_test_log.h"
#include "baflib/extension_data_impl.h"
#include "baflib/line_spectrum_impl.h"
#include "baflib/scan_spectrum_impl.h"
#include "ntb/esquire_calibration_constants.h"
#include "zfl/zfl_base_exception.h"
#include "zirido_test_support.h"

// Profile spectra, line spectra and spectrum extensions as read from their blocks.

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;

namespace {

// Mass is c0 + c1*x + c2*x*x with x = (first + index) / perUnit. With first 100 and perUnit 4,
// index 0 gives x = 25.
std::shared_ptr<ZDAL::NTB::CCalibrator> Esquire(double c0, double c1, double c2, double first, double perUnit)
{
  ZDAL::NTB::CEsquireCalibrationConstants constants;
  constants.c0 = c0;
  constants.c1 = c1;
  constants.c2 = c2;
  constants.m_indexShift = first;
  constants.m_indexPerRaw = perUnit;
  return std::make_shared<ZDAL::NTB::CCalibrator>(constants);
}

std::unique_ptr<CScanSpectrumImpl> LoadProfile(const std::string& block,
                                               std::shared_ptr<ZDAL::NTB::CCalibrator> calibrator = nullptr)
{
  // The source is gone when the profile is returned and no file is passed to Load, so the values
  // must have been read by then. Without a calibrator the profile loads normally, but asking it
  // for masses throws.
  MemorySource source(block);
  auto profile = std::make_unique<CScanSpectrumImpl>(std::move(calibrator));
  profile->Load(source, nullptr);
  return profile;
}

std::unique_ptr<CLineSpectrumImpl> LoadLine(const std::string& block,
                                            std::shared_ptr<ZDAL::NTB::CCalibrator> calibrator = nullptr)
{
  // As with LoadProfile, the line spectrum outlives its source and must hold its own data after
  // Load.
  MemorySource source(block);
  auto line = std::make_unique<CLineSpectrumImpl>(std::move(calibrator));
  line->Load(source);
  return line;
}

std::string Doubles(std::initializer_list<double> values)
{
  std::string bytes;
  for (double value : values) bytes += F64(value);
  return bytes;
}

// Whether two vectors hold the same values bit for bit (NaN included).
template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
  // The empty case is answered before memcmp, because data() of an empty vector may be null.
  // Comparing bytes lets NaN equal itself, which == would not.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

TEST(BafProfileSpectrum, ConversionsToThirtyTwoBits)
{
  const double huge = std::ldexp(1.0, 70);
  const auto real64 = LoadProfile(ProfileSpectrum(1, 1, 10, 8, 255, 5,
                                                  Doubles({3.9, -3.9, std::nan(""), huge, -huge})));
  std::vector<int32_t> ints;
  real64->GetIntensities(ints);
  // Fractions are cut towards zero. The last two results are those of limiting to 64 bits and
  // keeping the low 32: the largest 64-bit value ends in 0xFFFFFFFF, which is -1, and the smallest
  // ends in zeros. NaN becomes 0.
  EXPECT_EQ(ints, (std::vector<int32_t>{3, -3, 0, -1, 0}));
  EXPECT_EQ(real64->GetIntensityDataType(), 256);

  const auto int64 = LoadProfile(ProfileSpectrum(1, 1, 7, 8, 255, 1, U64((1ull << 32) + 5)));
  int64->GetIntensities(ints);
  // Only the low 32 bits remain of 2^32 + 5. The read as doubles below keeps the whole value,
  // 4294967301.
  EXPECT_EQ(ints, (std::vector<int32_t>{5}));
  EXPECT_EQ(int64->GetIntensityDataType(), -1);
  std::vector<double> doubles;
  int64->GetIntensities(doubles);
  EXPECT_EQ(doubles, (std::vector<double>{4294967301.0}));

  const auto int32 = LoadProfile(ProfileSpectrum(1, 1, 5, 4, 255, 2, U32(static_cast<uint32_t>(-7)) + U32(8)));
  // Types 5 and 7 report -1 as their data type although their values convert normally, so -1 does
  // not mean that there is nothing to read.
  EXPECT_EQ(int32->GetIntensityDataType(), -1);
  std::vector<float> floats;
  int32->GetIntensities(floats);
  EXPECT_EQ(floats, (std::vector<float>{-7.0f, 8.0f}));
  // 4000000000 exceeds the signed 32-bit range; reading it as signed would give -294967296.
  const auto uint32 = LoadProfile(ProfileSpectrum(1, 1, 6, 4, 255, 1, U32(4000000000u)));
  EXPECT_EQ(uint32->GetIntensityDataType(), 1);
  uint32->GetIntensities(doubles);
  EXPECT_EQ(doubles, (std::vector<double>{4000000000.0}));
}

TEST(BafProfileSpectrum, SummaryValuesStoredOrComputed)
{
  // The stored minimum 10, maximum 20 and total 99 deliberately disagree with the values 1 and 2,
  // so the getters can only have taken them from the header.
  const auto stored = LoadProfile(ProfileSpectrum(1, 1, 9, 4, 255, 2, F32(1.0f) + F32(2.0f), 10.0f, 20.0f, 99.0f, 7));
  float total = 0.0f, minimum = 0.0f, maximum = 0.0f;
  stored->GetTotalIntensity(total);
  stored->GetIntensityRange(minimum, maximum);
  EXPECT_EQ(total, 99.0f);
  EXPECT_EQ(minimum, 10.0f);
  EXPECT_EQ(maximum, 20.0f);
  uint32_t auxiliary = 0;
  stored->GetAuxiliaryWord(auxiliary);
  EXPECT_EQ(auxiliary, 7u);

  const auto computed = LoadProfile(ProfileSpectrum(1, 1, 9, 4, 255, 3, F32(4.0f) + F32(1.0f) + F32(2.5f)));
  computed->GetTotalIntensity(total);
  computed->GetIntensityRange(minimum, maximum);
  // No summary was passed for this block, so it is worked out from the values: 4 + 1 + 2.5 = 7.5.
  EXPECT_EQ(total, 7.5f);
  EXPECT_EQ(minimum, 1.0f);
  EXPECT_EQ(maximum, 4.0f);

  // The calibrator is there so that GetMasses reaches the empty result instead of failing for want
  // of one.
  const auto empty = LoadProfile(ProfileSpectrum(1, 1, 9, 4, 255, 0, ""), Esquire(0, 1, 0, 0, 1));
  std::vector<double> values = {1.0};
  empty->GetIndices(values);
  EXPECT_TRUE(values.empty());
  values = {1.0};
  empty->GetMasses(values);
  EXPECT_TRUE(values.empty());
  values = {1.0};
  empty->GetRawValues(values);
  EXPECT_TRUE(values.empty());
  empty->GetTotalIntensity(total);
  empty->GetIntensityRange(minimum, maximum);
  // The three variables still hold the results of the previous profile, so -1 must have been
  // written for the empty one.
  EXPECT_EQ(total, -1.0f);
  EXPECT_EQ(minimum, -1.0f);
  EXPECT_EQ(maximum, -1.0f);
}

// A profile loaded with its file reads its values on request; every request must answer as
// for the profile that read its values when loaded, for each stored type.
TEST(BafProfileSpectrum, ValuesLeftInTheFileAnswerAsValuesReadAtOnce)
{
  const double huge = std::ldexp(1.0, 70);
  std::string manyFloats;
  // 40000 values of four bytes make 160000 bytes, enough to need several pieces. They run from -7
  // to 237 in steps of 0.25, which a float holds exactly.
  for (int i = 0; i < 40000; ++i) manyFloats += F32(static_cast<float>(i % 977) * 0.25f - 7.0f);
  const std::vector<std::pair<const char*, std::string>> blocks = {
      {"Real32, more than one piece", ProfileSpectrum(1, 1, 9, 4, 255, 40000, manyFloats)},
      {"Real64", ProfileSpectrum(1, 1, 10, 8, 255, 5, Doubles({3.9, -3.9, std::nan(""), huge, -huge}))},
      {"Int32", ProfileSpectrum(1, 1, 5, 4, 255, 3, U32(7) + U32(0xFFFFFFFB) + U32(0x80000000), 2.0f, 9.0f, 11.0f)},
      {"UInt32", ProfileSpectrum(1, 1, 6, 4, 255, 2, U32(0xFFFFFFFF) + U32(12))},
      {"Int64", ProfileSpectrum(1, 1, 7, 8, 255, 2, U64((1ull << 32) + 5) + U64(~0ull))},
      {"empty", ProfileSpectrum(1, 1, 9, 4, 255, 0, "")},
  };
  zirido_test::TempFolder folder;
  for (const auto& [name, block] : blocks) {
    SCOPED_TRACE(name);
    const std::string prefix(100, '\x11');  // the block lies inside the file, not at its start
    folder.Write("profile", prefix + block + std::string(3, '\0'));
    auto file = std::make_shared<CONTAINER::CFileAccessLOWSTDIO>();
    ASSERT_TRUE(file->Open(folder.File("profile"), 0));
    // Load begins at the file's current position, so the file must be placed behind the 100 prefix
    // bytes first.
    file->Seek(prefix.size());
    CScanSpectrumImpl inFile(Esquire(100.0, 0.01, 0.0, 0.0, 1.0));
    // The third argument shares the file with the profile, which is what allows it to read the
    // values later.
    inFile.Load(*file, nullptr, file);
    const auto atOnce = LoadProfile(block, Esquire(100.0, 0.01, 0.0, 0.0, 1.0));

    EXPECT_EQ(inFile.GetNumberOfEntries(), atOnce->GetNumberOfEntries());
    EXPECT_EQ(inFile.GetIntensityDataType(), atOnce->GetIntensityDataType());
    std::vector<double> doubles, expectedDoubles;
    inFile.GetIntensities(doubles);
    atOnce->GetIntensities(expectedDoubles);
    EXPECT_TRUE(SameBits(doubles, expectedDoubles));
    // These outputs start at sizes that differ from the result. The 100000 integers are more than
    // any block here holds, so leftovers at the end would show up as a difference.
    std::vector<float> floats = {1.0f, 2.0f}, expectedFloats;
    inFile.GetIntensities(floats);
    atOnce->GetIntensities(expectedFloats);
    EXPECT_TRUE(SameBits(floats, expectedFloats));
    std::vector<int32_t> ints(100000, 5), expectedInts;
    inFile.GetIntensities(ints);
    atOnce->GetIntensities(expectedInts);
    EXPECT_EQ(ints, expectedInts);
    std::vector<uint32_t> unsignedInts, expectedUnsignedInts;
    inFile.GetIntensities(unsignedInts);
    atOnce->GetIntensities(expectedUnsignedInts);
    EXPECT_EQ(unsignedInts, expectedUnsignedInts);
    float total = 0.0f, expectedTotal = 0.0f, minimum = 0.0f, maximum = 0.0f, expectedMinimum = 0.0f,
          expectedMaximum = 0.0f;
    inFile.GetTotalIntensity(total);
    atOnce->GetTotalIntensity(expectedTotal);
    // Compared by bytes because the Real64 block contains a NaN, and a total of NaN would not
    // equal itself. For the long block this also means that summing in pieces must not change the
    // rounding.
    EXPECT_EQ(0, std::memcmp(&total, &expectedTotal, sizeof total));
    inFile.GetIntensityRange(minimum, maximum);
    atOnce->GetIntensityRange(expectedMinimum, expectedMaximum);
    EXPECT_EQ(0, std::memcmp(&minimum, &expectedMinimum, sizeof minimum));
    EXPECT_EQ(0, std::memcmp(&maximum, &expectedMaximum, sizeof maximum));
    std::vector<double> masses, expectedMasses;
    inFile.GetMasses(masses);
    atOnce->GetMasses(expectedMasses);
    EXPECT_EQ(masses, expectedMasses);
  }
}

// Values that the file no longer holds when they are asked for fail as a short read.
TEST(BafProfileSpectrum, ValuesGoneFromTheFileFailAsIncomplete)
{
  zirido_test::TempFolder folder;
  folder.Write("profile", ProfileSpectrum(1, 1, 9, 4, 255, 2, F32(1.0f) + F32(2.0f)));
  auto file = std::make_shared<CONTAINER::CFileAccessLOWSTDIO>();
  ASSERT_TRUE(file->Open(folder.File("profile"), 0));
  CScanSpectrumImpl profile(nullptr);
  profile.Load(*file, nullptr, file);
  // Truncating by path shortens the file that the profile still has open. Load has already
  // succeeded, so the failure can only surface when values are requested.
  ASSERT_EQ(0, ::truncate(folder.File("profile").c_str(), 48));
  std::vector<float> values;
  EXPECT_EQ(Failure<CAIDAContentException>([&] { profile.GetIntensities(values); }).GetCode(), 100);
  std::vector<double> doubles;
  // Doubles need a conversion from the stored floats while the request above does not, so both
  // ways of reading are covered. It also shows that a failed request does not make the next one
  // appear to succeed.
  EXPECT_EQ(Failure<CAIDAContentException>([&] { profile.GetIntensities(doubles); }).GetCode(), 100);
}

TEST(BafProfileSpectrum, BadDataTypesAndCountsFail)
{
  // The first block gives 9 where the readable profiles have 255, and the second has 255 as its
  // data type. Both end in the same code and message.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"compressed without compressor", ProfileSpectrum(1, 1, 2, 1, 9, 4, F32(1.0f))},
      {"no data type", ProfileSpectrum(1, 1, 255, 4, 255, 1, F32(1.0f))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const auto error = Failure<CAIDAContentException>([&] { LoadProfile(c.second); });
    EXPECT_EQ(error.GetCode(), 5);
    EXPECT_EQ(error.GetMessage(), "reading scan: unknown data type for intensities");
  }
  // A count beyond the block, and a block cut by the end of the file, fail as short reads.
  const std::string crafted = ProfileSpectrum(1, 1, 9, 4, 255, 0x40000000u, F32(1.0f));
  EXPECT_EQ(Failure<CAIDAContentException>([&] { LoadProfile(crafted); }).GetCode(), 100);
  const std::string whole = ProfileSpectrum(1, 1, 9, 4, 255, 3, F32(1.0f) + F32(2.0f) + F32(3.0f));
  // Dropping two bytes leaves the third float half present, so even a partly readable value counts
  // as incomplete.
  const auto error = Failure<CAIDAContentException>([&] { LoadProfile(whole.substr(0, whole.size() - 2)); });
  EXPECT_EQ(error.GetCode(), 100);
  EXPECT_EQ(error.GetMessage(), "reading incomplete");
}

TEST(BafProfileSpectrum, MassesNeedAWorkingCalibrator)
{
  const std::string block = ProfileSpectrum(1, 1, 9, 4, 255, 2, F32(1.0f) + F32(2.0f));
  std::vector<double> masses = {1.0};
  const auto missing = Failure<CAIDACalibrationException>([&] { LoadProfile(block)->GetMasses(masses); });
  EXPECT_EQ(missing.GetCode(), 66);
  EXPECT_EQ(missing.GetMessage(), "no valid calibrator");
  EXPECT_EQ(missing.GetFirst(), 5);
  EXPECT_EQ(missing.GetSecond(), 0);
  // The output was emptied before the exception, so a caller that catches it does not find its old
  // masses.
  EXPECT_TRUE(masses.empty());
  const auto invalid =
      Failure<CAIDACalibrationException>([&] { LoadProfile(block, Esquire(0, 1, 0, -1, 1))->GetMasses(masses); });
  EXPECT_EQ(invalid.GetCode(), 64);
  EXPECT_EQ(invalid.GetMessage(), "invalid calibrator");
  EXPECT_EQ(invalid.GetFirst(), 2);
  EXPECT_NE(invalid.GetSecond(), 1);
}

TEST(BafProfileSpectrum, EsquireMassesMatchAnIndependentComputation)
{
  ASSERT_TRUE(zirido_test::HasPython()) << "/usr/bin/python3 is not installed; setup.sh installs it";
  // The same five numbers are passed to the script below as text, so both places must be changed
  // together.
  const double c0 = 12.5, c1 = 3.25e-2, c2 = 1.5e-7, first = 100.0, perUnit = 4.0;
  // 24 zero bytes are six floats. Masses depend only on the index, so the intensities do not
  // matter.
  const auto profile = LoadProfile(ProfileSpectrum(1, 1, 9, 4, 255, 6, Zeros(24)), Esquire(c0, c1, c2, first, perUnit));
  std::vector<double> masses;
  profile->GetMasses(masses);
  zirido_test::TempFolder folder;
  const std::string out = folder.File("masses.txt");
  // The script repeats the formula outside the library. repr writes each double with enough digits
  // to read it back exactly, so the tolerance only has to cover differences in the order of
  // arithmetic.
  ASSERT_TRUE(zirido_test::RunPython(
      "import sys\nc0,c1,c2,f,p=map(float,sys.argv[1:6])\n"
      "open(sys.argv[6],'w').write('\\n'.join(repr(c0+c1*((f+j)/p)+c2*((f+j)/p)**2) for j in range(6)))",
      {"12.5", "3.25e-2", "1.5e-7", "100.0", "4.0", out}));
  std::ifstream in(out);
  ASSERT_EQ(masses.size(), 6u);
  for (double mass : masses) {
    double expected = 0.0;
    ASSERT_TRUE(in >> expected);
    EXPECT_NEAR(mass, expected, std::fabs(expected) * 1e-12);
  }
  std::vector<double> raws;
  profile->GetRawValues(raws);
  // The first raw value is (100 + 0) / 4 = 25.
  EXPECT_EQ(raws.front(), 25.0);
}

TEST(BafLineSpectrum, RecordForms)
{
  const auto none = LoadLine(LineSpectrum(1, 1, 255));
  EXPECT_EQ(none->GetLineDataType(), -1);
  // Form 255 carries no peaks, and the getters then leave the output as it is. An empty profile,
  // by contrast, clears it.
  std::vector<double> kept = {42.0};
  none->GetIntensities(kept);
  none->GetMasses(kept);
  none->GetIndices(kept);
  none->GetMassWidths(kept);
  EXPECT_EQ(kept, (std::vector<double>{42.0}));
  uint32_t codeWord = 0;
  none->GetCodeWord(codeWord);
  EXPECT_EQ(codeWord, 255u);

  // The lists are indices, intensities and widths, in that order. Form 2 reports doubles as 256
  // and form 1 reports floats as 16.
  const auto doubles = LoadLine(LineSpectrum(1, 1, 2, {{1.5, 2.5}, {10.0, 20.0}}));
  EXPECT_EQ(doubles->GetLineDataType(), 256);
  std::vector<double> values;
  doubles->GetIndices(values);
  EXPECT_EQ(values, (std::vector<double>{1.5, 2.5}));
  const auto floats = LoadLine(LineSpectrum(1, 1, 1, {{}, {10.0, 20.0}}));
  EXPECT_EQ(floats->GetLineDataType(), 16);
  floats->GetIntensities(values);
  EXPECT_EQ(values, (std::vector<double>{10.0, 20.0}));
  LogCapture log;
  floats->GetMasses(values);
  // The record has no indices and no calibrator, and the vector still holding 10 and 20 is
  // cleared.
  EXPECT_TRUE(values.empty());
  float minimum = 0.0f, maximum = 0.0f;
  floats->GetIntensityRange(minimum, maximum);
  // 9 is below both intensities, so the range is taken from the record and not computed from the
  // peaks.
  EXPECT_EQ(maximum, 9.0f);
}

TEST(BafLineSpectrum, MassesAndWidthsFromTheCalibrator)
{
  {
    // The inner scope ends the log capture before the calibrated cases begin.
    LogCapture log;
    std::vector<double> values = {1.0};
    LoadLine(LineSpectrum(1, 1, 2, {{1.0, 2.0}}))->GetRawValues(values);
    // A line spectrum without a calibrator answers with an empty vector and a warning, where
    // GetMasses of a profile throws.
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(log.Has("no calibrator", kAidaLogWarning));
  }
  const auto calibrator = Esquire(0.0, 2.0, 0.0, 0.0, 1.0);
  const auto line = LoadLine(LineSpectrum(1, 1, 2, {{1.0, 3.0}, {5.0, 6.0}, {0.5, 1.0}}), calibrator);
  std::vector<double> masses;
  line->GetMasses(masses);
  // Mass is twice the index here, so 1 and 3 become 2 and 6. The index widths 0.5 and 1.0 double
  // in the same way to 1 and 2.
  EXPECT_EQ(masses, (std::vector<double>{2.0, 6.0}));
  std::vector<double> widths;
  line->GetMassWidths(widths);
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_NEAR(widths[0], 1.0, 1e-9);
  EXPECT_NEAR(widths[1], 2.0, 1e-9);

  std::vector<double> kept = {7.0};
  LoadLine(LineSpectrum(1, 1, 2, {{1.0, 3.0}, {5.0, 6.0}}), calibrator)->GetMassWidths(kept);
  // Without a list of widths the output stays untouched, even though a calibrator is present.
  EXPECT_EQ(kept, (std::vector<double>{7.0}));
}

TEST(BafLineSpectrum, PeakCountBeyondTheBlockFails)
{
  std::string block = LineSpectrum(1, 1, 2, {{1.0, 3.0}});
  // Overwrites the peak count, which lies at byte 52 of the block; the offset must follow any
  // change to the record layout. 0x20000000 doubles would take 2^32 bytes, which is 0 in 32-bit
  // arithmetic.
  block.replace(52, 4, U32(0x20000000u));
  EXPECT_EQ(Failure<CAIDAContentException>([&] { LoadLine(block); }).GetCode(), 100);
}

TEST(BafExtensionData, EntriesFoundByGuidText)
{
  EnhancedMSMSDataEx first, second;
  first.m_value1 = 1;
  second.m_value1 = 2;
  std::string guid(16, '\0');
  const GUID type = first.GetTypeGuid();
  std::memcpy(&guid[0], &type, 16);
  // Both entries carry the same type GUID and differ only in m_value1, so the value read below
  // tells which one was chosen: the first.
  MemorySource source(SpectrumExtension(3, 4, {{guid, Serialised(first)}, {guid, Serialised(second)}}));
  CExtensionDataImpl extension;
  extension.Load(source);
  EXPECT_EQ(extension.GetSpectrumKey(), 3u);
  EXPECT_EQ(extension.GetBlockNumber(), 4u);
  EXPECT_TRUE(extension.HasExtension("7f5b1fe6-8386-46a9-af97-eb79ca9cc248"));
  EnhancedMSMSDataEx read;
  ASSERT_TRUE(extension.GetExtension(EnhancedMSMSDataEx::kTypeGuidText, read));
  EXPECT_EQ(read.m_value1, 1);
  EXPECT_FALSE(extension.HasExtension("00000000-0000-0000-0000-000000000000"));
  // Text that is not a GUID throws, whereas a well-formed GUID without an entry simply gives
  // false.
  EXPECT_THROW(extension.HasExtension("no guid"), ZDAL::ZFL::GENERIC::GuidGenerationException);

  MemorySource emptySource(SpectrumExtension(3, 4, {}));
  CExtensionDataImpl empty;
  empty.Load(emptySource);
  EXPECT_FALSE(empty.HasExtension(EnhancedMSMSDataEx::kTypeGuidText));
}
