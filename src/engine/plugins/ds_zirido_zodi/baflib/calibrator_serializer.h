#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "aida/condition_key.h"
#include "aidacontainer/i_block_source.h"
#include "ntb/calibration_constants.h"
#include "ntb/hpc_data.h"

namespace ZDAL::AIDA::BAF {

// Turns a stored calibration (a record chosen by the BAF calibrator ID, the four condition-key
// bytes of a reference calibration, and an HPC record when the extension ID is 1) into the
// calibration library's constants. Reads start at the source's position and leave it behind
// the last byte read. Arrays, polynomials and coefficients must lie before `limit` (the
// absolute end of the enclosing block; by default the source's end), or the read fails as a
// short read (CAIDAContentException 100). An unknown calibrator ID fails with
// CAIDACalibrationException 65 before anything is read, an unknown extension ID with 69
// after the constants were handed out. ReadReference also takes a plain ID: its record is
// read with the condition key behind it, and where the bytes do not hold that, the
// calibration is left out (constants empty) with a warning in the AIDA log.
class CalibratorSerializer {
public:
  using ConstantsPtr = std::shared_ptr<NTB::CCalibrationConstants>;
  using HpcPtr = std::shared_ptr<NTB::CHPCData>;
  static constexpr uint64_t kToSourceEnd = std::numeric_limits<uint64_t>::max();

  static void Read(uint16_t calibratorId, uint16_t extensionId, CONTAINER::IBlockSource& reader,
                   ConstantsPtr& constants, HpcPtr& hpcData, uint64_t limit = kToSourceEnd);
  static void ReadReference(uint16_t calibratorId, uint16_t extensionId, CONTAINER::IBlockSource& reader,
                            ConstantsPtr& constants, READ::ConditionKey& key, HpcPtr& hpcData,
                            uint64_t limit = kToSourceEnd);

private:
  static void ReadPlainAsReference(uint16_t calibratorId, uint16_t extensionId, CONTAINER::IBlockSource& reader,
                                   ConstantsPtr& constants, READ::ConditionKey& key, HpcPtr& hpcData, uint64_t limit);
};

}  // namespace ZDAL::AIDA::BAF
