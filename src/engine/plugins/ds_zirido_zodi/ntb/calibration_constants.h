#pragma once

#include <cstdint>
#include <memory>

namespace ZDAL::NTB {

// The numbers a calibrator needs, one class per calibrator kind. Objects are copied by
// value, compared field by field and tested for plausibility by Check. Fields are public:
// the readers fill the simple kinds directly.
class CCalibrationConstants {
public:
  static const int kValid = 1;
  static const int kInvalid = 109;

  CCalibrationConstants() = default;
  CCalibrationConstants(const CCalibrationConstants&) = default;
  CCalibrationConstants& operator=(const CCalibrationConstants&) = default;
  virtual ~CCalibrationConstants() = default;

  // A new object of the same class with every field copied.
  virtual std::unique_ptr<CCalibrationConstants> Clone() const = 0;
  // The calibrator ID of the class; 5 (no calibration) for the base.
  virtual int GetType() const { return 5; }
  // 1 when usable, 109 when not. Derived classes run this rule first.
  virtual int Check() const { return GetType() == 5 ? kInvalid : kValid; }
  // True when `other` is of the same class and equal field by field.
  virtual bool IsEqual(const CCalibrationConstants& other) const = 0;

  int32_t m_calibMode = -1;

protected:
  explicit CCalibrationConstants(int32_t calibMode) : m_calibMode(calibMode) {}

  // IsEqual through the class's own operator==.
  template <typename T>
  static bool EqualAs(const T& self, const CCalibrationConstants& other)
  {
    const T* same = dynamic_cast<const T*>(&other);
    return same != nullptr && self == *same;
  }
};

}  // namespace ZDAL::NTB
