/*
 * Rebuilds calibration objects from text, with one extraction operator per record class. Each
 * operator reads its tag word first, and where several layouts exist the version decides which old
 * values are read and dropped, so that the stream ends up at the next record. The calibrator's
 * operator drives the others: it creates the implementation for the stored ID, applies error,
 * index range and HPC data, and finally installs a working and a saved constants record. The
 * helpers share nothing but the stream position and its fail flag, so the order of the reads is
 * the file format.
 */
#include "ntb/calibration_text_reader.h"

#include <cctype>
#include <charconv>
#include <string>

#include "ntb/ntb_serialize_exception.h"

namespace ZDAL::NTB {

namespace {

const int32_t kHpcIncomplete = 1101;
const int32_t kCalibratorIncomplete = 1102;
const int32_t kConstantsIncomplete = 1103;
const int32_t kVectorIncomplete = 1104;

// At the end of the text or on a failed stream the result is empty, which matches no tag, so
// callers need no stream test before comparing.
std::string readWord(std::istream& in)
{
  std::string word;
  in >> word;
  return word;
}

// The version of a tag "<version><className>" among `versions`, or "" when it is none of them.
std::string versionOf(const std::string& tag, const std::string& className,
                      std::initializer_list<const char*> versions)
{
  for (const char* version : versions) {
    // The whole word has to match: with class name "CCalibrator", the tag "V2.0CCalibrator" gives
    // "V2.0", while a longer or shorter word gives "".
    if (tag == version + className) return version;
  }
  return std::string();
}

// The version of the record's tag; another tag throws 1103.
std::string readConstantsVersion(std::istream& in, const std::string& className,
                                 std::initializer_list<const char*> versions)
{
  const std::string version = versionOf(readWord(in), className, versions);
  if (version.empty()) throw CNTBSerializeException(kConstantsIncomplete);
  return version;
}

// The fail flag stays set once an extraction fails and later extractions then do nothing, so one
// call after a run of reads covers the whole run. Reaching the end right after the last number is
// not a failure.
void failureCheck(std::istream& in)
{
  if (in.fail()) throw CNTBSerializeException(kConstantsIncomplete);
}

// Every nonzero number counts as set, so 2 reads as true. The clamp and compensated flags further
// down are stricter and accept only 1.
bool readFlag(std::istream& in)
{
  int32_t value = 0;
  in >> value;
  return value != 0;
}

// Values of older layouts that are read and thrown away.
void skipVectors(std::istream& in, int count)
{
  // Dropped vectors go through the normal reader, so its count limit and its code 1104 apply to
  // them too.
  std::vector<double> scratch;
  for (int i = 0; i < count; ++i) ReadVectorDouble(in, scratch);
}

void skipDoubles(std::istream& in, int count)
{
  double scratch = 0.0;
  for (int i = 0; i < count; ++i) in >> scratch;
}

void skipWholes(std::istream& in, int count)
{
  // With 64 bits, an old value beyond the 32-bit range is dropped without setting the fail flag.
  int64_t scratch = 0;
  for (int i = 0; i < count; ++i) in >> scratch;
}

// What follows the body of a TOF, Esquire or ICR record: V3.0 a failure check; V2.0 a check,
// one vector, two doubles, two whole numbers and a check; V1.0 four vectors and two whole
// numbers, unchecked.
void readSimpleTail(std::istream& in, const std::string& version)
{
  if (version != "V1.0") failureCheck(in);
  if (version == "V3.0") return;
  if (version == "V2.0") {
    skipVectors(in, 1);
    skipDoubles(in, 2);
  } else {
    skipVectors(in, 4);
  }
  skipWholes(in, 2);
  if (version != "V1.0") failureCheck(in);
}

// The cast is needed because std::isspace is undefined for negative values, which a plain char
// above 127 can have. The result is text.size() when only spaces remain.
size_t skipSpaces(std::string_view text, size_t at)
{
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

}  // namespace

void ReadVectorDouble(std::istream& in, std::vector<double>& values)
{
  // The word is consumed even when it is not the tag; it is not put back for the next read.
  if (readWord(in) != "V1.0VectorDouble") return;
  uint64_t count = 0;
  in >> count;
  // The count comes from the text, so it is tested before reserve. At the limit of 2^24 elements
  // the reservation is 128 MiB of doubles.
  if (count > kMaxTextCount) throw CNTBSerializeException(kVectorIncomplete);
  values.clear();
  values.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    double value = 0.0;
    if (!(in >> value)) throw CNTBSerializeException(kVectorIncomplete);
    values.push_back(value);
  }
}

size_t ParseVectorDouble(std::string_view text, std::vector<double>& values)
{
  const std::string_view tag = "V1.0VectorDouble";
  if (text.substr(0, tag.size()) != tag) return 0;
  // from_chars does not skip leading spaces, so this is done by hand before the count and before
  // each element.
  size_t at = skipSpaces(text, tag.size());
  uint64_t count = 0;
  const auto counted = std::from_chars(text.data() + at, text.data() + text.size(), count);
  // Without a readable count the values stay as they were, and the result is the position where
  // the count was expected.
  if (counted.ec != std::errc()) return at;
  at = size_t(counted.ptr - text.data());
  // Every element takes at least two characters: the count can be no larger than that allows.
  if (count > (text.size() - at) / 2 + 1) count = (text.size() - at) / 2 + 1;
  values.clear();
  // For "V1.0VectorDouble 3 1.5 2" the count ends at 18 and the cap is (24 - 18) / 2 + 1 = 4, so 3
  // stands. Two elements are read, the third finds no text and ends the loop, and the result is 24
  // with the values 1.5 and 2.
  for (uint64_t i = 0; i < count; ++i) {
    const size_t start = skipSpaces(text, at);
    double value = 0.0;
    const auto parsed = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (parsed.ec != std::errc()) break;
    values.push_back(value);
    // The position moves only after a parsed element, so spaces and an unreadable word behind the
    // last one stay outside the result.
    at = size_t(parsed.ptr - text.data());
  }
  return at;
}

std::istream& operator>>(std::istream& in, CCalibPolynomial& polynomial)
{
  // Another tag raises no error here: the word is consumed and the polynomial keeps its former
  // values.
  if (readWord(in) != "V1.0CCalibPolynomial") return in;
  ReadVectorDouble(in, polynomial.m_coefficients);
  in >> polynomial.m_parentMass >> polynomial.m_rangeLow >> polynomial.m_rangeHigh;
  failureCheck(in);
  return in;
}

std::istream& operator>>(std::istream& in, CHPCData& hpc)
{
  // This stays empty when the opening tag is wrong, so a wrong tag and a missing end word fail in
  // the same place. A bad number also ends there, because the failed stream yields an empty
  // closing word. Only a bad vector leaves earlier, with 1104.
  std::string closing;
  if (readWord(in) == "V1.0CHPCData") {
    // Each value follows a label word that is not compared.
    readWord(in);
    in >> hpc.Order;
    readWord(in);
    ReadVectorDouble(in, hpc.vCoeff);
    readWord(in);
    in >> hpc.c2;
    readWord(in);
    in >> hpc.c0;
    readWord(in);
    in >> hpc.minMass;
    readWord(in);
    in >> hpc.maxMass;
    readWord(in);
    hpc.bUse = readFlag(in);
    closing = readWord(in);
  }
  if (closing != "endCHPCData") {
    // Cleared before the throw, so that a partly read record is left marked as not in use.
    hpc.bUse = false;
    throw CNTBSerializeException(kHpcIncomplete);
  }
  return in;
}

std::istream& operator>>(std::istream& in, CTOFCalibrationConstants& constants)
{
  // The versions differ only behind the mode, so the body is read the same way for each and
  // readSimpleTail consumes the rest.
  const std::string version = readConstantsVersion(in, "CTOFCalibrationConstants", {"V1.0", "V2.0", "V3.0"});
  in >> constants.delay >> constants.m_timebase >> constants.c0 >> constants.c1 >> constants.c2 >>
      constants.m_calibMode;
  readSimpleTail(in, version);
  return in;
}

std::istream& operator>>(std::istream& in, CEsquireCalibrationConstants& constants)
{
  const std::string version =
      readConstantsVersion(in, "CEsquireCalibrationConstants", {"V1.0", "V2.0", "V3.0"});
  in >> constants.c0 >> constants.c1 >> constants.c2 >> constants.m_indexShift >> constants.m_indexPerRaw >>
      constants.m_calibMode;
  readSimpleTail(in, version);
  return in;
}

std::istream& operator>>(std::istream& in, CICRCalibrationConstants& constants)
{
  const std::string version = readConstantsVersion(in, "CICRCalibrationConstants", {"V1.0", "V2.0", "V3.0"});
  in >> constants.m_ml3 >> constants.m_ml2 >> constants.m_ml1;
  constants.m_tilt = readFlag(in);
  in >> constants.m_si >> constants.m_calibMode >> constants.m_acqMode >> constants.m_frLow >> constants.m_swH;
  readSimpleTail(in, version);
  return in;
}

std::istream& operator>>(std::istream& in, CLinearCalibrationConstants& constants)
{
  const std::string version =
      readConstantsVersion(in, "CLinearCalibrationConstants", {"V1.0", "V2.0", "V3.0"});
  in >> constants.c0 >> constants.c1;
  // V1.0 places its four vectors between the coefficients and the mode. The shared tail starts
  // after the mode, so it cannot be used for this class.
  if (version == "V1.0") {
    skipVectors(in, 4);
    in >> constants.m_calibMode;
    skipWholes(in, 2);
    return in;
  }
  in >> constants.m_calibMode;
  if (version == "V2.0") {
    skipVectors(in, 1);
    skipDoubles(in, 2);
    skipWholes(in, 2);
  }
  failureCheck(in);
  return in;
}

std::istream& operator>>(std::istream& in, CPSDCalibrationConstants& constants)
{
  // The TOF record nested at the start carries its own tag, so its version is read separately and
  // need not match this one.
  const std::string version = readConstantsVersion(in, "CPSDCalibrationConstants", {"V1.0", "V2.0", "V3.0"});
  in >> constants.m_tofConstants;
  in >> constants.m_psdMode >> constants.m_refFull >> constants.m_urefl >> constants.m_parentMass >>
      constants.m_fastParentMass >> constants.m_lowIndex >> constants.m_highIndex;
  ReadVectorDouble(in, constants.m_coefficients);
  ReadVectorDouble(in, constants.m_fastCoefficients);
  ReadVectorDouble(in, constants.m_spcCoefficients);
  ReadVectorDouble(in, constants.m_ocpCoefficients);
  // The dropped values lie on different sides of the mode: V1.0 has four vectors before it, V2.0
  // one vector and two doubles after it. Both end with two whole numbers.
  if (version == "V1.0") skipVectors(in, 4);
  in >> constants.m_calibMode;
  if (version == "V2.0") {
    skipVectors(in, 1);
    skipDoubles(in, 2);
  }
  if (version != "V3.0") skipWholes(in, 2);
  failureCheck(in);
  return in;
}

std::istream& operator>>(std::istream& in, CLIFTCalibrationConstants& constants)
{
  const std::string version =
      readConstantsVersion(in, "CLIFTCalibrationConstants", {"V1.0", "V2.0", "V2.1", "V3.0"});
  in >> constants.m_tofConstants;
  in >> constants.m_order >> constants.m_lowIndex >> constants.m_highIndex;
  // V1.0 and V2.0 do not store this flag, so the member keeps the value the object came with.
  if (version == "V2.1" || version == "V3.0") constants.m_noIndexWindow = readFlag(in);
  in >> constants.m_lftBLo >> constants.m_lftBHi >> constants.m_tLftCor >> constants.m_currentTLftCor >>
      constants.m_calibParentMass >> constants.m_parentMass;
  ReadVectorDouble(in, constants.m_liftCoefficients);
  ReadVectorDouble(in, constants.m_coefficients);
  in >> constants.m_liftDataSet >> constants.m_parentDataSet >> constants.m_calibMode;
  failureCheck(in);
  if (version == "V3.0") return in;
  // The three older layouts hold the mode a second time, and the later value replaces the one read
  // above. V1.0 has it behind four vectors, V2.0 and V2.1 have it next.
  if (version == "V1.0") {
    skipVectors(in, 4);
    in >> constants.m_calibMode;
  } else {
    in >> constants.m_calibMode;
    skipVectors(in, 1);
    skipDoubles(in, 2);
  }
  skipWholes(in, 2);
  failureCheck(in);
  return in;
}

std::istream& operator>>(std::istream& in, CTOFTemperatureCompensatedCalibrationConstants& constants)
{
  const std::string tag = readWord(in);
  // Two class names share this layout, so whole tags are compared here; readConstantsVersion takes
  // a single class name.
  if (tag != "V1.0CTOFTemperatureCompensatedCalibrationConstants" && tag != "V1.0CMicroTOFCalibrationConstants") {
    throw CNTBSerializeException(kConstantsIncomplete);
  }
  in >> constants.m_tofConstants;
  int32_t mode = 0;
  in >> mode;
  // Modes other than 1 and 2 fall back to 0, so a stored 3 reads as 0.
  constants.m_compensationMode = mode == 1 || mode == 2 ? mode : 0;
  in >> constants.m_calibTemperature >> constants.m_temperature >> constants.m_coefficient >>
      constants.m_c0Uncompensated >> constants.m_c1Uncompensated >> constants.m_c2Uncompensated;
  int32_t compensated = 0;
  in >> compensated;
  constants.m_compensated = compensated == 1;
  failureCheck(in);
  return in;
}

std::istream& operator>>(std::istream& in, CLift2CalibrationConstants& constants)
{
  readConstantsVersion(in, "CLift2CalibrationConstants", {"V1.0"});
  in >> constants.m_tofConstants;
  uint64_t count = 0;
  in >> count;
  // Tested before the count is used, since an unreadable count becomes 0 and would pass for an
  // empty list.
  failureCheck(in);
  if (count > kMaxTextCount) throw CNTBSerializeException(kConstantsIncomplete);
  constants.m_polynomials.clear();
  for (uint64_t i = 0; i < count; ++i) {
    CCalibPolynomial polynomial;
    in >> polynomial;
    // The polynomial reader returns without a check when its tag does not match, which includes
    // the end of the text. This test stops the loop there instead of storing default polynomials
    // up to the count.
    failureCheck(in);
    constants.m_polynomials.push_back(polynomial);
  }
  in >> constants.m_secondPolynomial;
  ReadVectorDouble(in, constants.m_offsetCoefficients);
  in >> constants.m_offsetMode >> constants.m_lift2Parameter >> constants.m_tLftCor >> constants.m_currentTLftCor >>
      constants.m_parentMass;
  in >> constants.m_derivedPolynomial >> constants.m_derivedSecondPolynomial;
  in >> constants.m_lowIndex >> constants.m_highIndex;
  constants.m_noIndexWindow = readFlag(in);
  in >> constants.m_liftDataSet >> constants.m_parentDataSet >> constants.m_calibMode;
  failureCheck(in);
  return in;
}

std::istream& operator>>(std::istream& in, CICRSpaceChargeCorrectionCalibrationConstants& constants)
{
  // The tag uses a shorter name than the class, so the newer layout starts with "V2.0CICRSCCCC".
  const std::string version = readConstantsVersion(in, "CICRSCCCC", {"V1.0", "V2.0"});
  constants.m_icrSet = readFlag(in);
  in >> constants.m_icrConstants;
  constants.m_measuredSet = readFlag(in);
  in >> constants.m_measuredValue >> constants.m_referenceValue;
  ReadVectorDouble(in, constants.m_correctionCoefficients);
  if (version == "V2.0") {
    ReadVectorDouble(in, constants.m_extraCorrection);
  } else {
    // V1.0 has no second vector; clearing keeps earlier contents of the object from surviving the
    // read.
    constants.m_extraCorrection.clear();
  }
  in >> constants.m_correctedMl3 >> constants.m_correctedMl2 >> constants.m_correctedMl1;
  failureCheck(in);
  return in;
}

namespace {

// The working and the saved constants of class T, installed so that the working ones are
// current and the error is their check.
template <typename T>
void readConstantsPair(std::istream& in, CCalibrator& calibrator)
{
  // Both records are parsed before the calibrator is touched, so a throw never leaves one half of
  // the pair installed. The first switch then makes room for the saved constants, and the second
  // brings the working ones back.
  T working;
  T saved;
  in >> working >> saved;
  calibrator.SetCalibConstants(working);
  calibrator.SwitchCalibConstants();
  calibrator.SetCalibConstants(saved);
  calibrator.SwitchCalibConstants();
}

void readConstantsOfId(std::istream& in, CCalibrator& calibrator, int32_t id)
{
  switch (id) {
    case 1: return readConstantsPair<CTOFCalibrationConstants>(in, calibrator);
    case 2: return readConstantsPair<CEsquireCalibrationConstants>(in, calibrator);
    case 3: return readConstantsPair<CICRCalibrationConstants>(in, calibrator);
    case 4: return readConstantsPair<CLinearCalibrationConstants>(in, calibrator);
    case 6: return readConstantsPair<CPSDCalibrationConstants>(in, calibrator);
    case 7: return readConstantsPair<CLIFTCalibrationConstants>(in, calibrator);
    case 8:
    case 9: return readConstantsPair<CTOFTemperatureCompensatedCalibrationConstants>(in, calibrator);
    case 10: return readConstantsPair<CLift2CalibrationConstants>(in, calibrator);
    case 11: return readConstantsPair<CICRSpaceChargeCorrectionCalibrationConstants>(in, calibrator);
    // ID 5 and IDs outside 1 to 11 have no constants record, so nothing is read for them.
    default: return;
  }
}

// Codes 1 and 100 to 109 are kept; any other stored code reads as 0.
int32_t knownError(int32_t code)
{
  return code == 1 || (code >= 100 && code <= 109) ? code : 0;
}

}  // namespace

std::istream& operator>>(std::istream& in, CCalibrator& calibrator)
{
  const std::string version =
      versionOf(readWord(in), "CCalibrator", {"V1.0", "V2.0", "V3.0", "V4.0"});
  if (version.empty()) return in;
  auto incomplete = [&] {
    // Written directly because SetCalibrationError does nothing without a usable implementation.
    // The calibrator thus shows the failure even when a caller catches the exception.
    calibrator.m_calibError = CCalibrator::kException;
    throw CNTBSerializeException(kCalibratorIncomplete);
  };
  int32_t id = 0;
  in >> id;
  // This has to come first: the offset and HPC setters below need an implementation to store into.
  // Having the stored ID in place also matters later, because SetCalibConstants discards the index
  // range and HPC data when the constants call for a different ID.
  calibrator.CreateImplementation(id);
  int32_t error = 0;
  if (!(in >> error)) incomplete();
  // For IDs with a constants record, the check made while installing the constants replaces this
  // code in the calibrator.
  calibrator.SetCalibrationError(knownError(error));
  if (version != "V1.0") {
    int32_t offset = 0;
    int32_t clamp = 0;
    int32_t minIndex = 0;
    int32_t maxIndex = 0;
    if (!(in >> offset >> clamp >> minIndex >> maxIndex)) incomplete();
    calibrator.SetIndexOffset(static_cast<int>(offset));
    // The three fields are set directly because SetIndexRange derives the clamp flag from the
    // limits, while the text stores flag and limits separately.
    calibrator.m_clampToIndexRange = clamp == 1;
    calibrator.m_minIndex = minIndex;
    calibrator.m_maxIndex = maxIndex;
  }
  if (version == "V3.0" || version == "V4.0") {
    // A failure in this record leaves with its own code, 1101 or 1104, and does not pass through
    // the lambda above.
    CHPCData hpc;
    in >> hpc;
    calibrator.SetHPCData(hpc);
  }
  readConstantsOfId(in, calibrator, id);
  // Only V4.0 has an end word. A stream that failed earlier gives an empty word here and so is
  // reported as 1102.
  if (version == "V4.0" && readWord(in) != "V4.0CCalibEnd") incomplete();
  return in;
}

}  // namespace ZDAL::NTB
