#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "aidacontainer/i_block_source.h"
#include "ntb/calibration_constants.h"
#include "ntb/hpc_data.h"

namespace ZDAL::AIDA::BAF {

// The quick-info record of one spectrum: 60 fixed bytes {u16 size, u16 parent-mass list
// offset, u16 calibration offset, u16 reserved, i64 retention ticks, i32 version-5 word, i32
// spectrum number, u32 flags, 2 x f32 range, f32 value 5, value 4, total intensity, bytes
// polarity, column 6, MS level (= list count), scan mode, f32 fifth value, u16 calibrator
// id, u16 extension id}, the parent-mass list and a reference-form calibration behind it.
struct QuickInfoRecord {
  static constexpr uint64_t kFixedSize = 60;
  static constexpr uint16_t kNoCalibrator = 0xFFFF;

  uint16_t size = 0;
  int64_t retentionTime = 0;
  int32_t version5Word = 0;
  int32_t spectrumNumber = 0;
  uint32_t flags = 0;
  std::array<float, 2> range{-1.0f, -1.0f};
  float value5 = -1.0f;
  float value4 = -1.0f;
  float totalIntensity = -1.0f;
  uint8_t polarity = 255;
  uint8_t column6 = 255;
  uint8_t msLevel = 0;
  uint8_t scanMode = 255;
  float fifthValue = -1.0f;
  uint16_t calibratorId = kNoCalibrator;
  uint16_t extensionId = kNoCalibrator;
  std::vector<float> parentMasses;
  std::shared_ptr<NTB::CCalibrationConstants> constants;
  std::shared_ptr<NTB::CHPCData> hpcData;

  // Reads the record at the source's position; the record, its list and its calibration
  // must end before the absolute position `limit` and the record size must hold the fixed
  // part, or the read fails as a short read (CAIDAContentException 100). The source is left
  // at the record's end.
  static QuickInfoRecord Read(CONTAINER::IBlockSource& source, uint64_t limit);
};

}  // namespace ZDAL::AIDA::BAF
