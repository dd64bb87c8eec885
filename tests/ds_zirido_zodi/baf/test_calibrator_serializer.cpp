/*
 * Feeds CalibratorSerializer hand-built records of the calibration types and compares the
 * constants it returns with objects filled in directly. Plain records go through Read;
 * ReadReference also yields a condition key, which for most types follows the record. ReadPlain
 * and ReadReference here put the bytes between other bytes and note how many were consumed,
 * because the reader has to end up exactly behind the record, its arrays and its key. An optional
 * extension adds HPC data after the constants. Unknown ids and arrays that leave the enclosing
 * block have to throw.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "aida/aida_calibration_exception.h"
#include "aida/aida_content_exception.h"
#include "baf_test_bytes.h"
#include "baflib/calibrator_serializer.h"
#include "ntb/esquire_calibration_constants.h"
#include "ntb/icr_calibration_constants.h"
#include "ntb/icr_space_charge_correction_calibration_constants.h"
#include "ntb/lift2_calibration_constants.h"
#include "ntb/lift_calibration_constants.h"
#include "ntb/linear_calibration_constants.h"
#include "ntb/psd_calibration_constants.h"
#include "ntb/tof_calibration_constants.h"
#include "ntb/tof_temperature_compensated_calibration_constants.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace ZDAL::NTB;
using namespace baf_test;
using ZDAL::AIDA::READ::ConditionKey;

namespace {

std::string F64(double v)
{
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return U64(bits);
}

std::string Doubles(std::initializer_list<double> values)
{
  std::string out;
  for (double v : values) out += F64(v);
  return out;
}

// Forty bytes that open the TOF, PSD and LIFT records. The five values differ from one another, so
// a swapped field is noticed when compared with Tof().
const std::string kTof = Doubles({1.5, 2.5, 3.5, 4.5, 5.5});

CTOFCalibrationConstants Tof()
{
  CTOFCalibrationConstants tof;
  tof.delay = 1.5;
  tof.m_timebase = 2.5;
  tof.c0 = 3.5;
  tof.c1 = 4.5;
  tof.c2 = 5.5;
  return tof;
}

struct Result {
  CalibratorSerializer::ConstantsPtr constants;
  CalibratorSerializer::HpcPtr hpc;
  ConditionKey key;
  uint64_t consumed = 0;
};

// Reads from `bytes` placed behind 3 other bytes, so offsets are tested as record-relative.
Result ReadPlain(uint16_t id, uint16_t extension, const std::string& bytes)
{
  // The bytes behind the record let a reader that goes too far succeed, and the excess then shows
  // in the consumed count.
  MemorySource source("pad" + bytes + "tail");
  source.Seek(3);
  Result r;
  CalibratorSerializer::Read(id, extension, source, r.constants, r.hpc);
  r.consumed = source.Tell() - 3;
  return r;
}

Result ReadReference(uint16_t id, uint16_t extension, const std::string& bytes)
{
  MemorySource source("pad" + bytes + "tail");
  source.Seek(3);
  Result r;
  CalibratorSerializer::ReadReference(id, extension, source, r.constants, r.key, r.hpc);
  r.consumed = source.Tell() - 3;
  return r;
}

template <typename T>
const T& As(const Result& r)
{
  const T* typed = dynamic_cast<const T*>(r.constants.get());
  EXPECT_NE(typed, nullptr);
  return *typed;
}

const std::string kKey = std::string("\x01\x02\x03\x04", 4);

}  // namespace

TEST(BafCalibrationRecords, TofRecordsAndKeys)
{
  const Result plain = ReadPlain(1, 0, kTof);
  EXPECT_EQ(plain.consumed, 40u);
  EXPECT_EQ(As<CTOFCalibrationConstants>(plain), Tof());
  const Result reference = ReadReference(4, 0, kTof + kKey);
  EXPECT_EQ(reference.consumed, 44u);
  EXPECT_EQ(As<CTOFCalibrationConstants>(reference), Tof());
  // The last two key bytes are stored in the opposite order to the constructor's arguments, so 1,
  // 2, 3, 4 gives (1, 2, 4, 3).
  EXPECT_EQ(reference.key, ConditionKey(1, 2, 4, 3));
}

TEST(BafCalibrationRecords, TemperatureCompensatedRecords)
{
  struct Case {
    uint32_t word;
    int32_t mode;
  };
  // The stored word is not the mode itself: 0 becomes 2, 1 stays 1, and the unlisted value 7 falls
  // back to 0.
  for (const Case c : {Case{0, 2}, Case{1, 1}, Case{7, 0}}) {
    const Result plain = ReadPlain(3, 0, kTof + U32(c.word) + F64(21.5));
    // 40 bytes of TOF constants, the 4-byte word and one double.
    EXPECT_EQ(plain.consumed, 52u);
    CTOFTemperatureCompensatedCalibrationConstants expected;
    expected.SetUncompensated(Tof(), 21.5, c.mode);
    EXPECT_EQ(As<CTOFTemperatureCompensatedCalibrationConstants>(plain), expected);

    // In this record the key sits inside, between the word and the two doubles. The second key at
    // the end is there to show that it is not read: 40 + 4 + 4 + 16 = 64.
    const Result reference = ReadReference(2, 0, kTof + U32(c.word) + kKey + Doubles({30.0, 2.0}) + kKey);
    EXPECT_EQ(reference.consumed, 64u);
    EXPECT_EQ(reference.key, ConditionKey(1, 2, 4, 3));
    CTOFTemperatureCompensatedCalibrationConstants compensated;
    // The first of the two stored doubles, 30.0, fills both temperature arguments.
    compensated.Set(Tof(), true, c.mode, 30.0, 30.0, 2.0);
    EXPECT_EQ(As<CTOFTemperatureCompensatedCalibrationConstants>(reference), compensated);
  }
}

TEST(BafCalibrationRecords, EsquireLinearAndIcrRecords)
{
  const Result esquire = ReadReference(4129, 0, Doubles({1, 2, 3, 4, 5}) + kKey);
  EXPECT_EQ(esquire.consumed, 44u);
  CEsquireCalibrationConstants e;
  e.c0 = 1, e.c1 = 2, e.c2 = 3, e.m_indexShift = 4, e.m_indexPerRaw = 5;
  EXPECT_EQ(As<CEsquireCalibrationConstants>(esquire), e);

  const Result linear = ReadPlain(4098, 0, Doubles({7, 8}));
  EXPECT_EQ(linear.consumed, 16u);
  CLinearCalibrationConstants l;
  l.c0 = 7, l.c1 = 8;
  EXPECT_EQ(As<CLinearCalibrationConstants>(linear), l);

  // The three doubles are stored from m_ml3 down to m_ml1, and the flag for m_tilt takes a full
  // 32-bit word, which brings the record to 56 bytes.
  const std::string icrBytes = U32(3) + Doubles({1, 2, 3}) + U32(1) + U32(6) + U32(7) + Doubles({4, 5});
  CICRCalibrationConstants icr;
  icr.m_calibMode = 3, icr.m_ml3 = 1, icr.m_ml2 = 2, icr.m_ml1 = 3, icr.m_tilt = true, icr.m_si = 6,
  icr.m_acqMode = 7, icr.m_frLow = 4, icr.m_swH = 5;
  const Result plainIcr = ReadPlain(257, 0, icrBytes);
  EXPECT_EQ(plainIcr.consumed, 56u);
  EXPECT_EQ(As<CICRCalibrationConstants>(plainIcr), icr);

  // Arrays behind the record at 84 (two values) and 100 (one value).
  const std::string scc = icrBytes + Doubles({9, 10}) + U32(84) + U32(100) + U16(2) + U16(1) + Doubles({0.5, 0.25, 0.125});
  const Result spaceCharge = ReadReference(290, 0, scc + kKey);
  // The key is found behind the arrays, so the reader must move past the last of them before
  // reading it.
  EXPECT_EQ(spaceCharge.consumed, scc.size() + 4);
  CICRSpaceChargeCorrectionCalibrationConstants s;
  s.SetICRConstantsAndMeasuredValue(icr, 9);
  s.SetCorrectionCoefficients({0.5, 0.25});
  s.SetExtraCorrection({0.125});
  s.SetReferenceValue(10);
  EXPECT_EQ(As<CICRSpaceChargeCorrectionCalibrationConstants>(spaceCharge), s);
}

TEST(BafCalibrationRecords, PsdRecordsByMode)
{
  const auto record = [](uint32_t mode) {
    // The fixed part is 104 bytes long and the three one-value arrays follow at 104, 112 and 120.
    // The record has the same layout in every mode.
    return kTof + Doubles({100, 2, 300, 44}) + U32(5) + U32(6) + U32(mode) + U32(104) + U32(112) + U32(120) +
           U16(1) + U16(1) + U16(1) + U16(0) + Doubles({0.1, 0.2, 0.3});
  };
  CPSDCalibrationConstants mode1, mode2, mode3;
  mode1.SetFastTable(Tof(), {0.1}, 100, 2, 300, 5, 6);
  mode2.SetSpcOcp(Tof(), {0.2}, {0.3}, 100, 2, 300, 44, 5, 6);
  mode3.SetSingleSegment(Tof(), 100, 2, 300, 5, 6);
  struct Case {
    uint32_t mode;
    const CPSDCalibrationConstants* expected;
    uint64_t consumed;
  };
  // The mode decides which arrays are read and so where reading ends: mode 1 takes the first
  // (112), mode 2 the second and third (128), and modes 0 and 3 take none (104). The value 44 is
  // used by mode 2 alone.
  for (const Case& c : {Case{1, &mode1, 112}, Case{2, &mode2, 128}, Case{0, &mode3, 104}, Case{3, &mode3, 104}}) {
    const Result r = ReadPlain(6, 0, record(c.mode));
    EXPECT_EQ(As<CPSDCalibrationConstants>(r), *c.expected) << c.mode;
    EXPECT_EQ(r.consumed, c.consumed) << c.mode;
  }
}

TEST(BafCalibrationRecords, LiftAndLift2Records)
{
  // 40 + 48 + 8 + 2 + 4 + 2 = 104, which is the offset stored for the two coefficients.
  const std::string lift = kTof + Doubles({11, 12, 13, 14, 15, 16}) + U32(3) + U32(9) + std::string("\x00\x00", 2) +
                           U32(104) + U16(2) + Doubles({0.5, 1.5});
  const Result liftRead = ReadPlain(7, 0, lift);
  EXPECT_EQ(liftRead.consumed, lift.size());
  CLIFTCalibrationConstants l;
  l.SetLiftData({0.5, 1.5}, 11, 12, 13);
  l.SetParentData(Tof(), 14, 15, 3, 9, false);
  l.m_tLftCor = 16;
  EXPECT_EQ(As<CLIFTCalibrationConstants>(liftRead), l);

  // The single polynomial at 100 (no coefficients), a list of two at 132 (the first with
  // two coefficients behind its head, the second with none), one value at 212.
  const auto polynomial = [](double a, uint16_t count, uint32_t offset) {
    // A polynomial head takes 32 bytes, and its coefficient offset counts from that head, not from
    // the record.
    return Doubles({a, a + 1, a + 2}) + U16(0) + U16(count) + U32(offset);
  };
  // The first list entry has its head at 132 and its coefficients at 132 + 32 = 164. The second
  // therefore starts at 180, behind those 16 bytes, and not straight after the first head. It ends
  // at 212, where the single value lies.
  const std::string lift2 = kTof + Doubles({21, 22, 23}) + U32(1) + U32(2) + U32(3) + U32(4) + std::string(4, '\0') +
                            U16(2) + U16(1) + U32(100) + U32(132) + U32(212) + polynomial(1, 0, 0) +
                            polynomial(4, 2, 32) + Doubles({0.5, 0.75}) + polynomial(7, 0, 0) + Doubles({9.5});
  const Result lift2Read = ReadReference(40, 0, lift2 + kKey);
  EXPECT_EQ(lift2Read.consumed, lift2.size() + 4);
  CCalibPolynomial single, first, second;
  single.m_parentMass = 1, single.m_rangeLow = 2, single.m_rangeHigh = 3;
  first.m_parentMass = 4, first.m_rangeLow = 5, first.m_rangeHigh = 6, first.m_coefficients = {0.5, 0.75};
  second.m_parentMass = 7, second.m_rangeLow = 8, second.m_rangeHigh = 9;
  CLift2CalibrationConstants l2;
  l2.SetLiftData({first, second}, single, {9.5}, 1, 2);
  l2.SetParentData(Tof(), 21, 22, 3, 4, false);
  l2.m_tLftCor = 23;
  EXPECT_EQ(As<CLift2CalibrationConstants>(lift2Read), l2);
}

TEST(BafCalibrationRecords, HpcExtension)
{
  const auto hpc = [](uint16_t count) {
    // The extension's fixed part is 40 bytes and the offset counts from its own start, not from
    // the calibration record before it. With a count of 0 the offset is 0 too and no values
    // follow.
    return Doubles({1, 2, 100, 900}) + std::string("\x01\x00", 2) + U16(count) + U32(count ? 40 : 0) +
           Doubles({0.5, 0.25}).substr(0, count * 8);
  };
  const Result with = ReadPlain(4098, 1, Doubles({7, 8}) + hpc(2));
  EXPECT_EQ(with.consumed, 16u + 56u);
  ASSERT_TRUE(with.hpc);
  // The first two stored values, 1 and 2, reach the constructor in swapped order.
  EXPECT_EQ(*with.hpc, CHPCData({0.5, 0.25}, 2, 1, 100, 900, true));
  // The order is one less than the number of coefficients. Without coefficients it stays 0 instead
  // of wrapping around.
  EXPECT_EQ(with.hpc->Order, 1u);

  const Result without = ReadPlain(4098, 1, Doubles({7, 8}) + hpc(0));
  ASSERT_TRUE(without.hpc);
  EXPECT_EQ(without.hpc->Order, 0u);
  // The stored flag is still 1 here; the missing coefficients are what switches the correction
  // off.
  EXPECT_FALSE(without.hpc->bUse);
}

TEST(BafCalibrationRecords, UnknownIdsAndOutOfBoundsArrays)
{
  // 33 is 1 + 32, the same step that separates the linear ids 4098 and 4130, but the TOF record
  // has 4 as its reference id, so 33 must be refused.
  for (uint16_t id : {5, 33}) {
    MemorySource source(kTof);
    CalibratorSerializer::ConstantsPtr constants = std::make_shared<CLinearCalibrationConstants>();
    CalibratorSerializer::HpcPtr hpc;
    try {
      CalibratorSerializer::Read(id, 0, source, constants, hpc);
      ADD_FAILURE() << id;
    } catch (const CAIDACalibrationException& e) {
      EXPECT_EQ(e.GetCode(), 65);
      EXPECT_EQ(e.GetMessage(), "unknown BAF calibrator ID");
      // Both ids expect 5 here, so this number does not tell which id was refused.
      EXPECT_EQ(e.GetFirst(), 5);
      EXPECT_EQ(e.GetSecond(), 0);
    }
    EXPECT_EQ(source.reads, 0);
    // The pointer held an object before the call. It has to be empty afterwards, so that a caller
    // cannot take old constants for the result.
    EXPECT_FALSE(constants);
  }
  MemorySource source(Doubles({7, 8}));
  CalibratorSerializer::ConstantsPtr constants;
  CalibratorSerializer::HpcPtr hpc;
  try {
    CalibratorSerializer::Read(4098, 2, source, constants, hpc);
    ADD_FAILURE();
  } catch (const CAIDACalibrationException& e) {
    EXPECT_EQ(e.GetCode(), 69);
    EXPECT_EQ(e.GetMessage(), "unknown BAF calibrator extension ID");
  }
  // The extension is judged after the constants have been read, so they are already set when the
  // exception arrives.
  EXPECT_TRUE(constants);

  // An array count that runs past the enclosing block fails as a short read.
  const std::string lift = kTof + std::string(48, '\0') + U32(0) + U32(0) + std::string(2, '\0') + U32(104) + U16(9);
  MemorySource bad(lift + Doubles({1, 2, 3, 4, 5, 6, 7, 8, 9}));
  try {
    // The last argument limits the record to 104 + 16 = 120 bytes, room for two doubles, while the
    // count asks for nine. The source does hold all nine, so the limit alone has to cause the
    // failure.
    CalibratorSerializer::Read(7, 0, bad, constants, hpc, lift.size() + 16);
    ADD_FAILURE();
  } catch (const CAIDAContentException& e) {
    EXPECT_EQ(e.GetCode(), 100);
  }
}
