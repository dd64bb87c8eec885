#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ntb/calibration_constants.h"
#include "ntb/function.h"
#include "ntb/hpc_data.h"

namespace ZDAL::NTB {

class CCalibrator;

// The strategy behind a calibrator: conversions between index, raw axis and mass for one
// calibrator kind, with a working and a saved set of constants and the high-precision
// correction (HPC) that all kinds share.
//
// Contract for implementations: scalar conversions return their value, or 0 on failure with
// the code recorded through SetCalibrationError; vector conversions size the output to the
// input, fill it and return a status (1 on success). Codes: 1 ok, 100 not calibrated, 103
// invalid constants or argument, 104 mode out of range, 105 not supported, 106 no real
// solution, 109 check failed. Conversions never throw. Operations taking constants expect the
// kind's own class: SetCalibConstants throws std::bad_cast for another, the copy-out
// operations leave a target of another class unchanged.
class CCalibratorImp {
public:
  CCalibratorImp() = default;
  // Copies everything, clones the HPC function, and resets the HPC search width to 1.0.
  CCalibratorImp(const CCalibratorImp& other);
  // As the copy, keeping this object's HPC search width.
  CCalibratorImp& operator=(const CCalibratorImp& other);
  virtual ~CCalibratorImp() = default;

  virtual std::unique_ptr<CCalibratorImp> Clone() const = 0;
  // 111 when the two calibrators' IDs differ, else 112 (not supported).
  virtual int AdaptToReference(const CCalibrator& self, const CCalibrator& reference, int ignored);

  virtual int IndexToRaw(const std::vector<int32_t>& indices, std::vector<double>& raws);
  virtual double IndexToRaw(int32_t index) = 0;
  virtual int RawToIndex(const std::vector<double>& raws, std::vector<int32_t>& indices);
  virtual int32_t RawToIndex(double raw) = 0;
  virtual int DIndexToRaw(const std::vector<double>& indices, std::vector<double>& raws);
  virtual double DIndexToRaw(double index) = 0;
  virtual int RawToDIndex(const std::vector<double>& raws, std::vector<double>& indices);
  virtual double RawToDIndex(double raw) = 0;
  virtual int RawToMass(const std::vector<double>& raws, std::vector<double>& masses);
  virtual double RawToMass(double raw) = 0;
  virtual int MassToRaw(const std::vector<double>& masses, std::vector<double>& raws);
  virtual double MassToRaw(double mass) = 0;
  // The masses of the `count` indices from `first` on, for a kind that computes them in one
  // pass with exactly the values of IndexToRaw followed by RawToMass: true with `masses`
  // filled, false (nothing changed) where the kind has no such pass or the conversion would
  // fail, so that the caller takes the general path with its errors.
  virtual bool IndexRangeToMass(int32_t first, size_t count, std::vector<double>& masses);

  virtual int AppMassToMass(std::vector<double>& masses);
  virtual int AppMassToMass(const std::vector<double>& in, std::vector<double>& out);
  virtual double AppMassToMass(double mass);
  virtual int MassToAppMass(std::vector<double>& masses);
  virtual int MassToAppMass(const std::vector<double>& in, std::vector<double>& out);
  virtual double MassToAppMass(double mass);

  virtual int Set_DeCALConstant(double value);
  virtual int Get_DeCALConstant(double& value);
  virtual int GetDeCALConstantRange(double& low, double& high);
  virtual int Set_DistCALConstant(double value);
  virtual int Get_DistCALConstant(double& value);
  virtual int GetDistCALConstantRange(double& low, double& high);

  virtual void SetCalibrationError(int error) { m_calibError = error; }
  virtual int GetCalibrationError() const { return m_calibError; }
  virtual bool GetCalibrationStatus() const { return m_calibrated; }
  virtual void SetIndexOffset(double raw, double ignored) = 0;

  // The constants' check, then (when that is 1) the HPC record's check.
  virtual void SetCalibConstants(const CCalibrationConstants& constants);
  virtual int CheckCalibConstants() const = 0;
  virtual void GetCalibConstants(CCalibrationConstants& out) const = 0;
  virtual std::unique_ptr<CCalibrationConstants> GetCalibConstants() const = 0;
  virtual const CCalibrationConstants& GetCalibConstantsRef() const = 0;
  virtual void GetSavedCalibConstants(CCalibrationConstants& out) const = 0;
  virtual void SetMainCalibConstants(double c0, double c1, double c2, int mode) = 0;
  virtual void GetMainCalibConstants(double& c0, double& c1, double& c2, int& mode) const = 0;
  virtual void SaveCalibConstants() = 0;
  virtual void RestoreCalibConstants() = 0;
  virtual void SwitchCalibConstants() = 0;
  virtual int Calibrate(CCalibrator& self, int32_t a, int32_t b, int32_t c);
  // True when the masses of indices first..last rise strictly.
  virtual bool CheckIndexRange(int32_t& first, int32_t& last, const CCalibrator& self);

  // HPC: the record and its correction function (identity plus the record's polynomial).
  void SetHPCData(const CHPCData& data);
  std::unique_ptr<CHPCData> GetHPCData() const { return m_hpcData.Clone(); }
  const CHPCData& GetHPCDataRef() const { return m_hpcData; }
  void SetHPCUse(bool use);
  bool GetHPCUse() const { return m_hpcData.GetUse(); }
  bool HPC_IsSet() const { return m_hpcFunction != nullptr; }

  // Kinds that embed another calibrator pass the offset on to it.
  virtual void SetIndexOffset(int32_t offset) { m_indexOffset = offset; }
  int32_t GetIndexOffset() const { return m_indexOffset; }

  double PreciseMassToMass(double mass) const;
  int PreciseMassToMass(std::vector<double>& masses) const;
  int PreciseMassToMass(const std::vector<double>& in, std::vector<double>& out) const;
  double MassToPreciseMass(double mass) const;
  int MassToPreciseMass(std::vector<double>& masses) const;
  int MassToPreciseMass(const std::vector<double>& in, std::vector<double>& out) const;

  // ppm error (computed - reference) / reference * 1e6, 0 for a reference at or below 0.
  double CalcErrorInPPM(double raw, double mass);
  double CalcErrorInPPM(int32_t index, double mass);
  void CalcErrorInPPM(const std::vector<double>& raws, const std::vector<double>& masses,
                      std::vector<double>& errors);
  void CalcErrorInPPM(const std::vector<int32_t>& indices, const std::vector<double>& masses,
                      std::vector<double>& errors);
  // Root-mean-square of the ppm errors (n - 1 in the denominator); 0 below two points.
  double CalcErrorInPPM(const std::vector<double>& raws, const std::vector<double>& masses);
  // Root-mean-square of the mass differences.
  double CalcErrorInDalton(const std::vector<double>& raws, const std::vector<double>& masses);

protected:
  // The first steps of adapting to a reference of the same ID: `adopted` receives the
  // reference's working constants and this implementation its HPC data. False, nothing
  // changed, when the IDs differ.
  bool AdoptReference(const CCalibrator& self, const CCalibrator& reference, CCalibrationConstants& adopted);
  bool HPCActive() const { return m_hpcData.bUse && m_hpcFunction != nullptr; }

  CHPCData m_hpcData;
  int m_calibError = 100;
  bool m_calibrated = false;
  int32_t m_indexOffset = 0;
  std::unique_ptr<CFunction> m_hpcFunction;
  double m_hpcSearchWidth = 1.0;

private:
  double RootMeanSquare(const std::vector<double>& raws, const std::vector<double>& masses, bool relative);
};

}  // namespace ZDAL::NTB
