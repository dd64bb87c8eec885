/*
 * Opens an XMASS analysis and reads its meta data. The constructor turns the given path into a
 * directory, collects the spectrum directories below it, and takes the first one to decide the
 * data type and the parameter definitions. The meta data getters go through FirstParameter and
 * GetAnalysisParameter, which search the first spectrum's files on each call, so nothing read
 * there is cached. Each getter then interprets the text and reports 2 for a usable value and 0 for
 * none.
 */
#include "xmass/xmass_read_analysis.h"

#include <sstream>

#include <boost/lexical_cast.hpp>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "aida/aida_log.h"
#include "aida/text_helpers.h"
#include "xmass/xmass_parameter_definitions_cache.h"
#include "xmass/xmass_util.h"
#include "zfl/date_time.h"

namespace ZDAL::AIDA::XMASS {

namespace {

const char* const kSource = "XmassReadAnalysis";

// The index is the number in "InstTyp", so the order must not change. The ten entries match the
// limit of 9 tested in GetInstrumentName and GetInstrumentType; a longer table needs both tests
// changed.
const char* const kInstrumentNames[] = {"autoflex", "ultraflex", "ultraflexTOF/TOF", "reflex",     "biflex",
                                        "omniflex", "genoflex",  "massarray",        "autoflexTOF/TOF", "microflex"};

std::string parentOf(const std::string& path)
{
  // "/data/s/1/fid" gives "/data/s/1"; a path without a slash comes back unchanged.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string lastComponent(const std::string& path)
{
  // LastPathComponent changes its argument in place, so it works on a copy.
  std::string name = path;
  LastPathComponent(name);
  return name;
}

}  // namespace

CXmassReadAnalysis::CXmassReadAnalysis(const std::string& path)
{
  ResolveAnalysisDirectory(path);
  GetPathOf(m_spectrumDirectories, m_analysisDirectory, "FID");
  if (m_spectrumDirectories.empty()) {
    throw CAIDAFileException(120, kSource, 172, m_analysisDirectory, "found no fid files");
  }
  // A copy, not a reference: SelectFastSegmentDirectories changes the set while it still uses this
  // path, and a reference would dangle if that element were removed.
  const std::string first = *m_spectrumDirectories.begin();
  const int type = CXMassUtil::GetAcquisitionForModeSpectrum(first);
  if (type == kTofFast) CXMassUtil::SelectFastSegmentDirectories(m_spectrumDirectories, first);
  if (type == kIcr) m_icr = true;
  const int mode = CXMassUtil::AcquisitionModeFromAnalysisType(type, 0);
  // The cache hands out a more general type. A null pointer here means either no definitions for
  // the mode or definitions of another kind; both end in error 146, so m_definitions is set in
  // every constructed object.
  m_definitions = boost::dynamic_pointer_cast<XmassParameterDefinitions>(XmassParameterDefinitionsCache::Instance().Get(mode));
  if (!m_definitions) throw CAIDAContentException(146, kSource, 181, "CXmassReadAnalysis::CXmassReadAnalysis");
  m_collection = m_definitions->GetDefinitionCollection();
}

void CXmassReadAnalysis::ResolveAnalysisDirectory(const std::string& path)
{
  m_analysisDirectory = NormalizePath(path);
  switch (GetPathStatus(m_analysisDirectory)) {
    case kPathFile:
    case kPathReadOnly: {
      // For "/d/1/pdata/1/1r" the upper-cased name is "1R"; the first parentOf gives
      // "/d/1/pdata/1" and the next two give "/d/1". For "/d/1/fid" one step is enough.
      // Directories take the default branch and stay as given.
      std::string name = lastComponent(m_analysisDirectory);
      ToUpper(name);
      m_analysisDirectory = parentOf(m_analysisDirectory);
      // A processed spectrum lies in "pdata/N": its spectrum directory is two levels up.
      if (name == "1R") m_analysisDirectory = parentOf(parentOf(m_analysisDirectory));
      return;
    }
    case kPathUnreadable: throw CAIDAFileException(128, kSource, 132, path, "opening Xmass data error");
    case kPathMissing: throw CAIDAFileException(120, kSource, 127, path, "opening Xmass data error");
    default: return;
  }
}

int CXmassReadAnalysis::GetAnalysisParameter(std::string& out, const std::string& name,
                                             const std::string& spectrumDirectory) const
{
  if (m_spectrumDirectories.empty()) return 0;
  try {
    // The order gives "ACQUS" priority. "PDATA/1/PROCS" is opened only when "ACQUS" yields no
    // text, so a spectrum without it causes an error only for parameters that "ACQUS" lacks.
    for (const char* file : {"/ACQUS", "/PDATA/1/PROCS"}) {
      const std::string value = CXMassUtil::ReadSingleParameter(name, spectrumDirectory + file);
      if (value.empty()) continue;
      CXMassUtil::ParseString(out, value);
      return 2;
    }
    return 0;
  } catch (...) {
    HandleCurrentException();
  }
}

int CXmassReadAnalysis::FirstParameter(std::string& out, const std::string& name) const
{
  if (m_spectrumDirectories.empty()) return 0;
  // The set is ordered by NumericLastComponentLess, so the first element is the spectrum that
  // GetSpectra numbers 0.
  return GetAnalysisParameter(out, name, *m_spectrumDirectories.begin());
}

int CXmassReadAnalysis::SplitSoftwareVersion(std::string& name, std::string& version) const
{
  std::string value;
  if (FirstParameter(value, "FCVer") != 2) return 0;
  std::istringstream words(value);
  name.clear();
  version.clear();
  // Words are split at white space and a third one is ignored. With a single word the status is 0,
  // although name has already been filled.
  words >> name >> version;
  return !name.empty() && !version.empty() ? 2 : 0;
}

int CXmassReadAnalysis::GetAcquisitionGuid(std::string& out) const
{
  const int status = FirstParameter(out, "RunGUID");
  // A stored "0" counts as no identifier, as does an empty text; both leave out empty.
  if (status == 2 && (out == "0" || out.empty())) {
    out.clear();
    return 0;
  }
  return status;
}

int CXmassReadAnalysis::GetOperatorName(std::string& out) const
{
  return FirstParameter(out, "OpId");
}

int CXmassReadAnalysis::GetAcquisitionMethod(std::string& out) const
{
  return FirstParameter(out, "ACQMETH");
}

int CXmassReadAnalysis::GetAcquisitionDateTime(std::string& out) const
{
  std::string value;
  if (FirstParameter(value, "AQ_DATE") != 2) return 0;
  ZFL::GENERIC::DateTime time;
  ParseDateTimeText(time, value, '-', ':', 'T');
  const ZFL::GENERIC::DateTime local(time.Value());
  // Whether the text was a date is decided here by IsValid; out is written only after this test.
  if (!local.IsValid()) return 0;
  out = local.ToIsoString(true);
  return 2;
}

void CXmassReadAnalysis::ReadInstrumentId(READ::InstrumentTypeRecord& out) const
{
  std::string text;
  if (FirstParameter(text, "InstrID") != 2) return;
  std::istringstream in(text);
  float id = 0.0f;
  // Reads the leading number and ignores text after it. If there is none, the record keeps its old
  // instrumentId.
  if (in >> id) out.instrumentId = id;
}

int CXmassReadAnalysis::GetInstrumentType(READ::InstrumentTypeRecord& out) const
{
  int status = 0;
  std::string text;
  if (FirstParameter(text, "InstTyp") == 2) {
    const unsigned model = boost::lexical_cast<unsigned>(text);
    // Model 3 gives 259. Models above 9 give 65535, which leaves the status at 0 and the
    // instrument ID unread. A text that is no number makes lexical_cast throw.
    out.typeCode = model <= 9 ? uint16_t(256 + model) : uint16_t(65535);
    if (out.typeCode != 65535) {
      ReadInstrumentId(out);
      status = 2;
    }
  }
  if (!m_icr) return status;
  // For ICR data this code replaces whatever "InstTyp" gave, and the status is 2 even without that
  // parameter.
  out.typeCode = 512;
  ReadInstrumentId(out);
  return 2;
}

int CXmassReadAnalysis::GetInstrumentName(std::string& out) const
{
  out.clear();
  std::string text;
  FirstParameter(text, "InstTyp");
  if (!text.empty()) {
    const int model = boost::lexical_cast<int>(text);
    if (model >= 0 && model <= 9) out = kInstrumentNames[model];
  }
  // The fixed name is used only when "InstTyp" gives no text; ICR data with a number outside the
  // table get no name.
  if (text.empty() && m_icr) out = "Apex";
  return out.empty() ? 0 : 2;
}

int CXmassReadAnalysis::GetAcquisitionSoftware(std::string& out) const
{
  std::string version;
  // Both words must be there: a name without a version gives status 0 here too.
  return SplitSoftwareVersion(out, version);
}

int CXmassReadAnalysis::GetAcquisitionSoftwareVersion(std::string& out) const
{
  std::string name;
  return SplitSoftwareVersion(name, out);
}

}  // namespace ZDAL::AIDA::XMASS
