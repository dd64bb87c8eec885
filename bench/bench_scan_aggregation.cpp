// The two steps of the peak job before the fit whose cost follows the scans of a run, on runs
// served from memory (no plug-in, no file):
//   TimeDomainWithoutSurveys/n  time-domain grouping of n MS/MS scans and no survey scan (every
//                               scan in one cycle, so no group ever falls out of reach) at
//                               grouping tolerance 0.001, precursors spread over m/z 400-1600
//                               with one precursor in four repeated by the next scans
//   SumCentroidedScans/n        "sum all scans together" of n centroided MS1 scans of 5,000
//                               points each (m/z 300-2000, each scan its own values): the
//                               summed spectrum, prepared (uncentroided) for the fit
//   SumAdjacentProfileWindows/n "sum all scans together" of n MS1 profile scans (format 3, to
//                               be regridded), each one window of 1 Da next to the last
//                               (400-401, 401-402, ...) with data every 0.005 Da, on a grid of
//                               1,000 points per Da: the summed spectrum, prepared for the fit
//   SumWindowsWithGaps/n        as SumAdjacentProfileWindows, each window of 1 Da holding 100
//                               stretches of two points 0.001 apart every 0.01 Da, each on a
//                               level of its own, at an expected peak width of 0.002 (width range
//                               0.001-0.01): 99 gaps of each window recorded as not measured, the
//                               summed record about 100 stretches per window
// Each at n = 1x, 4x and 16x of a base size; the counters give the items per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "ds/datasource_intf.h"
#include "eng/cancel_flag.h"
#include "eng/data_source_header.h"
#include "eng/scan_colln.h"
#include "eng/scan_group.h"
#include "eng/scan_group_colln.h"
#include "eng/scan_pool.h"
#include "eng/spectrum.h"

namespace {

// One spectrum per scan id, as a plug-in hands them over.
class MemorySource : public raxoeng::DataSourceIntf {
public:
  void openForBrowse(const std::wstring&, int32_t, const raxoeng::EventSocketPtr&) override {}
  raxoeng::ScanTable open(const std::wstring&, int32_t, const raxoeng::OpenParams&, const raxoeng::EventSocketPtr&,
                          const raxoeng::ProgressPtr&) override
  {
    return raxoeng::ScanTable(new std::vector<raxoeng::ScanHeader>(headers));
  }
  int32_t getSampleCount() override { return 1; }
  raxoeng::HeaderInfo getHeaderInfo() override { return raxoeng::HeaderInfo(); }
  bool isDataAcquisitionComplete() override { return true; }
  bool isCentroided() override { return centroided; }
  int32_t getExperimentType() override { return 0; }
  int32_t getTICStyle() override { return 1; }
  void getRawSpecInfo(uint32_t id, raxoeng::RawSpecInfo& info) override
  {
    info.pointCount = static_cast<int32_t>(spectra[id].size());
    info.centroided = centroided;
  }
  raxoeng::DsSpectrumPtr getRawSpectrum(uint32_t id, const raxoeng::EventSocketPtr&) override
  {
    raxoeng::DsSpectrumPtr record(new raxoeng::DsSpectrum());
    record->formatCode = centroided ? 0 : profileFormat;
    record->profileState = centroided ? -1 : (profileFormat == 1 ? 0 : 1);
    record->stepValue = centroided || profileFormat != 1 ? 0.0 : 0.1;
    *record->points = spectra[id];
    return record;
  }

  bool centroided = false;
  // The format code of profile spectra: 1 (a linear grid of step 0.1) or 3 (to be regridded).
  int32_t profileFormat = 1;
  std::vector<raxoeng::ScanHeader> headers;
  std::map<uint32_t, raxoeng::SpectrumPoints> spectra;
};

struct Run {
  PAL::SmartPtr<MemorySource> source{new MemorySource()};
  PAL::SmartPtr<raxoeng::ScanCollection> scans;

  void add(uint32_t id, int16_t level, double mz, int16_t charge, const raxoeng::SpectrumPoints& points)
  {
    raxoeng::ScanHeader header;
    header.id = id;
    header.scanType = raxoeng::ScanType(0, level, 0);
    header.retentionTime = 0.5 * id;
    header.intensity = 1000.0;
    header.precursorMz = mz;
    header.precursorCharge = charge;
    header.precursorId = raxoeng::kUnknownScanId;
    source->headers.push_back(header);
    source->spectra[id] = points;
  }
  void finish()
  {
    raxoeng::ScanTable table(new std::vector<raxoeng::ScanHeader>(source->headers));
    PAL::SmartPtr<raxoeng::ScanPool> pool(new raxoeng::ScanPool(
        PAL::SmartPtr<raxoeng::DataSourceIntf>(source), table, 1, L"",
        PAL::SmartPtr<raxoeng::DataSourceHeader>(new raxoeng::DataSourceHeader(raxoeng::HeaderInfo())),
        raxoeng::EventSocketPtr()));
    scans.reset(new raxoeng::ScanCollection(pool));
  }
};

const raxoeng::SpectrumPoints kSmallProfile = {{400.0, 1.0}, {400.1, 2.0}, {400.2, 5.0}, {400.3, 2.0}, {400.4, 1.0}};

// Groups the run's scans by `options` and sums the largest group at each iteration: the whole
// road from the scans to the group's spectrum. `points` is the count of points summed.
void sumLargestGroup(benchmark::State& state, Run& run, const raxoeng::ProcOpts& options, int64_t points)
{
  raxoeng::CancelFlag cancel;
  raxoeng::ScanGroupColln colln;
  colln.aggregate(run.scans, options, raxoeng::FeatureFlags(false), cancel, raxoeng::EventSocketPtr(),
                  raxoeng::ProgressPtr());
  const raxoeng::ScanGroupColln::GroupPtr group = colln.largestGroup();
  std::size_t summed = 0;
  for (auto _ : state) {
    const PAL::SmartPtr<raxoeng::Spectrum> spectrum = group->spectrum(raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
    summed = spectrum->points().size();
  }
  state.counters["grid_points"] = static_cast<double>(summed);
  state.SetItemsProcessed(state.iterations() * points);
}

void TimeDomainWithoutSurveys(benchmark::State& state)
{
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  Run run;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> mz(400.0, 1600.0);
  double repeated = mz(rng);
  for (uint32_t id = 1; id <= count; ++id) {
    if (id % 4 == 1) repeated = mz(rng);
    run.add(id, 2, id % 4 == 1 ? repeated : (id % 4 == 2 ? repeated + 0.0004 : mz(rng)), 2, kSmallProfile);
  }
  run.finish();
  raxoeng::ProcOpts options;
  const raxoeng::ScanType msms = raxoeng::optionScanType(2);
  options.setAggregationMethod(msms, 2);
  options.setPrecursorGroupingTolerance(0.001);
  options.setMinScansInGroup(1);
  raxoeng::CancelFlag cancel;
  std::size_t groups = 0;
  for (auto _ : state) {
    raxoeng::ScanGroupColln colln;
    colln.aggregate(run.scans, options, raxoeng::FeatureFlags(false), cancel, raxoeng::EventSocketPtr(),
                    raxoeng::ProgressPtr());
    groups = colln.size();
  }
  state.counters["groups"] = static_cast<double>(groups);
  state.SetItemsProcessed(state.iterations() * count);
}

void SumCentroidedScans(benchmark::State& state)
{
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  const std::size_t points = 5000;
  Run run;
  run.source->centroided = true;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> mz(300.0, 2000.0);
  std::uniform_real_distribution<double> intensity(10.0, 1000.0);
  for (uint32_t id = 1; id <= count; ++id) {
    std::vector<double> values(points);
    for (double& value : values) value = mz(rng);
    std::sort(values.begin(), values.end());
    raxoeng::SpectrumPoints spectrum;
    spectrum.reserve(points);
    for (double value : values) spectrum.push_back({value, intensity(rng)});
    run.add(id, 1, 0.0, raxoeng::kUnknownCharge, spectrum);
  }
  run.finish();
  raxoeng::ProcOpts options;
  options.setAggregationMethod(raxoeng::optionScanType(1), 1);
  sumLargestGroup(state, run, options, count * static_cast<int64_t>(points));
}

// "Sum all scans together" of n adjacent MS1 profile windows of 1 Da (format 3, to be regridded
// at 1,000 points per Da, with the `options` given besides): `window` gives the points of the
// window of scan `id` from m/z `start`.
void sumAdjacentWindows(benchmark::State& state, raxoeng::ProcOpts options,
                        const std::function<raxoeng::SpectrumPoints(double, uint32_t)>& window)
{
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  Run run;
  run.source->profileFormat = 3;
  int64_t points = 0;
  for (uint32_t id = 1; id <= count; ++id) {
    const raxoeng::SpectrumPoints spectrum = window(400.0 + static_cast<double>(id - 1), id);
    points += static_cast<int64_t>(spectrum.size());
    run.add(id, 1, 0.0, raxoeng::kUnknownCharge, spectrum);
  }
  run.finish();
  const raxoeng::ScanType ms = raxoeng::optionScanType(1);
  options.setAggregationMethod(ms, 1);
  options.setRegriddingPointsPerDa(ms, 1000);
  sumLargestGroup(state, run, options, points);
}

void SumAdjacentProfileWindows(benchmark::State& state)
{
  sumAdjacentWindows(state, raxoeng::ProcOpts(), [](double start, uint32_t id) {
    raxoeng::SpectrumPoints spectrum;
    for (uint32_t k = 0; k < 200; ++k) {
      spectrum.push_back({start + 0.005 * k, 100.0 + static_cast<double>((k * 37 + id * 11) % 500)});
    }
    return spectrum;
  });
}

void SumWindowsWithGaps(benchmark::State& state)
{
  raxoeng::ProcOpts options;
  options.setPeakWidthRange(0.001, 0.002, 0.01);
  sumAdjacentWindows(state, options, [](double start, uint32_t id) {
    raxoeng::SpectrumPoints spectrum;
    for (uint32_t k = 0; k < 100; ++k) {
      const double level = 100.0 + static_cast<double>((k * 37 + id * 11) % 500);
      spectrum.push_back({start + 0.01 * k, level});
      spectrum.push_back({start + 0.01 * k + 0.001, level});
    }
    return spectrum;
  });
}

}  // namespace

BENCHMARK(SumWindowsWithGaps)->Arg(400)->Arg(1600)->Arg(6400)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SumAdjacentProfileWindows)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TimeDomainWithoutSurveys)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(SumCentroidedScans)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
