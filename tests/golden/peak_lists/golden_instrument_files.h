#pragma once
// The time-of-flight data files of the peak-list golden cases, written by the test fixtures of
// their plug-ins (tests/ds_kratos, tests/ds_voyager) with a MALDI profile of golden_runs.h:
//   Axima  a data set (run, statistics, raw and calibration files) of one slot, 20,000 bins,
//          calibrated mass = 0.03 bin + 800
//   T2D    one zlib-compressed spectrum of float intensities, calibration type 1 (the one the
//          plug-in reads): m/z = x^2, x = (1 - sqrt(1 - 4 b sqrt(a) t)) / 2b over the bins' times
//   WIFF   an Analyst file and its ".scan" companion, written by that plug-in's fixture
//          (tests/ds_analyst): one period of a survey and two product-ion experiments, two
//          cycles of the profile scans of the mzXML cases as float pairs (scan kind 1)
//   XMASS  a TOF spectrum folder (acqus, procs, fid of 32-bit integers), written by the Zirido
//          plug-in's fixture: m/z = (t - ML2)^2 ML1 / 1e12 over t = DELAY + DW bin

#include <cmath>
#include <string>
#include <vector>

#include "axima_fixture.h"
#include "golden_runs.h"
#include "t2d_fixture.h"
#include "wiff_fixture.h"
#include "xmass_fixture.h"

namespace golden_runs {

// Writes <base>.run, .stats, .raw and .cal.
inline void writeAxima(const std::string& base)
{
  const uint32_t bins = 20000;
  std::vector<double> mz;
  for (uint32_t bin = 0; bin < bins; ++bin) mz.push_back(0.03 * bin + 800.0);
  const std::vector<double> intensities = binIntensities(mz, kMaldi, 0.06, 90);
  axima_fixture::DataSet set = axima_fixture::simpleDataSet();
  set.raw.clear();
  for (uint32_t first = 0; first < bins; first += 1000) {
    std::vector<uint32_t> block;
    for (uint32_t bin = first; bin < first + 1000; ++bin) block.push_back(static_cast<uint32_t>(intensities[bin]));
    set.raw += axima_fixture::dataBlock(block);
  }
  set.stats = {axima_fixture::StatsSpec{0, bins, false}};
  axima_fixture::CalibSpec calib;
  calib.coefficients = {0.0, 0.03, 800.0};
  set.calib = axima_fixture::calibRecordBytes(calib);
  axima_fixture::writeDataSet(base, set);
}

// Writes one T2D spectrum to `path`.
inline void writeT2d(const std::string& path)
{
  t2dtest::T2dSpec spec;
  spec.calibrationType = 1;
  spec.calT0 = 0.0;
  spec.calA = 1e-6;
  spec.calB = 1e-7;
  spec.firstTime = std::sqrt(800.0 / spec.calA);
  spec.timeStep = 0.5;
  const auto calibrated = [&](double t) {
    const double x = (1.0 - std::sqrt(1.0 - 4.0 * spec.calB * std::sqrt(spec.calA) * t)) / (2.0 * spec.calB);
    return x * x;
  };
  std::vector<double> mz;
  for (double t = spec.firstTime; calibrated(t) < 1400.0; t += spec.timeStep) mz.push_back(calibrated(t));
  spec.values.clear();
  for (const double value : binIntensities(mz, kMaldi, 0.06, 91)) spec.values.push_back(static_cast<float>(value));
  t2dtest::writeFile(path, t2dtest::buildT2d(spec));
}

// Writes an XMASS TOF spectrum folder at `path`: ML1 1.6e7, ML2 500, DELAY 7571, DW 0.1
// (about 22,800 bins from 800 to 1400).
inline void writeXmass(const std::string& path)
{
  const double ml1 = 1.6e7, ml2 = 500.0, delay = 7571.0, dw = 0.1;
  std::vector<double> mz;
  for (int bin = 0;; ++bin) {
    const double t = delay + dw * bin - ml2;
    const double value = t * t * ml1 / 1e12;
    if (value >= 1400.0) break;
    mz.push_back(value);
  }
  std::vector<int32_t> values;
  for (const double value : binIntensities(mz, kMaldi, 0.06, 92)) values.push_back(static_cast<int32_t>(value));
  zirido_test::XmassSpectrumFiles files = zirido_test::TofSpectrum(values);
  for (std::string& entry : files.acqus) {
    if (entry.rfind("DELAY=", 0) == 0) entry = "DELAY= 7571";
    if (entry.rfind("DW=", 0) == 0) entry = "DW= 0.1";
  }
  files.acqus.push_back("POLARI= 0");  // positive ions, as a MALDI run of peptides is
  zirido_test::WriteXmassSpectrum(path, files);
}

// Writes an Analyst WIFF file at `path` (and `path` + ".scan"): the survey scans and the first
// two MS/MS scans of each precursor of profileScans(true), the product scans' precursor and
// charge in the scan index (information-dependent acquisition).
inline void writeAnalystWiff(const std::string& path)
{
  using namespace wiff_fixture;
  SampleSpec sample;
  sample.periods = {periodOf({0, 9, 9})};
  sample.periods[0].experiments[0].ranges = {MassRangeSpec{590.0, 615.0, 0.01, true}};
  for (std::size_t e = 1; e < 3; ++e) sample.periods[0].experiments[e].ranges = {MassRangeSpec{250.0, 750.0, 0.02, true}};
  for (const Scan& s : profileScans(true)) {
    if (s.num == 4) continue;  // the third MS/MS scan of the first precursor: two per cycle
    ScanSpec scan;
    scan.kind = 1;
    std::vector<std::pair<float, float>> pairs;
    for (std::size_t i = 0; i + 1 < s.values.size(); i += 2) pairs.emplace_back(s.values[i], s.values[i + 1]);
    scan.data = floatPairs(pairs);
    scan.retentionMs = s.seconds * 1000.0;
    for (const auto& p : pairs) scan.intensity += p.second;
    scan.precursorMz = s.precursor;
    scan.precursorValue = s.charge;
    sample.scans.push_back(scan);
  }
  sample.scanCounts = {static_cast<int32_t>(sample.scans.size())};
  WiffSpec spec;
  spec.samples = {sample};
  wiff_fixture::writeWiff(spec, path);
}

}  // namespace golden_runs
