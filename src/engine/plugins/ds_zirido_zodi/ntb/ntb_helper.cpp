/*
 * Builds calibration constants from plain parameters and hands them out through shared pointers to
 * their base type. The TOF, linear and ICR makers fill a fresh object, while the PSD and LIFT
 * makers need a pointer that already holds TOF constants, copy those into a new object and then
 * redirect the pointer to it. A separate table tells which calibrator IDs suit which spectrum
 * kind.
 */
#include "ntb/ntb_helper.h"

#include <new>

#include "aida/aida_calibration_exception.h"
#include "ntb/icr_calibration_constants.h"
#include "ntb/lift_calibration_constants.h"
#include "ntb/linear_calibration_constants.h"
#include "ntb/psd_calibration_constants.h"

namespace ZDAL::NTB {

namespace {

const char* const kSource = "NTBHelper";
const char* const kCreateFailed = "CXmassFactory::GetTOFCalibConstants";

// Only a failed allocation is translated into the AIDA exception; anything else thrown by a
// constructor passes through. `line` goes into the exception, and each maker gives its own number.
template <typename T>
boost::shared_ptr<T> created(int line)
{
  try {
    return boost::shared_ptr<T>(new T());
  } catch (const std::bad_alloc&) {
    throw AIDA::CAIDACalibrationException(66, kSource, line, kCreateFailed, 5, 0);
  }
}

// Null both for an empty pointer and for constants of another type. The result is not an owner: it
// is valid only while the object in `constants` lives.
const CTOFCalibrationConstants* parentTof(const CalibrationConstantsPtr& constants)
{
  return dynamic_cast<const CTOFCalibrationConstants*>(constants.get());
}

}  // namespace

CalibrationConstantsPtr MakeTOFConstants(double delay, double timebase, double c0, double c1, double c2)
{
  boost::shared_ptr<CTOFCalibrationConstants> tof = created<CTOFCalibrationConstants>(53);
  tof->delay = delay;
  tof->m_timebase = timebase;
  tof->c0 = c0;
  tof->c1 = c1;
  tof->c2 = c2;
  return tof;
}

CalibrationConstantsPtr MakeLinearConstants(double c0, double c1)
{
  boost::shared_ptr<CLinearCalibrationConstants> linear = created<CLinearCalibrationConstants>(77);
  linear->c0 = c0;
  linear->c1 = c1;
  return linear;
}

CalibrationConstantsPtr MakeICRConstants(int32_t si, int32_t calmet, int32_t mode, bool tilt, double frLow,
                                         double swH, double ml3, double ml2, double ml1)
{
  boost::shared_ptr<CICRCalibrationConstants> icr = created<CICRCalibrationConstants>(119);
  icr->m_si = si;
  // `calmet` lands in the calibration mode and `mode` in the acquisition mode; both are int32_t,
  // so the compiler will not notice swapped arguments.
  icr->m_calibMode = calmet;
  icr->m_acqMode = mode;
  icr->m_tilt = tilt;
  icr->m_frLow = frLow;
  icr->m_swH = swH;
  icr->m_ml3 = ml3;
  icr->m_ml2 = ml2;
  icr->m_ml1 = ml1;
  return icr;
}

bool MakePSDSingleSegment(CalibrationConstantsPtr& constants, double refFull, double urefl, double parentMass,
                          int32_t lowIndex, int32_t highIndex)
{
  const CTOFCalibrationConstants* tof = parentTof(constants);
  if (tof == nullptr) return false;
  auto psd = boost::shared_ptr<CPSDCalibrationConstants>(new CPSDCalibrationConstants());
  psd->SetSingleSegment(*tof, refFull, urefl, parentMass, lowIndex, highIndex);
  // Must come after the copy from *tof, because this assignment may destroy the object that `tof`
  // points to.
  constants = psd;
  return true;
}

bool MakePSDSpcOcp(CalibrationConstantsPtr& constants, const std::vector<double>& spc, const std::vector<double>& ocp,
                   double refFull, double urefl, double parentMass, double fastParentMass, int32_t lowIndex,
                   int32_t highIndex)
{
  const CTOFCalibrationConstants* tof = parentTof(constants);
  if (tof == nullptr) return false;
  auto psd = boost::shared_ptr<CPSDCalibrationConstants>(new CPSDCalibrationConstants());
  // SetSpcOcp stores nothing when a mass or urefl is below 1e-12, so a return of true reports the
  // replacement and not that the constants pass their check.
  psd->SetSpcOcp(*tof, spc, ocp, refFull, urefl, parentMass, fastParentMass, lowIndex, highIndex);
  constants = psd;
  return true;
}

bool MakeLIFT(CalibrationConstantsPtr& constants, double parentMass, double tLftCor,
              const std::vector<double>& liftCoefficients, double calibParentMass, double lftBLo, double lftBHi,
              int32_t lowIndex, int32_t highIndex)
{
  const CTOFCalibrationConstants* tof = parentTof(constants);
  if (tof == nullptr) return false;
  auto lift = boost::shared_ptr<CLIFTCalibrationConstants>(new CLIFTCalibrationConstants());
  // The final false says that there is an index window, given by lowIndex and highIndex.
  lift->SetParentData(*tof, parentMass, tLftCor, lowIndex, highIndex, false);
  lift->SetLiftData(liftCoefficients, calibParentMass, lftBLo, lftBHi);
  constants = lift;
  return true;
}

bool IsCalibratorCompatible(int calibratorID, int kind)
{
  // Kind 6 suits IDs 4, 7 and 10, so a kind alone does not determine the calibrator.
  switch (calibratorID) {
    case 1: return kind == 1 || kind == 2;
    case 4: return kind == 5 || kind == 6;
    case 5: return kind == 255;
    case 6: return kind == 4;
    case 7: case 10: return kind == 6;
    default: return false;
  }
}

}  // namespace ZDAL::NTB
