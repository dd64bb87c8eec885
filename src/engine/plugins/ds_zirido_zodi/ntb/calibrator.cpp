/*
 * Wraps one calibration implementation, selected by ID, and keeps an error code, index limits and
 * fallback values beside it. The type of the constants decides the ID, so setting constants can
 * replace the implementation. The error lives in two places: the code held here counts when it is
 * not 1, otherwise the implementation is asked. Operations that change constants or HPC use
 * refresh the held code through Recheck. Public operations pass Guarded a fallback result, and
 * those that need a calibration test Usable first, which records the no-calibration code when it
 * fails.
 */
#include "ntb/calibrator.h"

#include <cmath>

#include "ntb/calibrator_imp_factory.h"

namespace ZDAL::NTB {

namespace {

// The calibrator ID of a constants type; types without a calibrator of their own give 5.
int idOfType(int type)
{
  // Types 5 and 8 take the default together with unknown numbers, so SetCalibConstants ends
  // without an implementation for them.
  switch (type) {
    case 1: case 2: case 3: case 4: case 6: case 7: case 9: case 10: case 11:
      return type;
    default:
      return 5;
  }
}

}  // namespace

CCalibrator::CCalibrator(int id) : m_id(id)
{
  Guarded(0, [&] {
    CreateImplementation(id);
    return 0;
  });
  // Negative limits count as unset, so a new calibrator does not clamp indices.
  SetIndexRange(-1, -1);
}

CCalibrator::CCalibrator(const CCalibrationConstants& constants)
{
  SetCalibConstants(constants);
  SetIndexRange(-1, -1);
}

CCalibrator::CCalibrator(const CCalibrator& other)
    : m_id(other.m_id),
      m_calibError(other.m_calibError),
      m_invalidIndex(other.m_invalidIndex),
      m_invalidValue(other.m_invalidValue)
{
  SetIndexRange(other.m_minIndex, other.m_maxIndex);
  Guarded(0, [&] {
    // Each calibrator owns its implementation through a clone, so constants set on the copy do not
    // reach the source.
    if (other.m_implementation) m_implementation = other.m_implementation->Clone();
    return 0;
  });
}

CCalibrator& CCalibrator::operator=(const CCalibrator& other)
{
  // Without this test, self-assignment would destroy the implementation before cloning it.
  if (this == &other) return *this;
  m_id = other.m_id;
  m_calibError = other.m_calibError;
  SetIndexRange(other.m_minIndex, other.m_maxIndex);
  m_invalidIndex = other.m_invalidIndex;
  m_invalidValue = other.m_invalidValue;
  // Dropped before cloning, so that a failed clone leaves no implementation rather than an old one
  // under the new ID.
  m_implementation.reset();
  Guarded(0, [&] {
    if (other.m_implementation) m_implementation = other.m_implementation->Clone();
    return 0;
  });
  return *this;
}

CCalibrator::~CCalibrator() = default;

// A successful creation leaves m_calibError alone. A caller coming from the no-calibration state
// has to set the code itself, as SetCalibConstants does.
void CCalibrator::CreateImplementation(int id)
{
  m_implementation.reset();
  // An ID outside 1 to 11 removes the implementation but keeps the previous m_id.
  if (id < 1 || id > 11) {
    m_calibError = kNoCalibration;
    return;
  }
  m_id = id;
  // ID 5 is valid and recorded, but it means no calibration and gets no implementation.
  if (id == 5) {
    m_calibError = kNoCalibration;
    return;
  }
  try {
    m_implementation = CreateCalibratorImp(id);
  } catch (...) {  // a failed creation leaves no implementation and error 101
    m_implementation.reset();
    m_calibError = kException;
  }
}

// Either limit alone switches clamping on, and the other keeps its unset value. After (5, -1) an
// index of 3 becomes 5, while (-1, -1) switches clamping off.
void CCalibrator::SetIndexRange(int min, int max)
{
  m_clampToIndexRange = false;
  m_minIndex = kUnsetMin;
  m_maxIndex = kUnsetMax;
  if (min >= 0) {
    m_minIndex = min;
    m_clampToIndexRange = true;
  }
  if (max >= 0 && max < kUnsetMax) {
    m_maxIndex = max;
    m_clampToIndexRange = true;
  }
}

// The same condition as Usable, but without writing the error code.
bool CCalibrator::IsInitialized() const
{
  return m_calibError != kNoCalibration && m_implementation != nullptr;
}

// A failed test writes the code even from const queries. The state also holds itself: while the
// code is kNoCalibration the answer is false although an implementation may exist, until a call
// such as SetCalibConstants writes another code.
bool CCalibrator::Usable() const
{
  if (m_implementation && m_calibError != kNoCalibration) return true;
  m_calibError = kNoCalibration;
  return false;
}

// Looks only at the code held here; an error known just to the implementation does not show until
// GetCalibrationError fetches it.
bool CCalibrator::Calibrated() const
{
  return Usable() && m_calibError == kCalibrated;
}

bool CCalibrator::HasConstants() const
{
  return m_implementation && m_implementation->GetCalibrationStatus();
}

int32_t CCalibrator::ClampIndex(int32_t index) const
{
  if (!m_clampToIndexRange) return index;
  if (index < m_minIndex) return m_minIndex;
  return index > m_maxIndex ? m_maxIndex : index;
}

double CCalibrator::ClampIndex(double index) const
{
  if (!m_clampToIndexRange) return index;
  // A NaN fails both comparisons and is returned unchanged.
  if (index < m_minIndex) return m_minIndex;
  return index > m_maxIndex ? m_maxIndex : index;
}

int CCalibrator::Fill(std::vector<double>& out, size_t count) const
{
  // The output gets its full length even on failure, so results still line up with the inputs.
  out.assign(count, m_invalidValue);
  return m_calibError;
}

// Needs an implementation, because the error is stored there and not in m_calibError.
// GetCalibrationError picks it up while the held code is 1.
double CCalibrator::Finite(double value)
{
  if (std::isfinite(value)) return value;
  m_implementation->SetCalibrationError(kUndefined);
  return m_invalidValue;
}

int CCalibrator::Finite(std::vector<double>& values, int result)
{
  bool replaced = false;
  for (double& value : values) {
    if (std::isfinite(value)) continue;
    value = m_invalidValue;
    replaced = true;
  }
  // The caller's result is returned unchanged even when values were replaced; the replacement
  // shows only in the implementation's error.
  if (replaced) m_implementation->SetCalibrationError(kUndefined);
  return result;
}

int CCalibrator::Fill(std::vector<int32_t>& out, size_t count) const
{
  out.assign(count, m_invalidIndex);
  return m_calibError;
}

void CCalibrator::Recheck()
{
  // Other codes, such as 101, survive a change of constants. Callers have to make sure that an
  // implementation exists.
  if (m_calibError == kCalibrated || m_calibError == 103 || m_calibError == 109) {
    m_calibError = m_implementation->CheckCalibConstants();
  }
}

bool CCalibrator::operator==(const CCalibrator& other) const
{
  try {
    // Comparing is not free of side effects: GetCalibrationError and GetIndexOffset can both
    // update the held error code of either operand.
    if (m_id != other.m_id || GetCalibrationError() != other.GetCalibrationError()) return false;
    if (GetIndexOffset() != other.GetIndexOffset()) return false;
    if (m_clampToIndexRange != other.m_clampToIndexRange || m_minIndex != other.m_minIndex ||
        m_maxIndex != other.m_maxIndex) {
      return false;
    }
    // HPC data counts only when both sides have an implementation.
    if (m_implementation && other.m_implementation &&
        m_implementation->GetHPCDataRef() != other.m_implementation->GetHPCDataRef()) {
      return false;
    }
    const bool own = HasConstants();
    if (own != other.HasConstants()) return false;
    // With no constants on either side, the comparisons above already settle equality.
    if (!own) return true;
    const CCalibrationConstants& a = m_implementation->GetCalibConstantsRef();
    const CCalibrationConstants& b = other.m_implementation->GetCalibConstantsRef();
    // Constants whose type has no calibrator of its own compare unequal, even when their fields
    // match.
    if (a.GetType() != b.GetType() || idOfType(a.GetType()) == 5) return false;
    return a.IsEqual(b);
  } catch (...) {  // a comparison that fails compares unequal
    return false;
  }
}

// Error and state.

int CCalibrator::GetCalibrationError() const
{
  return Guarded(kException, [&] {
    // Only a held 1 leads to the implementation, and its answer is then kept. Once a 103 has been
    // fetched this way, it is returned until something sets the code again.
    if (m_calibError == kCalibrated) {
      m_calibError = m_implementation ? m_implementation->GetCalibrationError() : kNoCalibration;
    }
    return static_cast<int>(m_calibError);
  });
}

void CCalibrator::SetCalibrationError(int error)
{
  Guarded(0, [&] {
    if (!Usable()) return 0;
    // Both places are written. If only the held code were set to 1, the next GetCalibrationError
    // would fetch the old error from the implementation again.
    m_implementation->SetCalibrationError(error);
    m_calibError = error;
    return 0;
  });
}

// This cannot leave the no-calibration state, because SetCalibrationError returns early there.
void CCalibrator::ClearCalibrationError()
{
  SetCalibrationError(kCalibrated);
}

bool CCalibrator::GetCalibrationStatus() const
{
  return Guarded(false, [&] { return Usable() && m_implementation->GetCalibrationStatus(); });
}

// The caller owns the clone, and changing it does not affect this calibrator.
std::unique_ptr<CCalibratorImp> CCalibrator::GetStrategy() const
{
  return Guarded(std::unique_ptr<CCalibratorImp>(), [&] {
    return Usable() ? m_implementation->Clone() : std::unique_ptr<CCalibratorImp>();
  });
}

int CCalibrator::Calibrate(int32_t a, int32_t b, int32_t c)
{
  return Guarded(kException, [&] {
    if (!Calibrated()) return static_cast<int>(m_calibError);
    return m_implementation->Calibrate(*this, a, b, c);
  });
}

int CCalibrator::AdaptToReference(const CCalibrator& reference, int ignored)
{
  return Guarded(kException, [&] {
    // Only the implementation is required, not Usable, so adapting can lead out of the
    // no-calibration state.
    if (!m_implementation) {
      m_calibError = kNoCalibration;
      return kNoCalibration;
    }
    // The 111 for differing IDs goes to the caller only; m_calibError keeps its value.
    if (m_id != reference.m_id) return 111;
    m_calibError = m_implementation->AdaptToReference(*this, reference, ignored);
    return static_cast<int>(m_calibError);
  });
}

bool CCalibrator::CheckIndexRange(int first, int last)
{
  return Guarded(false, [&] {
    if (!Usable()) return false;
    int32_t from = first;
    int32_t to = last;
    return m_implementation->CheckIndexRange(from, to, *this);
  });
}

void CCalibrator::SetIndexOffset(int offset)
{
  Guarded(0, [&] {
    // Tests for the implementation instead of Usable, so an offset can be stored before any
    // constants are set, which the text reader relies on.
    if (!m_implementation) {
      m_calibError = kNoCalibration;
      return 0;
    }
    m_implementation->SetIndexOffset(static_cast<int32_t>(offset));
    return 0;
  });
}

int CCalibrator::GetIndexOffset() const
{
  // A result of 0 can mean no offset or no usable calibration; the error code tells them apart.
  return Guarded(0, [&] { return Usable() ? static_cast<int>(m_implementation->GetIndexOffset()) : 0; });
}

void CCalibrator::SetIndexOffset(double raw, double ignored)
{
  Guarded(0, [&] {
    if (Usable()) m_implementation->SetIndexOffset(raw, ignored);
    return 0;
  });
}

// Constants.

void CCalibrator::SetCalibConstants(const CCalibrationConstants& constants)
{
  Guarded(0, [&] {
    // Starting from 1 keeps an earlier error or the no-calibration state from blocking new
    // constants.
    m_calibError = kCalibrated;
    const int id = idOfType(constants.GetType());
    // Constants of the same type keep the implementation and the index range. Another type gets a
    // new implementation, so the former HPC data and index offset go with the old one, and the
    // range is cleared.
    if (id != m_id) {
      m_id = id;
      m_calibError = kNoCalibration;
      CreateImplementation(id);
      SetIndexRange(-1, -1);
      m_calibError = kCalibrated;
    }
    // Also covers a creation that failed above: its code 101 was overwritten with 1, so the final
    // code is kNoCalibration.
    if (!m_implementation) {
      m_calibError = kNoCalibration;
      return 0;
    }
    m_implementation->SetCalibConstants(constants);
    m_calibError = m_implementation->CheckCalibConstants();
    return 0;
  });
}

// The pointer leads into the implementation, so it must not be kept across an assignment or a
// change to constants of another type. It is null when there is no usable calibration.
const CCalibrationConstants* CCalibrator::GetCalibConstantsRef() const
{
  return Guarded(static_cast<const CCalibrationConstants*>(nullptr), [&]() -> const CCalibrationConstants* {
    return Usable() ? &m_implementation->GetCalibConstantsRef() : nullptr;
  });
}

std::unique_ptr<CCalibrationConstants> CCalibrator::GetCalibConstants() const
{
  return Guarded(std::unique_ptr<CCalibrationConstants>(), [&] {
    return Usable() ? m_implementation->GetCalibConstants() : std::unique_ptr<CCalibrationConstants>();
  });
}

void CCalibrator::GetCalibConstants(CCalibrationConstants& out) const
{
  Guarded(0, [&] {
    // Without a usable calibration `out` keeps its former contents.
    if (Usable()) m_implementation->GetCalibConstants(out);
    return 0;
  });
}

void CCalibrator::GetSavedCalibConstants(CCalibrationConstants& out) const
{
  Guarded(0, [&] {
    if (Usable()) m_implementation->GetSavedCalibConstants(out);
    return 0;
  });
}

void CCalibrator::SaveCalibConstants()
{
  Guarded(0, [&] {
    if (Usable()) m_implementation->SaveCalibConstants();
    return 0;
  });
}

void CCalibrator::SetMainCalibConstants(double c0, double c1, double c2, int mode)
{
  Guarded(0, [&] {
    if (!Usable()) return 0;
    m_implementation->SetMainCalibConstants(c0, c1, c2, mode);
    Recheck();
    return 0;
  });
}

void CCalibrator::SetMainCalibConstants(double c0, double c1, double c2)
{
  double o0 = 0.0;
  double o1 = 0.0;
  double o2 = 0.0;
  int mode = 0;
  // The current mode is read first so that it can be written back with the new coefficients.
  // Without a usable calibration it stays 0, but then the write does nothing either.
  GetMainCalibConstants(o0, o1, o2, mode);
  SetMainCalibConstants(c0, c1, c2, mode);
}

void CCalibrator::SetMainCalibMode(int mode)
{
  double c0 = 0.0;
  double c1 = 0.0;
  double c2 = 0.0;
  // The counterpart of the overload above: the coefficients are carried over and only the mode
  // changes.
  GetMainCalibConstants(c0, c1, c2);
  SetMainCalibConstants(c0, c1, c2, mode);
}

void CCalibrator::GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const
{
  Guarded(0, [&] {
    if (Usable()) m_implementation->GetMainCalibConstants(c0, c1, c2, mode);
    return 0;
  });
}

void CCalibrator::GetMainCalibConstants(double& c0, double& c1, double& c2) const
{
  int mode = 0;
  GetMainCalibConstants(c0, c1, c2, mode);
}

void CCalibrator::RestoreCalibConstants()
{
  Guarded(0, [&] {
    if (!Usable()) return 0;
    m_implementation->RestoreCalibConstants();
    // The restored constants may pass or fail where the replaced ones did not, so the held code is
    // worked out again.
    Recheck();
    return 0;
  });
}

void CCalibrator::SwitchCalibConstants()
{
  Guarded(0, [&] {
    if (!Usable()) return 0;
    m_implementation->SwitchCalibConstants();
    Recheck();
    return 0;
  });
}

// High-precision calibration.

void CCalibrator::SetHPCData(const CHPCData& data)
{
  Guarded(0, [&] {
    // As with the index offset, an implementation is enough, so HPC data can be stored before the
    // constants.
    if (!m_implementation) {
      m_calibError = kNoCalibration;
      return 0;
    }
    m_implementation->SetHPCData(data);
    return 0;
  });
}

std::unique_ptr<CHPCData> CCalibrator::GetHPCData() const
{
  return Guarded(std::unique_ptr<CHPCData>(), [&] {
    return Usable() ? m_implementation->GetHPCData() : std::unique_ptr<CHPCData>();
  });
}

const CHPCData* CCalibrator::GetHPCDataRef() const
{
  return Guarded(static_cast<const CHPCData*>(nullptr), [&]() -> const CHPCData* {
    return Usable() ? &m_implementation->GetHPCDataRef() : nullptr;
  });
}

void CCalibrator::SetHPCUse(bool use)
{
  Guarded(0, [&] {
    if (!Usable()) return 0;
    m_implementation->SetHPCUse(use);
    Recheck();
    return 0;
  });
}

bool CCalibrator::GetHPCUse() const
{
  try {
    return m_implementation && m_implementation->GetHPCUse();
  } catch (...) {  // this query never changes the error
    return false;
  }
}

bool CCalibrator::HPC_IsSet() const
{
  try {
    return m_implementation && m_implementation->HPC_IsSet();
  } catch (...) {  // this query never changes the error
    return false;
  }
}

}  // namespace ZDAL::NTB
