#pragma once

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <vector>

#include "ntb/calibration_constants.h"
#include "ntb/calibrator_imp.h"
#include "ntb/hpc_data.h"

namespace ZDAL::NTB {

// The calibration object of every Zirido spectrum: converts between raw axis (flight time or
// frequency), sample index (whole or fractional) and mass through one implementation chosen by
// calibrator ID (1 TOF, 2 Esquire, 3 ICR, 4 linear, 5 none, 6 PSD, 7 LIFT, 8 and 9
// temperature-compensated TOF, 10 Lift2, 11 ICR with space-charge correction).
//
// The facade keeps one error code (1 calibrated, 100 no implementation or no constants yet,
// 101 an exception was caught, 103 undefined conversion, 104 mode out of range, 105 not
// supported, 106 no real solution, 109 check failed, 111 reference of another ID, 112
// adaptation not supported), an optional clamp of computed indices, and lets no exception
// out: an exception sets 101 and the operation returns its neutral result. Results that
// cannot be computed are the fill values (0 and 0.0); output vectors always get their
// expected length. A conversion never hands out a value that is not finite: such a value
// (constants with a pole or a negative root at that point) becomes the fill value and the
// implementation records 103. A vector conversion returns what its implementation returns:
// a point it cannot convert holds the fill value and records 103 without changing that
// result (the TOF conversions still return 1), so that callers drop the point, not the
// whole vector. Copies clone the implementation.
class CCalibrator {
public:
  static const int kCalibrated = 1;
  static const int kNoCalibration = 100;
  static const int kException = 101;
  static const int kUndefined = 103;

  explicit CCalibrator(int id);
  explicit CCalibrator(const CCalibrationConstants& constants);
  CCalibrator(const CCalibrator& other);
  CCalibrator& operator=(const CCalibrator& other);
  ~CCalibrator();

  // Replaces the implementation by the one for `id`; IDs outside 1..11 leave none and keep the ID.
  void CreateImplementation(int id);
  int GetID() const { return m_id; }
  // A min of 0 or more, a max of 0 or more and below 2147483647, set a bound; others unset it.
  void SetIndexRange(int min, int max);
  bool IsInitialized() const;
  bool operator==(const CCalibrator& other) const;
  bool operator!=(const CCalibrator& other) const { return !(*this == other); }

  // Error and state.
  int GetCalibrationError() const;
  void SetCalibrationError(int error);
  void ClearCalibrationError();
  bool GetCalibrationStatus() const;
  std::unique_ptr<CCalibratorImp> GetStrategy() const;
  int Calibrate(int32_t a, int32_t b, int32_t c);
  int AdaptToReference(const CCalibrator& reference, int ignored);
  bool CheckIndexRange(int first, int last);
  void SetIndexOffset(int offset);
  int GetIndexOffset() const;
  void SetIndexOffset(double raw, double ignored);

  // Constants.
  void SetCalibConstants(const CCalibrationConstants& constants);
  const CCalibrationConstants* GetCalibConstantsRef() const;
  std::unique_ptr<CCalibrationConstants> GetCalibConstants() const;
  // `out` must be of the implementation's constants class; another class is left unchanged.
  void GetCalibConstants(CCalibrationConstants& out) const;
  void GetSavedCalibConstants(CCalibrationConstants& out) const;
  void SaveCalibConstants();
  void SetMainCalibConstants(double c0, double c1, double c2, int mode);
  void SetMainCalibConstants(double c0, double c1, double c2);
  void SetMainCalibMode(int mode);
  void GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const;
  void GetMainCalibConstants(double& c0, double& c1, double& c2) const;
  void RestoreCalibConstants();
  void SwitchCalibConstants();

  // High-precision calibration.
  void SetHPCData(const CHPCData& data);
  std::unique_ptr<CHPCData> GetHPCData() const;
  const CHPCData* GetHPCDataRef() const;
  void SetHPCUse(bool use);
  bool GetHPCUse() const;
  bool HPC_IsSet() const;

  // Point conversions.
  int32_t RawToIndex(double raw);
  double RawToDIndex(double raw);
  double RawToMass(double raw);
  double MassToRaw(double mass);
  double IndexToRaw(int32_t index);
  double DIndexToRaw(double index);
  double AppMassToMass(double mass);
  double MassToAppMass(double mass);
  double PreciseMassToMass(double mass);
  double MassToPreciseMass(double mass);
  int Set_DeCALConstant(double value);
  int Get_DeCALConstant(double& value);
  int GetDeCALConstantRange(double& low, double& high);
  int Set_DistCALConstant(double value);
  int Get_DistCALConstant(double& value);
  int GetDistCALConstantRange(double& low, double& high);
  double CalcErrorInPPM(double raw, double mass);
  double CalcErrorInPPM(int32_t index, double mass);

  // Vector conversions.
  int RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices);
  int RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices);
  int RawToMass(const std::vector<double>& raws, std::vector<double>& masses);
  int MassToRaw(const std::vector<double>& masses, std::vector<double>& raws);
  int DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws);
  int IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws);
  int MassToIndex(const std::vector<double>& masses, std::vector<int32_t>& indices);
  int MassToDIndex(const std::vector<double>& masses, std::vector<double>& indices);
  int IndexToMass(const std::vector<int32_t>& indices, std::vector<double>& masses);
  // The masses of every index from the smaller to the larger of the two, both included.
  int IndexToMass(int first, int last, std::vector<double>& masses);
  int DIndexToMass(const std::vector<double>& indices, std::vector<double>& masses);
  int AppMassToMass(const std::vector<double>& in, std::vector<double>& out);
  int AppMassToMass(std::vector<double>& masses);
  int MassToAppMass(const std::vector<double>& in, std::vector<double>& out);
  int MassToAppMass(std::vector<double>& masses);
  int PreciseMassToMass(const std::vector<double>& in, std::vector<double>& out);
  int PreciseMassToMass(std::vector<double>& masses);
  int MassToPreciseMass(const std::vector<double>& in, std::vector<double>& out);
  int MassToPreciseMass(std::vector<double>& masses);
  int CalcErrorInPPM(const std::vector<double>& raws, const std::vector<double>& masses, std::vector<double>& errors);
  int CalcErrorInPPM(const std::vector<int32_t>& indices, const std::vector<double>& masses,
                     std::vector<double>& errors);
  double CalcErrorInPPM(const std::vector<double>& raws, const std::vector<double>& masses);
  double CalcErrorInDalton(const std::vector<double>& raws, const std::vector<double>& masses);

  // Recalibration from the saved (old) to the working (new) constants.
  int RecalibrateMass(double& mass);
  int RecalibrateMasses(std::vector<double>& masses);
  int RecalibrateMassWidth(double mass, double& width);
  int RecalibrateMassWidth(double index1, double index2, double& width);
  int RecalibrateMassWidths(const std::vector<double>& masses, std::vector<double>& widths);
  int RecalibrateMassWidths(const std::vector<double>& indices1, const std::vector<double>& indices2,
                            std::vector<double>& widths);
  int DIndexWidthToMassWidth(double mass, double indexWidth, double& massWidth);
  int MassWidthToDIndexWidth(double mass, double massWidth, double& indexWidth);

private:
  // The text reader restores the error and the index clamp exactly as stored.
  friend std::istream& operator>>(std::istream& in, CCalibrator& calibrator);

  static const int32_t kUnsetMin = std::numeric_limits<int32_t>::min();
  static const int32_t kUnsetMax = std::numeric_limits<int32_t>::max();

  // The common rule: without an implementation, or with error 100, the error becomes 100 and
  // the operation does not run.
  bool Usable() const;
  // Usable and the error is 1; otherwise the error is set to 100 where Usable fails.
  bool Calibrated() const;
  // Runs `body`; an exception sets 101 and gives `onException`.
  template <typename Result, typename Body>
  Result Guarded(Result onException, Body body) const;
  void Recheck();
  int32_t ClampIndex(int32_t index) const;
  double ClampIndex(double index) const;
  bool HasConstants() const;
  // Runs `call` on the implementation when the error is 1; otherwise, and after an exception
  // (error 101), fills `out` with `count` fill values and returns the error.
  template <typename Out, typename Call>
  int VectorCall(Out& out, size_t count, Call call);
  // Fills `out` with `count` fill values and returns the error.
  int Fill(std::vector<double>& out, size_t count) const;
  // A value that is not finite becomes the fill value and records 103 in the implementation.
  double Finite(double value);
  // The same for each element of a vector conversion's output; returns `result`, what the
  // implementation returned. A conversion that could not convert some of its points (their
  // outputs hold the fill value, the implementation records 103) still returns 1, so that
  // one undefined point costs only itself.
  int Finite(std::vector<double>& values, int result);
  int Fill(std::vector<int32_t>& out, size_t count) const;
  // The mass at a fractional index under the working constants.
  double MassAtDIndex(double index);
  double DIndexOfMass(double mass);
  int MassWidthToDIndexWidthOnce(double mass, double massWidth, double& indexWidth);

  std::unique_ptr<CCalibratorImp> m_implementation;
  int32_t m_id = 5;
  mutable int32_t m_calibError = kNoCalibration;
  bool m_clampToIndexRange = false;
  int32_t m_minIndex = kUnsetMin;
  int32_t m_maxIndex = kUnsetMax;
  int32_t m_invalidIndex = 0;
  double m_invalidValue = 0.0;
};

template <typename Result, typename Body>
inline Result CCalibrator::Guarded(Result onException, Body body) const
{
  try {
    return body();
  } catch (...) {  // no exception leaves the calibrator: it becomes error 101
    m_calibError = kException;
    return onException;
  }
}

}  // namespace ZDAL::NTB
