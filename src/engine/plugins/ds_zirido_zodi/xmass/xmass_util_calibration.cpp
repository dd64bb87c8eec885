/*
 * Turns the text parameters of a stored spectrum into calibration inputs and works out which
 * analysis type the spectrum has. The calibration readers take an already loaded map, fill their
 * output arguments and return false when a needed entry cannot be read; a missing point count or
 * an order beyond the stored coefficients throws instead. The type functions go from the
 * spectrum's own files, or from one of several separate numberings, to the shared kTof and kIcr
 * constants. Callers must test the result before using the outputs, because some are written even
 * when a reader returns false.
 */
#include "xmass/xmass_util.h"

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "aida/aida_log.h"
#include "aida/text_helpers.h"

// The calibration inputs and the analysis types of CXMassUtil.

namespace ZDAL::AIDA::XMASS {

namespace {

const char* const kSource = "XMassUtil";

struct TypeWord {
  int type;
  const char* word;
};

// Words are matched exactly, including case, so "FAST" and "FASTSeg" stay distinct types. A type
// without a row here matches no word.
const TypeWord kTypeWords[] = {
    {kTofLinearReflector, "MS"}, {kTofFast, "FASTSeg"}, {kTofFastPasted, "FAST"}, {kTofLift, "LIFT"}, {kIcr, "ICR"},
};

}  // namespace

// The chain stops at the first entry that fails, so the outputs after it are not read. Note the
// argument order: ml2 comes before ml1, and swapping two doubles would compile silently.
bool CXMassUtil::GetTOFCalib(double& delay, double& dw, double& ml2, double& ml1, double& ml3,
                             const XmassParameterMap& map)
{
  return GetDouble(delay, "DELAY", map) && GetDouble(dw, "DW", map) && GetDouble(ml2, "ML2", map) &&
         GetDouble(ml1, "ML1", map) && GetDouble(ml3, "ML3", map);
}

bool CXMassUtil::GetLinearCalib(double& first, double& step, const XmassParameterMap& map,
                                const std::string& pointCountName)
{
  int points = 0;
  if (!GetInt(points, pointCountName, map)) {
    throw CAIDAContentException(17, kSource, __LINE__, "CXMassUtil::GetLinearCalib");
  }
  // ML1 is the value at the first point and ML2 the value at the last, so the span is divided by
  // one less than the point count. With ML1 100, ML2 200 and 101 points the step is 1.
  double m1 = 0.0;
  double m2 = 0.0;
  const bool hasFirst = GetDouble(m1, "ML1", map);
  if (!hasFirst) m1 = 0.0;
  // ML2 is not tried once ML1 has failed; both then count as 0, so first and step still get
  // defined values alongside the false result.
  const bool read = hasFirst && GetDouble(m2, "ML2", map);
  if (!read) m2 = 0.0;
  first = m1;
  // A single point has no step: 0, which the linear constants' check refuses.
  step = points == 1 ? 0.0 : (m2 - m1) / double(points - 1);
  return read;
}

// A missing point count throws, while the other required entries only make the result false. TILT
// is optional and falls back to false.
bool CXMassUtil::GetICRCalib(int& points, int& calmet, int& mode, bool& tilt, double& frLow, double& swH, double& ml3,
                             double& ml2, double& ml1, const XmassParameterMap& map, const std::string& pointCountName)
{
  if (!GetInt(points, pointCountName, map)) {
    throw CAIDAContentException(17, kSource, __LINE__, "CXMassUtil::GetICRCalib");
  }
  if (!GetBool(tilt, "TILT", map)) tilt = false;
  // MODE takes precedence and DM is consulted only when MODE cannot be read. A failure of both is
  // reported at the end, after the remaining values have been filled in.
  const bool modeFound = GetInt(mode, "MODE", map) || GetInt(mode, "DM", map);
  if (!GetInt(calmet, "Calmet", map)) return false;
  const bool values = GetDouble(frLow, "FR_low", map) && GetDouble(swH, "SW_h", map) && GetDouble(ml3, "ML3", map) &&
                      GetDouble(ml2, "ML2", map) && GetDouble(ml1, "ML1", map);
  return values && modeFound;
}

// Absent or unreadable entries and orders below 1 give false, meaning there is no usable PSD
// calibration. An order too large for its coefficient list throws, because the entries then
// contradict each other. The arguments a to e are handed on unchanged.
bool CXMassUtil::GetPSDCalib(NTB::CalibrationConstantsPtr& holder, double a, double b, double c, int d, int e,
                             const XmassParameterMap& map, const std::string& directory)
{
  std::vector<double> spc;
  std::vector<double> ocp;
  int spcOrder = 0;
  int ocpOrder = 0;
  double calibParent = 0.0;
  const auto spcText = map.find("PSDSPC");
  const auto ocpText = map.find("PSDOCP");
  if (spcText == map.end() || !ParseDoubleArray(spc, spcText->second)) return false;
  if (ocpText == map.end() || !ParseDoubleArray(ocp, ocpText->second)) return false;
  if (!GetInt(spcOrder, "SPCOrd", map) || !GetInt(ocpOrder, "OCPOrd", map) || !GetDouble(calibParent, "CalPrnt", map)) {
    return false;
  }
  if (spcOrder <= 0 || ocpOrder <= 0) return false;
  CheckDeclaredOrder(spcOrder, spc, "SPCOrd", directory);
  CheckDeclaredOrder(ocpOrder, ocp, "OCPOrd", directory);
  // CheckDeclaredOrder has ensured at least order + 1 elements, so this only cuts off surplus
  // ones: order 2 with five stored coefficients keeps the first three.
  spc.resize(size_t(spcOrder) + 1, 0.0);
  ocp.resize(size_t(ocpOrder) + 1, 0.0);
  return NTB::MakePSDSpcOcp(holder, spc, ocp, a, b, c, calibParent, d, e);
}

void CXMassUtil::CheckDeclaredOrder(int order, const std::vector<double>& coefficients, const std::string& name,
                                    const std::string& directory)
{
  // A polynomial of order n needs n + 1 coefficients, so order 2 passes with three and throws with
  // two. Negative orders are let through here because the callers reject them beforehand, and the
  // test also keeps the cast to size_t from wrapping.
  if (order < 0 || size_t(order) < coefficients.size()) return;
  std::string message = name + " " + std::to_string(order) + " exceeds the " + std::to_string(coefficients.size()) +
                        " stored coefficients";
  if (!directory.empty()) message += " in " + directory + "/ACQUS";
  throw CAIDAContentException(17, kSource, __LINE__, message);
}

bool CXMassUtil::GetHPCCalib(boost::shared_ptr<NTB::CHPCData>& holder, const XmassParameterMap& map,
                             const std::string& directory)
{
  std::vector<double> coefficients;
  int order = 0;
  double c2 = 0.0;
  double c0 = 0.0;
  double low = 0.0;
  double high = 0.0;
  bool use = false;
  const auto text = map.find("HPCal");
  if (text == map.end() || !ParseDoubleArray(coefficients, text->second)) return false;
  if (!GetInt(order, "HPClOrd", map) || !GetDouble(c2, "Hpcgc2", map) || !GetDouble(c0, "Hpcgc0", map) ||
      !GetDouble(low, "HPClBLo", map) || !GetDouble(high, "HPClBHi", map) || !GetBool(use, "HPClUse", map)) {
    return false;
  }
  if (order <= 0) return false;
  CheckDeclaredOrder(order, coefficients, "HPClOrd", directory);
  coefficients.resize(size_t(order) + 1, 0.0);
  // The holder is replaced only after every entry has been read and checked, so a false result or
  // an exception leaves the caller's previous object in place.
  holder.reset(new NTB::CHPCData(coefficients, c2, c0, low, high, use));
  return true;
}

// Sources are tried from most to least specific: an ICR marker in SPTYPE, then SPType in ACQUS,
// then DTATYPE in ACQUS or PROCS, and last the SPTYPE word alone. The first one found decides,
// even when it maps to kXmassUnknown.
int CXMassUtil::GetAcquisitionForModeSpectrum(const std::string& directory)
{
  if (directory.empty()) return kXmassUnknown;
  std::string kind;
  ReadFirstLine(kind, directory + "/SPTYPE");
  ToUpper(kind);
  if (kind == "ICR") return kIcr;
  const std::string acqus = directory + "/ACQUS";
  const std::string procs = directory + "/PDATA/1/PROCS";
  try {
    int value = 0;
    if (ReadSingleInt(value, "SPType", acqus)) return AnalysisTypeFromSPType(value);
    if (ReadSingleInt(value, "DTATYPE", acqus) || ReadSingleInt(value, "DTATYPE", procs)) {
      // The word PSD outranks a data type of 0. With a stored DataTyp of 0, the change to 1 gives
      // kTofFastPasted instead of kTofLinearReflector.
      if (kind == "PSD" && value == 0) value = 1;
      return GetModeFromDataType(value, acqus);
    }
    if (kind == "TOF") return GetModeFromDataType(0, acqus);
    if (kind == "PSD") return GetModeFromDataType(1, acqus);
    return kXmassUnknown;
  } catch (const CAIDAFileException& error) {
    // The new exception keeps the original code and source position but names the spectrum
    // directory.
    CAIDALog::Instance().LogException(CAIDAFileException(error.GetCode(), error.GetSourceFile(), error.GetLine(),
                                                         directory, "CXMassUtil::GetAcquisitionForModeSpectrum"),
                                      kAidaLogError);
    throw;  // not reached: logging at level 256 raises
  }
}

// A readable DataTyp settles the matter and FASTON is then not consulted. A stored 2 means LIFT
// whatever dataType says; 0 and 1 need dataType to separate the single types from the pasted one.
int CXMassUtil::GetModeFromDataType(int dataType, const std::string& acqusPath)
{
  int stored = 0;
  if (ReadSingleInt(stored, "DataTyp", acqusPath)) {
    if (stored == 2) return kTofLift;
    if (stored == 0 && dataType == 0) return kTofLinearReflector;
    if (stored == 1 && dataType == 0) return kTofFast;
    if ((stored == 0 || stored == 1) && dataType == 1) return kTofFastPasted;
    return kXmassUnknown;
  }
  bool fastOn = false;
  if (ReadSingleBool(fastOn, "FASTON", acqusPath)) {
    if (dataType == 1) return kTofFastPasted;
    if (dataType != 0) return kXmassUnknown;
    if (!fastOn) return kTofLinearReflector;
    double refFull = 0.0;
    // Only an explicit RefFull of 0 turns the result back to linear; when the entry cannot be
    // read, FASTON alone decides for kTofFast.
    if (ReadSingleDouble(refFull, "RefFull", acqusPath) && refFull == 0.0) return kTofLinearReflector;
    return kTofFast;
  }
  // With neither entry present, dataType 1 is still unambiguous, but 0 could be linear or FAST and
  // stays unknown.
  return dataType == 1 ? kTofFastPasted : kXmassUnknown;
}

// Only calibrator 4 depends on dataTyp, and an unexpected value there gives kXmassUnknown. An
// unlisted calibrator id throws.
int CXMassUtil::GetAnalysisType(int calibratorId, int dataTyp)
{
  switch (calibratorId) {
    case 1: return kTofLinearReflector;
    case 3: return kIcr;
    case 4:
      if (dataTyp == 0) return kTofLinearReflector;
      if (dataTyp == 1) return kTofFastPasted;
      return dataTyp == 2 ? kTofLift : kXmassUnknown;
    case 6: return kTofFast;
    case 7:
    case 10: return kTofLift;
    default: throw CAIDAContentException(67, kSource, __LINE__, "CXMassUtil::GetAnalysisType");
  }
}

// This numbering differs from the acquisition modes below: kTofFast is 3 here but 4 there, so the
// two must not be interchanged.
int CXMassUtil::AnalysisTypeFromSPType(int spType)
{
  switch (spType) {
    case 0: return kTofLinearReflector;
    case 1: return kTofFastPasted;
    case 2: return kTofLift;
    case 3: return kTofFast;
    default: return kXmassUnknown;
  }
}

int CXMassUtil::AnalysisTypeFromAcquisitionMode(int mode)
{
  switch (mode) {
    case 1:
    case 2: return kTofLinearReflector;
    case 4: return kTofFast;
    case 5: return kTofFastPasted;
    case 6: return kTofLift;
    case 33: return kIcr;
    default: return kXmassUnknown;
  }
}

// Inverse of AnalysisTypeFromAcquisitionMode. Modes 1 and 2 both map to the linear type, so
// variant 0 or 1 is needed to pick between them; 255 stands for no matching mode.
int CXMassUtil::AcquisitionModeFromAnalysisType(int type, int variant)
{
  switch (type) {
    case kTofLinearReflector: return variant == 0 ? 1 : (variant == 1 ? 2 : 255);
    case kTofFast: return 4;
    case kTofFastPasted: return 5;
    case kTofLift: return 6;
    case kIcr: return 33;
    default: return 255;
  }
}

bool CXMassUtil::MatchesAnalysisType(int type, const std::string& word)
{
  for (const TypeWord& entry : kTypeWords) {
    if (entry.type == type) return !word.empty() && word == entry.word;
  }
  return false;
}

}  // namespace ZDAL::AIDA::XMASS
