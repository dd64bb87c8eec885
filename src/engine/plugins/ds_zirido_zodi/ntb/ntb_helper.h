#pragma once

// How the XMASS reader builds calibration constants from acquisition parameters, reads FAST
// calibration files, and tests a calibrator against the kind of spectrum.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "ntb/calibration_constants.h"

namespace ZDAL::NTB {

using CalibrationConstantsPtr = boost::shared_ptr<CCalibrationConstants>;

// New constants; a failed creation throws the AIDA calibration exception 66.
CalibrationConstantsPtr MakeTOFConstants(double delay, double timebase, double c0, double c1, double c2);
CalibrationConstantsPtr MakeLinearConstants(double c0, double c1);
CalibrationConstantsPtr MakeICRConstants(int32_t si, int32_t calmet, int32_t mode, bool tilt, double frLow,
                                         double swH, double ml3, double ml2, double ml1);

// These replace the time-of-flight constants held by `constants` with constants of their
// kind built around a copy of them, and return true; for other constants they return false
// and leave the pointer.
bool MakePSDSingleSegment(CalibrationConstantsPtr& constants, double refFull, double urefl, double parentMass,
                          int32_t lowIndex, int32_t highIndex);
bool MakePSDSpcOcp(CalibrationConstantsPtr& constants, const std::vector<double>& spc, const std::vector<double>& ocp,
                   double refFull, double urefl, double parentMass, double fastParentMass, int32_t lowIndex,
                   int32_t highIndex);
bool MakeLIFT(CalibrationConstantsPtr& constants, double parentMass, double tLftCor,
              const std::vector<double>& liftCoefficients, double calibParentMass, double lftBLo, double lftBHi,
              int32_t lowIndex, int32_t highIndex);

// PSD constants from a FAST calibration file: the text form for the extension "psd" (any
// case), the XML form otherwise. The file's reference voltage must lie within 0.01 of
// refFull. False, pointer unchanged, when the file is missing, unreadable or does not match;
// when the XML reader refused the file by its bounds (its size, its nodes, its memory),
// `refusal` (if given) says so, naming the file and the bound.
bool ReadFASTCalibration(CalibrationConstantsPtr& constants, const std::string& fileName, double refFull,
                         double urefl, double parentMass, int32_t lowIndex, int32_t highIndex,
                         std::string* refusal = nullptr);

// Whether calibrator `calibratorID` suits the spectrum kind code `kind` (255 for none).
bool IsCalibratorCompatible(int calibratorID, int kind);

}  // namespace ZDAL::NTB
