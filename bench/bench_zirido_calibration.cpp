// Time-of-flight calibration over a spectrum of 10^6 points: the vector raw-to-mass
// conversion and the facade's index-to-mass conversion, with the high-precision correction
// off and on. Points per second are reported as items per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "ntb/calibrator.h"
#include "ntb/tof_calibration_constants.h"

namespace {

const int kPoints = 1000000;

ZDAL::NTB::CCalibrator makeCalibrator(double c2, bool hpc)
{
  ZDAL::NTB::CTOFCalibrationConstants constants;
  constants.delay = 20000.0;
  constants.m_timebase = 0.5;
  constants.c0 = 500.0;
  constants.c1 = 1.6e7;
  constants.c2 = c2;
  ZDAL::NTB::CCalibrator calibrator(constants);
  if (hpc) calibrator.SetHPCData(ZDAL::NTB::CHPCData({0.01, 1e-5, 1e-9}, 0.0, 0.0, 500.0, 40000.0, true));
  return calibrator;
}

void rawToMass(benchmark::State& state)
{
  ZDAL::NTB::CCalibrator calibrator = makeCalibrator(state.range(0) != 0 ? 1e-3 : 0.0, state.range(1) != 0);
  std::vector<double> raws(kPoints);
  for (int i = 0; i < kPoints; ++i) raws[i] = 20000.0 + 0.5 * i;
  std::vector<double> masses;
  for (auto _ : state) {
    calibrator.RawToMass(raws, masses);
    benchmark::DoNotOptimize(masses.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void indexToMass(benchmark::State& state)
{
  ZDAL::NTB::CCalibrator calibrator = makeCalibrator(state.range(0) != 0 ? 1e-3 : 0.0, state.range(1) != 0);
  std::vector<double> masses;
  for (auto _ : state) {
    calibrator.IndexToMass(0, kPoints - 1, masses);
    benchmark::DoNotOptimize(masses.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

// Arguments: c2 non-zero, HPC on.
BENCHMARK(rawToMass)->ArgNames({"c2", "hpc"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(indexToMass)->ArgNames({"c2", "hpc"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
