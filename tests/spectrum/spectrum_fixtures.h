/*
 * Turns plain numbers into spectra, and failures into values a test can compare. makeSpectrum
 * wraps what record builds with a scan type and options, and a test can then call prepare on it
 * inside the lambda given to appErrorCode. The helpers keep no state between calls, so each call
 * builds a fresh record and spectrum.
 */
#pragma once
// Small builders shared by the spectrum tests: plug-in records, spectra, expected failures.

#include <functional>
#include <string>
#include <vector>

#include "ds/ds_spectrum.h"
#include "ds/types.h"
#include "eng/proc_opts.h"
#include "eng/spectrum.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/smart_ptr.h"

namespace spectrum_test {

using raxoeng::SpectrumPoint;
using raxoeng::SpectrumPoints;

inline raxoeng::ScanType ms1() { return raxoeng::ScanType(0, 1, 0); }
inline raxoeng::ScanType ms2() { return raxoeng::ScanType(0, 2, 0); }

// Assigns into the point list the new record already holds, so the caller's list stays untouched;
// gridState ends up in profileState.
inline PAL::SmartPtr<raxoeng::DsSpectrum> record(int32_t format, int32_t gridState, double stepping,
                                                 const SpectrumPoints& points)
{
  PAL::SmartPtr<raxoeng::DsSpectrum> r(new raxoeng::DsSpectrum());
  r->formatCode = format;
  r->profileState = gridState;
  r->stepValue = stepping;
  *r->points = points;
  return r;
}

inline PAL::SmartPtr<raxoeng::Spectrum> makeSpectrum(int32_t format, int32_t gridState, double stepping,
                                                     const SpectrumPoints& points,
                                                     const raxoeng::ProcOpts& options = raxoeng::ProcOpts(),
                                                     const raxoeng::ScanType& type = ms1(),
                                                     double precursorMz = 0.0, int16_t charge = 32767,
                                                     const raxoeng::EventSocketPtr& log = raxoeng::EventSocketPtr())
{
  return PAL::SmartPtr<raxoeng::Spectrum>(new raxoeng::Spectrum(record(format, gridState, stepping, points), type,
                                                                precursorMz, charge, options, log));
}

// Only AssertFailure is caught; an unrelated exception escapes to the caller. The fixed text for a
// normal return makes a comparison with an expected message fail.
inline std::wstring assertText(const std::function<void()>& f)
{
  try {
    f();
  } catch (const PAL::AssertFailure& e) {
    return e.message();
  }
  return L"(no failure)";
}

// 0 stands for a normal return, so a test can expect it for accepted input.
inline int32_t appErrorCode(const std::function<void()>& f)
{
  try {
    f();
  } catch (const PAL::AppError& e) {
    return e.hresult();
  }
  return 0;
}

inline double intensitySum(const SpectrumPoints& points)
{
  double sum = 0.0;
  for (const SpectrumPoint& p : points) sum += p.intensity;
  return sum;
}

}  // namespace spectrum_test
