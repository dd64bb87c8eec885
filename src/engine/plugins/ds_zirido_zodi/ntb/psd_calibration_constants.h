#pragma once

#include <vector>

#include "ntb/tof_calibration_constants.h"

namespace ZDAL::NTB {

// Post-source decay, measured in reflector-voltage segments: the parent's TOF calibration and
// the segment's PSD coefficients, derived in one of three modes (1 FAST table, 2 SPC and OCP
// sets, 3 single segment).
class CPSDCalibrationConstants : public CCalibrationConstants {
public:
  CPSDCalibrationConstants() : CCalibrationConstants(0) {}

  std::unique_ptr<CCalibrationConstants> Clone() const override;
  int GetType() const override { return 6; }
  int Check() const override;
  bool IsEqual(const CCalibrationConstants& other) const override { return EqualAs(*this, other); }
  bool operator==(const CPSDCalibrationConstants& other) const;
  bool operator!=(const CPSDCalibrationConstants& other) const { return !(*this == other); }

  // Mode 3: coefficients {0, 0, urefl / refFull} when refFull and parentMass exceed 1e-12.
  void SetSingleSegment(const CTOFCalibrationConstants& tof, double refFull, double urefl, double parentMass,
                        int32_t lowIndex, int32_t highIndex);
  // Mode 1: coefficient i = urefl * (parentMass / refFull)^(1 - i/2) * fast[i].
  void SetFastTable(const CTOFCalibrationConstants& tof, const std::vector<double>& fastCoefficients, double refFull,
                    double urefl, double parentMass, int32_t lowIndex, int32_t highIndex);
  // Mode 2: coefficient i = (urefl + k) * (parentMass / fastParentMass)^(1 - i/2) * spc[i], with k
  // from the OCP set when urefl differs from refFull. Stores nothing when fastParentMass,
  // parentMass or urefl is below 1e-12.
  void SetSpcOcp(const CTOFCalibrationConstants& tof, const std::vector<double>& spc, const std::vector<double>& ocp,
                 double refFull, double urefl, double parentMass, double fastParentMass, int32_t lowIndex,
                 int32_t highIndex);
  // Rebuild modes 1 and 2 with the new value; modes 0 and 3 ignore the call.
  void SetUrefl(double urefl);
  void SetParentMass(double parentMass);
  void SetFastCoefficients(const std::vector<double>& fastCoefficients);
  void SetSpcOcpCoefficients(const std::vector<double>& spc, const std::vector<double>& ocp, double fastParentMass);
  void GetFastData(CTOFCalibrationConstants& tof, std::vector<double>& fastCoefficients, double& refFull,
                   double& urefl, double& parentMass, int32_t& lowIndex, int32_t& highIndex) const;
  void GetSpcOcpData(CTOFCalibrationConstants& tof, std::vector<double>& spc, std::vector<double>& ocp,
                     double& refFull, double& urefl, double& parentMass, double& fastParentMass, int32_t& lowIndex,
                     int32_t& highIndex) const;
  // m_psdMode when it is 1, 2 or 3, else 0.
  int32_t GetPSDMode() const;

  CTOFCalibrationConstants m_tofConstants;
  int32_t m_psdMode = 0;
  double m_refFull = 0.0;
  double m_urefl = 0.0;
  double m_parentMass = 0.0;
  double m_fastParentMass = 0.0;
  double m_lowIndex = 0.0;
  double m_highIndex = 0.0;
  std::vector<double> m_coefficients;
  std::vector<double> m_fastCoefficients;
  std::vector<double> m_spcCoefficients;
  std::vector<double> m_ocpCoefficients;

private:
  void StoreCommon(const CTOFCalibrationConstants& tof, double refFull, double urefl, double parentMass,
                   int32_t lowIndex, int32_t highIndex);
  // Mode 1 or 2 derived again from the stored inputs with these two values.
  void Rebuild(double urefl, double parentMass);
};

}  // namespace ZDAL::NTB
