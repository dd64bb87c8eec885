/*
 * Loads the parameters of one XMASS spectrum and derives its intensities, masses, indices,
 * calibrator and typed parameter lists from them. The constructor finds the files and fills the
 * parameter map; later calls look values up there, and the intensity file is read only on demand.
 * Masses come from a calibrator that GetCalibrator either restores from stored text or builds from
 * constants chosen by analysis type. For ICR data the calibration constants also fix how many
 * points count, so intensities, indices and masses all use GetICRLastIndex. Total and range are
 * kept after the first reading and used again.
 */
#include "xmass/xmass_read_spectrum.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "aida/aida_calibration_exception.h"
#include "aida/aida_content_exception.h"
#include "aida/aida_log.h"
#include "aida/text_helpers.h"
#include "ntb/calibration_text_reader.h"
#include "ntb/icr_calibration_constants.h"
#include "ntb/ntb_base_exception.h"
#include "xmass/xmass_compatibility_helper.h"
#include "xmass/xmass_util.h"

namespace ZDAL::AIDA::XMASS {

namespace {

const char* const kSource = "XmassReadSpectrum";

// The final 5 and 0 fill the places where GetMZ passes the calibrator ID and its status. No
// calibrator is at hand in these failures, and 5 is also the ID that GetCalibrator refuses as
// unknown.
[[noreturn]] void calibrationFailure(int code, int line, const std::string& message)
{
  throw CAIDACalibrationException(code, kSource, line, message, 5, 0);
}

// The total, least and greatest intensity, taken value by value in file order. Reading the
// whole array and streaming the file both go through it, so their figures are the same
// doubles: a sum in the same order, and the first least and first greatest value.
struct IntensityStatistics {
  double total = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  // Tells whether a value has been added. Without it the starting 0.0 would count as data: for 3,
  // 7, 5 the minimum must be 3, not 0. It also lets ReadStatistics notice an empty file.
  bool any = false;

  void add(double value)
  {
    total += value;
    if (!any || value < minimum) minimum = value;
    if (!any || maximum < value) maximum = value;
    any = true;
  }
};

}  // namespace

CXmassReadSpectrum::CXmassReadSpectrum(const std::string& directory, int analysisType, int dataKind,
                                       const boost::shared_ptr<ParameterDefinitionCollectionAllTypes>& collection)
    : m_directory(directory), m_analysisType(analysisType), m_dataKind(dataKind), m_collection(collection)
{
  const XmassCompatibilityHelper helper(directory, IsIcr());
  // The order matters: ReadParameters supplies the parameter names that the count, byte order and
  // scale are looked up under, and IsPasted reads the type file whose path GetFileNames sets.
  helper.GetFileNames(m_dataFile, m_typeFile);
  helper.ReadParameters(m_parameters, m_scaleName, m_pointCountName, m_byteOrderName);
  // Strategy 4 set here makes GetCalibConstantsHelper use linear constants, whatever the analysis
  // type says.
  if (IsPasted()) m_keptStrategy = 4;
}

bool CXmassReadSpectrum::IsPasted() const
{
  // Type 18 is pasted by definition and needs no file. For other types the first line of the type
  // file decides; it must be exactly "PSD" in upper or lower case.
  if (m_analysisType == 18) return true;
  try {
    std::string line;
    CXMassUtil::ReadFirstLine(line, m_typeFile);
    ToUpper(line);
    return line == "PSD";
  } catch (...) {  // a type file that cannot be read says nothing
    return false;
  }
}

int CXmassReadSpectrum::RequiredInt(const std::string& name, int line, const std::string& message) const
{
  int value = 0;
  // An absent parameter and one that GetInt cannot convert raise the same error 17; the number and
  // message passed in tell which lookup failed.
  if (!CXMassUtil::GetInt(value, name, m_parameters)) throw CAIDAContentException(17, kSource, line, message);
  return value;
}

int CXmassReadSpectrum::GetNumberOfSpecDataPoints() const
{
  // ICR intensities come from the processed file, which has its own fixed parameter names. For
  // other data the compatibility helper supplied the name.
  return RequiredInt(IsIcr() ? "SI" : m_pointCountName, 1025, "CXmassReadSpectrum::GetNumberOfSpecDataPoints");
}

bool CXmassReadSpectrum::IsNativeByteOrder() const
{
  // The value 0 means that the stored integers have the byte order of this machine, so the reader
  // need not swap them.
  return RequiredInt(IsIcr() ? "BYTORDP" : m_byteOrderName, 1048, "BYTORDA") == 0;
}

double CXmassReadSpectrum::GetIntensityScale() const
{
  const std::string name = IsIcr() ? "NC_proc" : m_scaleName;
  // The parameter is a power of two: -3 gives the scale 0.125, so a stored 80 becomes 10.
  const int exponent = RequiredInt(name, 1072, "NC");
  // Every stored 32-bit value times the scale must be a number: an exponent past the range
  // of doubles would turn the spectrum into infinities.
  const double scale = std::ldexp(1.0, exponent);
  // 2147483648 is 2 to the 31st, the largest magnitude of a 32-bit integer. The exponent 992 still
  // passes, since the product is 2 to the 1023rd; 993 would overflow and is refused.
  if (!std::isfinite(scale * 2147483648.0)) {
    throw CAIDAContentException(17, kSource, __LINE__,
                                "NC: " + name + " = " + std::to_string(exponent) + " is out of range in " + m_directory);
  }
  return scale;
}

int CXmassReadSpectrum::GetICRLastIndex()
{
  NTB::CalibrationConstantsPtr constants;
  GetCalibConstantsHelper(constants);
  // The constants may be of another kind, for example linear ones when strategy 4 is kept; the
  // cast then gives null.
  const auto* icr = dynamic_cast<const NTB::CICRCalibrationConstants*>(constants.get());
  if (icr == nullptr) {
    throw CAIDACalibrationException(65, kSource, 904, "expected ICR calibration constants", 5, 0);
  }
  // The window must make sense before it sizes anything.
  const bool windowed = icr->m_acqMode == 1;
  // The window condition is written as a negated whole so that NaN values fail it as well. With
  // frLow between 0 and swH, the result below stays between 0 and m_si - 1.
  if (icr->m_si < 1 || (windowed && !(icr->m_swH > 0.0 && icr->m_frLow >= 0.0 && icr->m_frLow <= icr->m_swH))) {
    throw CAIDAContentException(17, kSource, __LINE__, "CXmassReadSpectrum::GetICRLastIndex");
  }
  if (!windowed) return icr->m_si - 1;
  // With m_swH 1000, m_frLow 250 and m_si 1001 the result is 750 / 1000 * 1000 = 750, so 751
  // points count. Fractions are cut off. Without a window all m_si points count.
  return static_cast<int>((icr->m_swH - icr->m_frLow) / icr->m_swH * double(icr->m_si - 1));
}

std::string CXmassReadSpectrum::IntensityFile() const
{
  return IsIcr() ? m_directory + "/PDATA/1/1R" : m_dataFile;
}

void CXmassReadSpectrum::ReadIntensities(std::vector<double>& out)
{
  const std::string file = IntensityFile();
  // Byte order and count are looked up before the file is read, so a bad parameter is reported
  // without touching the data.
  const bool nativeOrder = IsNativeByteOrder();
  const int count = GetNumberOfSpecDataPoints();
  // Read straight into the result: the integers first, scaled once the file has been read.
  out.clear();
  CXMassUtil::ReadRawYDataChunks(file, count, nativeOrder, [&](const int32_t* chunk, size_t size) {
    // Memory is reserved when the first values arrive, not on the strength of the count parameter
    // alone.
    if (out.empty()) out.reserve(size_t(count));
    out.insert(out.end(), chunk, chunk + size);
  });
  // The scale is looked up after the reading, so a problem with the data file is reported before
  // one with the scale. ReadStatistics keeps the same order.
  const double scale = GetIntensityScale();
  for (double& value : out) value *= scale;
  if (out.empty()) throw CAIDAContentException(288, kSource, 436, "CXmassReadSpectrum::GetIntensity");
  // This must come before the statistics, which describe the windowed values. A file longer than
  // the window is cut, a shorter one is filled up with zeros.
  if (IsIcr()) out.resize(size_t(GetICRLastIndex()) + 1, 0.0);
  IntensityStatistics statistics;
  for (const double value : out) statistics.add(value);
  // The statistics are a by-product of each full reading, so asking for total or range after the
  // intensities does not read the file again. The valid flag is set last; an exception on the way
  // leaves it as it was.
  m_total = statistics.total;
  m_minimum = statistics.minimum;
  m_maximum = statistics.maximum;
  m_statisticsValid = true;
}

void CXmassReadSpectrum::ReadStatistics()
{
  if (IsIcr()) {  // the ICR window pads or cuts the values: the statistics need them whole
    std::vector<double> values;
    // The values are thrown away; the call is made because ReadIntensities also sets the
    // statistics members.
    ReadIntensities(values);
    return;
  }
  // The same figures as over the whole array, value by value in file order, without holding
  // the values.
  const std::string file = IntensityFile();
  const bool nativeOrder = IsNativeByteOrder();
  const int count = GetNumberOfSpecDataPoints();
  double scale = 0.0;
  bool scaled = false;
  IntensityStatistics statistics;
  CXMassUtil::ReadRawYDataChunks(file, count, nativeOrder, [&](const int32_t* chunk, size_t size) {
    // Looked up at the first chunk and not before the reading, so that errors come in the same
    // order as in ReadIntensities.
    if (!scaled) scale = GetIntensityScale();
    scaled = true;
    for (size_t i = 0; i < size; ++i) statistics.add(double(chunk[i]) * scale);
  });
  // No chunk arrived, so the scale has not been looked up yet. The call is made only for its
  // exception: a bad scale is reported ahead of the error for empty data, as in ReadIntensities.
  if (!scaled) GetIntensityScale();
  if (!statistics.any) throw CAIDAContentException(288, kSource, 436, "CXmassReadSpectrum::GetIntensity");
  m_total = statistics.total;
  m_minimum = statistics.minimum;
  m_maximum = statistics.maximum;
  m_statisticsValid = true;
}

void CXmassReadSpectrum::GetIntensity(std::vector<double>& out)
{
  try {
    ReadIntensities(out);
  } catch (...) {
    HandleCurrentException();
  }
}

void CXmassReadSpectrum::GetIntensitiesAsFloat(std::vector<float>& out)
{
  std::vector<double> values;
  // The values are read as doubles and then narrowed, so total and range keep double precision.
  // The caller's vector is replaced only after the reading has succeeded.
  GetIntensity(values);
  out.assign(values.begin(), values.end());
}

void CXmassReadSpectrum::EnsureStatistics()
{
  // After a failed reading the flag is still false, so the next call tries the file again.
  if (m_statisticsValid) return;
  try {
    ReadStatistics();
  } catch (...) {
    HandleCurrentException();
  }
}

void CXmassReadSpectrum::GetTotalIntensity(double& out)
{
  EnsureStatistics();
  out = m_total;
}

void CXmassReadSpectrum::GetIntensityRange(double& minimum, double& maximum)
{
  EnsureStatistics();
  minimum = m_minimum;
  maximum = m_maximum;
}

// The point count sizes the indices and masses: the intensity file must hold that many
// values first, as it must before they are read.
int CXmassReadSpectrum::CheckedPointCount()
{
  const int count = GetNumberOfSpecDataPoints();
  // For ICR data too, the check covers the full stored count, not just the window.
  CXMassUtil::CheckRawYData(IntensityFile(), count);
  return count;
}

void CXmassReadSpectrum::GetIndices(std::vector<double>& out)
{
  try {
    const int stored = CheckedPointCount();
    // GetICRLastIndex gives an index, hence the + 1. The result has as many entries as
    // ReadIntensities delivers.
    const int count = IsIcr() ? GetICRLastIndex() + 1 : stored;
    // A negative count would become a huge number in the conversion to size_t; it is held at 0
    // instead.
    out.resize(size_t(std::max(count, 0)));
    for (size_t i = 0; i < out.size(); ++i) out[i] = double(i);
  } catch (...) {
    HandleCurrentException();
  }
}

void CXmassReadSpectrum::GetMZ(std::vector<double>& out)
{
  try {
    NTB::CCalibrator calibrator(5);
    GetCalibrator(calibrator);
    // The value 1 is the only one accepted as a working calibrator. The masses are cleared before
    // the failure so that the caller does not keep old ones.
    if (calibrator.GetCalibrationError() != 1) {
      out.clear();
      calibrationFailure(64, 493, "CXmassReadSpectrum::GetMZ");
    }
    const int stored = CheckedPointCount();
    // IndexToMass includes its last index: five stored points are converted as 0 to 4. For ICR
    // data the window is taken from the parameters even when the calibrator came from "NTBCal", so
    // those parameters must be there as well.
    const int last = IsIcr() ? GetICRLastIndex() : stored - 1;
    const int status = calibrator.IndexToMass(0, last, out);
    if (status != 1) {
      throw CAIDACalibrationException(64, kSource, 486, "CXmassReadSpectrum::GetMZ", calibrator.GetID(), status);
    }
    if (out.empty()) throw CAIDAContentException(288, kSource, 499, "CXmassReadSpectrum::GetMZ");
  } catch (...) {
    HandleCurrentException();
  }
}

int CXmassReadSpectrum::GetCalibrator(NTB::CCalibrator& out)
{
  try {
    std::string serialised;
    const auto stored = m_parameters.find("NTBCal");
    // A stored calibrator has priority over the constants. An empty or unreadable string value
    // counts as not stored, and the calibrator is then built from the parameters.
    if (stored != m_parameters.end() && CXMassUtil::ParseString(serialised, stored->second) && !serialised.empty()) {
      ReadSerialisedCalibrator(serialised, out);
    } else {
      NTB::CalibrationConstantsPtr constants;
      const int strategy = GetCalibConstantsHelper(constants);
      // Of the kept values GetCalibConstantsHelper tests only 4, and it returns 4 again when it
      // finds it, so a pasted spectrum keeps its linear calibration through repeated calls.
      m_keptStrategy = strategy;
      if (!constants) calibrationFailure(66, 147, "CCalibConstPtr");
      // Strategy 5 comes from LiftStep when MakeLIFT fails; constants can be set all the same, so
      // the test above does not catch this case.
      if (strategy == 5) calibrationFailure(65, 142, "unknown calibrator ID");
      // The implementation for the strategy has to exist before it can take the constants; the HPC
      // data are added last and only if the parameters provide them.
      out.CreateImplementation(strategy);
      out.SetCalibConstants(*constants);
      boost::shared_ptr<NTB::CHPCData> hpc;
      if (CXMassUtil::GetHPCCalib(hpc, m_parameters, m_directory)) out.SetHPCData(*hpc);
    }
    // Runs for stored and built calibrators alike. It only writes to the log, so an unexpected
    // strategy is still returned with status 2.
    CheckStrategy(out);
    return 2;
  } catch (...) {
    HandleCurrentException();
  }
}

// The text of "NTBCal" is the calibrator as stored: text that does not read as one is a
// damaged parameter file.
void CXmassReadSpectrum::ReadSerialisedCalibrator(const std::string& serialised, NTB::CCalibrator& out) const
{
  try {
    std::istringstream text(serialised);
    text >> out;
  } catch (const NTB::CNTBBaseException& error) {
    throw CAIDAContentException(17, kSource, __LINE__,
                                std::string("NTBCal: ") + error.what() + " in " + m_directory + "/ACQUS");
  }
}

void CXmassReadSpectrum::CheckStrategy(const NTB::CCalibrator& calibrator) const
{
  const int id = calibrator.GetID();
  const int first = CXMassUtil::AcquisitionModeFromAnalysisType(m_analysisType, 0);
  const int second = CXMassUtil::AcquisitionModeFromAnalysisType(m_analysisType, 1);
  // The ID must suit both modes that belong to the analysis type; failing one is enough for the
  // log entry.
  if (NTB::IsCalibratorCompatible(id, first) && NTB::IsCalibratorCompatible(id, second)) return;
  CAIDALog::Instance().LogException(
      CAIDACalibrationException(68, kSource, 159, "calibrator strategy is: " + std::to_string(id), 5, 0), kAidaLogMessage);
}

bool CXmassReadSpectrum::TOFConstants(NTB::CalibrationConstantsPtr& out) const
{
  double delay = 0.0, dw = 0.0, ml2 = 0.0, ml1 = 0.0, ml3 = 0.0;
  // Reader and maker take the five doubles in the same order. As they all have one type, the
  // compiler would not notice a swap.
  if (!CXMassUtil::GetTOFCalib(delay, dw, ml2, ml1, ml3, m_parameters)) return false;
  out = NTB::MakeTOFConstants(delay, dw, ml2, ml1, ml3);
  return true;
}

int CXmassReadSpectrum::FastStep(NTB::CalibrationConstantsPtr& constants)
{
  const int points = GetNumberOfSpecDataPoints();
  double refFull = 0.0, urefl = 0.0, parent = 0.0;
  // The constants already hold the plain time-of-flight values here. If one of the three
  // parameters is absent, no FAST calibration is tried, and the function returns 1 with those
  // values as the fallback.
  const bool complete = CXMassUtil::GetDouble(refFull, "RefFull", m_parameters) &&
                        CXMassUtil::GetDouble(urefl, "Urefl", m_parameters) &&
                        CXMassUtil::GetDouble(parent, "Parent", m_parameters);
  bool built = false;
  if (complete) {
    // Three sources are tried in turn: the parameters, the file named by "FASTCal", and a default
    // single segment. Each later one is used only if the earlier ones built nothing, and success
    // with any of them gives strategy 6.
    built = CXMassUtil::GetPSDCalib(constants, refFull, urefl, parent, 0, points, m_parameters, m_directory);
    std::string file;
    const auto fastCal = m_parameters.find("FASTCal");
    if (!built && fastCal != m_parameters.end() && CXMassUtil::ParseString(file, fastCal->second)) {
      std::string refusal;
      built = NTB::ReadFASTCalibration(constants, file, refFull, urefl, parent, 0, points, &refusal);
      // A calibration file the reader refused is no calibration to replace by the default one:
      // the spectrum says why it has none.
      if (!refusal.empty()) calibrationFailure(24, 798, "FAST calibration file refused: " + refusal);
    }
    // Reached without a "FASTCal" file or when its reader built nothing but gave no reason for a
    // refusal.
    if (!built) built = NTB::MakePSDSingleSegment(constants, refFull, urefl, parent, 0, points);
  }
  if (built) return 6;
  CAIDALog::Instance().LogException(
      CAIDACalibrationException(4098, kSource, 797, "no fast calibration possible", 5, 0), kAidaLogWarning);
  return 1;
}

int CXmassReadSpectrum::LiftStep(NTB::CalibrationConstantsPtr& constants)
{
  const int points = GetNumberOfSpecDataPoints();
  double parent = 0.0, tLftCor = 0.0, calibParent = 0.0, low = 0.0, high = 0.0;
  int order = 0;
  std::vector<double> coefficients;
  const auto lftCal = m_parameters.find("LftCal");
  // The chain stops at the first value that is absent or unreadable. Unlike FastStep there is no
  // fallback to plain time-of-flight constants: an incomplete set ends in error 22.
  const bool complete = CXMassUtil::GetDouble(parent, "Parent", m_parameters) &&
                        CXMassUtil::GetDouble(tLftCor, "TLftCor", m_parameters) && lftCal != m_parameters.end() &&
                        CXMassUtil::ParseDoubleArray(coefficients, lftCal->second) &&
                        CXMassUtil::GetInt(order, "LftOrd", m_parameters) &&
                        CXMassUtil::GetDouble(calibParent, "CalPrnt", m_parameters) &&
                        CXMassUtil::GetDouble(low, "LftBLo", m_parameters) &&
                        CXMassUtil::GetDouble(high, "LftBHi", m_parameters);
  if (!complete) calibrationFailure(22, 837, "calibration constants not found: TOF lift");
  CXMassUtil::CheckDeclaredOrder(order, coefficients, "LftOrd", m_directory);
  // An order of n needs n + 1 coefficients. With order 2, four values are cut to three; the lower
  // bound keeps at least one coefficient for a negative order.
  coefficients.resize(size_t(std::max(order, 0)) + 1, 0.0);
  // The 5 is not a usable strategy; GetCalibrator turns it into error 65.
  return NTB::MakeLIFT(constants, parent, tLftCor, coefficients, calibParent, low, high, 0, points) ? 7 : 5;
}

int CXmassReadSpectrum::GetCalibConstantsHelper(NTB::CalibrationConstantsPtr& out)
{
  // Tested before the analysis type, so a spectrum whose type file says PSD gets linear constants
  // even if it was opened as another type.
  if (m_keptStrategy == 4 || m_analysisType == 18) {
    double first = 0.0, step = 0.0;
    if (!CXMassUtil::GetLinearCalib(first, step, m_parameters, "TD")) {
      calibrationFailure(21, 723, "calibration constants not found: TOF fast pasted");
    }
    out = NTB::MakeLinearConstants(first, step);
    return 4;
  }
  switch (m_analysisType) {
    case 16:
      // Each case that fails has its own code and number, while the return value is the strategy
      // for CreateImplementation: 1 plain time-of-flight, 3 ICR, 4 linear, 6 FAST and 7 LIFT.
      if (!TOFConstants(out)) calibrationFailure(19, 745, "calibration constants not found: TOF linear/reflector");
      return 1;
    case 17:
      // The plain constants must be in place before FastStep, which leaves them as the result when
      // it returns 1.
      if (!TOFConstants(out)) calibrationFailure(20, 802, "calibration constants not found: TOF fast");
      return FastStep(out);
    case 19:
      if (!TOFConstants(out)) calibrationFailure(19, 842, "calibration constants not found: TOF linear/reflector");
      return LiftStep(out);
    case 256: {
      int points = 0, calmet = 0, mode = 0;
      bool tilt = false;
      double frLow = 0.0, swH = 0.0, ml3 = 0.0, ml2 = 0.0, ml1 = 0.0;
      if (!CXMassUtil::GetICRCalib(points, calmet, mode, tilt, frLow, swH, ml3, ml2, ml1, m_parameters, "SI")) {
        calibrationFailure(23, 866, "calibration constants not found: ICR");
      }
      out = NTB::MakeICRConstants(points, calmet, mode, tilt, frLow, swH, ml3, ml2, ml1);
      return 3;
    }
    default: throw CAIDAContentException(4, kSource, 873, "CXmassReadSpectrum::GetCalibConstantsHelper");
  }
}

template <typename T, typename Convert>
int CXmassReadSpectrum::ParameterValuesOf(ParameterValues<T>& out, Convert convert) const
{
  try {
    out.clear();
    out.reserve(300);
    if (!m_collection) return 0;
    // The collection decides what is reported and in which order; parameters in the files that it
    // does not list are passed over. Listed ones that are absent or do not convert are left out
    // without an error, so the result can be shorter than the collection.
    for (const ParameterNameAndId& record : m_collection->List<T>()) {
      const auto found = m_parameters.find(record.name);
      if (found == m_parameters.end()) continue;
      // A fresh value for each record keeps a vector type from carrying elements over from the
      // record before.
      T value{};
      if (convert(value, found->second)) out.emplace_back(record.id, value);
    }
    return out.empty() ? 0 : 2;
  } catch (...) {
    HandleCurrentException();
  }
}

int CXmassReadSpectrum::GetIntParameterValues(ParameterValues<int>& out) const
{
  // Boolean texts are accepted too and reported among the integers. The converter's type is
  // deduced from the function pointer, so giving a Parse function an overload would make these
  // calls ambiguous.
  return ParameterValuesOf(out, &CXMassUtil::ParseIntOrBool);
}

int CXmassReadSpectrum::GetDoubleParameterValues(ParameterValues<double>& out) const
{
  return ParameterValuesOf(out, &CXMassUtil::ParseDouble);
}

int CXmassReadSpectrum::GetStringParameterValues(ParameterValues<std::string>& out) const
{
  return ParameterValuesOf(out, &CXMassUtil::ParseString);
}

int CXmassReadSpectrum::GetIntVectorParameterValues(ParameterValues<std::vector<int>>& out) const
{
  return ParameterValuesOf(out, &CXMassUtil::ParseIntArray);
}

int CXmassReadSpectrum::GetDoubleVectorParameterValues(ParameterValues<std::vector<double>>& out) const
{
  return ParameterValuesOf(out, &CXMassUtil::ParseDoubleArray);
}

int CXmassReadSpectrum::GetStringVectorParameterValues(ParameterValues<std::vector<std::string>>& out) const
{
  return ParameterValuesOf(out, &CXMassUtil::ParseStringArray);
}

}  // namespace ZDAL::AIDA::XMASS
