// The fragment-spectrum calibrators (PSD, LIFT, Lift2) over a spectrum of 500,000 points: the
// vector mass-to-raw and raw-to-mass conversions, whose inverse searches start each point from
// the previous one. Points per second are reported as items per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "ntb/calibrator.h"
#include "ntb/lift2_calibration_constants.h"
#include "ntb/lift_calibration_constants.h"
#include "ntb/psd_calibration_constants.h"

namespace {

using namespace ZDAL::NTB;

// Shared by the index windows, the generated inputs and the item counts, so changing it here keeps
// them in step.
const int kPoints = 500000;

// The time-of-flight base that all three calibrators build on, so their results differ by their
// own constants alone.
CTOFCalibrationConstants tof()
{
  CTOFCalibrationConstants constants;
  constants.delay = 2000.0;
  constants.m_timebase = 0.05;
  constants.c0 = 500.0;
  constants.c1 = 1.6e7;
  return constants;
}

// Apparent masses 36..196 over the 500,000 indices; true mass = sqrt(apparent mass).
CCalibrator psd()
{
  CPSDCalibrationConstants constants;
  constants.m_tofConstants = tof();
  constants.m_psdMode = 3;
  constants.m_refFull = 1.0;
  constants.m_urefl = 1.0;
  constants.m_parentMass = 150.0;
  constants.m_lowIndex = 0.0;
  // The last index, 499,999, since the indices made by raws() run from 0 to kPoints - 1.
  constants.m_highIndex = kPoints - 1;
  constants.m_coefficients = {0.0, 1.0};
  return CCalibrator(constants);
}

CCalibrator lift()
{
  CLIFTCalibrationConstants constants;
  // The final two arguments give the same index range as in psd().
  constants.SetAll({-5.0, 0.01, 0.001, 0.0, 1.6e-5}, 900.0, 1000.0, 60000.0, tof(), 900.0, 100.0, 0, kPoints - 1);
  return CCalibrator(constants);
}

CCalibrator lift2()
{
  CLift2CalibrationConstants constants;
  constants.m_tofConstants = tof();
  constants.m_derivedPolynomial.m_coefficients = {100.0, 250.0, 0.5};
  constants.m_derivedPolynomial.m_parentMass = 1000.0;
  constants.m_derivedPolynomial.m_rangeLow = 1.0;
  constants.m_derivedPolynomial.m_rangeHigh = 300.0;
  constants.m_derivedSecondPolynomial.m_coefficients = {0.01, 1.0001, 1e-8};
  constants.m_derivedSecondPolynomial.m_rangeHigh = 90000.0;
  constants.m_currentTLftCor = 100.0;
  constants.m_lift2Parameter = 1;
  // No index bounds are set here, unlike in the other two calibrators.
  constants.m_noIndexWindow = true;
  constants.m_liftDataSet = 1;
  constants.m_parentDataSet = 1;
  return CCalibrator(constants);
}

CCalibrator make(int64_t kind)
{
  // Any kind other than 6 or 7 falls through to lift2(), so a further ID registered below needs
  // its own branch here.
  if (kind == 6) return psd();
  return kind == 7 ? lift() : lift2();
}

// The raw values of the spectrum's indices.
std::vector<double> raws(CCalibrator& calibrator)
{
  std::vector<int32_t> indices(kPoints);
  for (int i = 0; i < kPoints; ++i) indices[i] = i;
  std::vector<double> values;
  calibrator.IndexToRaw(indices, values);
  return values;
}

void rawToMass(benchmark::State& state)
{
  CCalibrator calibrator = make(state.range(0));
  const std::vector<double> in = raws(calibrator);
  std::vector<double> masses;
  // This untimed call proves that the conversion succeeds before anything is measured. After
  // SkipWithError the loop body does not run, so a failing calibrator yields an error instead of a
  // misleadingly fast time.
  if (calibrator.RawToMass(in, masses) != 1) state.SkipWithError("the calibrator is not calibrated");
  for (auto _ : state) {
    calibrator.RawToMass(in, masses);
    benchmark::DoNotOptimize(masses.data());
  }
  // Each iteration converts the full vector, so 10 iterations count as 5,000,000 items.
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void massToRaw(benchmark::State& state)
{
  CCalibrator calibrator = make(state.range(0));
  std::vector<double> masses;
  // The masses come from the same calibrator's forward conversion, in index order, so the inverse
  // is asked for values that the calibration itself produced and neighbouring points follow one
  // another.
  calibrator.RawToMass(raws(calibrator), masses);
  std::vector<double> out;
  if (calibrator.MassToRaw(masses, out) != 1) state.SkipWithError("the calibrator is not calibrated");
  for (auto _ : state) {
    calibrator.MassToRaw(masses, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

// Argument: calibrator ID (6 PSD, 7 LIFT, 10 Lift2).
BENCHMARK(rawToMass)->ArgName("id")->Arg(6)->Arg(7)->Arg(10)->Unit(benchmark::kMillisecond);
// The argument reaches make() through state.range(0).
BENCHMARK(massToRaw)->ArgName("id")->Arg(6)->Arg(7)->Arg(10)->Unit(benchmark::kMillisecond);
