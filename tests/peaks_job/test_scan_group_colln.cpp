// Scan grouping: the three aggregation methods, group ids, linking of charge variants, the
// charge sources of MS/MS scans and the survey-scan cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>

#include "eng/cancel_flag.h"
#include "eng/grid_ceiling.h"
#include "eng/scan_group_colln.h"
#include "eng/target_mz_cache.h"
#include "eng/task_cancelled_exception.h"
#include "engine_setting.h"
#include "job_fixture.h"
#include "cost_growth.h"
#include "limited_child.h"
#include "pal/recording_event_handler.h"
#include "test_folder.h"

using job_test::TestRun;
using raxoeng::CancelFlag;
using raxoeng::FeatureFlags;
using raxoeng::ProcOpts;
using raxoeng::ScanGroupColln;

namespace {

const raxoeng::ScanType kMsms = raxoeng::optionScanType(2);

struct Outcome {
  std::vector<int32_t> ids;
  std::vector<std::vector<uint32_t>> scans;
  std::vector<int16_t> charges;
  std::vector<int32_t> linkedTo;  // -1 when not linked
  std::vector<uint32_t> logIds;
};

Outcome aggregate(const PAL::SmartPtr<raxoeng::ScanCollection>& scans, const ProcOpts& options,
                  ScanGroupColln* keep = nullptr)
{
  PAL::RecordingEventHandler recorder;
  ScanGroupColln local;
  ScanGroupColln& groups = keep != nullptr ? *keep : local;
  CancelFlag cancel;
  groups.aggregate(scans, options, FeatureFlags(false), cancel, recorder.socket(), raxoeng::ProgressPtr());
  Outcome out;
  for (const ScanGroupColln::GroupPtr& g : groups) {
    out.ids.push_back(g->id());
    std::vector<uint32_t> ids;
    for (const auto& member : g->scans()) ids.push_back(member.first);
    out.scans.push_back(ids);
    out.charges.push_back(g->precursorCharge());
    out.linkedTo.push_back(g->linkedGroup() ? g->linkedGroup()->id() : -1);
  }
  out.logIds = recorder.logMessageIds();
  return out;
}

std::size_t countOf(const std::vector<uint32_t>& ids, uint32_t id)
{
  return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
}

}  // namespace

TEST(Aggregation, NoRangesOrNoValidScanGiveNoGroupsAndOneWarning)
{
  TestRun run;
  run.ms1(1);
  run.add(2, raxoeng::ScanType(), 0.0, raxoeng::kUnknownCharge, raxoeng::kUnknownScanId, job_test::profile({}));
  run.ms2(3, 5.0, 2);  // precursor m/z below 10: invalid
  const ProcOpts options = job_test::groupingOptions(0, 0);
  for (const std::set<int32_t>& ids : {std::set<int32_t>{}, std::set<int32_t>{2, 3}}) {
    const Outcome out = aggregate(run.only(ids), options);
    EXPECT_TRUE(out.ids.empty());
    EXPECT_EQ(countOf(out.logIds, 0x8C020008), 1u);
    EXPECT_EQ(countOf(out.logIds, 0x4C02000D), 0u);
  }
}

TEST(Aggregation, NoneGivesOneGroupPerUsableMs1Scan)
{
  TestRun run;
  for (uint32_t id = 1; id <= 4; ++id) run.ms1(id);
  run.source->spectra[3].clear();  // no spectrum data
  const Outcome out = aggregate(run.all(), job_test::groupingOptions(0, 0));
  EXPECT_EQ(out.ids, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(out.scans, (std::vector<std::vector<uint32_t>>{{1}, {2}, {4}}));
  EXPECT_EQ(countOf(out.logIds, 0x4C03000C), 1u);
  EXPECT_EQ(countOf(out.logIds, 0x4C020009), 1u);
  EXPECT_EQ(countOf(out.logIds, 0x4C02000D), 1u);
}

TEST(Aggregation, NoneLinksChargeVariantsOnlyWithoutThePrecursorChargeLimit)
{
  for (bool limit : {false, true}) {
    TestRun run;
    run.ms2(1, 500.0, raxoeng::kUnknownCharge);
    ProcOpts options = job_test::groupingOptions(0, 0);
    options.setPrecursorDefaultChargeRange(kMsms, 2, 4);
    options.setUsePrecursorAsMaxCharge(kMsms, limit);
    const Outcome out = aggregate(run.all(), options);
    EXPECT_EQ(out.ids, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(out.charges, (std::vector<int16_t>{2, 3, 4}));
    EXPECT_EQ(out.linkedTo, limit ? (std::vector<int32_t>{-1, -1, -1}) : (std::vector<int32_t>{-1, 0, 0}));
  }
}

TEST(Aggregation, SumMakesOneGroupPerScanTypeWithCalibrationLast)
{
  TestRun run;
  run.add(1, raxoeng::ScanType(6, 1, 0), 0.0, raxoeng::kUnknownCharge, raxoeng::kUnknownScanId, job_test::profile({}));
  run.ms1(2);
  run.add(3, raxoeng::ScanType(1, 1, 0), 0.0, raxoeng::kUnknownCharge, raxoeng::kUnknownScanId, job_test::profile({}));
  run.ms1(4);
  run.add(5, raxoeng::ScanType(6, 1, 0), 0.0, raxoeng::kUnknownCharge, raxoeng::kUnknownScanId, job_test::profile({}));
  const Outcome out = aggregate(run.all(), job_test::groupingOptions(1, 0));
  EXPECT_EQ(out.ids, (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(out.scans, (std::vector<std::vector<uint32_t>>{{2, 4}, {3}, {1, 5}}));
  EXPECT_EQ(countOf(out.logIds, 0x4C02000A), 1u);
}

TEST(Aggregation, TimeDomainJoinsScansWithinTheCycleDistance)
{
  // Scan 2 lies in cycle 1; the second MS/MS scan follows `surveys` more survey scans.
  struct Case {
    uint32_t surveys;
    std::size_t groups;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 1}, Case{4, 2}}) {
    TestRun run;
    run.ms1(1);
    run.ms2(2, 500.0, 2);
    uint32_t id = 3;
    for (uint32_t i = 0; i < c.surveys; ++i) run.ms1(id++);
    run.ms2(id, 500.2, 2);
    ProcOpts options = job_test::groupingOptions(0, 2);
    options.setMaxIntermediateScans(2);  // cycle distance up to 3 joins
    const Outcome out = aggregate(run.all(), options);
    EXPECT_EQ(out.ids.size(), c.groups) << c.surveys;
  }
}

TEST(Aggregation, TimeDomainRemovesSmallGroupsWithoutRenumbering)
{
  TestRun run;
  run.ms1(1);
  run.ms2(2, 500.0, 2);
  run.ms2(3, 600.0, 2);
  run.ms2(4, 700.0, 2);
  run.ms2(5, 500.1, 2);
  run.ms2(6, 700.1, 2);
  ProcOpts options = job_test::groupingOptions(0, 2);
  options.setMinScansInGroup(2);
  const Outcome out = aggregate(run.all(), options);
  EXPECT_EQ(out.ids, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(out.scans, (std::vector<std::vector<uint32_t>>{{2, 5}, {4, 6}}));
  EXPECT_EQ(countOf(out.logIds, 0x4C030018), 1u);

  // A threshold above the scan count falls back to the scan count.
  options.setMinScansInGroup(50);
  EXPECT_EQ(aggregate(run.only({2, 5}), options).ids, (std::vector<int32_t>{0}));
}

TEST(Aggregation, TimeDomainLinksChargeVariantsToTheFirstGroup)
{
  TestRun run;
  run.ms1(1);
  run.ms2(2, 500.0, raxoeng::kUnknownCharge);
  run.ms2(3, 500.1, raxoeng::kUnknownCharge);
  ProcOpts options = job_test::groupingOptions(0, 2);
  const Outcome out = aggregate(run.all(), options);
  EXPECT_EQ(out.ids, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(out.charges, (std::vector<int16_t>{2, 3}));
  EXPECT_EQ(out.linkedTo, (std::vector<int32_t>{-1, 0}));
  EXPECT_EQ(out.scans[1], (std::vector<uint32_t>{2, 3}));

  options.setUsePrecursorAsMaxCharge(kMsms, true);
  EXPECT_EQ(aggregate(run.all(), options).linkedTo, (std::vector<int32_t>{-1, -1}));
}

// Precursors of charges 4 to 6 are heavy: a 6+ precursor at m/z 1000 weighs about 5,994, past
// the default maximum precursor mass of 5,000, and its scan gives no list. The run says so once,
// with the number of such scans, the first of them and the range; at a maximum that holds
// their masses every scan gives its list and nothing is warned.
TEST(Aggregation, TimeDomainWarnsOnceOfScansOutsideThePrecursorMassRange)
{
  struct Case {
    const char* name;
    double maxMass;
    std::vector<std::vector<uint32_t>> scans;
    std::size_t warnings;
  };
  const std::vector<Case> cases = {{"the default range, 500 to 5000", 5000.0, {{4}}, 1u},
                                   {"a range up to 10000", 10000.0, {{2}, {3}, {4}, {5}}, 0u}};
  TestRun run;
  run.ms1(1);
  run.ms2(2, 1000.0, 6);  // Mr 5993.96
  run.ms2(3, 1300.0, 4);  // Mr 5195.97
  run.ms2(4, 700.0, 2);
  run.ms2(5, 1005.0, 5);  // Mr 5019.96
  for (const Case& c : cases) {
    ProcOpts options = job_test::groupingOptions(0, 2);
    options.setPrecursorMassRange(500.0, c.maxMass);
    const Outcome out = aggregate(run.all(), options);
    EXPECT_EQ(out.scans, c.scans) << c.name;
    EXPECT_EQ(countOf(out.logIds, 0x8C020085), c.warnings) << c.name;
  }
}

TEST(Aggregation, LargestGroupIsTheEarliestOfTheMost)
{
  TestRun run;
  run.ms1(1);
  run.ms2(2, 500.0, 2);
  run.ms2(3, 600.0, 2);
  run.ms2(4, 600.1, 2);
  run.ms2(5, 500.1, 2);
  ScanGroupColln groups;
  aggregate(run.all(), job_test::groupingOptions(0, 2), &groups);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups.largestGroup()->id(), 0);
  EXPECT_FALSE(ScanGroupColln().largestGroup());
}

TEST(Aggregation, CancelFlagStopsAtTheNextScan)
{
  TestRun run;
  run.ms1(1);
  ScanGroupColln groups;
  CancelFlag cancel;
  cancel.set();
  EXPECT_THROW(groups.aggregate(run.all(), job_test::groupingOptions(0, 0), FeatureFlags(false), cancel,
                                raxoeng::EventSocketPtr(), raxoeng::ProgressPtr()),
               raxoeng::TaskCancelledException);
}

// ---- charge sources -------------------------------------------------------------------------

namespace {

struct ChargeCase {
  const char* name;
  int16_t fileCharge;
  std::vector<int32_t> sources;
  int16_t defaultMin;
  int16_t defaultMax;
  bool ignoreSingle;
  std::set<int16_t> expected;
  uint32_t expectedLog;  // a log id the case must send
};

}  // namespace

TEST(PrecursorCharges, SourcesDefaultsAndSingleCharges)
{
  const std::vector<ChargeCase> cases = {
      {"file charge", 3, {raxoeng::kChargeSourceFile}, 2, 3, false, {3}, 0x4C03000E},
      {"file unknown: defaults", raxoeng::kUnknownCharge, {raxoeng::kChargeSourceFile}, 2, 3, false, {2, 3}, 0x4C030010},
      {"no sources: defaults", 2, {}, 2, 4, false, {2, 3, 4}, 0x4C030010},
      {"single file charge ignored", 1, {raxoeng::kChargeSourceFile}, 2, 3, true, {}, 0x4C030012},
      {"defaults 2..3 kept", raxoeng::kUnknownCharge, {raxoeng::kChargeSourceFile}, 2, 3, true, {2, 3}, 0x4C030010},
      {"defaults 1..3 lose 1", raxoeng::kUnknownCharge, {raxoeng::kChargeSourceFile}, 1, 3, true, {2, 3}, 0x4C030011},
      {"survey passed over without MS1", 2, {raxoeng::kChargeSourceSurveyScan, raxoeng::kChargeSourceFile}, 3, 4,
       false, {2}, 0x4C03000E},
  };
  for (const ChargeCase& c : cases) {
    TestRun run;
    run.ms2(1, 500.0, c.fileCharge, 7);
    ProcOpts options = job_test::groupingOptions(0, 0);
    options.setPrecursorChargeSources(kMsms, c.sources);
    options.setPrecursorDefaultChargeRange(kMsms, c.defaultMin, c.defaultMax);
    options.setIgnoreSingleChargedPrecursor(kMsms, c.ignoreSingle);
    options.setRedeterminePrecursorMZ(kMsms, true);

    const PAL::SmartPtr<raxoeng::ScanCollection> scans = run.all();
    raxoeng::TargetMzCache cache;
    CancelFlag cancel;
    PAL::RecordingEventHandler recorder;
    double mz = 500.0;
    const std::set<int16_t> charges =
        ScanGroupColln::precursorCharges(scans->begin(), *scans, options, FeatureFlags(false), mz, false, cache,
                                         cancel, recorder.socket(), raxoeng::ProgressPtr());
    EXPECT_EQ(charges, c.expected) << c.name;
    EXPECT_EQ(mz, 500.0) << c.name;
    EXPECT_EQ(cache.fitCount(), 0u) << c.name;
    EXPECT_EQ(countOf(recorder.logMessageIds(), c.expectedLog), 1u) << c.name;

    // A scan without a candidate charge makes no group.
    const Outcome out = aggregate(scans, options);
    EXPECT_EQ(out.ids.size(), c.expected.size()) << c.name;
  }
}

TEST(SurveyCache, FiveMsmsScansOfOneSurveyScanFetchItOnce)
{
  TestRun run;
  const std::vector<job_test::Envelope> survey = {
      {450.25, 2, 20000.0, 0.3}, {520.3, 3, 20000.0, 0.3}, {610.3, 2, 18000.0, 0.3},
      {705.4, 2, 16000.0, 0.3},  {850.5, 3, 15000.0, 0.3}};
  run.ms1(1, survey);
  for (uint32_t i = 0; i < survey.size(); ++i) run.ms2(2 + i, survey[i].mz, raxoeng::kUnknownCharge, 1);
  run.ms1(7, {{640.3, 2, 20000.0, 0.3}});
  run.ms2(8, 640.3, raxoeng::kUnknownCharge, 7);

  ProcOpts options = job_test::groupingOptions(0, 0);
  options.setPrecursorChargeSources(kMsms, {raxoeng::kChargeSourceSurveyScan});
  options.setMaxPeakCharge(raxoeng::optionScanType(1), 3);
  const Outcome out = aggregate(run.all(), options);

  EXPECT_EQ(run.source->fetches(1), 1);  // the survey fit; grouping fetches no other spectrum
  EXPECT_EQ(run.source->fetches(7), 1);
  EXPECT_EQ(countOf(out.logIds, 0x4C030062), 6u);
  // Precursors whose envelope the survey fit matched take its charge.
  EXPECT_GE(countOf(out.logIds, 0x4C03000F), 4u);
  for (std::size_t i = 0; i < out.ids.size(); ++i) {
    if (out.scans[i] == std::vector<uint32_t>{3}) {
      EXPECT_EQ(out.charges[i], 3);
    }
  }
}

// A precursor whose file gives no charge takes the charge its survey scan's envelope shows, at
// the engine's MS options (maximum peak charge 1): the survey fit asked for a charge sees the
// charges the MS/MS options allow for a precursor, never only 1, which labelled every such
// precursor 1+.
TEST(SurveyCache, ChargeFitSeesTheChargesTheMsmsOptionsAllow)
{
  struct Case {
    const char* name;
    int16_t msmsMaxCharge;
    int16_t defaultMax;
  };
  const std::vector<Case> cases = {{"engine defaults", 2, 3}, {"MS/MS maximum charge 4", 4, 3},
                                   {"default charges up to 4", 2, 4}};
  const std::vector<job_test::Envelope> survey = {
      {450.25, 2, 20000.0, 0.3}, {520.3, 3, 20000.0, 0.3}, {610.3, 2, 18000.0, 0.3}, {850.5, 3, 15000.0, 0.3}};
  for (const Case& c : cases) {
    TestRun run;
    run.ms1(1, survey);
    for (uint32_t i = 0; i < survey.size(); ++i) run.ms2(2 + i, survey[i].mz, raxoeng::kUnknownCharge, 1);
    ProcOpts options = job_test::groupingOptions(0, 0);
    options.setMaxPeakCharge(raxoeng::optionScanType(1), 1);  // the engine's default
    options.setMaxPeakCharge(kMsms, c.msmsMaxCharge);
    options.setPrecursorDefaultChargeRange(kMsms, 2, c.defaultMax);
    options.setPrecursorChargeSources(kMsms, {raxoeng::kChargeSourceFile, raxoeng::kChargeSourceSurveyScan});
    const Outcome out = aggregate(run.all(), options);
    EXPECT_EQ(countOf(out.logIds, 0x4C03000F), survey.size()) << c.name;  // every charge from the survey fit
    for (std::size_t i = 0; i < out.ids.size(); ++i) {
      if (out.scans[i].size() != 1 || out.scans[i][0] < 2) continue;
      EXPECT_EQ(out.charges[i], survey[out.scans[i][0] - 2].charge) << c.name << ", scan " << out.scans[i][0];
    }
    EXPECT_EQ(out.ids.size(), 1u + survey.size()) << c.name;
  }
}

// A centroided survey scan whose centroids lie never closer than about 0.6 (an ion trap's
// unit-resolution survey) could not have shown a 2+ envelope: its answer 1 tells nothing, and
// the precursor takes the default charges; so does an answer 2 from a survey that never lists
// centroids closer than 0.5. A survey whose centroids show finer spacings elsewhere can tell.
// The centroids are uncentroided narrowly enough (0.05) that only their spacing limits what
// the survey shows (the width's own limit is the test after the next).
TEST(SurveyCache, CentroidedSurveyTooCoarseForTheNextChargeGivesNoCharge)
{
  struct Case {
    const char* name;
    raxoeng::SpectrumPoints survey;
    std::set<int16_t> expected;
  };
  const std::vector<Case> cases = {
      {"centroids 1.0 apart, nothing closer than 0.6",
       {{441.72, 12000.0}, {442.48, 6000.0}, {443.55, 24000.0}, {444.32, 7000.0}, {445.35, 120000.0},
        {446.30, 58000.0}, {447.34, 30000.0}, {448.51, 9000.0}},
       {2, 3}},
      {"a 2+ envelope 0.5 apart, 3+ and 4+ ones elsewhere",
       {{400.2, 9000.0}, {400.53, 6000.0}, {445.35, 120000.0}, {445.85, 90000.0}, {446.35, 40000.0},
        {446.85, 12000.0}, {520.3, 9000.0}, {520.55, 7000.0}, {520.8, 3000.0}},
       {2}},
      {"the same without the finer envelopes", {{445.35, 120000.0}, {445.85, 90000.0}, {446.35, 40000.0}, {446.85, 12000.0}},
       {2, 3}},
  };
  for (const Case& c : cases) {
    TestRun run;
    run.ms1(1);
    run.source->spectra[1] = c.survey;
    run.source->formats[1] = 0;
    run.ms2(2, 445.35, raxoeng::kUnknownCharge, 1);
    ProcOpts options = job_test::groupingOptions(0, 0);
    options.setMaxPeakCharge(raxoeng::optionScanType(1), 1);
    options.setPrecursorChargeSources(kMsms, {raxoeng::kChargeSourceSurveyScan});
    options.setUncentroidingHalfWidth(raxoeng::optionScanType(1), 0.05);
    options.setUncentroidingPointsPerDa(raxoeng::optionScanType(1), 50);
    const PAL::SmartPtr<raxoeng::ScanCollection> scans = run.all();
    auto position = scans->begin();
    scans->advance(position);
    raxoeng::TargetMzCache cache;
    CancelFlag cancel;
    double mz = 445.35;
    const std::set<int16_t> charges = ScanGroupColln::precursorCharges(
        position, *scans, options, FeatureFlags(false), mz, true, cache, cancel, {}, raxoeng::ProgressPtr());
    EXPECT_EQ(charges, c.expected) << c.name;
    EXPECT_EQ(cache.fitCount(), 1u) << c.name;
  }
}

namespace {

// The charges the survey scan 1 gives the precursor `mz` of MS/MS scan 2, with the survey as
// the only charge source, at the engine's 3 Da precursor tolerance.
std::set<int16_t> surveyCharges(TestRun& run, double mz, const ProcOpts& options)
{
  run.ms2(2, mz, raxoeng::kUnknownCharge, 1);
  const PAL::SmartPtr<raxoeng::ScanCollection> scans = run.all();
  auto position = scans->begin();
  scans->advance(position);
  raxoeng::TargetMzCache cache;
  CancelFlag cancel;
  double precursorMz = mz;
  return ScanGroupColln::precursorCharges(position, *scans, options, FeatureFlags(false), precursorMz, true,
                                          cache, cancel, {}, raxoeng::ProgressPtr());
}

ProcOpts surveyChargeOptions()
{
  ProcOpts options = job_test::groupingOptions(0, 0);
  options.setMaxPeakCharge(raxoeng::optionScanType(1), 1);  // the engine's default
  options.setPrecursorChargeSources(kMsms, {raxoeng::kChargeSourceSurveyScan});
  options.setPrecursorMZTolerance(kMsms, 3.0);  // the engine's default
  return options;
}

}  // namespace

// The precursor m/z is the isotope peak the instrument picked: the survey fit gives it the charge
// of the envelope that holds it, never that of a taller neighbour within the 3 Da tolerance,
// and where no envelope holds it the default charges apply.
TEST(SurveyCache, PrecursorTakesTheChargeOfTheEnvelopeThatHoldsItsMz)
{
  struct Case {
    const char* name;
    std::vector<job_test::Envelope> survey;
    double precursorMz;
    std::set<int16_t> expected;
  };
  const std::vector<Case> cases = {
      {"a taller 3+ neighbour 1.5 above", {{700.4, 2, 8000.0, 0.3}, {701.9, 3, 40000.0, 0.3}}, 700.4, {2}},
      {"a taller 2+ neighbour 1.8 below", {{698.6, 2, 40000.0, 0.3}, {700.4, 3, 8000.0, 0.3}}, 700.4, {3}},
      {"the second isotope picked", {{700.4, 2, 8000.0, 0.3}, {701.9, 3, 40000.0, 0.3}}, 700.9015, {2}},
      {"no envelope at the precursor m/z", {{701.9, 3, 40000.0, 0.3}}, 700.4, {2, 3}},
      {"alone", {{700.4, 2, 8000.0, 0.3}}, 700.4, {2}},
      // Sampled every 0.1, narrow peaks: the fit may place the monoisotopic peak one isotope high.
      {"3+, narrow peaks at 10 points per Da", {{602.27639, 3, 40000.0, 0.075}}, 602.27639, {3}},
      {"2+, narrow peaks at 10 points per Da", {{602.27639, 2, 40000.0, 0.075}}, 602.27639, {2}},
  };
  for (const Case& c : cases) {
    TestRun run;
    run.ms1(1, c.survey);
    EXPECT_EQ(surveyCharges(run, c.precursorMz, surveyChargeOptions()), c.expected) << c.name;
  }
}

namespace {

// A centroided survey: one centroid per isotope term of every envelope (down to 2% of its
// tallest), as an instrument centroids it.
raxoeng::SpectrumPoints centroidedSurvey(const std::vector<job_test::Envelope>& envelopes)
{
  raxoeng::SpectrumPoints points;
  std::vector<double> terms;
  for (const job_test::Envelope& e : envelopes) {
    raxoeng::isotopeEnvelope(e.mz * e.charge, terms);
    const double top = *std::max_element(terms.begin(), terms.end());
    for (std::size_t k = 0; k < terms.size(); ++k) {
      if (terms[k] < 0.02 * top) continue;
      points.push_back({e.mz + static_cast<double>(k) * raxoeng::Signal::kIsotopeSpacing / e.charge,
                        e.total * terms[k] / top});
    }
  }
  std::sort(points.begin(), points.end(), [](const raxoeng::DsPoint& a, const raxoeng::DsPoint& b) { return a.mz < b.mz; });
  return points;
}

}  // namespace

// A centroided survey tells a precursor's charge by its centroids' own spacing (1.0, 0.5, 0.33
// apart), whatever width it is uncentroided to for the fit: at the engine's half-width of 0.2
// the Gaussians of a 3+ envelope merge into one broad peak, yet its centroids still show 3, and
// a 1+ precursor's centroids 1.0 apart show 1 (both took the default charges 2 and 3 when the
// survey could only tell what its uncentroided copy resolved). Where the centroids show no
// spacing (a lone centroid) the default charges apply.
TEST(SurveyCache, CentroidedSurveyTellsTheChargeItsCentroidsShowAtAnyWidth)
{
  struct Case {
    const char* name;
    int16_t charge;  // of the precursor's envelope; 0: a lone centroid
    std::set<int16_t> expected;
  };
  const std::vector<Case> cases = {
      {"1+", 1, {1}}, {"2+", 2, {2}}, {"3+", 3, {3}}, {"a lone centroid", 0, {2, 3}}};
  // Envelopes of finer spacing elsewhere: the survey's centroids can show charges up to 4.
  const std::vector<job_test::Envelope> others = {{450.27, 4, 20000.0, 0.0}, {810.40, 2, 30000.0, 0.0}};
  for (const double halfWidth : {0.2, 0.02}) {
    for (const Case& c : cases) {
      std::vector<job_test::Envelope> envelopes = others;
      if (c.charge > 0) envelopes.push_back({652.30, c.charge, 60000.0, 0.0});
      raxoeng::SpectrumPoints survey = centroidedSurvey(envelopes);
      if (c.charge == 0) {
        survey.push_back({652.30, 60000.0});
        std::sort(survey.begin(), survey.end(),
                  [](const raxoeng::DsPoint& a, const raxoeng::DsPoint& b) { return a.mz < b.mz; });
      }
      TestRun run;
      run.ms1(1);
      run.source->spectra[1] = survey;
      run.source->formats[1] = 0;
      ProcOpts options = surveyChargeOptions();
      options.setUncentroidingHalfWidth(raxoeng::optionScanType(1), halfWidth);
      options.setUncentroidingPointsPerDa(raxoeng::optionScanType(1), halfWidth < 0.1 ? 100 : 10);
      EXPECT_EQ(surveyCharges(run, 652.30, options), c.expected) << c.name << ", half-width " << halfWidth;
    }
  }
}

// Centroids that carry m/z errors of 20 ppm (taken from generated surveys): the 2+ and 3+
// envelopes' own steps lie just past the spacing's tolerance, and their isotopes two and three
// apart make chains at 1. The spacing shows no charge (never 1+): the precursor's own charge
// is among those its list states, at the engine's half-width (0.2, the default charges) and at
// 0.02 (where the fitted charge may be told, as before the spacing was read).
TEST(SurveyCache, CentroidedSurveyWithMzErrorsNeverReadsAHigherChargeAsALowerOne)
{
  struct Case {
    const char* name;
    raxoeng::SpectrumPoints survey;
    double mz;
    int16_t charge;
  };
  const std::vector<Case> cases = {
      {"2+",
       {{1346.1664, 1850.0}, {1346.6332, 3194.0}, {1347.168, 2757.0}, {1347.583, 1289.0}, {1347.6545, 1587.0},
        {1348.2208, 685.0}, {1348.6366, 236.0}, {1348.6403, 1114.0}},
       1346.1664,
       2},
      {"3+",
       {{1162.568, 1065.0}, {1162.8606, 2381.0}, {1163.1718, 2662.0}, {1163.538, 1984.0}, {1163.8564, 1109.0},
        {1164.2076, 496.0}},
       1162.568,
       3},
  };
  for (const double halfWidth : {0.2, 0.02}) {
    for (const Case& c : cases) {
      TestRun run;
      run.ms1(1);
      run.source->spectra[1] = c.survey;
      run.source->formats[1] = 0;
      ProcOpts options = surveyChargeOptions();
      options.setUncentroidingHalfWidth(raxoeng::optionScanType(1), halfWidth);
      options.setUncentroidingPointsPerDa(raxoeng::optionScanType(1), halfWidth < 0.1 ? 100 : 10);
      const std::set<int16_t> charges = surveyCharges(run, c.mz, options);
      EXPECT_EQ(charges.count(c.charge), 1u) << c.name << ", half-width " << halfWidth;
      EXPECT_EQ(charges.count(1), 0u) << c.name << ", half-width " << halfWidth;
    }
  }
}

// Precursors of 1+, 2+ and 3+ under one centroided survey, at the engine's options (MS/MS
// maximum peak charge 2, default charges 2 and 3, half-width 0.2): each list states its
// precursor's own charge, and the precursor of 1+ gets a list of its own.
TEST(SurveyCache, CentroidedSurveyOfMixedChargesGivesEachPrecursorItsChargeAtTheDefaults)
{
  const std::vector<job_test::Envelope> envelopes = {
      {520.28, 2, 40000.0, 0.0}, {652.30, 1, 60000.0, 0.0}, {760.71, 3, 50000.0, 0.0}, {905.45, 1, 20000.0, 0.0}};
  TestRun run;
  run.ms1(1);
  run.source->spectra[1] = centroidedSurvey(envelopes);
  run.source->formats[1] = 0;
  for (uint32_t i = 0; i < envelopes.size(); ++i) run.ms2(2 + i, envelopes[i].mz, raxoeng::kUnknownCharge, 1);
  ProcOpts options = job_test::groupingOptions(0, 0);
  const ProcOpts defaults;
  for (int16_t level = 1; level <= 2; ++level) {
    const raxoeng::ScanType st = raxoeng::optionScanType(level);
    options.setMaxPeakCharge(st, defaults.maxPeakCharge(st));
    options.setUncentroidingHalfWidth(st, defaults.uncentroidingHalfWidth(st));
    options.setUncentroidingPointsPerDa(st, defaults.uncentroidingPointsPerDa(st));
  }
  options.setPrecursorChargeSources(kMsms, defaults.precursorChargeSources(kMsms));
  const Outcome out = aggregate(run.all(), options);
  std::map<uint32_t, std::set<int16_t>> charges;
  for (std::size_t i = 0; i < out.ids.size(); ++i) {
    if (out.scans[i].size() == 1 && out.scans[i][0] >= 2) charges[out.scans[i][0]].insert(out.charges[i]);
  }
  for (uint32_t i = 0; i < envelopes.size(); ++i) {
    EXPECT_EQ(charges[2 + i], std::set<int16_t>{envelopes[i].charge}) << "precursor " << envelopes[i].mz;
  }
}

TEST(SurveyCache, MissingSurveyScanIsWarnedOnceAndNotRetried)
{
  TestRun run;
  run.ms1(1);
  run.ms2(2, 600.3, raxoeng::kUnknownCharge, 40);
  run.ms2(3, 600.3, raxoeng::kUnknownCharge, 40);
  run.ms2(4, 600.3, raxoeng::kUnknownCharge);  // no survey scan at all
  ProcOpts options = job_test::groupingOptions(0, 0);
  options.setPrecursorChargeSources(kMsms, {raxoeng::kChargeSourceSurveyScan});
  const Outcome out = aggregate(run.all(), options);
  EXPECT_EQ(countOf(out.logIds, 0x8C02000C), 1u);
  EXPECT_EQ(countOf(out.logIds, 0x4C030010), 3u);  // every scan falls back to the defaults
  EXPECT_EQ(out.ids.size(), 1u + 3u * 2u);
}

// A survey scan whose spectrum is too large for its grid is reported once and gives nothing,
// as a missing one does: the aggregation goes on and its MS/MS scans take the default charges.
TEST(SurveyCache, SurveySpectrumPastTheGridCeilingIsWarnedOnceAndGivesNothing)
{
  const std::string folder = makeTestFolderWithRegistry("survey_ceiling");
  setEngineSetting(L"MaxGridPoints", 20000);
  TestRun run;
  run.ms1(1);
  // Centroids from m/z 300 to 3000: uncentroided at 10 points per Da, about 27000 points.
  run.source->spectra[1].push_back({3000.0, 50.0});
  run.source->formats[1] = 0;
  run.ms2(2, 600.3, raxoeng::kUnknownCharge, 1);
  run.ms2(3, 600.3, raxoeng::kUnknownCharge, 1);
  ProcOpts options = job_test::groupingOptions(0, 0);
  options.setPrecursorChargeSources(kMsms, {raxoeng::kChargeSourceSurveyScan});
  const Outcome out = aggregate(run.all(), options);
  EXPECT_EQ(countOf(out.logIds, raxoeng::GridCeiling::kMessageId), 1u);
  EXPECT_EQ(run.source->fetches(1), 1);
  EXPECT_EQ(countOf(out.logIds, 0x4C030010), 2u);  // both scans fall back to the defaults
  EXPECT_EQ(out.ids.size(), 1u + 2u * 2u);
  std::filesystem::remove_all(folder);
}

TEST(Aggregation, TimeDomainLeavesHigherLevelsOut)
{
  TestRun run;
  run.ms1(1);
  run.ms2(2, 500.0, 2);
  run.add(3, raxoeng::ScanType(0, 3, 0), 400.0, 2, 2, job_test::profile({}));
  run.ms2(4, 500.1, 2);
  const Outcome out = aggregate(run.all(), job_test::groupingOptions(0, 2));
  EXPECT_EQ(out.scans, (std::vector<std::vector<uint32_t>>{{2, 4}}));
  EXPECT_EQ(countOf(out.logIds, 0x4C020025), 1u);
  EXPECT_EQ(countOf(out.logIds, 0x4C03000C), 2u);  // the MS1 and the MS3 scan
}

// ---- time-domain grouping at scale ------------------------------------------------------------

namespace {

// The time-domain grouping as a walk over every group still open, in sequence order: each
// candidate charge of a scan joins the first group that takes it, and a group whose last scan
// lies more than MaxIntermediateScans cycles back is passed over from then on.
std::vector<std::vector<uint32_t>> walkTimeDomain(const PAL::SmartPtr<raxoeng::ScanCollection>& scans,
                                                  const ProcOpts& options, std::vector<int16_t>& charges)
{
  const PAL::SmartPtr<ProcOpts> shared(new ProcOpts(options));
  std::vector<ScanGroupColln::GroupPtr> groups;
  raxoeng::TargetMzCache cache;
  CancelFlag cancel;
  std::size_t firstOpen = 0;
  for (auto it = scans->begin(); it != scans->end(); scans->advance(it)) {
    const PAL::SmartPtr<raxoeng::Scan>& scan = *it;
    if (!scan->isValid() || scan->scanType().msLevel != 2 || !scan->hasSpectrumData()) continue;
    double mz = scan->precursorMz();
    std::set<int16_t> left = ScanGroupColln::precursorCharges(it, *scans, *shared, FeatureFlags(false), mz, false,
                                                              cache, cancel, {}, raxoeng::ProgressPtr());
    bool reachable = false;
    for (std::size_t i = firstOpen; i < groups.size() && !left.empty(); ++i) {
      const int64_t last = groups[i]->lastCycle();
      if (scan->cycle() > last && scan->cycle() - last - 1 > options.maxIntermediateScans()) {
        if (!reachable) ++firstOpen;
        continue;
      }
      reachable = true;
      const int16_t charge = groups[i]->precursorCharge();
      if (left.count(charge) != 0 && groups[i]->tryAddScan(scan, mz, charge, {})) left.erase(charge);
    }
    for (int16_t charge : left) {
      ScanGroupColln::GroupPtr group(new raxoeng::ScanGroup(static_cast<int32_t>(groups.size()), shared));
      if (group->tryAddScan(scan, mz, charge, {})) groups.push_back(group);
    }
  }
  std::vector<std::vector<uint32_t>> result;
  charges.clear();
  for (const ScanGroupColln::GroupPtr& group : groups) {
    std::vector<uint32_t> ids;
    for (const auto& member : group->scans()) ids.push_back(member.first);
    result.push_back(ids);
    charges.push_back(group->precursorCharge());
  }
  return result;
}

// MS/MS scans with a survey scan every `surveyEvery` scans (0: none), their precursors drawn
// from a few values with jitter so that windows overlap and groups compete, with charge 2, 3 or
// unknown (then the default charges 2 and 3 both), and a few small spectra.
void addCrowdedRun(TestRun& run, uint32_t count, uint32_t surveyEvery, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, 5);
  std::uniform_real_distribution<double> jitter(-0.0009, 0.0009);
  const double centres[6] = {400.5, 400.5012, 612.25, 612.2503, 845.0, 1201.75};
  const int16_t chargeOf[3] = {2, 3, raxoeng::kUnknownCharge};
  const raxoeng::SpectrumPoints small = {{400.0, 1.0}, {400.1, 2.0}, {400.2, 5.0}, {400.3, 2.0}, {400.4, 1.0}};
  for (uint32_t id = 1; id <= count; ++id) {
    if (surveyEvery != 0 && id % surveyEvery == 1) {
      run.add(id, raxoeng::ScanType(0, 1, 0), 0.0, raxoeng::kUnknownCharge, raxoeng::kUnknownScanId, small);
      continue;
    }
    run.add(id, raxoeng::ScanType(0, 2, 0), centres[pick(rng)] + jitter(rng), chargeOf[pick(rng) % 3],
            raxoeng::kUnknownScanId, small);
  }
}

}  // namespace

TEST(Aggregation, TimeDomainGivesTheGroupsOfAWalkOverEveryOpenGroup)
{
  struct Case {
    uint32_t surveyEvery;
    double tolerance;
    uint32_t maxIntermediate;
  };
  const Case cases[] = {{0, 0.001, 2}, {0, 0.01, 0}, {4, 0.001, 0}, {4, 0.002, 1}, {7, 0.5, 3}, {3, 0.0005, 2}};
  uint32_t seed = 1;
  for (const Case& c : cases) {
    TestRun run;
    addCrowdedRun(run, 1500, c.surveyEvery, seed++);
    ProcOpts options = job_test::groupingOptions(0, 2);
    options.setPrecursorGroupingTolerance(c.tolerance);
    options.setMaxIntermediateScans(c.maxIntermediate);
    std::vector<int16_t> charges;
    const std::vector<std::vector<uint32_t>> expected = walkTimeDomain(run.all(), options, charges);
    const Outcome out = aggregate(run.all(), options);
    EXPECT_EQ(out.scans, expected) << c.surveyEvery << " " << c.tolerance << " " << c.maxIntermediate;
    EXPECT_EQ(out.charges, charges) << c.surveyEvery << " " << c.tolerance << " " << c.maxIntermediate;
    std::vector<int32_t> ids(expected.size());
    std::iota(ids.begin(), ids.end(), 0);
    EXPECT_EQ(out.ids, ids);
  }
}

TEST(Aggregation, TimeDomainWithoutSurveyScansGrowsWithItsScansNotTheirSquare)
{
  // 40,000 MS/MS scans and no survey scan: one cycle, so every group stays in reach. Walking
  // every group for every scan takes half a minute here; the grouping of four times the scans
  // must cost about four times as much, not sixteen.
  std::map<std::size_t, TestRun> runs;  // kept: the scans are the runs'
  std::map<std::size_t, PAL::SmartPtr<raxoeng::ScanCollection>> scansOf;
  for (const uint32_t count : {10000u, 40000u}) {
    TestRun& run = runs[count];
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> mz(400.0, 1600.0);
    const raxoeng::SpectrumPoints small = {{400.0, 1.0}, {400.1, 2.0}, {400.2, 5.0}, {400.3, 2.0}, {400.4, 1.0}};
    for (uint32_t id = 1; id <= count; ++id) run.add(id, raxoeng::ScanType(0, 2, 0), mz(rng), 2, raxoeng::kUnknownScanId, small);
    scansOf[count] = run.all();
    for (auto it = scansOf[count]->begin(); it != scansOf[count]->end(); scansOf[count]->advance(it)) (*it)->hasSpectrumData();
  }
  ProcOpts options = job_test::groupingOptions(0, 2);
  options.setPrecursorGroupingTolerance(0.001);
  const double growth = costGrowth(10000, 40000, [&](std::size_t count) {
    ScanGroupColln groups;
    CancelFlag cancel;
    groups.aggregate(scansOf[count], options, FeatureFlags(false), cancel, {}, raxoeng::ProgressPtr());
    EXPECT_GT(groups.size(), count * 7 / 8);
  }, 2);
  EXPECT_LT(growth, linearGrowthBound(10000, 40000));
}
