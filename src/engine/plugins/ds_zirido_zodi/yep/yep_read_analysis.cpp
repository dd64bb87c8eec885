/*
 * Opens the container in an analysis folder and serves its spectra, parameter definitions and meta
 * information. Create resolves the folder, and the constructor reads the analysis entry, the
 * parameter table and the header list; definitions and quick info are built on first request. The
 * header list is shared with the spectra and the quick info, so a reload works on the list they
 * hold. Result codes are mostly 2 when a value was delivered and 0 when there is none.
 */
#include "yep/yep_read_analysis.h"

#include <mutex>

#include "aida/aida_file_exception.h"
#include "aida/parameter_definition_entry_impl.h"
#include "aida/std_file_helper.h"
#include "aida/text_helpers.h"
#include "ntds-core/datastorageservice/structs/function_proxy.h"
#include "pal/malloc_reuse.h"
#include "yep/yep_exception_translation.h"
#include "yep/yep_header_list.h"
#include "yep/yep_meta_lookups.h"
#include "yep/yep_paths.h"
#include "yep/yep_read_quick_info.h"
#include "yep/yep_read_spectrum.h"

namespace ZDAL::AIDA::YEP {

namespace {

constexpr int kTicksPerSecond = 10000;
constexpr uint16_t kInstrumentFamily = 768;
constexpr int32_t kAcquisitionRunning = 2;

void installNullProxyOnce()
{
  static std::once_flag once;
  // The proxy is installed process-wide, so the flag makes concurrent or repeated opens install it
  // a single time.
  std::call_once(once, [] { ZFL::GENERIC::FunctionProxy::Install(&ZFL::GENERIC::FunctionProxy::Null()); });
}

// The analysis folder of a creator path: a path naming a file gives its folder.
std::string analysisFolder(const std::string& path)
{
  const int status = GetPathStatus(path);
  if (status == kPathMissing)
    throw CAIDAFileException(120, "YepReadAnalysis", 60, path, "opening YEP analysis error");
  // A file that is unreadable or read-only still counts as a file here, so its folder is opened;
  // any other existing path is taken as the folder itself.
  if (status != kPathFile && status != kPathUnreadable && status != kPathReadOnly) return path;
  std::string normal = NormalizePath(path);
  std::string name;
  std::string directory;
  SplitPath(normal, name, directory);
  return directory;
}

}  // namespace

boost::shared_ptr<READ::IAcquiredData> CYepReadAnalysis::Create(const std::string& path)
{
  installNullProxyOnce();
  // Each spectrum read takes and frees blocks of a few hundred KiB (inflated blocks, decoded
  // points): kept for reuse, they cost no fresh pages from the system per spectrum.
  PAL::keepFreedMemoryForReuse();
  return WithYepTranslation([&] {
    boost::shared_ptr<CYepReadAnalysis> analysis(new CYepReadAnalysis(analysisFolder(path)));
    // The weak pointer can be set only once a shared pointer owns the object, hence not in the
    // constructor. GetMetaInfo depends on it.
    analysis->m_self = analysis;
    return boost::shared_ptr<READ::IAcquiredData>(analysis);
  });
}

CYepReadAnalysis::CYepReadAnalysis(const std::string& analysisPath)
    : m_analysisPath(analysisPath), m_containerPath(JoinPath(analysisPath, "analysis.yep"))
{
  // The container is released through its own deleter. Opening happens outside the try block
  // below, so a failure here bypasses TranslateConstructorException and, when called from Create,
  // meets the translation there.
  std::shared_ptr<Yellop::CYellop> container(Yellop::CYellop::GetYellop(m_containerPath, true),
                                             Yellop::YellopDeleter());
  m_records = std::make_unique<CYepAnalysisRecords>(std::move(container));
  try {
    m_records->ReadAnalysisEntry();
    m_records->FillVarTab();
    loadHeaders();
  } catch (...) {
    TranslateConstructorException();
  }
}

void CYepReadAnalysis::loadHeaders()
{
  LoadHeaderList(*m_records, *m_headers);
  // Set only after the list has loaded, so a load that throws is tried again by the next
  // GetQuickInfo.
  m_headersLoaded = true;
}

void CYepReadAnalysis::fillDefinitions()
{
  WithYepTranslation([&] {
    m_records->Parameters().FillIfEmpty();
    return 0;
  });
}

bool CYepReadAnalysis::IsAcquisitionRunning()
{
  // Reads the entry from the container again instead of using the one kept since opening, which
  // would go on showing the state at that time.
  return WithYepTranslation(
      [&] { return ReadStoredAnalysisEntry(m_records->Container()).Kind() == kAcquisitionRunning; });
}

int CYepReadAnalysis::Refresh()
{
  m_headersLoaded = false;
  // The cached quick info has to go as well, or GetQuickInfo would reload the headers and still
  // return the old columns. A stored quick info failure is kept.
  m_quickInfo.reset();
  GetQuickInfo();
  return 2;
}

boost::shared_ptr<READ::IAcquiredDataMetaInfo> CYepReadAnalysis::GetMetaInfo()
{
  const boost::shared_ptr<CYepReadAnalysis> self = m_self.lock();
  // Empty when no shared pointer owns this object through Create, as with an instance constructed
  // directly.
  if (!self) return {};
  // The aliasing constructor shares ownership with the analysis, so the meta info pointer alone
  // keeps the whole object alive.
  return boost::shared_ptr<READ::IAcquiredDataMetaInfo>(self, static_cast<READ::IAcquiredDataMetaInfo*>(this));
}

boost::shared_ptr<READ::IQuickInfo> CYepReadAnalysis::GetQuickInfo()
{
  return WithYepTranslation([&] {
    // The headers come first because the quick info builds its columns from them. Their loading
    // lies outside the inner try block, so its failure is not remembered.
    if (!m_headersLoaded) loadHeaders();
    if (m_quickInfo) return m_quickInfo;
    // A quick info that failed (an extension file that does not read) fails every later
    // call at once, for the analysis's life.
    if (m_quickInfoFailure) std::rethrow_exception(m_quickInfoFailure);
    try {
      m_quickInfo.reset(new CYepReadQuickInfo(m_headers, m_analysisPath));
    } catch (...) {
      m_quickInfoFailure = std::current_exception();
      throw;
    }
    return m_quickInfo;
  });
}

int CYepReadAnalysis::GetSpectra(READ::SpectrumList& out)
{
  out.clear();
  try {
    out.reserve(m_headers->size());
    // Fills the type map before the spectra receive it.
    m_records->Parameters().FillIfEmpty();
    const std::shared_ptr<ParameterTypeMap>& types = m_records->Parameters().Types();
    for (uint32_t i = 0; i < m_headers->size(); ++i) {
      // Each spectrum gets its position in the header list, not a header, and all of them get the
      // same type map and the same m_recent.
      boost::shared_ptr<READ::IMSSpectrum> spectrum(
          new CYepReadSpectrum(m_records->SharedContainer(), m_headers, i, types, m_recent));
      out.emplace_back((*m_headers)[i].spectrumNumber, spectrum);
    }
  } catch (...) {
    // Drops the spectra listed so far, so that a failure leaves no partial list.
    out.clear();
    TranslateYepException();
  }
  // An analysis without headers also reports kTimeSeries; only exactly one header gives
  // kOneSpectrum.
  return m_headers->size() == 1 ? READ::kOneSpectrum : READ::kTimeSeries;
}

int CYepReadAnalysis::GetSpectrumTimes(READ::SpectrumTimes& out)
{
  out.clear();
  try {
    for (const AIDAQuickInfo& header : *m_headers) out.emplace(header.retentionTime, header.spectrumNumber);
  } catch (...) {
    out.clear();
    TranslateYepException();
  }
  return out.empty() ? 0 : 2;
}

int CYepReadAnalysis::GetParameterIds(ParameterIdMap& out)
{
  // Works from the raw table and needs no definitions, so it also lists names whose value type is
  // neither 1 nor 2 and which have no definition.
  m_records->Parameters().GetParameterNameMap(out);
  return 2;
}

int CYepReadAnalysis::GetParameterDefinitions(ParameterDefinitionMap<double>& out)
{
  fillDefinitions();
  out = m_records->Parameters().Doubles();
  return 2;
}

int CYepReadAnalysis::GetParameterDefinitions(ParameterDefinitionMap<int>& out)
{
  fillDefinitions();
  out = m_records->Parameters().Ints();
  return 2;
}

int CYepReadAnalysis::GetParameterDefinitions(READ::DefinitionEntries& out)
{
  // Entries are added to what `out` already holds, and the result code counts those too; pass an
  // empty map to get this analysis's definitions alone.
  fillDefinitions();
  for (const auto& [key, definition] : m_records->Parameters().Ints())
    out.emplace(key, boost::shared_ptr<IParameterDefinitionEntry>(new ParameterDefinitionEntryImpl<int, int>(definition)));
  for (const auto& [key, definition] : m_records->Parameters().Doubles())
    out.emplace(key,
                boost::shared_ptr<IParameterDefinitionEntry>(new ParameterDefinitionEntryImpl<double, int>(definition)));
  return out.empty() ? 0 : 2;
}

int CYepReadAnalysis::GetAcquisitionRate(int& out)
{
  out = kTicksPerSecond;
  return 2;
}

int CYepReadAnalysis::GetAnalysisName(std::string& out)
{
  // The name of the folder that holds the container, '/' alone separating.
  std::string container = NormalizePath(m_containerPath);
  std::string name;
  std::string folder;
  SplitPath(container, name, folder);
  // Reduces the folder path in place to its last part: "/data/run7.d/analysis.yep" gives
  // "/data/run7.d" and then "run7.d".
  LastPathComponent(folder);
  out = folder;
  return 2;
}

int CYepReadAnalysis::GetOperatorName(std::string& out)
{
  // A missing user entry is an ordinary 0 here, not an exception.
  return WithYepTranslation([&] { return LookupOperatorName(*m_records, out) ? 2 : 0; });
}

int CYepReadAnalysis::GetAcquisitionDateTime(std::string& out)
{
  ZFL::GENERIC::DateTime date = m_records->Entry().Date();
  // An invalid stored date is replaced by a default-constructed one, so the text is always
  // formatted from that or from a valid date.
  if (!date.IsValid()) date = ZFL::GENERIC::DateTime();
  out = date.ToIsoString(true);
  return 2;
}

int CYepReadAnalysis::GetInstrumentType(READ::InstrumentTypeRecord& out)
{
  // Fetched before `out` is touched, so a failure leaves the caller's record unchanged.
  const float version = WithYepTranslation([&] { return m_records->GetInstrumentVersion(); });
  out.typeCode = kInstrumentFamily;
  out.instrumentId = version;
  return 2;
}

int CYepReadAnalysis::GetInstrumentName(std::string& out)
{
  out = WithYepTranslation([&] { return m_records->GetInstrumentName(); });
  return out.empty() ? 0 : 2;
}

int CYepReadAnalysis::GetAdditionalText(std::string& out)
{
  out.clear();
  return 1;
}

int CYepReadAnalysis::GetAdditionalNumber(unsigned& out)
{
  out = static_cast<unsigned>(m_records->Entry().Word(1));
  return 2;
}

int CYepReadAnalysis::GetAcquisitionSoftware(std::string& out)
{
  // The entry is looked up anew on each call; its first text is the software and its second, used
  // below, the version.
  out = WithYepTranslation([&] { return LookupRegistration(*m_records).texts[0]; });
  return 2;
}

int CYepReadAnalysis::GetAcquisitionSoftwareVersion(std::string& out)
{
  out = WithYepTranslation([&] { return LookupRegistration(*m_records).texts[1]; });
  return 2;
}

int CYepReadAnalysis::GetAcquisitionMethod(std::string& out)
{
  // The folder is passed along because method sub-directories take precedence over the name stored
  // in the container.
  out = WithYepTranslation([&] { return LookupMethodName(*m_records, m_analysisPath); });
  return 2;
}

int CYepReadAnalysis::GetSampleName(std::string& out)
{
  out = WithYepTranslation([&] { return LookupSampleName(*m_records); });
  return 2;
}

int CYepReadAnalysis::GetAdditionalCode(unsigned& out)
{
  out = static_cast<unsigned>(WithYepTranslation([&] { return m_records->GetIonSourceType(); }));
  return 2;
}

}  // namespace ZDAL::AIDA::YEP
