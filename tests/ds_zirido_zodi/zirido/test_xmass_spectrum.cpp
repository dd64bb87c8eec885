/*
 * Writes small spectrum directories and reads them back through the spectrum reader, checking
 * intensities, statistics, indices, masses, calibration and typed parameters. Each test takes a
 * set of parameter lines and raw values, changes the entries it cares about, writes them to a
 * temporary folder and builds a reader on it. Bad parameters are expected to show when a getter is
 * called, not when the reader is built, so the folder has to outlive the reader. Errors are
 * compared as one string of code and message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "aida/aida_calibration_exception.h"
#include "aida/aida_content_exception.h"

#include <boost/make_shared.hpp>
#include "xmass/xmass_read_spectrum.h"
#include "xmass_fixture.h"
#include "zirido_test_support.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::XMASS;
using zirido_test::TempFolder;
using zirido_test::TofSpectrum;
using zirido_test::WriteXmassSpectrum;
using zirido_test::XmassSpectrumFiles;

namespace {

// "code message" of the AIDA exception of `body`; empty when none.
template <typename Body>
std::string failure(Body body)
{
  // Catches the common base class, so every AIDA error is turned into text. An exception of
  // another kind passes through and fails the test.
  try {
    body();
  } catch (const CAIDABaseException& e) {
    return std::to_string(e.GetCode()) + " " + e.GetMessage();
  }
  return std::string();
}

// The files must be on disk before the reader is constructed. The name has to differ between calls
// within one test, otherwise a second spectrum would be written over the first.
CXmassReadSpectrum open(const TempFolder& folder, const std::string& name, const XmassSpectrumFiles& files,
                        int type = 16)
{
  WriteXmassSpectrum(folder.File(name), files);
  return CXmassReadSpectrum(folder.Path() + "/" + name, type, 0, nullptr);
}

// Builds a spectrum of 1024 processed values, all 3. The defaults give a window with FR_low 25 and
// SW_h 100, and the mode decides whether that window is applied.
XmassSpectrumFiles icr(const std::string& mode, const std::string& frLow = "25", const std::string& swH = "100")
{
  XmassSpectrumFiles files;
  files.sptype = "icr";
  files.acqus = {"MODE= " + mode, "Calmet= 0", "FR_low= " + frLow, "SW_h= " + swH, "ML1= 1e8", "ML2= 0", "ML3= 0"};
  files.procs = {"SI= 1024", "BYTORDP= 0", "NC_proc= 0"};
  files.proc = {"TILT= no"};
  files.fid = {0};
  // The number of values has to agree with the SI entry above, or the read would ask for a
  // different amount than the file holds.
  files.processed = std::vector<int32_t>(1024, 3);
  return files;
}

}  // namespace

TEST(XmassSpectrum, IntensitiesStatisticsIndicesAndMasses)
{
  TempFolder folder;
  CXmassReadSpectrum spectrum = open(folder, "s", TofSpectrum({1, 2, 3, 4}, 1));
  double total = 0.0;
  spectrum.GetTotalIntensity(total);  // reads the data once
  // NC is 1, so each stored value is doubled: 2 + 4 + 6 + 8 = 20.
  EXPECT_EQ(20.0, total);
  std::vector<double> values;
  spectrum.GetIntensity(values);
  EXPECT_EQ((std::vector<double>{2, 4, 6, 8}), values);
  double minimum = 0.0, maximum = 0.0;
  spectrum.GetIntensityRange(minimum, maximum);
  EXPECT_EQ(2.0, minimum);
  EXPECT_EQ(8.0, maximum);
  spectrum.GetIndices(values);
  EXPECT_EQ((std::vector<double>{0, 1, 2, 3}), values);
  spectrum.GetMZ(values);
  ASSERT_EQ(4u, values.size());
  // Works out to 19500 squared times 1.6e7 / 1e12, which is 6084. The comparison allows a relative
  // error of 1e-12, as the reader may round in a different order.
  const double first = (20000.0 - 500.0) * (20000.0 - 500.0) * 1.6e7 / 1e12;
  EXPECT_NEAR(first, values[0], first * 1e-12);
  EXPECT_LT(values[0], values[3]);

  // NC -1 halves the values. In the second case the data are stored big-endian and declared so,
  // hence they come back unchanged.
  for (const auto& [nc, order, expected] : {std::tuple<int, int, std::vector<double>>{-1, 0, {0.5, 1, 1.5, 2}},
                                           std::tuple<int, int, std::vector<double>>{0, 1, {1, 2, 3, 4}}}) {
    CXmassReadSpectrum other = open(folder, "o" + std::to_string(order), TofSpectrum({1, 2, 3, 4}, nc, order));
    other.GetIntensity(values);
    EXPECT_EQ(expected, values);
  }
  // Byte order 1 over little-endian data swaps every value.
  XmassSpectrumFiles swapped = TofSpectrum({1, 2}, 0, 0);
  // Replaces the declared byte order and leaves the stored bytes alone. The index relies on
  // BYTORDA being the third entry of the fixture.
  swapped.acqus[2] = "BYTORDA= 1";
  CXmassReadSpectrum misread = open(folder, "w", swapped);
  misread.GetIntensity(values);
  EXPECT_EQ((std::vector<double>{16777216, 33554432}), values);
}

TEST(XmassSpectrum, StatisticsReadAloneMatchThoseOfTheValues)
{
  // Values over several read chunks, extremes inside, stored big-endian and scaled by 2^-2.
  TempFolder folder;
  std::vector<int32_t> raw(20000);
  // Spreads the values over -20000 to 29999, so the two outliers set next are certain to be the
  // minimum and the maximum.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = int32_t((i * 7919) % 50000) - 20000;
  raw[12345] = -70000;
  raw[17000] = 90000;
  // This reader is asked for statistics before any values, while the second one loads the values
  // first. Both ways have to give the same results.
  CXmassReadSpectrum alone = open(folder, "a", TofSpectrum(raw, -2, 1));
  double total = 0.0, minimum = 0.0, maximum = 0.0;
  alone.GetIntensityRange(minimum, maximum);
  alone.GetTotalIntensity(total);

  CXmassReadSpectrum whole = open(folder, "b", TofSpectrum(raw, -2, 1));
  std::vector<double> values;
  whole.GetIntensity(values);
  ASSERT_EQ(raw.size(), values.size());
  double sum = 0.0;
  for (const double value : values) sum += value;
  // Exact comparison is possible because every scaled value is a multiple of 0.25 and the sums
  // stay small enough for a double to hold them without rounding, in whatever order they are
  // added.
  EXPECT_EQ(sum, total);
  // The outliers divided by four: -70000 gives -17500 and 90000 gives 22500.
  EXPECT_EQ(-17500.0, minimum);
  EXPECT_EQ(22500.0, maximum);
  double wholeTotal = 0.0, wholeMinimum = 0.0, wholeMaximum = 0.0;
  whole.GetTotalIntensity(wholeTotal);
  whole.GetIntensityRange(wholeMinimum, wholeMaximum);
  EXPECT_EQ(wholeTotal, total);
  EXPECT_EQ(wholeMinimum, minimum);
  EXPECT_EQ(wholeMaximum, maximum);
}

TEST(XmassSpectrum, LineEndsAndLetterCaseOfTheFiles)
{
  TempFolder folder;
  XmassSpectrumFiles files = TofSpectrum({5, 6}, 1);
  files.crlf = true;
  // Written by hand instead of through the helper, because the renames have to happen between
  // writing the files and constructing the reader.
  WriteXmassSpectrum(folder.File("c"), files);
  ::rename(folder.File("c/acqus").c_str(), folder.File("c/Acqus").c_str());
  ::rename(folder.File("c/fid").c_str(), folder.File("c/FID").c_str());
  ::rename(folder.File("c/pdata").c_str(), folder.File("c/PData").c_str());
  CXmassReadSpectrum spectrum(folder.Path() + "/c", 16, 0, nullptr);
  // The value ends at the digit, so the carriage return of the file's line ends has been removed.
  EXPECT_EQ(" 2", spectrum.GetParameters().at("TD"));
  std::vector<double> values;
  spectrum.GetIntensity(values);
  EXPECT_EQ((std::vector<double>{10, 12}), values);
  spectrum.GetMZ(values);
  EXPECT_EQ(2u, values.size());
}

TEST(XmassSpectrum, MissingParameters)
{
  TempFolder folder;
  XmassSpectrumFiles noTd = TofSpectrum({1});
  // TD is the first entry of the fixture. Without it the number of points is unknown, and the read
  // fails with code 17.
  noTd.acqus.erase(noTd.acqus.begin());
  CXmassReadSpectrum a = open(folder, "a", noTd);
  std::vector<double> values;
  EXPECT_EQ("17 CXmassReadSpectrum::GetNumberOfSpecDataPoints", failure([&] { a.GetIntensity(values); }));
  XmassSpectrumFiles neither = noTd;
  // With TD already gone, BYTORDA has moved from index 2 to 1. Both entries are now missing and
  // the error names BYTORDA, so the byte order is looked up before the number of points.
  neither.acqus.erase(neither.acqus.begin() + 1);  // BYTORDA
  CXmassReadSpectrum b = open(folder, "b", neither);
  EXPECT_EQ("17 BYTORDA", failure([&] { b.GetIntensity(values); }));
}

TEST(XmassSpectrum, IcrWindow)
{
  TempFolder folder;
  std::vector<double> values;
  CXmassReadSpectrum windowed = open(folder, "i1", icr("1"), 256);
  // The last index is inclusive, so 767 stands for 768 points. That is three quarters of 1024, the
  // share left when FR_low 25 is taken from SW_h 100. Intensities and indices must be cut to the
  // same length.
  EXPECT_EQ(767, windowed.GetICRLastIndex());
  windowed.GetIntensity(values);
  EXPECT_EQ(768u, values.size());
  windowed.GetIndices(values);
  EXPECT_EQ(768u, values.size());
  CXmassReadSpectrum whole = open(folder, "i0", icr("0"), 256);
  whole.GetIntensity(values);
  EXPECT_EQ(1024u, values.size());
  // Windows that size nothing sensible are refused.
  for (const auto& [frLow, swH] : {std::pair<const char*, const char*>{"25", "0"}, {"150", "100"}, {"-1", "100"}}) {
    // Covers a zero width, a lower frequency above the width and a negative one. Each combination
    // gets its own folder name.
    CXmassReadSpectrum bad = open(folder, std::string("b") + frLow + swH, icr("1", frLow, swH), 256);
    EXPECT_EQ("17 CXmassReadSpectrum::GetICRLastIndex", failure([&] { bad.GetIntensity(values); })) << frLow << " " << swH;
  }
}

TEST(XmassSpectrum, CalibrationStrategy)
{
  TempFolder folder;
  // Starts with ID 5, which none of the checks below expects, so each ID seen later must have been
  // set by the reader.
  ZDAL::NTB::CCalibrator calibrator(5);
  XmassSpectrumFiles segment = TofSpectrum({1, 2, 3, 4});
  segment.acqus.push_back("RefFull= 20");
  segment.acqus.push_back("Parent= 1500");
  CXmassReadSpectrum fast = open(folder, "f", segment, 17);
  EXPECT_EQ(2, fast.GetCalibrator(calibrator));
  EXPECT_EQ(1, calibrator.GetID());  // no "Urefl": TOF
  // One added entry changes the strategy: the same segment spectrum of type 17 goes from
  // calibrator ID 1 to ID 6.
  segment.acqus.push_back("Urefl= 18");
  CXmassReadSpectrum psd = open(folder, "p", segment, 17);
  psd.GetCalibrator(calibrator);
  EXPECT_EQ(6, calibrator.GetID());
  // The calibrator reports an error state of 1, yet the four masses are still delivered.
  EXPECT_EQ(1, calibrator.GetCalibrationError());
  std::vector<double> fragments;
  psd.GetMZ(fragments);
  EXPECT_EQ(4u, fragments.size());

  XmassSpectrumFiles lift = TofSpectrum({1, 2, 3, 4});
  // All lift entries are present except the upper bound LftBHi, and that one gap is enough to
  // raise code 22.
  lift.acqus.insert(lift.acqus.end(), {"Parent= 1500", "TLftCor= 10", "LftCal= (0..1)\n1 2", "LftOrd= 3", "CalPrnt= 1400",
                                       "LftBLo= 100"});
  CXmassReadSpectrum noHigh = open(folder, "l", lift, 19);
  EXPECT_EQ("22 calibration constants not found: TOF lift", failure([&] { noHigh.GetCalibrator(calibrator); }));

  XmassSpectrumFiles serialised = TofSpectrum({1, 2, 3, 4});
  // A stored calibrator takes the place of the lift constants that type 19 would otherwise need.
  // With constants 100, 2 and 0, index i gives 100 + 2 * i, hence 100 to 106.
  serialised.acqus.push_back(
      "NTBCal= <V1.0CCalibrator 4 1 V3.0CLinearCalibrationConstants 100 2 0 V3.0CLinearCalibrationConstants 100 2 0 >");
  CXmassReadSpectrum stored = open(folder, "n", serialised, 19);
  stored.GetCalibrator(calibrator);
  EXPECT_EQ(4, calibrator.GetID());
  std::vector<double> masses;
  stored.GetMZ(masses);
  EXPECT_EQ((std::vector<double>{100, 102, 104, 106}), masses);

  XmassSpectrumFiles pasted = TofSpectrum({1, 2, 3, 4});
  // The type file now says "psd" although the reader is opened with type 16, and a calibrator with
  // ID 4 is chosen.
  pasted.sptype = "psd";
  CXmassReadSpectrum linear = open(folder, "x", pasted, 16);
  linear.GetCalibrator(calibrator);
  EXPECT_EQ(4, calibrator.GetID());
}

TEST(XmassSpectrum, TypedParameterValues)
{
  TempFolder folder;
  WriteXmassSpectrum(folder.File("t"), TofSpectrum({1}));
  auto collection = boost::make_shared<ParameterDefinitionCollectionAllTypes>();
  // Pairs a parameter name with the number under which its value is returned. TD can be read as an
  // integer, NONE does not exist, and AQ_DATE holds a date, so it is left out of the integers.
  collection->List<int>() = {{"TD", 1}, {"NONE", 2}, {"AQ_DATE", 3}};
  collection->List<std::string>() = {{"AQ_DATE", 4}};
  collection->List<std::vector<double>>() = {{"TD", 5}};
  const CXmassReadSpectrum spectrum(folder.Path() + "/t", 16, 0, collection);
  ParameterValues<int> ints;
  EXPECT_EQ(2, spectrum.GetIntParameterValues(ints));
  // The pair is the requested number and the value: TD was asked for as 1 and is 1 for a single
  // point. Entries that cannot be delivered are skipped without an error.
  EXPECT_EQ((ParameterValues<int>{{1, 1}}), ints);
  ParameterValues<std::string> strings;
  EXPECT_EQ(2, spectrum.GetStringParameterValues(strings));
  EXPECT_EQ("2006-05-17T10:15:30", strings.at(0).second);
  ParameterValues<std::vector<double>> vectors;
  // TD is no array, so nothing is found and the result is 0, where the two calls above gave 2.
  EXPECT_EQ(0, spectrum.GetDoubleVectorParameterValues(vectors));
}

// Hostile parameters of one spectrum directory: each is refused with the reader's own error,
// naming the parameter and the spectrum, before it costs memory or yields numbers that are
// not finite.
TEST(XmassSpectrum, HostileParametersAreRefused)
{
  TempFolder folder;
  // Supplies the full set of lift constants, including LftBHi, so that the order is the one entry
  // left to object to.
  const auto lift = [](const std::string& order, const std::string& coefficients) {
    XmassSpectrumFiles files = TofSpectrum({1, 2, 3, 4});
    files.acqus.insert(files.acqus.end(), {"Parent= 1500", "TLftCor= 10", "LftCal= " + coefficients,
                                           "LftOrd= " + order, "CalPrnt= 1400", "LftBLo= 100", "LftBHi= 3000"});
    return files;
  };
  const auto hpc = [](const std::string& order) {
    XmassSpectrumFiles files = TofSpectrum({1, 2, 3, 4});
    files.acqus.insert(files.acqus.end(), {"HPCal= (0..1)\n0.01 0.001", "HPClOrd= " + order, "Hpcgc2= 0",
                                           "Hpcgc0= 0", "HPClBLo= 100", "HPClBHi= 4000", "HPClUse= yes"});
    return files;
  };
  // Takes the files by value and overwrites one entry, leaving the caller's set unchanged. The
  // position must already exist in the fixture.
  const auto with = [](XmassSpectrumFiles files, size_t at, const std::string& entry) {
    files.acqus[at] = entry;
    return files;
  };
  // NC 993 is the first exponent refused: the largest 32-bit magnitude is 2^31, and 2^31 * 2^993 =
  // 2^1024 exceeds a double. An order of 2 with two stored coefficients is likewise the nearest
  // case past the limit. TD 1000000 asks for 4000000 bytes where the file holds 16.
  const struct {
    const char* name;
    XmassSpectrumFiles files;
    int type;
    std::string failure;  // code and the start of the message
  } cases[] = {
      {"nc", TofSpectrum({1, 2, 3, 4}, 5000), 16, "17 NC: NC = 5000 is out of range in "},
      {"nc993", TofSpectrum({1, 2, 3, 4}, 993), 16, "17 NC: NC = 993 is out of range in "},
      {"hpc", hpc("2000000000"), 16, "17 HPClOrd 2000000000 exceeds the 2 stored coefficients in "},
      {"hpc2", hpc("2"), 16, "17 HPClOrd 2 exceeds the 2 stored coefficients in "},
      {"lft", lift("10000000", "(0..1)\n1 2"), 19, "17 LftOrd 10000000 exceeds the 2 stored coefficients in "},
      {"ntb", with(TofSpectrum({1, 2, 3, 4}), 10, "NTBCal= <V1.0CCalibrator 4 1 V3.0CLinear>"), 16,
       "17 NTBCal: "},
      {"td", with(TofSpectrum({1, 2, 3, 4}), 0, "TD= 1000000"), 16, "100 CXMassUtil::ReadRawYData: "},
  };
  for (const auto& c : cases) {
    CXmassReadSpectrum spectrum = open(folder, c.name, c.files, c.type);
    std::vector<double> values;
    double total = 0.0;
    ZDAL::NTB::CCalibrator calibrator(5);
    // All getters run on one reader, so a failure in an earlier call must not lead to a different
    // error in a later one.
    const std::string failures[] = {
        failure([&] { spectrum.GetIntensity(values); }),  failure([&] { spectrum.GetTotalIntensity(total); }),
        failure([&] { spectrum.GetMZ(values); }),         failure([&] { spectrum.GetIndices(values); }),
        failure([&] { spectrum.GetCalibrator(calibrator); }),
    };
    // Not every getter depends on the bad entry, so some may succeed. At least one has to fail,
    // and each failure must start with the expected text.
    bool refused = false;
    for (const std::string& text : failures) {
      if (text.empty()) continue;
      refused = true;
      EXPECT_EQ(0u, text.find(c.failure)) << c.name << ": " << text;
      // The message names the spectrum directory (or its file).
      const std::string directory = folder.Path().substr(folder.Path().rfind('/') + 1) + "/" + c.name;
      EXPECT_NE(std::string::npos, text.find(directory)) << c.name << ": " << text;
    }
    EXPECT_TRUE(refused) << c.name;
  }
  // The largest exponent that keeps every 32-bit value finite, and a negative one, are read.
  for (const int nc : {992, -5000}) {
    // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit an
    // int. Scaled by 2^992 it becomes -2^1023, which is still finite.
    CXmassReadSpectrum spectrum = open(folder, "nc" + std::to_string(nc), TofSpectrum({1, -2147483647 - 1}, nc));
    std::vector<double> values;
    spectrum.GetIntensity(values);
    ASSERT_EQ(2u, values.size());
    // For -5000 the expected value underflows to zero, so a very small exponent is accepted and
    // not treated as out of range.
    EXPECT_EQ(std::ldexp(1.0, nc), values[0]);
    EXPECT_TRUE(std::isfinite(values[1]));
  }
}
