/*
 * Builds small BAF analyses on disk and checks what the READ interfaces report about them. The
 * fixture's Write assembles data file, index and quick-information table from a list of Spectrum
 * values and opens the result into `acquired`, so a test has to call Write before it asks for
 * anything. From there lists lead to spectra, and spectra lead to raw data, reduced data and
 * parameters. The last two tests skip the folder and feed blocks from memory to the meta
 * information and quick-information readers. Outputs are often preset, so that a check can tell an
 * overwritten value from one left alone.
 */
#include <gtest/gtest.h>

#include "aida/aida_content_exception.h"
#include "aida/read_creator_registry.h"
#include "baf/baf_read_acq_data.h"
#include "baf/baf_read_acq_data_meta_info.h"
#include "baf/baf_read_quick_info.h"
#include "baf_analysis_bytes.h"
#include "baf_test_files.h"
#include "baf_test_log.h"
#include "zirido_test_support.h"

// A BAF analysis through the READ interfaces: the registration, the spectrum lists with their
// times, spectra, segments, parameters, data and meta information.

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;

namespace {

// One spectrum of the analysis written by AnalysisFolder.
struct Spectrum {
  // Retention time in ticks. With the tick length of 100 that Write uses by default, 10000 ticks
  // read back as 1.0 second.
  int64_t ticks = 0;
  // Stored as `version5` in the spectrum's table row and read back through GetOrdinal; 0 reads as
  // not set.
  int32_t attribute = 0;
  std::string condition = EsquireCalibration(0.0, 2.0, 0.0, 0.0, 1.0);  // its nested blocks
  std::string profile;    // a 0x1001 block, or none
  std::string line;       // a 0x1002 block, or none
  // The first three numbers of the spectrum's condition key, one byte each.
  std::string codes = "\x01\x02\x03";
};

// Holds one analysis at a time. Calling Write again in the same test replaces the three files and
// reassigns `acquired`, which the tests use to run several cases in one folder.
class ReadAdaptors : public ::testing::Test {
protected:
  // Writes data file, index and quick-information table; `rows` limits the table's rows.
  void Write(const std::vector<Spectrum>& spectra, size_t rows = SIZE_MAX, const std::string& metaNested = "",
             uint32_t tickLength = 100, const std::string& segmentNested = "")
  {
    // Each Append result goes straight into an index entry, so the index always refers to the
    // block just added. The entry kinds are 0x3001 for meta information, 0x2001 for the segment,
    // 0x2002 for a spectrum's condition, 0x1001 for its profile and 0x1002 for its lines.
    DataFile data;
    std::vector<std::string> entries = {IndexEntry(0x3001, 1, data.Append(MetaInfoBlock(0, tickLength, metaNested)))};
    entries.push_back(IndexEntry(0x2001, 1, data.Append(SegmentCondition(3, segmentNested))));
    std::vector<std::string> payloads;
    for (size_t i = 0; i < spectra.size(); ++i) {
      const Spectrum& s = spectra[i];
      // Spectrum ids count from 1, and the same id ties condition, profile, lines and table row
      // together. The retention time checks later expect these ids as spectrum numbers.
      const uint32_t id = static_cast<uint32_t>(i + 1);
      entries.push_back(IndexEntry(0x2002, id, data.Append(SpectrumCondition(1, id, s.condition, s.codes))));
      if (!s.profile.empty()) entries.push_back(IndexEntry(0x1001, id, data.Append(s.profile)));
      if (!s.line.empty()) entries.push_back(IndexEntry(0x1002, id, data.Append(s.line)));
      QuickInfo info;
      info.number = static_cast<int32_t>(id);
      info.ticks = s.ticks;
      info.version5 = s.attribute;
      // Index entries are written for every spectrum but rows only for the first `rows`, so a
      // table shorter than the index can be produced. The default of SIZE_MAX gives each spectrum
      // its row.
      if (i < rows) payloads.push_back(TablePayload(info));
    }
    data.PadTo(400);
    folder.Write("analysis.baf", data.Bytes());
    folder.Write("analysis.baf_idx", IndexFile(entries));
    folder.Write("analysis.baf_xtr", TableFile(payloads));
    ASSERT_TRUE(RegisterBafReader());
    // The name differs in case from the "analysis.baf" written above, so on a case-sensitive file
    // system the test relies on the lookup ignoring case.
    acquired = READ::IAcquiredData::Open(folder.File("Analysis.BAF"));
    ASSERT_TRUE(acquired);
  }

  boost::shared_ptr<READ::IMSSpectrum> First()
  {
    // The list is local, but the returned shared pointer keeps the spectrum alive after it is
    // gone. at() throws on an empty list, which fails the test instead of reading past the end.
    READ::SpectrumList list;
    acquired->GetSpectra(list);
    return list.at(0).second;
  }

  zirido_test::TempFolder folder;
  boost::shared_ptr<READ::IAcquiredData> acquired;
};

Spectrum At(int64_t ticks, int32_t attribute = 0)
{
  Spectrum spectrum;
  spectrum.ticks = ticks;
  spectrum.attribute = attribute;
  return spectrum;
}

std::string Profile(uint32_t key, uint8_t type, uint32_t auxiliary = 0)
{
  // Types 7 and 10 take eight bytes a value and the others used here four, so the two zero values
  // fill 16 or 8 bytes. The element size in the header and the byte count must agree. The three
  // -1.0f arguments are spelled out because `auxiliary` comes after them.
  const size_t size = type == 7 || type == 10 ? 8 : 4;
  return ProfileSpectrum(key, key, type, static_cast<uint8_t>(size), 255, 2, Zeros(2 * size), -1.0f, -1.0f, -1.0f,
                         auxiliary);
}

}  // namespace

TEST_F(ReadAdaptors, OpenReachesTheBafCreator)
{
  Write({Spectrum{}});
  // The cast shows that the registry picked the BAF implementation, not merely that some reader
  // opened the folder.
  EXPECT_NE(dynamic_cast<CBafReadAcqData*>(acquired.get()), nullptr);
  EXPECT_TRUE(RegisterBafReader());  // a second registration changes nothing
  std::string guid;
  EXPECT_EQ(acquired->GetAcquisitionGuid(guid), 2);
  // The text fits sixteen consecutive bytes 0x10 to 0x1F laid out as a GUID: the first three
  // groups are little-endian numbers, so their bytes appear reversed, and the last eight bytes
  // keep their order.
  EXPECT_EQ(guid, "13121110-1514-1716-1819-1a1b1c1d1e1f");
  EXPECT_FALSE(acquired->IsAcquisitionRunning());
  EXPECT_EQ(acquired->Refresh(), 2);
}

TEST_F(ReadAdaptors, SpectrumListKinds)
{
  struct Case {
    const char* name;
    std::vector<int64_t> ticks;
    int kind;
  };
  // The kind depends on the number of spectra first and on times second: a single spectrum gives 1
  // with or without ticks. Several give 16 when all ticks are zero and 256 once some are not.
  const std::vector<Case> cases = {
      {"one without time", {0}, 1}, {"one with time", {5}, 1}, {"several without times", {0, 0, 0}, 16},
      {"several with times", {0, 10000, 12345}, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Spectrum> spectra(c.ticks.size());
    for (size_t i = 0; i < spectra.size(); ++i) spectra[i].ticks = c.ticks[i];
    Write(spectra);
    READ::SpectrumList list;
    EXPECT_EQ(acquired->GetSpectra(list), c.kind);
    EXPECT_EQ(list.size(), c.ticks.size());
    // The preset entry must disappear in both checked cases, so GetSpectrumTimes replaces the
    // contents instead of adding to them.
    READ::SpectrumTimes times = {{9.0, 9}};
    EXPECT_EQ(acquired->GetSpectrumTimes(times), 2);
    if (c.kind == 16) {
      EXPECT_TRUE(times.empty());
    }
    if (c.kind == 256) {
      // Tick 0 counts as a real time here because other spectra have one. The rest follow from
      // 10000 ticks a second: 12345 ticks give 1.2345.
      EXPECT_EQ(times, (READ::SpectrumTimes{{0.0, 1}, {1.0, 2}, {1.2345, 3}}));
    }
    // With nothing new to report the call still succeeds and leaves the list filled by GetSpectra
    // at its size.
    EXPECT_EQ(acquired->GetNewSpectra(list), 2);
    EXPECT_EQ(list.size(), c.ticks.size());
  }
}

TEST_F(ReadAdaptors, SharedRetentionTimesAreAllKept)
{
  Write({At(10000), At(20000), At(20000)});
  READ::SpectrumTimes times;
  EXPECT_EQ(acquired->GetSpectrumTimes(times), 2);
  EXPECT_EQ(times.size(), 3u);
  // Both spectra at 20000 ticks fall on the key 2.0. A container with unique keys would drop
  // spectrum 3; here the two stay in the order of their numbers.
  const auto shared = times.equal_range(2.0);
  ASSERT_EQ(std::distance(shared.first, shared.second), 2);
  EXPECT_EQ(shared.first->second, 2);
  EXPECT_EQ(std::next(shared.first)->second, 3);
}

TEST_F(ReadAdaptors, NoSpectra)
{
  Write({});
  READ::SpectrumList list;
  // An analysis without spectra is told apart from the other kinds by -1, while asking for new
  // spectra remains a success.
  EXPECT_EQ(acquired->GetSpectra(list), -1);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(acquired->GetNewSpectra(list), 2);
}

TEST_F(ReadAdaptors, RowsShorterThanTheIndexDeliverWhatTheyCover)
{
  // Three spectra are indexed but two have rows, so the third is not delivered although its
  // condition block exists.
  Write({At(100, 7), At(200, 0), At(300, 0)}, 2);
  READ::SpectrumList list;
  EXPECT_EQ(acquired->GetSpectra(list), 256);
  ASSERT_EQ(list.size(), 2u);
  int ordinal = 0;
  EXPECT_EQ(list[0].second->GetOrdinal(ordinal), 2);
  EXPECT_EQ(ordinal, 7);

  // Rows that never set the attribute: spectra with ordinal -1.
  Write({At(100), At(200)});
  // `list` still holds the two spectra of the previous analysis; a size of 2 instead of 4 shows
  // that GetSpectra starts afresh.
  EXPECT_EQ(acquired->GetSpectra(list), 256);
  ASSERT_EQ(list.size(), 2u);
  // The preset 5 must survive, because status 0 means that GetOrdinal did not write its output.
  ordinal = 5;
  EXPECT_EQ(list[1].second->GetOrdinal(ordinal), 0);
  EXPECT_EQ(ordinal, 5);

  // No rows at all: nothing can be delivered.
  Write({At(100), At(200)}, 0);
  EXPECT_EQ(acquired->GetSpectra(list), -1);
  EXPECT_TRUE(list.empty());
}

TEST_F(ReadAdaptors, SpectraHandOutTheirParts)
{
  Spectrum spectrum;
  spectrum.profile = Profile(1, 9);
  Write({spectrum});
  const auto first = First();
  boost::shared_ptr<READ::IMSSpectrumRawData> raw = first->GetRawData();
  ASSERT_TRUE(raw);
  // While a caller holds the raw data, a second request hands out the same object. After the reset
  // below, a request must still succeed, whether the object was kept or is made again.
  EXPECT_EQ(first->GetRawData(), raw);
  raw.reset();
  EXPECT_TRUE(first->GetRawData());
  LogCapture log;
  // No 0x1002 block was written, so there is no reduced data and the pointer is empty. Parameters
  // exist all the same, since they rest on the condition block that each spectrum has.
  EXPECT_FALSE(first->GetReducedData());
  ASSERT_TRUE(first->GetParameter());
}

TEST_F(ReadAdaptors, SegmentsWithoutKindSpecificTables)
{
  Write({Spectrum{}});
  READ::SegmentList segments;
  EXPECT_EQ(acquired->GetSegments(segments), 2);
  ASSERT_EQ(segments.size(), 1u);
  // The 3 comes from the segment block itself; its index entry was written with id 1.
  EXPECT_EQ(segments[0].first, 3);
  // Both outputs start with an entry, so the checks show that status 0 here goes with an emptied
  // container. That differs from the single-value getters, which leave their output alone.
  std::vector<READ::ConditionKey> keys = {READ::ConditionKey()};
  EXPECT_EQ(segments[0].second->GetConditionKeys(keys), 0);
  EXPECT_TRUE(keys.empty());
  ParameterValues<std::string> texts = {{1, "x"}};
  EXPECT_EQ(segments[0].second->GetParameterValues(texts, 0), 0);
  EXPECT_TRUE(texts.empty());
}

TEST_F(ReadAdaptors, SpectrumParameters)
{
  std::vector<Spectrum> spectra(4);
  spectra[1].condition = ParentMasses({500.0f, 250.0f});
  spectra[2].codes = "\xFF\x02\x03";
  spectra[3].codes = "\x01\x02\xFE";
  // A calibration block whose calibrator id is 0xFFFF, where a usable one has an id such as 4129.
  // The GetCalibrator check further down relies on it.
  spectra[0].condition = Block(0x0006, U32(0) + U16(0xFFFF) + U16(0));
  Write(spectra);
  READ::SpectrumList list;
  acquired->GetSpectra(list);
  ASSERT_EQ(list.size(), 4u);
  const struct {
    size_t spectrum;
    READ::ConditionKey key;
    // The fourth key number follows the parent masses: none give 1, and the two of spectrum 1 give
    // 3. A code byte of 0xFF yields 255 and lowers the status to 0, yet the key is still filled
    // in.
    int status;
  } cases[] = {{0, READ::ConditionKey(1, 2, 3, 1), 2}, {1, READ::ConditionKey(1, 2, 3, 3), 2},
               {2, READ::ConditionKey(255, 2, 3, 1), 0}};
  for (const auto& c : cases) {
    READ::ConditionKey key;
    EXPECT_EQ(list[c.spectrum].second->GetParameter()->GetSpectrumKey(key), c.status);
    EXPECT_EQ(key, c.key);
  }
  READ::ConditionKey key;
  // A code byte of 0xFE is refused with an exception, unlike 0xFF. The line number and source name
  // are values carried by the exception and compared as literals, so they have to stay fixed when
  // the reader is edited.
  const auto error = Failure<CAIDAContentException>([&] { list[3].second->GetParameter()->GetSpectrumKey(key); });
  EXPECT_EQ(error.GetCode(), 25);
  EXPECT_EQ(error.GetLine(), 225);
  EXPECT_EQ(error.GetSourceFile(), "BAFReadSpectrumParameter");

  double time = 7.0;
  EXPECT_EQ(list[0].second->GetParameter()->GetTime(time), 0);
  EXPECT_EQ(time, 7.0);
  // Starts with ID 4 to show that a spectrum without a calibrator leaves the caller's object as it
  // was.
  ZDAL::NTB::CCalibrator calibrator(4);
  EXPECT_EQ(list[0].second->GetParameter()->GetCalibrator(calibrator), 0);
  EXPECT_EQ(calibrator.GetID(), 4);
  std::vector<double> masses;
  EXPECT_EQ(list[1].second->GetParameter()->GetPrecursorMasses(masses), 2);
  // The masses come back in stored order, not sorted.
  EXPECT_EQ(masses, (std::vector<double>{500.0, 250.0}));
  int polarity = 0;
  EXPECT_EQ(list[2].second->GetParameter()->GetPolarity(polarity), 0);
}

TEST_F(ReadAdaptors, DataKindsAndPeakAttributes)
{
  std::vector<Spectrum> spectra(5);
  const uint8_t types[] = {6, 9, 10, 5, 7};
  // Only the first profile gets a nonzero auxiliary word. It comes back as the raw count 3, while
  // a stored 0 means no count and status 0.
  for (size_t i = 0; i < spectra.size(); ++i) spectra[i].profile = Profile(static_cast<uint32_t>(i + 1), types[i], i == 0 ? 3 : 0);
  spectra[0].line = LineSpectrum(1, 1, 1, {{1.0}, {2.5}}, 255);
  spectra[1].line = LineSpectrum(2, 2, 2, {{1.0}, {2.5}}, 4);
  Write(spectra);
  READ::SpectrumList list;
  acquired->GetSpectra(list);
  // Types 6, 9 and 10 are reported as they are stored. Types 5 and 7 have no kind of their own and
  // give 255, but their intensities can still be read, as the check on spectrum 3 shows.
  const int kinds[] = {6, 9, 10, 255, 255};
  for (size_t i = 0; i < spectra.size(); ++i) EXPECT_EQ(list[i].second->GetRawData()->GetDataKind(), kinds[i]) << i;
  std::vector<double> intensities;
  list[3].second->GetRawData()->GetIntensities(intensities);
  EXPECT_EQ(intensities.size(), 2u);
  unsigned count = 9;
  EXPECT_EQ(list[0].second->GetRawData()->GetRawCount(count), 2);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(list[1].second->GetRawData()->GetRawCount(count), 0);
  int attribute = 0;
  // The line spectrum's last argument is its code word: 255 stands for no attribute, while 4 is
  // delivered. The third argument selects the record form, and forms 1 and 2 are reported as kinds
  // 9 and 10.
  EXPECT_EQ(list[0].second->GetReducedData()->GetPeakAttribute(attribute), 0);
  EXPECT_EQ(list[1].second->GetReducedData()->GetPeakAttribute(attribute), 2);
  EXPECT_EQ(attribute, 4);
  EXPECT_EQ(list[0].second->GetReducedData()->GetDataKind(), 9);
  EXPECT_EQ(list[1].second->GetReducedData()->GetDataKind(), 10);
}

TEST(BafReadMetaInfo, TicksDatesInstrumentAndReferenceCalibrators)
{
  // The source ends with the lambda, so Read has to take in everything the getters later need; the
  // shared pointer keeps the result alive.
  const auto metaOf = [](const std::string& block) {
    MemorySource source(block);
    auto meta = std::make_shared<CAnalysisMetaInfoImpl>();
    meta->Read(source);
    return CBafReadAcqDataMetaInfo(meta);
  };
  // The rate is 1000000 divided by the tick length, so 100 gives 10000. The other three lengths,
  // among them 0, which cannot be divided by, count as no rate: status 0, with -1 written over the
  // preset 0.
  const std::vector<std::pair<uint32_t, int>> rates = {{100, 10000}, {0, -1}, {1000000, -1}, {0xFFFFFFFFu, -1}};
  for (const auto& rate : rates) {
    int out = 0;
    EXPECT_EQ(metaOf(MetaInfoBlock(0, rate.first)).GetAcquisitionRate(out), rate.second == -1 ? 0 : 2);
    EXPECT_EQ(out, rate.second);
  }
  std::string when = "kept";
  EXPECT_EQ(metaOf(MetaInfoBlock()).GetAcquisitionDateTime(when), 2);
  EXPECT_EQ(when, "2005-03-07T16:04:05.250+01:00");
  when = "kept";
  EXPECT_EQ(metaOf(MetaInfoBlock(0, 100, "", 0)).GetAcquisitionDateTime(when), 0);
  EXPECT_EQ(when, "kept");
  READ::InstrumentTypeRecord instrument;
  EXPECT_EQ(metaOf(MetaInfoBlock()).GetInstrumentType(instrument), 0);

  const std::string key = "\x01\x02\x01\x03";
  // Builds a reference calibrator whose key is the same on each call, so two of them in one block
  // collide unless one is skipped.
  const auto reference = [&](double c1) {
    return Block(0x0006, U32(0) + U16(4129) + U16(0) + F64(0.0) + F64(c1) + F64(0.0) + F64(0.0) + F64(1.0) + key);
  };
  READ::ReferenceCalibrators calibrators;
  // The second calibrator shares the key but has c1 = 0. It is left out without an error, so it
  // never reaches the check for duplicate keys.
  EXPECT_EQ(metaOf(MetaInfoBlock(0, 100, reference(1.0) + reference(0.0))).GetReferenceCalibrators(calibrators), 2);
  EXPECT_EQ(calibrators.size(), 1u);
  calibrators.clear();
  const auto error = Failure<CAIDAContentException>([&] {
    metaOf(MetaInfoBlock(0, 100, reference(1.0) + reference(2.0))).GetReferenceCalibrators(calibrators);
  });
  EXPECT_EQ(error.GetCode(), 25);
  EXPECT_EQ(error.GetLine(), 351);
  EXPECT_EQ(error.GetMessage(), "found reference calibrators with identical key's");
  // The first calibrator was entered before the second one failed, so the output holds a partial
  // result after the exception.
  EXPECT_EQ(calibrators.size(), 1u);
}

TEST(BafReadQuickInfo, SecondsRangesAndCalibrators)
{
  std::vector<std::string> records;
  for (int64_t ticks : {0, 10000, 12345}) {
    QuickInfo info;
    info.ticks = ticks;
    info.range[0] = 1.0f;
    info.range[1] = 2.0f;
    info.calibratorId = 4129;
    info.extensionId = 0;
    info.calibration = EsquireReference(0.0, 2.0, 0.0, 0.0, 1.0);
    records.push_back(info.Bytes());
  }
  MemorySource source(QuickInfoBlock(records));
  auto collection = std::make_shared<CQuickInfoCollectionImpl>(source);
  CBafReadQuickInfo quickInfo(collection, 100);
  std::vector<double> seconds;
  quickInfo.GetRetentionTimes(seconds);
  // The tick length of 100 passed to the constructor turns 12345 ticks into 1.2345 seconds.
  EXPECT_EQ(seconds, (std::vector<double>{0.0, 1.0, 1.2345}));
  std::vector<std::pair<double, double>> ranges;
  quickInfo.GetMassRanges(ranges);
  ASSERT_EQ(ranges.size(), 3u);
  // The stored range 1 to 2 is in uncalibrated units; the calibrator's linear factor of 2 makes it
  // 2 to 4.
  EXPECT_DOUBLE_EQ(ranges[0].first, 2.0);
  EXPECT_DOUBLE_EQ(ranges[0].second, 4.0);
  std::vector<ZDAL::NTB::CCalibrator> calibrators;
  quickInfo.GetCalibrators(calibrators);
  EXPECT_EQ(calibrators.size(), 3u);
  EXPECT_EQ(quickInfo.HasMSLevels(), 2);
  EXPECT_EQ(quickInfo.HasDoubleValue(0), 0);
  double value = 0.0;
  EXPECT_EQ(quickInfo.GetDoubleValue(0, 0, value), 0);

  // Five range pairs against four calibration rows leave the output untouched.
  records.clear();
  for (int i = 0; i < 5; ++i) {
    QuickInfo info;
    // Record 0 keeps its default fields and so has no calibration, which leaves four calibrators
    // for five ranges.
    if (i > 0) {
      info.calibratorId = 4129;
      info.extensionId = 0;
      info.calibration = EsquireReference(0.0, 2.0, 0.0, 0.0, 1.0);
    }
    records.push_back(info.Bytes());
  }
  MemorySource five(QuickInfoBlock(records));
  CBafReadQuickInfo gaps(std::make_shared<CQuickInfoCollectionImpl>(five), 100);
  ranges = {{7.0, 7.0}};
  gaps.GetMassRanges(ranges);
  EXPECT_EQ(ranges, (std::vector<std::pair<double, double>>{{7.0, 7.0}}));

  MemorySource none(QuickInfoBlock({}));
  EXPECT_EQ(CBafReadQuickInfo(std::make_shared<CQuickInfoCollectionImpl>(none), 100).HasMSLevels(), 2);
}
