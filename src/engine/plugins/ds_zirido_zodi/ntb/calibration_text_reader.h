#pragma once

#include <cstddef>
#include <istream>
#include <string_view>
#include <vector>

#include "ntb/calib_polynomial.h"
#include "ntb/calibrator.h"
#include "ntb/esquire_calibration_constants.h"
#include "ntb/hpc_data.h"
#include "ntb/icr_calibration_constants.h"
#include "ntb/icr_space_charge_correction_calibration_constants.h"
#include "ntb/lift2_calibration_constants.h"
#include "ntb/lift_calibration_constants.h"
#include "ntb/linear_calibration_constants.h"
#include "ntb/psd_calibration_constants.h"
#include "ntb/tof_calibration_constants.h"
#include "ntb/tof_temperature_compensated_calibration_constants.h"

namespace ZDAL::NTB {

// Readers of the versioned text form of calibration objects: whitespace-separated words and
// numbers, each record starting with a tag word of version and class ("V3.0CCalibrator").
// Failures throw CNTBSerializeException: 1101 HPC record, 1102 calibrator record, 1103
// constants and polynomial records, 1104 VectorDouble record. A record that fails leaves its
// object filled with what was read before. Element counts above kMaxTextCount are refused with
// the record's code before anything is allocated for them.
constexpr size_t kMaxTextCount = size_t(1) << 24;

// "V1.0VectorDouble", count, elements. Another first word leaves `values` unchanged.
void ReadVectorDouble(std::istream& in, std::vector<double>& values);
// The same record at the start of `text`; parses what it can, never fails, and gives the
// position after the last element read (0 when the tag is missing).
size_t ParseVectorDouble(std::string_view text, std::vector<double>& values);

std::istream& operator>>(std::istream& in, CCalibPolynomial& polynomial);
std::istream& operator>>(std::istream& in, CHPCData& hpc);
std::istream& operator>>(std::istream& in, CTOFCalibrationConstants& constants);
std::istream& operator>>(std::istream& in, CEsquireCalibrationConstants& constants);
std::istream& operator>>(std::istream& in, CICRCalibrationConstants& constants);
std::istream& operator>>(std::istream& in, CLinearCalibrationConstants& constants);
std::istream& operator>>(std::istream& in, CPSDCalibrationConstants& constants);
std::istream& operator>>(std::istream& in, CLIFTCalibrationConstants& constants);
std::istream& operator>>(std::istream& in, CTOFTemperatureCompensatedCalibrationConstants& constants);
std::istream& operator>>(std::istream& in, CLift2CalibrationConstants& constants);
std::istream& operator>>(std::istream& in, CICRSpaceChargeCorrectionCalibrationConstants& constants);
// Another first word leaves the calibrator unchanged.
std::istream& operator>>(std::istream& in, CCalibrator& calibrator);

}  // namespace ZDAL::NTB
