/*
 * Builds calibration constants from stored records by choosing a reader function from the
 * calibrator ID. Each reader loads a fixed-size Record, picks fields at fixed offsets and follows
 * the record's array references. The parts of a calibration are chained only by the source's
 * position: the constants come first, then for most reference calibrations a 4-byte condition key,
 * then the optional extension record. Reordering reads inside a reader can therefore change where
 * the next part is looked for.
 */
#include "baflib/calibrator_serializer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "aida/aida_calibration_exception.h"
#include "aida/aida_content_exception.h"
#include "aida/aida_log.h"
#include "baflib/baf_util.h"
#include "ntb/calib_polynomial.h"
#include "ntb/esquire_calibration_constants.h"
#include "ntb/icr_calibration_constants.h"
#include "ntb/icr_space_charge_correction_calibration_constants.h"
#include "ntb/lift2_calibration_constants.h"
#include "ntb/lift_calibration_constants.h"
#include "ntb/linear_calibration_constants.h"
#include "ntb/psd_calibration_constants.h"
#include "ntb/tof_calibration_constants.h"
#include "ntb/tof_temperature_compensated_calibration_constants.h"

namespace ZDAL::AIDA::BAF {

namespace {

using namespace NTB;
using ConstantsPtr = CalibratorSerializer::ConstantsPtr;

constexpr const char* kSource = "CalibratorSerializer";
constexpr int kNoCalibrator = 5;

// A record read in one piece from `start`, with its little-endian fields and the arrays it
// points to (offsets from `start`, bounded by `limit`).
class Record {
public:
  // Start and limit are both absolute here, and the source is left right behind the `size` bytes.
  // The callers pass constant layout sizes of at most 104, so allocating before the bounds check
  // stays small.
  Record(CONTAINER::IBlockSource& source, uint64_t size, uint64_t limit)
      : m_source(source), m_start(source.Tell()), m_limit(limit), m_bytes(size)
  {
    RequireInside(m_start, size, m_limit);
    ReadExact(source, m_bytes.data(), size);
  }

  uint64_t Start() const { return m_start; }
  // Neither this nor Field checks its range: an offset plus its width must stay within the size
  // given to the constructor.
  uint8_t Byte(size_t at) const { return m_bytes[at]; }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(Field(at, 2)); }
  uint32_t U32(size_t at) const { return static_cast<uint32_t>(Field(at, 4)); }
  double F64(size_t at) const
  {
    const uint64_t bits = Field(at, 8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // Decodes the 40-byte block of five doubles with which several larger records begin, so their
  // own fields start at offset 40.
  CTOFCalibrationConstants Tof() const
  {
    CTOFCalibrationConstants tof;
    tof.delay = F64(0);
    tof.m_timebase = F64(8);
    tof.c0 = F64(16);
    tof.c1 = F64(24);
    tof.c2 = F64(32);
    return tof;
  }
  // The doubles of an (offset, count) reference; none unless both are non-zero.
  std::vector<double> Array(uint32_t offset, uint16_t count) const
  {
    // A non-empty array moves the source behind its last element, while an absent one leaves the
    // position alone. Whatever is read next continues from there.
    return ReadArray<double>(m_source, m_start, Enclosing(), offset, count);
  }
  // Array offsets count from the record's start, so a record at 200 with limit 500 has 300 bytes
  // of room. The constructor's check keeps this from going below zero.
  uint64_t Enclosing() const { return m_limit - m_start; }
  CONTAINER::IBlockSource& Source() const { return m_source; }

private:
  uint64_t Field(size_t at, size_t width) const
  {
    uint64_t value = 0;
    for (size_t i = width; i > 0; --i) value = (value << 8) | m_bytes[at + i - 1];
    return value;
  }

  CONTAINER::IBlockSource& m_source;
  uint64_t m_start;
  uint64_t m_limit;
  std::vector<uint8_t> m_bytes;
};

// Stored 0 and 1 map to 2 and 1; any other word maps to 0.
int32_t ModeOf(uint32_t word)
{
  if (word == 0) return 2;
  if (word == 1) return 1;
  return 0;
}

ConstantsPtr ReadTof(CONTAINER::IBlockSource& s, uint64_t limit)
{
  return std::make_shared<CTOFCalibrationConstants>(Record(s, 40, limit).Tof());
}

ConstantsPtr ReadEsquire(CONTAINER::IBlockSource& s, uint64_t limit)
{
  const Record r(s, 40, limit);
  auto c = std::make_shared<CEsquireCalibrationConstants>();
  c->c0 = r.F64(0);
  c->c1 = r.F64(8);
  c->c2 = r.F64(16);
  c->m_indexShift = r.F64(24);
  c->m_indexPerRaw = r.F64(32);
  return c;
}

ConstantsPtr ReadLinear(CONTAINER::IBlockSource& s, uint64_t limit)
{
  const Record r(s, 16, limit);
  auto c = std::make_shared<CLinearCalibrationConstants>();
  c->c0 = r.F64(0);
  c->c1 = r.F64(8);
  return c;
}

ConstantsPtr ReadTemperatureCompensated(CONTAINER::IBlockSource& s, uint64_t limit)
{
  const Record r(s, 52, limit);
  auto c = std::make_shared<CTOFTemperatureCompensatedCalibrationConstants>();
  c->SetUncompensated(r.Tof(), r.F64(44), ModeOf(r.U32(40)));
  return c;
}

// The last two stored bytes change places: 1, 2, 3, 4 become ConditionKey(1, 2, 4, 3).
READ::ConditionKey KeyOf(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
  return READ::ConditionKey(b0, b1, b3, b2);
}

ConstantsPtr ReadTemperatureCompensatedReference(CONTAINER::IBlockSource& s, uint64_t limit, READ::ConditionKey& key)
{
  const Record r(s, 64, limit);
  // The key sits inside this record, between the mode word at 40 and the double at 48, so the
  // caller must not read another one behind it.
  key = KeyOf(r.Byte(44), r.Byte(45), r.Byte(46), r.Byte(47));
  auto c = std::make_shared<CTOFTemperatureCompensatedCalibrationConstants>();
  const double a = r.F64(48);
  // The one double stored at 48 fills two arguments of Set.
  c->Set(r.Tof(), true, ModeOf(r.U32(40)), a, a, r.F64(56));
  return c;
}

// Uses only the first 56 bytes, so the plain record and the longer space-charge record can share
// it.
CICRCalibrationConstants IcrOf(const Record& r)
{
  CICRCalibrationConstants icr;
  icr.m_calibMode = static_cast<int32_t>(r.U32(0));
  icr.m_ml3 = r.F64(4);
  icr.m_ml2 = r.F64(12);
  icr.m_ml1 = r.F64(20);
  icr.m_tilt = r.U32(28) != 0;
  icr.m_si = static_cast<int32_t>(r.U32(32));
  icr.m_acqMode = static_cast<int32_t>(r.U32(36));
  icr.m_frLow = r.F64(40);
  icr.m_swH = r.F64(48);
  return icr;
}

ConstantsPtr ReadIcr(CONTAINER::IBlockSource& s, uint64_t limit)
{
  return std::make_shared<CICRCalibrationConstants>(IcrOf(Record(s, 56, limit)));
}

ConstantsPtr ReadIcrSpaceCharge(CONTAINER::IBlockSource& s, uint64_t limit)
{
  const Record r(s, 84, limit);
  const std::vector<double> first = r.Array(r.U32(72), r.U16(80));
  // Read after the first array, so when both are present the source ends behind this one. The
  // offsets at 72 and 76 pair with the counts at 80 and 82.
  const std::vector<double> second = r.Array(r.U32(76), r.U16(82));
  auto c = std::make_shared<CICRSpaceChargeCorrectionCalibrationConstants>();
  c->SetICRConstantsAndMeasuredValue(IcrOf(r), r.F64(56));
  c->SetCorrectionCoefficients(first);
  c->SetExtraCorrection(second);
  c->SetReferenceValue(r.F64(64));
  return c;
}

ConstantsPtr ReadPsd(CONTAINER::IBlockSource& s, uint64_t limit)
{
  const Record r(s, 104, limit);
  const double e = r.F64(40), f = r.F64(48), g = r.F64(56);
  const auto i = static_cast<int32_t>(r.U32(72)), j = static_cast<int32_t>(r.U32(76));
  auto c = std::make_shared<CPSDCalibrationConstants>();
  // The word at 80 selects which array references count: 1 uses the pair 84/96, 2 uses 88/98 and
  // 92/100, and any other value reads no array and ignores them.
  switch (r.U32(80)) {
  case 1:
    c->SetFastTable(r.Tof(), r.Array(r.U32(84), r.U16(96)), e, f, g, i, j);
    break;
  case 2: {
    const std::vector<double> second = r.Array(r.U32(88), r.U16(98));
    const std::vector<double> third = r.Array(r.U32(92), r.U16(100));
    c->SetSpcOcp(r.Tof(), second, third, e, f, g, r.F64(64), i, j);
    break;
  }
  default:
    c->SetSingleSegment(r.Tof(), e, f, g, i, j);
  }
  return c;
}

ConstantsPtr ReadLift(CONTAINER::IBlockSource& s, uint64_t limit)
{
  const Record r(s, 104, limit);
  auto c = std::make_shared<CLIFTCalibrationConstants>();
  // The offset is a 32-bit field at the unaligned position 98, and the count at 102 fills the last
  // two of the 104 bytes.
  c->SetLiftData(r.Array(r.U32(98), r.U16(102)), r.F64(40), r.F64(48), r.F64(56));
  c->SetParentData(r.Tof(), r.F64(64), r.F64(72), static_cast<int32_t>(r.U32(88)), static_cast<int32_t>(r.U32(92)),
                   r.Byte(96) != 0);
  c->m_tLftCor = r.F64(80);
  return c;
}

// One polynomial at the source's position: 32-byte head and its coefficients; the source is
// left behind the coefficients, or behind the head when there are none.
CCalibPolynomial ReadPolynomial(const Record& owner)
{
  CONTAINER::IBlockSource& source = owner.Source();
  const uint64_t start = source.Tell();
  // Start plus room gives back the owner's absolute limit, so a polynomial may lie anywhere up to
  // the end of the enclosing block.
  const uint64_t limit = owner.Start() + owner.Enclosing();
  if (start > limit) FailIncomplete();
  const Record head(source, 32, limit);
  CCalibPolynomial polynomial;
  polynomial.m_parentMass = head.F64(0);
  polynomial.m_rangeLow = head.F64(8);
  polynomial.m_rangeHigh = head.F64(16);
  // This offset counts from the polynomial's own head, not from the owning record.
  polynomial.m_coefficients = head.Array(head.U32(28), head.U16(26));
  return polynomial;
}

ConstantsPtr ReadLift2(CONTAINER::IBlockSource& s, uint64_t limit)
{
  const Record r(s, 100, limit);
  // Length 0 checks only that the start lies inside, before the seek; ReadPolynomial checks the
  // 32-byte head itself.
  RequireInside(r.U32(88), 0, r.Enclosing());
  s.Seek(r.Start() + r.U32(88));
  const CCalibPolynomial single = ReadPolynomial(r);
  std::vector<CCalibPolynomial> list;
  const uint16_t listCount = r.U16(84);
  if (listCount != 0) {
    RequireInside(r.U32(92), 0, r.Enclosing());
    s.Seek(r.Start() + r.U32(92));
    // There is one seek for the whole list: each polynomial is read from where the previous call
    // left the source, so the polynomials follow one another without stored positions.
    for (uint16_t k = 0; k < listCount; ++k) list.push_back(ReadPolynomial(r));
  }
  const std::vector<double> values = r.Array(r.U32(96), r.U16(86));
  auto c = std::make_shared<CLift2CalibrationConstants>();
  c->SetLiftData(list, single, values, static_cast<int32_t>(r.U32(64)), static_cast<int32_t>(r.U32(68)));
  c->SetParentData(r.Tof(), r.F64(40), r.F64(48), static_cast<int32_t>(r.U32(72)), static_cast<int32_t>(r.U32(76)),
                   r.Byte(80) != 0);
  c->m_tLftCor = r.F64(56);
  return c;
}

using RecordReader = ConstantsPtr (*)(CONTAINER::IBlockSource&, uint64_t);

// The reader of a plain calibrator ID; null for an ID outside the table.
RecordReader ReaderOf(uint16_t id)
{
  // ID 2 has no entry, so Read refuses it; ReadReference handles it before any lookup here.
  switch (id) {
  case 1: return ReadTof;
  case 3: return ReadTemperatureCompensated;
  case 6: return ReadPsd;
  case 7: return ReadLift;
  case 8: return ReadLift2;
  case 257: return ReadIcr;
  case 258: return ReadIcrSpaceCharge;
  case 4097: return ReadEsquire;
  case 4098: return ReadLinear;
  default: return nullptr;
  }
}

// The plain ID of a reference ID (TOF 4 -> 1, others minus 32); 0 when there is none.
uint16_t PlainIdOf(uint16_t referenceId)
{
  if (referenceId == 4) return 1;
  // 33 and 35 would map to 1 and 3, whose reference forms have the IDs 4 and 2 instead. 38 gives 6
  // and 289 gives 257.
  if (referenceId < 32 || referenceId - 32 == 1 || referenceId - 32 == 3) return 0;
  return static_cast<uint16_t>(referenceId - 32);
}

[[noreturn]] void FailUnknown(int code, const char* message)
{
  throw CAIDACalibrationException(code, kSource, 0, message, kNoCalibrator, 0);
}

void ReadExtension(uint16_t extensionId, CONTAINER::IBlockSource& source, CalibratorSerializer::HpcPtr& hpcData,
                   uint64_t limit)
{
  // Leaves hpcData untouched, so the caller decides whether an earlier value survives.
  if (extensionId == 0) return;
  if (extensionId != 1) FailUnknown(69, "unknown BAF calibrator extension ID");
  const Record r(source, 40, limit);
  const std::vector<double> coefficients = r.Array(r.U32(36), r.U16(34));
  // The double at 8 is passed ahead of the one at 0; the argument order differs from the stored
  // order.
  hpcData = std::make_shared<CHPCData>(coefficients, r.F64(8), r.F64(0), r.F64(16), r.F64(24), r.Byte(32) != 0);
}

uint64_t LimitOf(CONTAINER::IBlockSource& source, uint64_t limit)
{
  // Turns the default kToSourceEnd into the real length, so later checks and subtractions work
  // with an actual end position.
  return std::min(limit, source.Length());
}

}  // namespace

void CalibratorSerializer::Read(uint16_t calibratorId, uint16_t extensionId, CONTAINER::IBlockSource& reader,
                                ConstantsPtr& constants, HpcPtr& hpcData, uint64_t limit)
{
  // Both results are cleared first, so a failure cannot leave values from an earlier call.
  constants.reset();
  hpcData.reset();
  const RecordReader read = ReaderOf(calibratorId);
  if (read == nullptr) FailUnknown(65, "unknown BAF calibrator ID");
  limit = LimitOf(reader, limit);
  constants = read(reader, limit);
  ReadExtension(extensionId, reader, hpcData, limit);
}

// Some instruments store a plain calibrator ID where a reference ID belongs (an FT-ICR
// instrument writes 257, plain ICR): the record is read as that plain record followed by its
// condition key. Where the bytes do not hold it so, the calibration is left out (no constants)
// with a warning, as an unusable calibration is.
void CalibratorSerializer::ReadPlainAsReference(uint16_t calibratorId, uint16_t extensionId,
                                                CONTAINER::IBlockSource& reader, ConstantsPtr& constants,
                                                READ::ConditionKey& key, HpcPtr& hpcData, uint64_t limit)
{
  const uint64_t start = reader.Tell();
  try {
    // The lookup is not tested for null here: ReadReference calls this only after finding a reader
    // for the ID.
    ConstantsPtr made = ReaderOf(calibratorId)(reader, limit);
    const Record keyBytes(reader, 4, limit);
    key = KeyOf(keyBytes.Byte(0), keyBytes.Byte(1), keyBytes.Byte(2), keyBytes.Byte(3));
    // Held locally until every part has been read, so a short extension record discards the
    // constants too. The key, in contrast, is written as soon as it is read.
    HpcPtr hpc;
    ReadExtension(extensionId, reader, hpc, limit);
    constants = made;
    if (hpc) hpcData = hpc;
  } catch (const CAIDAContentException& error) {
    constants.reset();
    // Goes back to the record's start, so the caller does not continue from a point halfway
    // through a failed read.
    reader.Seek(start);
    CAIDALog::Instance().LogException(
        CAIDACalibrationException(65, kSource, 0,
                                  "BAF calibrator ID " + std::to_string(calibratorId) +
                                      " in a reference calibration at " + std::to_string(start) +
                                      " left out: " + error.GetMessage(),
                                  kNoCalibrator, 0),
        kAidaLogWarning);
  }
}

void CalibratorSerializer::ReadReference(uint16_t calibratorId, uint16_t extensionId, CONTAINER::IBlockSource& reader,
                                         ConstantsPtr& constants, READ::ConditionKey& key, HpcPtr& hpcData, uint64_t limit)
{
  constants.reset();
  limit = LimitOf(reader, limit);
  if (calibratorId == 2) {
    constants = ReadTemperatureCompensatedReference(reader, limit, key);
    ReadExtension(extensionId, reader, hpcData, limit);
    return;
  }
  // 289 maps to 257 and finds the ICR reader. A stored 257 maps to 225, which has no reader, but
  // 257 itself has one, so it takes the fallback below.
  const RecordReader read = ReaderOf(PlainIdOf(calibratorId));
  if (read == nullptr) {
    if (ReaderOf(calibratorId) == nullptr) FailUnknown(65, "unknown BAF calibrator ID");
    return ReadPlainAsReference(calibratorId, extensionId, reader, constants, key, hpcData, limit);
  }
  ConstantsPtr made = read(reader, limit);
  // The key is expected wherever the reader left the source, which is behind the last array if the
  // record has any.
  const Record keyBytes(reader, 4, limit);
  key = KeyOf(keyBytes.Byte(0), keyBytes.Byte(1), keyBytes.Byte(2), keyBytes.Byte(3));
  // Handed out only once the key is complete, so a short key leaves constants empty. An extension
  // that fails afterwards leaves them set.
  constants = made;
  ReadExtension(extensionId, reader, hpcData, limit);
}

}  // namespace ZDAL::AIDA::BAF
