/*
 * Decodes one quick-info record in two steps. The fixed part is read whole and copied into fields,
 * then the parent masses and the calibration are reached through offsets counted from the record's
 * start.
 */
#include "baflib/quick_info_record.h"

#include <algorithm>

#include "aida/condition_key.h"
#include "baflib/baf_block.h"
#include "baflib/baf_util.h"
#include "baflib/calibrator_serializer.h"

namespace ZDAL::AIDA::BAF {

QuickInfoRecord QuickInfoRecord::Read(CONTAINER::IBlockSource& source, uint64_t limit)
{
  // With the limit cut to the source's length, the one bound covers both the caller's range and
  // the end of the data.
  limit = std::min(limit, source.Length());
  CBafBlock fixed;
  fixed.start = source.Tell();
  RequireInside(fixed.start, kFixedSize, limit);
  fixed.fixed.assign(kFixedSize, 0);
  ReadExact(source, fixed.fixed.data(), kFixedSize);
  QuickInfoRecord record;
  record.size = fixed.U16(0);
  // A size of 0 would also leave the source at the same record for ever.
  if (record.size < kFixedSize) FailIncomplete();
  RequireInside(fixed.start, record.size, limit);
  record.retentionTime = static_cast<int64_t>(fixed.U64(8));
  record.version5Word = static_cast<int32_t>(fixed.U32(16));
  record.spectrumNumber = static_cast<int32_t>(fixed.U32(20));
  record.flags = fixed.U32(24);
  record.range = {fixed.F32(28), fixed.F32(32)};
  record.value5 = fixed.F32(36);
  record.value4 = fixed.F32(40);
  record.totalIntensity = fixed.F32(44);
  record.polarity = fixed.U8(48);
  record.column6 = fixed.U8(49);
  record.msLevel = fixed.U8(50);
  record.scanMode = fixed.U8(51);
  record.fifthValue = fixed.F32(52);
  record.calibratorId = fixed.U16(56);
  record.extensionId = fixed.U16(58);
  record.parentMasses = ReadArray<float>(source, fixed.start, record.size, fixed.U16(2), record.msLevel);
  // Both the offset and the calibrator id must be set before a calibration is read.
  const uint16_t calibrationOffset = fixed.U16(4);
  if (calibrationOffset != 0 && record.calibratorId != kNoCalibrator) {
    RequireInside(calibrationOffset, 0, record.size);
    source.Seek(fixed.start + calibrationOffset);
    READ::ConditionKey ignoredKey;
    CalibratorSerializer::ReadReference(record.calibratorId, record.extensionId, source, record.constants,
                                        ignoredKey, record.hpcData, fixed.start + record.size);
  }
  // The reads above may stop anywhere in the record, so the end is computed: start 1000 and size
  // 84 give 1084.
  source.Seek(fixed.start + record.size);
  return record;
}

}  // namespace ZDAL::AIDA::BAF
