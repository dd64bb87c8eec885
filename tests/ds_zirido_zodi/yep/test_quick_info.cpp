// The quick information of a YEP analysis: columns, availability, value queries and their
// index check, and the enhanced MS/MS records of an extension file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "aida/aida_base_exception.h"
#include "aida/aida_invalid_index_exception.h"
#include "yep/yep_read_quick_info.h"
#include "yep/yep_read_spectrum.h"
#include "yep_analysis_files.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::YEP;

// Exercises the column view that CYepReadQuickInfo builds over a loaded header list and the folder
// of the analysis. The queries report availability as a number, 2 where a value is delivered and 0
// where there is none, and fill their argument by reference. An index outside the header list
// throws, whereas a missing value at a valid index only gives 0. The folder matters for the last
// two cases, where an extension file beside the analysis adds records or makes the construction
// fail.
class YepQuickInfo : public YepAnalysisFiles {
protected:
  std::unique_ptr<CYepReadQuickInfo> Quick(const Analysis& analysis)
  {
    // The folder passed here is the one of the fixture; tests whose analysis lies in a subfolder
    // build the object themselves with that path.
    return std::make_unique<CYepReadQuickInfo>(analysis.headers, folder);
  }
  bool HasFile(const std::string& name) const
  {
    struct stat status;
    return ::stat(Path(name).c_str(), &status) == 0;
  }
};

TEST_F(YepQuickInfo, WithoutHeadersEverythingIsEmpty)
{
  const Analysis analysis = Load("headers_none.yep");
  const auto quick = Quick(analysis);
  EXPECT_EQ(quick->GetCount(), 0);
  // Starts with an entry so that the check shows the call empties the vector; an empty one would
  // pass even if the call did nothing.
  std::vector<double> times{1.0};
  quick->GetRetentionTimes(times);
  EXPECT_TRUE(times.empty());
  std::vector<std::pair<double, double>> ranges{{1, 2}};
  quick->GetMassRanges(ranges);
  EXPECT_TRUE(ranges.empty());
  EXPECT_EQ(quick->HasMassRanges(), 0);
  EXPECT_EQ(quick->HasParentMasses(), 0);
  EXPECT_EQ(quick->HasPolarities(), 0);
  EXPECT_EQ(quick->HasEnhancedPair(0), 0);
  int32_t value = 0;
  double time = 0;
  // With a count of 0 even index 0 is out of range, so this throws, while HasEnhancedPair(0) above
  // answers 0.
  EXPECT_THROW(quick->GetIntValue(0, 0, value), CAIDAInvalidIndexException);
  EXPECT_THROW(quick->GetDoubleValue(0, 0, time), CAIDAInvalidIndexException);
}

TEST_F(YepQuickInfo, Version1OffersTimesAndCurrentsOnly)
{
  const Analysis analysis = Load("headers_v1.yep");
  const auto quick = Quick(analysis);
  EXPECT_EQ(quick->GetCount(), 3);
  EXPECT_EQ(quick->HasRetentionTimes(), 2);
  EXPECT_EQ(quick->HasTotalIntensities(), 2);
  EXPECT_EQ(quick->HasMassRanges(), 0);
  EXPECT_EQ(quick->HasValues4(), 0);
  EXPECT_EQ(quick->HasValues5(), 0);
  EXPECT_EQ(quick->HasParentMasses(), 0);
  EXPECT_EQ(quick->HasVersion5Words(), 0);
  EXPECT_EQ(quick->HasIntValue(2), 0);
  std::vector<std::pair<double, double>> ranges;
  quick->GetMassRanges(ranges);
  // The column keeps one entry per header although HasMassRanges says 0, so callers must ask for
  // availability and not judge by the size or the zeros.
  EXPECT_EQ(ranges, (std::vector<std::pair<double, double>>(3, {0.0, 0.0}))) << "the column holds zeros";
  double time = 0;
  EXPECT_EQ(quick->GetDoubleValue(0, 2, time), 2);
  EXPECT_DOUBLE_EQ(time, 3.0);
}

TEST_F(YepQuickInfo, ColumnsAndCodesOfVersion5)
{
  const Analysis analysis = Load("spectra.yep");
  const auto quick = Quick(analysis);
  EXPECT_EQ(quick->HasMassRanges(), 2);
  EXPECT_EQ(quick->HasVersion5Words(), 2);
  std::vector<int32_t> levels;
  quick->GetMSLevels(levels);
  // The level goes with the parent masses: the second header holds two, 500.25 and 250.5, and
  // comes out as level 3.
  EXPECT_EQ(levels, (std::vector<int32_t>{1, 3, 1, 1}));
  std::vector<int32_t> polarities;
  quick->GetPolarities(polarities);
  // Four headers give only three polarities, since the last one lacks the descriptor. The column
  // is therefore shorter than GetCount, and its size must not be used as the number of headers.
  EXPECT_EQ(polarities, (std::vector<int32_t>{1, 1, 0})) << "the fourth header has two descriptors";
  EXPECT_EQ(quick->HasPolarities(), 2);
  int32_t code = -1;
  // Index 3 is valid for the header list, so no exception is thrown; the value is just missing and
  // the call gives 0.
  EXPECT_EQ(quick->GetIntValue(4, 3, code), 0) << "beyond the shorter polarity column";
  EXPECT_EQ(quick->GetIntValue(4, 1, code), 2);
  EXPECT_EQ(code, 1) << "0.6 rounds to 1 here";
  int spectrumPolarity = -1;
  // Reads the polarity of the same header by the other route. The two routes disagree for 0.6, 1
  // here and 0 there, and the test pins both results, so sharing one conversion between them would
  // fail it.
  CYepReadSpectrum spectrum(analysis.records->SharedContainer(), analysis.headers, 1,
                            analysis.records->Parameters().Types());
  spectrum.GetParameter()->GetPolarity(spectrumPolarity);
  EXPECT_EQ(spectrumPolarity, 0) << "the spectrum truncates 0.6";
  std::vector<int32_t> modes;
  quick->GetScanModes(modes);
  EXPECT_EQ(modes, (std::vector<int32_t>{2, 1, 0}));
  float value = 0;
  EXPECT_EQ(quick->GetFloatValue(1, 0, value), 2);
  EXPECT_FLOAT_EQ(value, 4.0f);
  EXPECT_EQ(quick->GetFloatValue(0, 1, value), 2);
  EXPECT_FLOAT_EQ(value, 5.5f);
  EXPECT_EQ(quick->GetFloatValue(3, 1, value), 2);
  EXPECT_FLOAT_EQ(value, 0.7f);
  float range[2] = {0, 0};
  EXPECT_EQ(quick->GetFloatPair(0, 1, range), 2);
  EXPECT_FLOAT_EQ(range[1], 600.0f);
  std::vector<float> parents;
  EXPECT_EQ(quick->GetFloatList(0, 1, parents), 2);
  EXPECT_EQ(parents, (std::vector<float>{500.25f, 250.5f}));
  EXPECT_EQ(quick->GetIntValue(3, 0, code), 0) << "kind 3 is not supported";
  // Asking whether kind 3 exists gives 1, neither the 2 of a delivered value nor the 0 that
  // GetIntValue returns for it just above.
  EXPECT_EQ(quick->HasIntValue(3), 1);
}

TEST_F(YepQuickInfo, Version3RecordWithTwoParentsIsLevel3)
{
  // The Analysis is a temporary that ends with this statement, while the quick info is still
  // queried below, so it has to work without that object.
  const auto quick = Quick(Load("headers_v3.yep"));
  int32_t level = 0;
  EXPECT_EQ(quick->GetIntValue(2, 0, level), 2);
  EXPECT_EQ(level, 3);
}

TEST_F(YepQuickInfo, IndexAtTheCountIsRefused)
{
  const auto quick = Quick(Load("quick_seven.yep"));
  ASSERT_EQ(quick->GetCount(), 7);
  int32_t value = 0;
  try {
    quick->GetIntValue(0, 7, value);
    FAIL() << "index 7 was accepted";
  } catch (const CAIDAInvalidIndexException& error) {
    EXPECT_EQ(error.GetCode(), 32);
    EXPECT_EQ(error.GetSourceFile(), "YepReadQuickInfo");
    // Code, source name, line and message are compared as literals. The line is a fixed number, so
    // moving code in the reader must not change it.
    EXPECT_EQ(error.GetLine(), 1034);
    EXPECT_EQ(error.GetMessage(), "invalid quick info index : 7 , maximum number of entries : 7");
  }
  std::vector<float> list;
  float pair[2];
  EXPECT_THROW(quick->GetFloatList(0, 7, list), CAIDAInvalidIndexException);
  // A negative index is refused in the same way as one at the count, so both ends of the range are
  // checked.
  EXPECT_THROW(quick->GetFloatPair(0, -1, pair), CAIDAInvalidIndexException);
  // Index 6 is the last valid one for 7 headers; its spectrum number is 7, as numbers start at 1
  // here and indexes at 0.
  EXPECT_EQ(quick->GetIntValue(0, 6, value), 2);
  EXPECT_EQ(value, 7);
}

TEST_F(YepQuickInfo, EnhancedRecordsOfTheExtensionFile)
{
  // Checked first so that an analysis generated without its extension file fails with this hint
  // and not with puzzling values further down.
  ASSERT_TRUE(HasFile("ext/extension.baf")) << "the BAF generator needs python3-crcmod; setup.sh installs it";
  const Analysis analysis = Load("ext/analysis.yep");
  CYepReadQuickInfo quick(analysis.headers, Path("ext"));
  // One entry per header, holding the position of its enhanced record or -1 for none: header 1
  // uses record 0 and header 4 uses record 1.
  EXPECT_EQ(quick.EnhancedIndex(), (std::vector<int32_t>{-1, 0, -1, -1, 1}));
  EXPECT_EQ(quick.HasEnhancedPair(1), 2);
  int32_t first = 0;
  EXPECT_EQ(quick.GetIntValue(7, 1, first), 2);
  EXPECT_EQ(first, 20);
  // Header 0 has -1 in the index, so the answer is 0 and no exception, unlike an index beyond the
  // headers.
  EXPECT_EQ(quick.GetIntValue(7, 0, first), 0);
  std::pair<int32_t, int32_t> pair;
  EXPECT_EQ(quick.GetEnhancedPair(0, 4, pair), 2);
  EXPECT_EQ(pair, std::make_pair(4, 5));
  std::vector<std::pair<float, float>> pairs;
  EXPECT_EQ(quick.GetEnhancedPairList(0, 4, pairs), 2);
  EXPECT_EQ(pairs.size(), 1u);

  const Analysis withoutFile = Load("quick_extension.yep");
  // Without an extension file the index is empty rather than filled with -1, so it must not be
  // subscripted before its size is checked.
  EXPECT_TRUE(CYepReadQuickInfo(withoutFile.headers, folder).EnhancedIndex().empty());
}

TEST_F(YepQuickInfo, ExtensionFileThatDoesNotOpenFailsTheConstruction)
{
  ASSERT_TRUE(HasFile("badext/extension.baf")) << "the BAF generator needs python3-crcmod; setup.sh installs it";
  const Analysis analysis = Load("badext/analysis.yep");
  // The extension file is opened in the constructor, so a damaged one leaves no object at all
  // instead of one without enhanced records.
  EXPECT_THROW(CYepReadQuickInfo(analysis.headers, Path("badext")), CAIDABaseException);
}
