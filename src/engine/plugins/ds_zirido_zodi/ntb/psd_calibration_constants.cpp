/*
 * Holds what a PSD calibration is made from and derives the coefficients of its mass mapping, a
 * polynomial in the square root of the apparent mass. Each of the three modes has its own setter:
 * mode 1 scales a table of fast coefficients, mode 2 combines the spc and ocp coefficients, and
 * mode 3 uses a single voltage ratio. The source coefficients are kept beside the derived ones, so
 * that Rebuild can run the setter of mode 1 or 2 again when the voltage, the parent mass or the
 * coefficients change.
 */
#include "ntb/psd_calibration_constants.h"

#include <cmath>

namespace ZDAL::NTB {

namespace {

const double kTiny = 1e-12;

// Rounds to the nearest integer for values from zero up: 12.4 becomes 12 and 12.5 becomes 13.
int32_t roundedIndex(double value)
{
  return static_cast<int32_t>(value + 0.5);
}

}  // namespace

std::unique_ptr<CCalibrationConstants> CPSDCalibrationConstants::Clone() const
{
  return std::make_unique<CPSDCalibrationConstants>(*this);
}

int CPSDCalibrationConstants::Check() const
{
  const int base = CCalibrationConstants::Check();
  if (base != kValid) return base;
  // The fast parent mass matters only in mode 2, where it is a divisor. An index window of a
  // single index is accepted.
  const bool usable = m_tofConstants.HasTimeGrid() &&
                      m_coefficients.size() >= 2 && m_psdMode > 0 && m_parentMass >= kTiny &&
                      (m_psdMode != 2 || m_fastParentMass >= kTiny) && m_highIndex >= m_lowIndex &&
                      m_refFull >= kTiny && m_urefl >= kTiny;
  return usable ? kValid : kInvalid;
}

bool CPSDCalibrationConstants::operator==(const CPSDCalibrationConstants& other) const
{
  return m_calibMode == other.m_calibMode && m_tofConstants == other.m_tofConstants && m_psdMode == other.m_psdMode &&
         m_refFull == other.m_refFull && m_urefl == other.m_urefl && m_parentMass == other.m_parentMass &&
         m_fastParentMass == other.m_fastParentMass && m_lowIndex == other.m_lowIndex &&
         m_highIndex == other.m_highIndex && m_coefficients == other.m_coefficients &&
         m_fastCoefficients == other.m_fastCoefficients && m_spcCoefficients == other.m_spcCoefficients &&
         m_ocpCoefficients == other.m_ocpCoefficients;
}

void CPSDCalibrationConstants::StoreCommon(const CTOFCalibrationConstants& tof, double refFull, double urefl,
                                           double parentMass, int32_t lowIndex, int32_t highIndex)
{
  m_tofConstants = tof;
  m_refFull = refFull;
  m_urefl = urefl;
  m_parentMass = parentMass;
  m_lowIndex = lowIndex;
  m_highIndex = highIndex;
}

void CPSDCalibrationConstants::SetSingleSegment(const CTOFCalibrationConstants& tof, double refFull, double urefl,
                                                double parentMass, int32_t lowIndex, int32_t highIndex)
{
  m_psdMode = 3;
  StoreCommon(tof, refFull, urefl, parentMass, lowIndex, highIndex);
  // Only the square of sqrt(mass) has a coefficient, so the mapping is a plain factor: urefl 15
  // and refFull 30 give 0.5, and apparent mass 1000 maps to 500.
  if (m_refFull > kTiny && m_parentMass > kTiny) m_coefficients = {0.0, 0.0, m_urefl / m_refFull};
}

void CPSDCalibrationConstants::SetFastTable(const CTOFCalibrationConstants& tof,
                                            const std::vector<double>& fastCoefficients, double refFull, double urefl,
                                            double parentMass, int32_t lowIndex, int32_t highIndex)
{
  m_psdMode = 1;
  StoreCommon(tof, refFull, urefl, parentMass, lowIndex, highIndex);
  m_fastCoefficients = fastCoefficients;
  // The inputs are stored by now, but without a usable voltage and parent mass the derived
  // coefficients stay as they were.
  if (m_refFull <= kTiny || m_parentMass <= kTiny) return;
  const double ratio = m_parentMass / m_refFull;
  m_coefficients.resize(m_fastCoefficients.size());
  for (size_t i = 0; i < m_fastCoefficients.size(); ++i) {
    // The power of the ratio falls by a half with each coefficient: for a ratio of 4 and m_urefl =
    // 20, the factors are 80, 40, 20 and 10.
    m_coefficients[i] = m_urefl * std::pow(ratio, 1.0 - double(i) / 2.0) * m_fastCoefficients[i];
  }
}

void CPSDCalibrationConstants::SetSpcOcp(const CTOFCalibrationConstants& tof, const std::vector<double>& spc,
                                         const std::vector<double>& ocp, double refFull, double urefl,
                                         double parentMass, double fastParentMass, int32_t lowIndex,
                                         int32_t highIndex)
{
  // Refused before anything is stored, so the object keeps its former mode and values.
  if (fastParentMass < kTiny || parentMass < kTiny || urefl < kTiny) return;
  m_psdMode = 2;
  StoreCommon(tof, refFull, urefl, parentMass, lowIndex, highIndex);
  m_fastParentMass = fastParentMass;
  m_spcCoefficients = spc;
  m_ocpCoefficients = ocp;
  double k = 0.0;
  // At equal voltages k stays 0 and the ocp coefficients have no effect on the result.
  if (std::fabs(m_urefl - m_refFull) > 1e-10) {
    for (size_t j = 0; j < m_ocpCoefficients.size(); ++j) {
      // A polynomial in the square root of 1000 * m_urefl: for m_urefl = 10 the root is 100, so
      // ocp {2, 3} sums to 302 and k ends as 0.302.
      k += m_ocpCoefficients[j] * std::pow(1000.0 * m_urefl, double(j) / 2.0);
    }
    k *= 0.001;
  }
  const double ratio = m_parentMass / m_fastParentMass;
  m_coefficients.resize(m_spcCoefficients.size());
  for (size_t i = 0; i < m_spcCoefficients.size(); ++i) {
    // Scaled like the fast table, but with the ratio to the fast parent mass and with k added to
    // the voltage.
    m_coefficients[i] = (m_urefl + k) * std::pow(ratio, 1.0 - double(i) / 2.0) * m_spcCoefficients[i];
  }
}

void CPSDCalibrationConstants::Rebuild(double urefl, double parentMass)
{
  const int32_t low = roundedIndex(m_lowIndex);
  const int32_t high = roundedIndex(m_highIndex);
  if (m_psdMode == 1) {
    // The vectors passed here are the object's own members, by reference, so the setter assigns
    // them to themselves. Clearing a member in the setter before that assignment would lose the
    // input.
    SetFastTable(m_tofConstants, m_fastCoefficients, m_refFull, urefl, parentMass, low, high);
  } else if (m_psdMode == 2) {
    SetSpcOcp(m_tofConstants, m_spcCoefficients, m_ocpCoefficients, m_refFull, urefl, parentMass, m_fastParentMass,
              low, high);
  }
}

void CPSDCalibrationConstants::SetUrefl(double urefl)
{
  Rebuild(urefl, m_parentMass);
}

void CPSDCalibrationConstants::SetParentMass(double parentMass)
{
  Rebuild(m_urefl, parentMass);
}

void CPSDCalibrationConstants::SetFastCoefficients(const std::vector<double>& fastCoefficients)
{
  // Set before Rebuild, which picks its branch by the mode.
  m_psdMode = 1;
  m_fastCoefficients = fastCoefficients;
  Rebuild(m_urefl, m_parentMass);
}

void CPSDCalibrationConstants::SetSpcOcpCoefficients(const std::vector<double>& spc, const std::vector<double>& ocp,
                                                     double fastParentMass)
{
  m_psdMode = 2;
  m_spcCoefficients = spc;
  m_ocpCoefficients = ocp;
  // Rebuild reads the fast parent mass from the member, so it has to be stored first, like the
  // mode.
  m_fastParentMass = fastParentMass;
  Rebuild(m_urefl, m_parentMass);
}

void CPSDCalibrationConstants::GetFastData(CTOFCalibrationConstants& tof, std::vector<double>& fastCoefficients,
                                           double& refFull, double& urefl, double& parentMass, int32_t& lowIndex,
                                           int32_t& highIndex) const
{
  tof = m_tofConstants;
  fastCoefficients = m_fastCoefficients;
  refFull = m_refFull;
  urefl = m_urefl;
  parentMass = m_parentMass;
  lowIndex = roundedIndex(m_lowIndex);
  highIndex = roundedIndex(m_highIndex);
}

void CPSDCalibrationConstants::GetSpcOcpData(CTOFCalibrationConstants& tof, std::vector<double>& spc,
                                             std::vector<double>& ocp, double& refFull, double& urefl,
                                             double& parentMass, double& fastParentMass, int32_t& lowIndex,
                                             int32_t& highIndex) const
{
  tof = m_tofConstants;
  spc = m_spcCoefficients;
  ocp = m_ocpCoefficients;
  refFull = m_refFull;
  urefl = m_urefl;
  parentMass = m_parentMass;
  fastParentMass = m_fastParentMass;
  lowIndex = roundedIndex(m_lowIndex);
  highIndex = roundedIndex(m_highIndex);
}

int32_t CPSDCalibrationConstants::GetPSDMode() const
{
  // A mode outside 1 to 3 is reported as 0.
  return m_psdMode >= 1 && m_psdMode <= 3 ? m_psdMode : 0;
}

}  // namespace ZDAL::NTB
