/*
 * Holds the ICR constants together with the values that correct them for space charge, and derives
 * the corrected constants from both. Each setter stores its input and then calls UpdateCorrection,
 * which starts again from the uncorrected constants, so repeated calls do not pile up and the
 * setters may come in any order. The measured-value correction is applied first and the extra
 * correction acts on its result.
 */
#include "ntb/icr_space_charge_correction_calibration_constants.h"

#include <cmath>

namespace ZDAL::NTB {

namespace {

// Element i of a coefficient list, 0 beyond its end.
double coefficientAt(const std::vector<double>& values, size_t i)
{
  return i < values.size() ? values[i] : 0.0;
}

}  // namespace

std::unique_ptr<CCalibrationConstants> CICRSpaceChargeCorrectionCalibrationConstants::Clone() const
{
  return std::make_unique<CICRSpaceChargeCorrectionCalibrationConstants>(*this);
}

int CICRSpaceChargeCorrectionCalibrationConstants::Check() const
{
  const int base = CCalibrationConstants::Check();
  if (base != kValid) return base;
  if (!m_icrSet) return kInvalid;
  return m_icrConstants.Check();
}

bool CICRSpaceChargeCorrectionCalibrationConstants::operator==(
    const CICRSpaceChargeCorrectionCalibrationConstants& other) const
{
  // The corrected constants are compared as well, since they can be set directly and then no
  // longer follow from the other fields.
  return m_calibMode == other.m_calibMode && m_icrConstants == other.m_icrConstants && m_icrSet == other.m_icrSet &&
         m_measuredValue == other.m_measuredValue && m_measuredSet == other.m_measuredSet &&
         m_referenceValue == other.m_referenceValue && m_correctionCoefficients == other.m_correctionCoefficients &&
         m_extraCorrection == other.m_extraCorrection && m_correctedMl3 == other.m_correctedMl3 &&
         m_correctedMl2 == other.m_correctedMl2 && m_correctedMl1 == other.m_correctedMl1;
}

void CICRSpaceChargeCorrectionCalibrationConstants::SetICRConstants(const CICRCalibrationConstants& icr)
{
  m_icrConstants = icr;
  m_icrSet = true;
  UpdateCorrection();
}

void CICRSpaceChargeCorrectionCalibrationConstants::SetICRConstantsAndMeasuredValue(const CICRCalibrationConstants& icr,
                                                                                    double value)
{
  // Both inputs are stored before the single update, so no correction is derived from a new and an
  // old value mixed.
  m_icrConstants = icr;
  m_icrSet = true;
  m_measuredValue = value;
  m_measuredSet = true;
  UpdateCorrection();
}

void CICRSpaceChargeCorrectionCalibrationConstants::SetMeasuredValue(double value)
{
  m_measuredSet = true;
  m_measuredValue = value;
  UpdateCorrection();
}

void CICRSpaceChargeCorrectionCalibrationConstants::SetReferenceValue(double value)
{
  m_referenceValue = value;
  UpdateCorrection();
}

void CICRSpaceChargeCorrectionCalibrationConstants::SetCorrectionCoefficients(const std::vector<double>& coefficients)
{
  m_correctionCoefficients = coefficients;
  UpdateCorrection();
}

void CICRSpaceChargeCorrectionCalibrationConstants::SetExtraCorrection(const std::vector<double>& correction)
{
  m_extraCorrection = correction;
  UpdateCorrection();
}

bool CICRSpaceChargeCorrectionCalibrationConstants::GetICRConstants(CICRCalibrationConstants& icr) const
{
  if (m_icrSet) icr = m_icrConstants;
  return m_icrSet;
}

bool CICRSpaceChargeCorrectionCalibrationConstants::GetMeasuredValue(double& value) const
{
  if (m_measuredSet) value = m_measuredValue;
  return m_measuredSet;
}

bool CICRSpaceChargeCorrectionCalibrationConstants::GetAll(CICRCalibrationConstants& icr, double& value) const
{
  // Both getters run before the results are combined; joining the calls with && would skip the
  // second and leave value unfilled when the ICR constants are not set.
  const bool icrSet = GetICRConstants(icr);
  const bool measuredSet = GetMeasuredValue(value);
  return icrSet && measuredSet;
}

void CICRSpaceChargeCorrectionCalibrationConstants::UpdateCorrection()
{
  m_correctedMl3 = m_icrConstants.m_ml3;
  m_correctedMl2 = m_icrConstants.m_ml2;
  m_correctedMl1 = m_icrConstants.m_ml1;
  // Without coefficients the extra correction is skipped too, and the corrected constants equal
  // the ICR constants.
  if (m_correctionCoefficients.empty()) return;
  const int32_t mode = m_icrConstants.m_calibMode;
  ApplyCorrection(mode);
  ApplyExtraCorrection(mode);
}

void CICRSpaceChargeCorrectionCalibrationConstants::ApplyCorrection(int32_t mode)
{
  // A reference value of 0 gives no deviation instead of an infinite one.
  const bool measurable = m_measuredSet && m_referenceValue != 0.0;
  // Relative deviation from the reference: measured 110 against 100 gives 0.1, and with k0 = 50
  // mode 14 then adds 5 to m_correctedMl2.
  const double d = measurable ? (m_measuredValue - m_referenceValue) / m_referenceValue : 0.0;
  const double k0 = coefficientAt(m_correctionCoefficients, 0);
  const double k1 = coefficientAt(m_correctionCoefficients, 1);
  const double k2 = coefficientAt(m_correctionCoefficients, 2);
  switch (mode) {
    case 13: case 16: case 23: case 26:
      m_correctedMl3 += d * k0;
      break;
    case 14: case 15: case 24:
      m_correctedMl2 += d * k0;
      break;
    case 25: case 35:
      m_correctedMl2 += d * k0;
      m_correctedMl1 += d * k1;
      break;
    case 33:
      // Without a deviation the reciprocal term has no value and is left out.
      m_correctedMl3 += d * k0 + (d != 0.0 ? k2 / d : 0.0);
      break;
    default:
      break;
  }
}

void CICRSpaceChargeCorrectionCalibrationConstants::ApplyExtraCorrection(int32_t mode)
{
  // The list holds a kind and a value; a shorter one has no effect.
  if (m_extraCorrection.size() < 2) return;
  const long kind = std::lround(m_extraCorrection[0]);
  const double value = m_extraCorrection[1];
  // For kind 2 the value is in parts per million: 5 gives a factor of 1.000005.
  const double g = 1.0 + value * 1e-6;
  switch (mode) {
    case 3: case 6: case 13: case 16:
      // The mass is a sum of terms in all three constants here, so scaling each of them scales the
      // mass by g.
      if (kind == 2) {
        m_correctedMl3 *= g;
        m_correctedMl2 *= g;
        m_correctedMl1 *= g;
      }
      break;
    case 4:
      // Mode 4 computes the mass as C / (B + f), so lowering B by value acts like lowering every
      // frequency by it. For kind 2, scaling C alone scales the mass.
      if (kind == 1) m_correctedMl2 -= value;
      if (kind == 2) {
        m_correctedMl3 *= g;
        m_correctedMl1 *= g;
      }
      break;
    case 5: case 15: case 25:
      // With a square term, B stands on the other side of the relation, f = B + C / m + A / m^2,
      // so the same shift takes the opposite sign. When that term is negligible, the conversion to
      // mass uses C / (B + f) and the sign of mode 4 applies again.
      if (kind == 1) m_correctedMl2 += std::fabs(m_correctedMl3) < 1e-32 ? -value : value;
      if (kind == 2) {
        m_correctedMl3 *= g;
        m_correctedMl1 *= g;
      }
      break;
    default:
      break;
  }
}

}  // namespace ZDAL::NTB
