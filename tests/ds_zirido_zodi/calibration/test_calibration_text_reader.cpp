/*
 * Feeds text records to the calibration stream operators and checks the values read, the exception
 * codes and what remains in an object after a failure. The records nest: a calibrator holds its
 * constants twice, working and saved, and constants may in turn hold polynomials and vectors of
 * doubles. The helpers read one record, or report the code of the serialisation exception it
 * caused. Several tests preset an object first, because some readers ignore an unknown version
 * silently while others throw.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ntb/calibration_text_reader.h"
#include "ntb/ntb_serialize_exception.h"

using namespace ZDAL::NTB;

namespace {

// The trailing space matters in these records: they are joined end to end, and without it the last
// number would run into the next version word.
const std::string kTof = "V3.0CTOFCalibrationConstants 20000 0.5 500 16000000 0 0 ";
// Differs from kTof in c0 and c1, so that a mix-up of working and saved constants would be
// noticed.
const std::string kSavedTof = "V3.0CTOFCalibrationConstants 20000 0.5 400 15000000 0 0 ";
const std::string kHpc =
    "V1.0CHPCData Order 1 vCoeff V1.0VectorDouble 2 0.01 0.0001  c2 0 c0 0 minMass 100 maxMass 5000 bUse 1 "
    "endCHPCData ";

template <typename T>
T read(const std::string& text)
{
  // The stream state is not examined, so a record that the reader ignores simply gives back a
  // default value.
  std::istringstream in(text);
  T value;
  in >> value;
  return value;
}

// The code of the serialisation exception `body` throws; 0 when it throws none.
template <typename Body>
int thrownCode(Body body)
{
  // Only the serialisation exception is turned into a code; any other exception passes through and
  // fails the test.
  try {
    body();
  } catch (const CNTBSerializeException& e) {
    return e.GetCode();
  }
  return 0;
}

std::vector<double> vectorOf(const std::string& text)
{
  std::istringstream in(text);
  // The preset 42 shows whether the reader touched the vector at all.
  std::vector<double> values = {42.0};
  ReadVectorDouble(in, values);
  return values;
}

std::string tc(const std::string& tag, const std::string& tof = kTof)
{
  // After the time-of-flight record come the mode 1, the calibration temperature 30 and the
  // remaining numbers.
  return tag + " " + tof + "1 30 20 10 500 16000000 0 0 ";
}

}  // namespace

TEST(CalibrationTextReader, VectorDoubleRecords)
{
  EXPECT_TRUE(vectorOf("V1.0VectorDouble 0 ").empty());
  EXPECT_EQ((std::vector<double>{1.5, -2e3}), vectorOf("V1.0VectorDouble 2 1.5 -2e3 "));
  // Another version is not an error for this reader; it leaves the vector as it was.
  EXPECT_EQ((std::vector<double>{42.0}), vectorOf("V2.0VectorDouble 2 1 2 "));
  EXPECT_EQ(1104, thrownCode([] { vectorOf("V1.0VectorDouble 2 1.5 x "); }));
  // An absurd count is refused before anything is allocated for it.
  EXPECT_EQ(1104, thrownCode([] { vectorOf("V1.0VectorDouble 1000000000000 1 2 "); }));
  EXPECT_EQ(1104, thrownCode([] { vectorOf("V1.0VectorDouble -1 1 "); }));

  std::vector<double> parsed;
  const std::string text = "V1.0VectorDouble 3 1 2.5 -4 rest";
  // The result is the position just after the last number, here 27, so a caller can go on reading
  // from there. Text that does not start with the full record word gives 0.
  EXPECT_EQ(text.find(" rest"), ParseVectorDouble(text, parsed));
  EXPECT_EQ((std::vector<double>{1.0, 2.5, -4.0}), parsed);
  EXPECT_EQ(0u, ParseVectorDouble("V1.0Vector", parsed));
  // A count larger than the text can hold stops at the last number.
  ParseVectorDouble("V1.0VectorDouble 1000000000000 7 8", parsed);
  EXPECT_EQ((std::vector<double>{7.0, 8.0}), parsed);
}

TEST(CalibrationTextReader, HpcAndPolynomialRecords)
{
  const CHPCData hpc = read<CHPCData>(kHpc);
  EXPECT_EQ(CHPCData({0.01, 0.0001}, 0.0, 0.0, 100.0, 5000.0, true), hpc);
  CHPCData unclosed;
  // Set to true beforehand, and the record says 1 as well, so the false found after the exception
  // shows that a record without its proper closing word is reset.
  unclosed.bUse = true;
  EXPECT_EQ(1101, thrownCode([&] {
              std::istringstream in("V1.0CHPCData Order 0 vCoeff V1.0VectorDouble 0 c2 0 c0 0 minMass 0 maxMass 0 "
                                    "bUse 1 end ");
              in >> unclosed;
            }));
  EXPECT_FALSE(unclosed.bUse);
  EXPECT_EQ(1101, thrownCode([] { read<CHPCData>("V2.0CHPCData"); }));

  const CCalibPolynomial p = read<CCalibPolynomial>("V1.0CCalibPolynomial V1.0VectorDouble 2 1 2  900 1 30 ");
  EXPECT_EQ((std::vector<double>{1.0, 2.0}), p.m_coefficients);
  EXPECT_EQ(900.0, p.m_parentMass);
  EXPECT_EQ(30.0, p.m_rangeHigh);
  // An unknown version gives an empty polynomial without an exception, while the HPC record above
  // answers one with 1101.
  EXPECT_TRUE(read<CCalibPolynomial>("V9.9CCalibPolynomial 1 2 3").m_coefficients.empty());
  EXPECT_EQ(1103, thrownCode([] { read<CCalibPolynomial>("V1.0CCalibPolynomial V1.0VectorDouble 0 1 x"); }));
}

TEST(CalibrationTextReader, ConstantsRecordsAndTheirVersions)
{
  struct Case {
    std::string text;
    int code;
  };
  // V3.0 needs six numbers. V2.0 needs six, a vector and four more, so leaving off the last one
  // fails. V4.0 is not a known version and is refused.
  const std::vector<Case> tofCases = {
      {"V1.0CTOFCalibrationConstants 1 2 3 4 5", 0},  // V1.0 ends early without a check
      {"V3.0CTOFCalibrationConstants 1 2 3 4 5", 1103},
      {"V2.0CTOFCalibrationConstants 1 2 3 4 5 6 V1.0VectorDouble 0 7 8 9 10 ", 0},
      {"V2.0CTOFCalibrationConstants 1 2 3 4 5 6 V1.0VectorDouble 0 7 8 9", 1103},
      {"V4.0CTOFCalibrationConstants 1 2 3 4 5 6", 1103},
  };
  for (const Case& c : tofCases) {
    EXPECT_EQ(c.code, thrownCode([&] { read<CTOFCalibrationConstants>(c.text); })) << c.text;
  }
  const auto tof = read<CTOFCalibrationConstants>(kTof);
  EXPECT_EQ(20000.0, tof.delay);
  EXPECT_EQ(1.6e7, tof.c1);

  const auto linear = read<CLinearCalibrationConstants>(
      "V1.0CLinearCalibrationConstants 10 2 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 0 "
      "V1.0VectorDouble 0 3 0 0");
  EXPECT_EQ(10.0, linear.c0);
  EXPECT_EQ(3, linear.m_calibMode);

  // The temperature-compensated record under both tags; the mode maps to 0, 1 or 2.
  for (const char* tag : {"V1.0CTOFTemperatureCompensatedCalibrationConstants", "V1.0CMicroTOFCalibrationConstants"}) {
    const auto constants = read<CTOFTemperatureCompensatedCalibrationConstants>(tc(tag));
    EXPECT_EQ(1, constants.m_compensationMode) << tag;
    EXPECT_EQ(30.0, constants.m_calibTemperature);
    EXPECT_FALSE(constants.m_compensated);
    EXPECT_EQ(500.0, constants.m_tofConstants.c0);
  }

  // LIFT V2.0 has no window flag: the flag keeps its value.
  CLIFTCalibrationConstants lift;
  // The same object is read twice. V2.0 must leave this true value alone, and V3.0 then sets it to
  // false from the extra 0 that follows the index window 10 to 20.
  lift.m_noIndexWindow = true;
  std::istringstream v2("V2.0CLIFTCalibrationConstants " + kTof + "4 10 20 1 2 3 4 5 6 V1.0VectorDouble 1 1 "
                        "V1.0VectorDouble 1 2 1 1 0 0 V1.0VectorDouble 0 7 8 9 10 ");
  v2 >> lift;
  EXPECT_TRUE(lift.m_noIndexWindow);
  EXPECT_EQ(20, lift.m_highIndex);
  EXPECT_EQ(6.0, lift.m_parentMass);
  std::istringstream v3("V3.0CLIFTCalibrationConstants " + kTof + "4 10 20 0 1 2 3 4 5 6 V1.0VectorDouble 1 1 "
                        "V1.0VectorDouble 1 2 1 1 0 ");
  v3 >> lift;
  EXPECT_FALSE(lift.m_noIndexWindow);

  // Lift2: only V1.0; an absurd polynomial count is refused with the record's code.
  EXPECT_EQ(1103, thrownCode([] { read<CLift2CalibrationConstants>("V2.0CLift2CalibrationConstants"); }));
  // The count fails with 1103, not with the 1104 that an absurd count in a vector record gives.
  EXPECT_EQ(1103, thrownCode([] {
              read<CLift2CalibrationConstants>("V1.0CLift2CalibrationConstants " + kTof + "1000000000000 ");
            }));
  const std::string poly = "V1.0CCalibPolynomial V1.0VectorDouble 2 1 2  900 1 30 ";
  const auto lift2 = read<CLift2CalibrationConstants>("V1.0CLift2CalibrationConstants " + kTof + "2 " + poly + poly +
                                                      poly + "V1.0VectorDouble 0 3 1 5 6 900 " + poly + poly +
                                                      "10 20 1 1 1 0 ");
  // The count of 2 covers only the first two polynomials; the third belongs to a separate part of
  // the record and does not add to the list.
  EXPECT_EQ(2u, lift2.m_polynomials.size());
  EXPECT_EQ(1, lift2.m_lift2Parameter);
  EXPECT_TRUE(lift2.m_noIndexWindow);
  EXPECT_EQ(1, lift2.m_parentDataSet);

  const auto scc = read<CICRSpaceChargeCorrectionCalibrationConstants>(
      "V1.0CICRSCCCC 1 V3.0CICRCalibrationConstants 1 2 3 0 4 5 6 7 8 1 2.5 1 V1.0VectorDouble 1 9 11 12 13 ");
  EXPECT_TRUE(scc.m_icrSet);
  EXPECT_EQ(2.0, scc.m_icrConstants.m_ml2);
  EXPECT_EQ(2.5, scc.m_measuredValue);
  // The record does contain a vector with the single value 9, but it does not end up in this
  // member. It is still consumed, as the closing 13 arrives in the right place.
  EXPECT_TRUE(scc.m_extraCorrection.empty());
  EXPECT_EQ(13.0, scc.m_correctedMl1);
}

TEST(CalibrationTextReader, CalibratorRecords)
{
  CCalibrator calibrator(5);
  // The header gives the ID, the error code and four more numbers, the last two being the index
  // range. HPC data, working constants and saved constants follow in that order.
  std::istringstream v3("V3.0CCalibrator 1 1 0 0 -1 -1 " + kHpc + kTof + kSavedTof + " ");
  v3 >> calibrator;
  EXPECT_EQ(1, calibrator.GetID());
  EXPECT_EQ(1, calibrator.GetCalibrationError());
  CTOFCalibrationConstants working;
  CTOFCalibrationConstants saved;
  calibrator.GetCalibConstants(working);
  calibrator.GetSavedCalibConstants(saved);
  EXPECT_EQ(500.0, working.c0);
  EXPECT_EQ(400.0, saved.c0);
  EXPECT_TRUE(calibrator.GetHPCUse());

  // Version 2 has no HPC record: the implementation keeps its default one.
  CCalibrator v2calibrator(5);
  std::istringstream v2("V2.0CCalibrator 1 1 0 0 -1 -1 " + kTof + kSavedTof);
  v2 >> v2calibrator;
  EXPECT_EQ(1, v2calibrator.GetCalibrationError());
  // Compared with a default object, since this version's text has nothing to fill it from.
  EXPECT_EQ(CHPCData(), *v2calibrator.GetHPCDataRef());

  // Without the closing word of version 4: 1102 and error 101.
  CCalibrator v4calibrator(5);
  EXPECT_EQ(1102, thrownCode([&] {
              std::istringstream in("V4.0CCalibrator 1 1 0 0 -1 -1 " + kHpc + kTof + kSavedTof + " V4.0CCalibEn");
              in >> v4calibrator;
            }));
  // The header had already supplied error code 1, so the failure at the very end replaces it with
  // 101. A caller that catches the exception can still see that the calibrator is unusable.
  EXPECT_EQ(101, v4calibrator.GetCalibrationError());
  CCalibrator closed(5);
  std::istringstream v4("V4.0CCalibrator 1 1 0 0 -1 -1 " + kHpc + kTof + kSavedTof + " V4.0CCalibEnd");
  EXPECT_EQ(0, thrownCode([&] { v4 >> closed; }));
  EXPECT_EQ(1, closed.GetCalibrationError());

  // A missing error code is a header failure.
  CCalibrator headless(5);
  EXPECT_EQ(1102, thrownCode([&] {
              std::istringstream in("V1.0CCalibrator 1 x");
              in >> headless;
            }));
  EXPECT_EQ(101, headless.GetCalibrationError());

  // ID 5: no constants, no implementation.
  CCalibrator none(1);
  std::istringstream id5("V1.0CCalibrator 5 1 ");
  id5 >> none;
  EXPECT_EQ(5, none.GetID());
  // The text gives error code 1, but with no constants behind it the calibrator reports 100.
  EXPECT_EQ(100, none.GetCalibrationError());
  EXPECT_FALSE(none.IsInitialized());

  // Another first word: nothing changes.
  CCalibrator untouched(5);
  std::istringstream other("V5.0CCalibrator 1 1 ");
  other >> untouched;
  // An unknown version raises no exception here, so the calibrator keeps the ID it was created
  // with.
  EXPECT_EQ(5, untouched.GetID());
}

TEST(CalibrationTextReader, OldTemperatureCompensatedIdReadsAsTheCurrentOne)
{
  // The index range 0..3 read for ID 8 is reset when the constants recreate the calibrator
  // as ID 9.
  const std::string record = tc("V1.0CTOFTemperatureCompensatedCalibrationConstants");
  CCalibrator calibrator(5);
  std::istringstream in("V2.0CCalibrator 8 1 0 1 0 3 " + record + record);
  in >> calibrator;
  EXPECT_EQ(9, calibrator.GetID());
  EXPECT_EQ(1, calibrator.GetCalibrationError());
  // (20050 - 20000) / 0.5 = 100, using the delay and timebase of the constants. The result lies
  // well outside 0 to 3, so it would not come out this way if the old range still applied.
  EXPECT_EQ(100, calibrator.RawToIndex(20050.0));
}
