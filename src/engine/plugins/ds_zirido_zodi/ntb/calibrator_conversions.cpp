// The calibrator's point and vector conversions.
#include <cmath>
#include <new>

#include "ntb/calibrator.h"
#include "pal/thread_scratch.h"

namespace ZDAL::NTB {

namespace {

// The value of ppm errors that cannot be computed: 2 to the power 1023.
const double kNoPpmError = 8.98846567431158e307;

// The intermediate indices and raw values of an index-to-mass conversion live in per-thread
// scratch vectors (see PAL::threadScratch).
struct IndexScratchTag;
// The tag types are never defined; they serve only as template arguments that select one buffer
// per purpose, so the index list and the raw values of one conversion cannot share storage.
struct RawScratchTag;

// The vector outlives the call, so a user has to resize and overwrite it before reading anything
// from it.
std::vector<int32_t>& IndexScratch() { return PAL::threadScratch<int32_t, IndexScratchTag>(); }

std::vector<double>& RawScratch() { return PAL::threadScratch<double, RawScratchTag>(); }

}  // namespace

// Point conversions.

int32_t CCalibrator::RawToIndex(double raw)
{
  // Usable lets the call run with a recorded error other than 100, whereas the vector overload
  // needs error 1. Both the unusable case and an exception give index 0, and that 0 is not
  // clamped.
  return Guarded(int32_t(0), [&] { return Usable() ? ClampIndex(m_implementation->RawToIndex(raw)) : int32_t(0); });
}

double CCalibrator::RawToDIndex(double raw)
{
  // Finite comes before the clamp, so the clamp compares a real number. A value that is not finite
  // becomes the fill value first and is then clamped like other indices.
  return Guarded(0.0, [&] { return Usable() ? ClampIndex(Finite(m_implementation->RawToDIndex(raw))) : 0.0; });
}

double CCalibrator::RawToMass(double raw)
{
  return Guarded(0.0, [&] { return Usable() ? Finite(m_implementation->RawToMass(raw)) : 0.0; });
}

double CCalibrator::MassToRaw(double mass)
{
  return Guarded(0.0, [&] { return Usable() ? Finite(m_implementation->MassToRaw(mass)) : 0.0; });
}

double CCalibrator::IndexToRaw(int32_t index)
{
  // From an index the conversion needs error 1, not just a usable implementation. After a recorded
  // 103, for instance, this returns the fill value while RawToMass still runs.
  return Guarded(0.0, [&] { return Calibrated() ? Finite(m_implementation->IndexToRaw(index)) : m_invalidValue; });
}

double CCalibrator::DIndexToRaw(double index)
{
  return Guarded(0.0, [&] { return Calibrated() ? Finite(m_implementation->DIndexToRaw(index)) : m_invalidValue; });
}

double CCalibrator::AppMassToMass(double mass)
{
  // Finite has to run before the implementation's error is read, because Finite records its 103
  // there. The copied error then governs the facade: if it is not 1, the next conversion that
  // needs Calibrated returns the fill value without running.
  return Guarded(0.0, [&] {
    if (!Calibrated()) return m_invalidValue;
    const double result = Finite(m_implementation->AppMassToMass(mass));
    m_calibError = m_implementation->GetCalibrationError();
    return result;
  });
}

double CCalibrator::MassToAppMass(double mass)
{
  // The error is copied after the conversion, in the same order as in AppMassToMass, so one
  // failing point also blocks later calls that need error 1.
  return Guarded(0.0, [&] {
    if (!Calibrated()) return m_invalidValue;
    const double result = Finite(m_implementation->MassToAppMass(mass));
    m_calibError = m_implementation->GetCalibrationError();
    return result;
  });
}

double CCalibrator::PreciseMassToMass(double mass)
{
  return Guarded(0.0, [&] {
    if (!Calibrated()) return m_invalidValue;
    const double result = Finite(m_implementation->PreciseMassToMass(mass));
    m_calibError = m_implementation->GetCalibrationError();
    return result;
  });
}

double CCalibrator::MassToPreciseMass(double mass)
{
  return Guarded(0.0, [&] {
    if (!Calibrated()) return m_invalidValue;
    const double result = Finite(m_implementation->MassToPreciseMass(mass));
    m_calibError = m_implementation->GetCalibrationError();
    return result;
  });
}

int CCalibrator::Set_DeCALConstant(double value)
{
  // The result is a status code, not a value. A refusal by the implementation, such as 105, goes
  // back to the caller without entering m_calibError; only the 100 of an unusable calibrator and
  // the 101 of an exception are recorded.
  return Guarded(kException, [&] { return Usable() ? m_implementation->Set_DeCALConstant(value) : kNoCalibration; });
}

int CCalibrator::Get_DeCALConstant(double& value)
{
  // When the result is 100 the implementation was not called and `value` keeps what the caller put
  // there, so the code has to be checked before the value is used.
  return Guarded(kException, [&] { return Usable() ? m_implementation->Get_DeCALConstant(value) : kNoCalibration; });
}

int CCalibrator::GetDeCALConstantRange(double& low, double& high)
{
  return Guarded(kException,
                 [&] { return Usable() ? m_implementation->GetDeCALConstantRange(low, high) : kNoCalibration; });
}

int CCalibrator::Set_DistCALConstant(double value)
{
  return Guarded(kException,
                 [&] { return Usable() ? m_implementation->Set_DistCALConstant(value) : kNoCalibration; });
}

int CCalibrator::Get_DistCALConstant(double& value)
{
  return Guarded(kException,
                 [&] { return Usable() ? m_implementation->Get_DistCALConstant(value) : kNoCalibration; });
}

int CCalibrator::GetDistCALConstantRange(double& low, double& high)
{
  return Guarded(kException,
                 [&] { return Usable() ? m_implementation->GetDistCALConstantRange(low, high) : kNoCalibration; });
}

double CCalibrator::CalcErrorInPPM(double raw, double mass)
{
  // The fallback is a huge number because 0.0 would look like a perfect match.
  return Guarded(kNoPpmError,
                 [&] { return Calibrated() ? m_implementation->CalcErrorInPPM(raw, mass) : kNoPpmError; });
}

// The argument type selects the meaning: an int32_t is a sample index, a double is a raw value.
// Passing a whole number held in a double therefore computes a different error.
double CCalibrator::CalcErrorInPPM(int32_t index, double mass)
{
  return Guarded(kNoPpmError,
                 [&] { return Calibrated() ? m_implementation->CalcErrorInPPM(index, mass) : kNoPpmError; });
}

// Vector conversions: each needs error 1; otherwise the output holds fill values. An
// exception gives error 101 and fill values.

template <typename Out, typename Call>
int CCalibrator::VectorCall(Out& out, size_t count, Call call)
{
  // Calibrated also ensures that there is an implementation, so the dereference below is valid.
  // `count` is passed by value, which matters for the in-place overloads: there `out` is also the
  // input, and its original length must survive whatever the call did to it before throwing.
  try {
    if (!Calibrated()) return Fill(out, count);
    return call(*m_implementation);
  } catch (...) {  // an exception becomes error 101
    m_calibError = kException;
    // Whatever the call had written so far is replaced, so the caller does not see a mix of
    // converted and unconverted points.
    return Fill(out, count);
  }
}

int CCalibrator::RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices)
{
  return VectorCall(indices, raws.size(), [&](CCalibratorImp& imp) {
    indices.resize(raws.size());
    // The point conversion is used so that each index is clamped in the same pass. Integers need
    // no Finite step.
    for (size_t i = 0; i < raws.size(); ++i) indices[i] = ClampIndex(imp.RawToIndex(raws[i]));
    return GetCalibrationError();
  });
}

int CCalibrator::RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices)
{
  return VectorCall(indices, raws.size(), [&](CCalibratorImp& imp) {
    imp.RawToDIndex(raws, indices);
    // The resize keeps the converted values and only pads a result that came back too short with
    // the fill value.
    indices.resize(raws.size(), m_invalidValue);
    // Only the cleaning of the values matters here; the returned code is dropped. It must precede
    // the clamp, as in the point version.
    Finite(indices, kCalibrated);
    if (m_clampToIndexRange) {
      for (double& index : indices) index = ClampIndex(index);
    }
    return GetCalibrationError();
  });
}

int CCalibrator::RawToMass(const std::vector<double>& raws, std::vector<double>& masses)
{
  return VectorCall(masses, raws.size(), [&](CCalibratorImp& imp) {
    // The inner conversion is an argument, so it has filled `masses` before Finite starts to scan
    // them. Its result is returned but not stored in m_calibError, unlike in the AppMass and
    // PreciseMass conversions.
    return Finite(masses, imp.RawToMass(raws, masses));
  });
}

int CCalibrator::MassToRaw(const std::vector<double>& masses, std::vector<double>& raws)
{
  return VectorCall(raws, masses.size(), [&](CCalibratorImp& imp) {
    return Finite(raws, imp.MassToRaw(masses, raws));
  });
}

int CCalibrator::DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws)
{
  return VectorCall(raws, indices.size(), [&](CCalibratorImp& imp) {
    return Finite(raws, imp.DIndexToRaw(indices, raws));
  });
}

int CCalibrator::IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws)
{
  return VectorCall(raws, indices.size(), [&](CCalibratorImp& imp) {
    return Finite(raws, imp.IndexToRaw(indices, raws));
  });
}

int CCalibrator::MassToIndex(const std::vector<double>& masses, std::vector<int32_t>& indices)
{
  std::vector<double> raws;
  // There is no direct way from mass to index, so the masses pass through raw values. If this step
  // fails, only `raws` has been filled, and `indices` must get its fill values and length here.
  const int result = MassToRaw(masses, raws);
  if (result != kCalibrated) {
    Fill(indices, masses.size());
    return result;
  }
  return RawToIndex(raws, indices);
}

int CCalibrator::MassToDIndex(const std::vector<double>& masses, std::vector<double>& indices)
{
  std::vector<double> raws;
  const int result = MassToRaw(masses, raws);
  if (result != kCalibrated) {
    Fill(indices, masses.size());
    return result;
  }
  return RawToDIndex(raws, indices);
}

int CCalibrator::IndexToMass(const std::vector<int32_t>& indices, std::vector<double>& masses)
{
  // This shares its scratch vector with DIndexToMass, which is possible because neither calls the
  // other. `masses` must be a different vector, since the second step reads `raws` while it writes
  // the result.
  std::vector<double>& raws = RawScratch();
  const int result = IndexToRaw(indices, raws);
  if (result != kCalibrated) {
    Fill(masses, indices.size());
    return result;
  }
  return RawToMass(raws, masses);
}

int CCalibrator::IndexToMass(int first, int last, std::vector<double>& masses)
{
  // The bounds are ordered and widened to 64 bits before the subtraction, since the full int32_t
  // range holds 4294967296 indices and would overflow 32 bits. For first 7 and last 3, low is 3,
  // high is 7 and count is 5, and the masses come out for indices 3 to 7.
  const int64_t low = first < last ? first : last;
  const int64_t high = first < last ? last : first;
  const size_t count = static_cast<size_t>(high - low + 1);
  try {
    if (!Calibrated()) return Fill(masses, count);
    // An implementation may convert the run directly. If it returns false, as the CCalibratorImp
    // default does, the indices are listed and converted through raw values.
    if (m_implementation->IndexRangeToMass(static_cast<int32_t>(low), count, masses)) {
      return Finite(masses, kCalibrated);
    }
    std::vector<int32_t>& indices = IndexScratch();
    indices.resize(count);
    // The sum is formed in 64 bits and never exceeds `high`, so the cast back to 32 bits loses
    // nothing.
    for (size_t i = 0; i < count; ++i) indices[i] = static_cast<int32_t>(low + int64_t(i));
    return IndexToMass(indices, masses);
  } catch (...) {  // an exception becomes error 101
    m_calibError = kException;
  }
  // The fill needs as much memory as the result itself, so it can fail for the same reason. That
  // is the case where the output is empty instead of `count` long.
  try {
    return Fill(masses, count);
  } catch (const std::bad_alloc&) {  // a range too large to hold leaves no values
    masses.clear();
    return m_calibError;
  }
}

int CCalibrator::DIndexToMass(const std::vector<double>& indices, std::vector<double>& masses)
{
  std::vector<double>& raws = RawScratch();
  const int result = DIndexToRaw(indices, raws);
  if (result != kCalibrated) {
    Fill(masses, indices.size());
    return result;
  }
  return RawToMass(raws, masses);
}

int CCalibrator::AppMassToMass(const std::vector<double>& in, std::vector<double>& out)
{
  return VectorCall(out, in.size(), [&](CCalibratorImp& imp) {
    // The implementation's result becomes the facade's error, so a result other than 1 stops later
    // conversions that need error 1. A 103 recorded by Finite does not change that result, whereas
    // the point version reads the error after Finite and picks it up.
    m_calibError = Finite(out, imp.AppMassToMass(in, out));
    return GetCalibrationError();
  });
}

int CCalibrator::AppMassToMass(std::vector<double>& masses)
{
  // The vector is both input and output; after a failure its original masses are gone and fill
  // values stand in their place.
  return VectorCall(masses, masses.size(), [&](CCalibratorImp& imp) {
    m_calibError = Finite(masses, imp.AppMassToMass(masses));
    return GetCalibrationError();
  });
}

int CCalibrator::MassToAppMass(const std::vector<double>& in, std::vector<double>& out)
{
  return VectorCall(out, in.size(), [&](CCalibratorImp& imp) {
    m_calibError = Finite(out, imp.MassToAppMass(in, out));
    return GetCalibrationError();
  });
}

int CCalibrator::MassToAppMass(std::vector<double>& masses)
{
  return VectorCall(masses, masses.size(), [&](CCalibratorImp& imp) {
    m_calibError = Finite(masses, imp.MassToAppMass(masses));
    return GetCalibrationError();
  });
}

int CCalibrator::PreciseMassToMass(const std::vector<double>& in, std::vector<double>& out)
{
  return VectorCall(out, in.size(), [&](CCalibratorImp& imp) {
    m_calibError = Finite(out, imp.PreciseMassToMass(in, out));
    return GetCalibrationError();
  });
}

int CCalibrator::PreciseMassToMass(std::vector<double>& masses)
{
  return VectorCall(masses, masses.size(), [&](CCalibratorImp& imp) {
    m_calibError = Finite(masses, imp.PreciseMassToMass(masses));
    return GetCalibrationError();
  });
}

int CCalibrator::MassToPreciseMass(const std::vector<double>& in, std::vector<double>& out)
{
  return VectorCall(out, in.size(), [&](CCalibratorImp& imp) {
    m_calibError = Finite(out, imp.MassToPreciseMass(in, out));
    return GetCalibrationError();
  });
}

int CCalibrator::MassToPreciseMass(std::vector<double>& masses)
{
  return VectorCall(masses, masses.size(), [&](CCalibratorImp& imp) {
    m_calibError = Finite(masses, imp.MassToPreciseMass(masses));
    return GetCalibrationError();
  });
}


int CCalibrator::CalcErrorInPPM(const std::vector<double>& raws, const std::vector<double>& masses,
                                std::vector<double>& errors)
{
  // `count` sizes only the fallback. On the normal path the implementation decides the length, and
  // the CCalibratorImp version gives at most as many errors as the shorter input has entries.
  return VectorCall(errors, masses.size(), [&](CCalibratorImp& imp) {
    imp.CalcErrorInPPM(raws, masses, errors);
    return static_cast<int>(m_calibError);
  });
}

int CCalibrator::CalcErrorInPPM(const std::vector<int32_t>& indices, const std::vector<double>& masses,
                                std::vector<double>& errors)
{
  return VectorCall(errors, masses.size(), [&](CCalibratorImp& imp) {
    imp.CalcErrorInPPM(indices, masses, errors);
    return static_cast<int>(m_calibError);
  });
}

double CCalibrator::CalcErrorInPPM(const std::vector<double>& raws, const std::vector<double>& masses)
{
  // A usable implementation is enough here, and Guarded is avoided because it would record 101. A
  // result of 0 is ambiguous: it can mean a perfect match, a failure or fewer than two points.
  if (!Usable()) return 0.0;
  try {
    return m_implementation->CalcErrorInPPM(raws, masses);
  } catch (...) {  // the summary is 0 and the error stays
    return 0.0;
  }
}

double CCalibrator::CalcErrorInDalton(const std::vector<double>& raws, const std::vector<double>& masses)
{
  // This follows the rules of the ppm summary above, but the result is in mass units.
  if (!Usable()) return 0.0;
  try {
    return m_implementation->CalcErrorInDalton(raws, masses);
  } catch (...) {  // the summary is 0 and the error stays
    return 0.0;
  }
}

}  // namespace ZDAL::NTB
