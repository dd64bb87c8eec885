// The ZODI adaptor over the fake READ reader: cached spectrum faces, folded codes, value
// lists, parameter definitions, instrument families and the spectrum lists of an analysis.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aida/aida_exceptions.h"
#include "aida/read_creator_registry.h"
#include "fake_analysis.h"
#include "fake_spectrum.h"
#include "zirido_test_support.h"
#include "zodi/caida_analysis.h"
#include "zodi/caida_analysis_meta.h"
#include "zodi/caida_spectrum.h"
#include "zodi/caida_spectrum_raw_data.h"
#include "zodi/zodi_exceptions.h"

using namespace zirido_fake;

namespace {

// Every record gets the same two profile points. Tests therefore tell spectra apart by number,
// time or precursor mass.
FakeSpectrumRecord spectrumRecord(int number, double time, std::vector<double> precursors = {})
{
  FakeSpectrumRecord record;
  record.number = number;
  record.time = time;
  record.precursorMasses = std::move(precursors);
  record.profileMasses = {100.0, 200.0};
  record.profileIntensities = {1.0, 2.0};
  return record;
}

// Wraps a fake built from the record, and the shared pointer takes ownership of it.
ZODI::CAIDASpectrum adaptor(const FakeSpectrumRecord& record)
{
  return ZODI::CAIDASpectrum(boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrum>(new FakeSpectrum(record)));
}

// Opens a fake analysis through the registry, as the plug-in does, under a BAF file name.
class ZodiAnalysisTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Puts the fake's factory in the slot used for BAF files. Registration is asserted because
    // without it no later open could find a reader. The file itself can stay empty, since the
    // spectra come from the fake analysis.
    ZDAL::AIDA::BafReadCreatorSlot() = CreateFakeAcquiredData;
    ASSERT_TRUE(ZDAL::AIDA::RegisterBafReader());
    folder.Write("analysis.baf", "");
  }

  boost::shared_ptr<ZODI::IAnalysis> open(const std::vector<FakeSpectrumRecord>& spectra)
  {
    FakeAnalysisRecord analysis;
    analysis.spectra = spectra;
    // The fake analysis is shared state that the factory picks up, so it must be set before the
    // adaptor is created. Each call replaces what an earlier test left behind.
    SetFakeAnalysis(analysis);
    return ZODI::CreateZodiAnalysis(folder.File("analysis.baf"));
  }

  static double timeOf(const boost::shared_ptr<ZODI::ISpectrum>& spectrum)
  {
    // Begins at -1, a time no test uses, so a getter that writes nothing is noticed.
    double time = -1.0;
    spectrum->GetParameter()->GetTime(time);
    return time;
  }
  static double precursorOf(const boost::shared_ptr<ZODI::ISpectrum>& spectrum)
  {
    std::vector<double> masses;
    spectrum->GetParameter()->GetPrecursorMasses(masses);
    // Takes the last mass of the list, and 0 when the spectrum has none. Tests use it as a label
    // for the spectrum.
    return masses.empty() ? 0.0 : masses.back();
  }

  zirido_test::TempFolder folder;
};

}  // namespace

TEST(ZodiSpectrum, FaceIsSharedWhileHeldAndMadeAnewAfterRelease)
{
  ZODI::CAIDASpectrum spectrum = adaptor(spectrumRecord(1, 1.0));
  // A weak pointer watches the object without keeping it alive. If the spectrum held a strong
  // reference of its own, the pointer would not expire after the inner block.
  boost::weak_ptr<ZODI::ISpectrumRawData> released;
  {
    boost::shared_ptr<ZODI::ISpectrumRawData> first = spectrum.GetRawData();
    ASSERT_TRUE(first);
    // While a caller holds the object, a second request returns the same one and does not build
    // another.
    EXPECT_EQ(spectrum.GetRawData(), first);
    released = first;
  }
  EXPECT_TRUE(released.expired());
  EXPECT_TRUE(spectrum.GetRawData());
  EXPECT_FALSE(spectrum.HasReducedData());
  // Without reduced data the getter returns an empty pointer instead of raising an error, so
  // callers have to check it.
  EXPECT_FALSE(spectrum.GetReducedData());
}

TEST(ZodiSpectrum, PolarityAndModeCodesAreFolded)
{
  // Polarity keeps 0 and 1 and turns the other tested codes into 255. Mode codes 0, 2 and 4 become
  // 0, 1 and 3 become 1, and the rest become 255.
  const struct {
    bool polarity;
    int code;
    int folded;
  } cases[] = {{true, 0, 0},  {true, 1, 1},  {true, 2, 255},  {true, 255, 255}, {true, -1, 255},
               {false, 0, 0}, {false, 1, 1}, {false, 2, 0},   {false, 3, 1},    {false, 4, 0},
               {false, 7, 255}, {false, 255, 255}};
  for (const auto& entry : cases) {
    FakeSpectrumRecord record = spectrumRecord(1, 1.0);
    (entry.polarity ? record.polarity : record.modeCode) = entry.code;
    // The adaptor is a temporary that is gone after this statement, so the parameter object has to
    // remain usable without it.
    boost::shared_ptr<ZODI::ISpectrumParameter> parameter = adaptor(record).GetParameter();
    // No folded result is -7, so an output left unwritten shows up as a mismatch.
    int value = -7;
    if (entry.polarity)
      parameter->GetPolarity(value);
    else
      parameter->GetModeCode(value);
    EXPECT_EQ(value, entry.folded) << (entry.polarity ? "polarity " : "mode ") << entry.code;
  }
}

TEST(ZodiSpectrum, ValueListsAppendAndDataArraysAreReplaced)
{
  FakeSpectrumRecord record = spectrumRecord(1, 1.0);
  record.intValues = {{7, 1}, {9, 4}};
  ZODI::CAIDASpectrum spectrum = adaptor(record);
  std::vector<std::pair<int, int>> values;
  spectrum.GetParameter()->GetIntValues(values);
  // The second call adds to the list and doubles it. A caller who reuses a vector has to clear it
  // first.
  spectrum.GetParameter()->GetIntValues(values);
  EXPECT_EQ(values, (std::vector<std::pair<int, int>>{{7, 1}, {9, 4}, {7, 1}, {9, 4}}));

  // Starts with three values to show that the two of the spectrum replace them, in contrast to the
  // value lists above.
  std::vector<double> masses = {5.0, 6.0, 7.0};
  spectrum.GetRawData()->GetMasses(masses);
  EXPECT_EQ(masses, (std::vector<double>{100.0, 200.0}));
  int count = -1;
  spectrum.GetRawData()->GetRawCount(count);
  EXPECT_EQ(count, 2);
}

TEST(ZodiSpectrum, ReaderFailuresBecomeZodiExceptionsAndEmptyObjectsAreRefused)
{
  class ThrowingData : public FakeSpectrumData {
  public:
    ThrowingData() : FakeSpectrumData({1.0}, {1.0}) {}
    // Stands in for a reader whose file access fails. Its code 98 must not reach the caller: the
    // adaptor raises its own file exception with code 258.
    void GetMasses(std::vector<double>&) override { throw ZDAL::AIDA::CAIDAFileException(98, "Fake", 1, "fid", "masses"); }
  };
  ZODI::CAIDASpectrumRawData data(boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumRawData>(new ThrowingData()));
  std::vector<double> masses = {3.0};
  try {
    data.GetMasses(masses);
    ADD_FAILURE() << "no exception";
  } catch (const ZODI::ZODIFileException& error) {
    EXPECT_EQ(error.GetCode(), 258);
  }
  // The 3.0 put in beforehand is gone, so the output is emptied even when the read fails and old
  // data cannot be mistaken for new.
  EXPECT_TRUE(masses.empty());
  try {
    // Braces are needed here, since with parentheses the line would declare a function and
    // construct nothing. An empty pointer is refused on construction with code 1.
    ZODI::CAIDASpectrum empty{boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrum>()};
    ADD_FAILURE() << "no exception";
  } catch (const ZODI::ZODIBaseException& error) {
    EXPECT_EQ(error.GetCode(), 1);
  }
}

TEST(ZodiMeta, DefinitionsKeepDescribedEntriesAndRefuseKnownKeys)
{
  using ZDAL::AIDA::ParameterDefinitionData;
  FakeAnalysisRecord analysis;
  // Four definitions, of which two are kept. Number 7 has permitted values and 10 has a group.
  // Number 8 has permitted values too but is dropped with "MS" as its fourth text, and 9 is
  // dropped because a display name, unit and value are not enough.
  ParameterDefinitionData<int> range(7, "Mass Range Mode");
  range.SetPermittedValues("0:Std/Normal;1:Std/Maximum");
  range.SetValue(1);
  ParameterDefinitionData<int> msOnly(8, "Mode");
  msOnly.SetPermittedValues("0:a");
  msOnly.SetText4("MS");
  ParameterDefinitionData<int> bare(9, "Bare");
  bare.SetDisplayName("shown");
  bare.SetUnit("V");
  bare.SetValue(3);
  ParameterDefinitionData<int> grouped(10, "Grouped");
  grouped.SetGroup("g");
  analysis.intDefinitions = {{7, range}, {8, msOnly}, {9, bare}, {10, grouped}};
  SetFakeAnalysis(analysis);
  ZODI::CAIDAAnalysisMeta filled(CreateFakeAcquiredData("x")->GetMetaInfo());

  ZODI::DefinitionMap<long> definitions;
  filled.GetIntDefinitions(definitions);
  ASSERT_EQ(definitions.size(), 2u);
  // Relies on the map being ordered by key, so number 7 comes first and 10 last.
  const auto& first = *definitions.begin()->second;
  EXPECT_EQ(first.key.id, 7);
  EXPECT_EQ(first.name, "Mass Range Mode");
  EXPECT_EQ(first.valueListText, "0:Std/Normal;1:Std/Maximum");
  EXPECT_EQ(first.value, 1);
  EXPECT_EQ(definitions.rbegin()->second->group, "g");
  try {
    // Filling the same map again meets keys that are already there and raises code 20. Unlike the
    // value lists, definitions need an empty map for each call.
    filled.GetIntDefinitions(definitions);
    ADD_FAILURE() << "no exception";
  } catch (const ZODI::ZODIContentsException& error) {
    EXPECT_EQ(error.GetCode(), 20);
  }
}

TEST(ZodiMeta, InstrumentFamilies)
{
  // Codes outside the known ones give 255. Number 263 is such a gap between 262 and 264, so the
  // codes cannot be treated as one continuous range.
  const std::vector<std::pair<int, int>> cases = {{1, 17},   {3, 17},   {2, 18},  {4, 33}, {5, 34},   {256, 49},
                                                  {262, 49}, {263, 255}, {264, 49}, {265, 49}, {512, 65}, {768, 1},
                                                  {769, 1},  {6, 255},   {0, 255}, {65535, 255}};
  for (const auto& [code, family] : cases) EXPECT_EQ(ZODI::CAIDAAnalysisMeta::FamilyOfTypeCode(code), family) << code;

  FakeAnalysisRecord analysis;
  // Sends one code through the instrument record as well, to check that the getter applies the
  // same mapping as the static function.
  analysis.instrument.typeCode = 264;
  SetFakeAnalysis(analysis);
  ZODI::CAIDAAnalysisMeta meta(CreateFakeAcquiredData("x")->GetMetaInfo());
  int family = 0;
  meta.GetInstrumentFamily(family);
  EXPECT_EQ(family, 49);
}

TEST_F(ZodiAnalysisTest, SpectraByTimeSortsTheListByNumber)
{
  boost::shared_ptr<ZODI::IAnalysis> analysis = open({spectrumRecord(3, 30.0), spectrumRecord(1, 10.0), spectrumRecord(2, 20.0)});
  ASSERT_TRUE(analysis);
  EXPECT_TRUE(analysis->IsTimeSeries());
  ZODI::SpectrumVector spectra;
  analysis->GetSpectra(spectra);
  ASSERT_EQ(spectra.size(), 3u);
  // Before any request by time, the list keeps the order in which the reader delivers the spectra,
  // so number 3 is first.
  EXPECT_EQ(timeOf(spectra[0]), 30.0);

  ZODI::SpectraByTime byTime;
  // This call has a side effect: it reorders the list that the analysis hands out afterwards.
  // Positions taken from an earlier list are no longer valid.
  analysis->GetSpectraByTime(byTime);
  ASSERT_EQ(byTime.size(), 3u);
  analysis->GetSpectra(spectra);
  std::vector<double> times;
  for (const auto& spectrum : spectra) times.push_back(timeOf(spectrum));
  EXPECT_EQ(times, (std::vector<double>{10.0, 20.0, 30.0}));
}

TEST_F(ZodiAnalysisTest, SpectraSharingATimeOrLackingOneAreAllKept)
{
  boost::shared_ptr<ZODI::IAnalysis> shared =
      open({spectrumRecord(1, 5.0, {100.0}), spectrumRecord(2, 5.0, {200.0}), spectrumRecord(3, 7.0, {300.0})});
  ZODI::SpectraByTime byTime;
  shared->GetSpectraByTime(byTime);
  std::vector<std::pair<double, double>> entries;
  // Two spectra share time 5.0, so the container must allow equal keys. The precursor mass shows
  // that both are present and in their original order.
  for (const auto& [time, spectrum] : byTime) entries.emplace_back(time, precursorOf(spectrum));
  EXPECT_EQ(entries, (std::vector<std::pair<double, double>>{{5.0, 100.0}, {5.0, 200.0}, {7.0, 300.0}}));

  std::vector<FakeSpectrumRecord> untimed = {spectrumRecord(1, 0.0, {100.0}), spectrumRecord(2, 0.0, {200.0}),
                                             spectrumRecord(3, 0.0, {300.0})};
  // Spectra without a time are all listed under 0.0 and none is dropped.
  for (FakeSpectrumRecord& record : untimed) record.hasTime = false;
  boost::shared_ptr<ZODI::IAnalysis> analysis = open(untimed);
  // The container still holds the three entries of the first analysis. The expected result lists
  // just the new ones, so the call replaces the old content.
  analysis->GetSpectraByTime(byTime);
  entries.clear();
  for (const auto& [time, spectrum] : byTime) entries.emplace_back(time, precursorOf(spectrum));
  EXPECT_EQ(entries, (std::vector<std::pair<double, double>>{{0.0, 100.0}, {0.0, 200.0}, {0.0, 300.0}}));
}

TEST_F(ZodiAnalysisTest, PathWithoutAReaderIsUnexpected)
{
  // The file is created so that the error comes from its unknown type and not from a missing file.
  // The adaptor reports this with code 2 and does not return an empty pointer.
  folder.Write("data.unknown", "");
  try {
    ZODI::CreateZodiAnalysis(folder.File("data.unknown"));
    ADD_FAILURE() << "no exception";
  } catch (const ZODI::ZODIBaseException& error) {
    EXPECT_EQ(error.GetCode(), 2);
  }
}
