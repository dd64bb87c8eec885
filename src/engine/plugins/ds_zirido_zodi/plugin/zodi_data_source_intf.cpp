/*
 * Presents a ZODI analysis to the engine as a data source: it opens the analysis, builds the table
 * of scan headers and delivers spectra as filtered point lists. A full open runs straight into the
 * scan-table build, which loads the spectra, sets the flags for the kinds of scan seen and chooses
 * the profile format that later spectrum reads report. A browse open stops before that, so only
 * the queries that need no spectra work. Scan ids are positions in the loaded spectrum list plus
 * one, and this ties the table to the reads. Failures of the ZODI calls are turned into
 * application errors at the public entry points.
 */
#include "plugin/zodi_data_source_intf.h"

#include <sys/stat.h>

#include <cmath>
#include <deque>

#include "ds/utils.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/file_name_match.h"
#include "pal/file_path.h"
#include "pal/progress.h"
#include "pal/thread_scratch.h"
#include "pal/shown_name.h"
#include "pal/utf8_lenient.h"
#include "plugin/classic_widen.h"
#include "plugin/mass_range_mode.h"
#include "plugin/open_zodi_analysis.h"
#include "plugin/sptype_word.h"
#include "zodi/zodi_exceptions.h"

namespace raxoeng {

namespace {

const char* const kSource = "zodi_data_source_intf";

// m/z values that a calibrator marks as invalid (2^1023) and above.
const double kInvalidMz = std::ldexp(1.0, 1023);

// The caller hands in its own line, because __LINE__ written here would give the same number for
// every failure.
[[noreturn]] void appError(uint32_t hresult, const PAL::Message& message, int line)
{
  throw PAL::AppError(static_cast<int32_t>(hresult), message, line, kSource);
}

PAL::Message scanIdMessage(uint32_t messageId, uint32_t scanId)
{
  return PAL::Message(messageId).arg(static_cast<long>(scanId), 0, 10, true);
}

// A point goes to the engine only with an m/z value above 1.0 that is a real m/z value.
bool isKeptMz(double mz)
{
  // NaN fails the first comparison already; the upper bound also drops finite values from 2^1023
  // up, which isfinite would let through.
  return mz > 1.0 && std::isfinite(mz) && mz < kInvalidMz;
}

// The user text of a ZODI failure: the text of its code, and the specific cause where the
// failure knew it.
std::wstring errorText(const ZODI::ZODIBaseException& error)
{
  const std::wstring text = ZODI::ZodiErrorText(error);
  if (error.GetCause().empty()) return text;
  return text + L": " + ClassicWiden(error.GetCause());
}

// A scan holds at most this many precursor masses: its MS level is one more.
constexpr std::size_t kMaxPrecursorMasses = 15;
// Warning: an XMASS spectrum without its ion polarity, taken as positive (scan id, folder).
constexpr uint32_t kXmassPolarityAssumed = 0x8C024269;

// Two tag types give two instantiations of threadScratch, so the mass and intensity buffers, both
// vectors of double, are requested separately in fillSpectrum.
struct MassScratchTag;
struct IntensityScratchTag;

// Whether something exists at a local path, its name in any letter case.
bool existsNoCase(const std::wstring& path)
{
  // The system reads a path only up to a NUL: such a text names no file of its own.
  if (path.find(L'\0') != std::wstring::npos) return false;
  // An empty name is turned down before stat is called, so text that yields no bytes counts as not
  // existing.
  const std::string name = PAL::fileNameToBytes(path);
  struct stat info;
  return !name.empty() && ::stat(PAL::resolvePathNoCase(name).c_str(), &info) == 0;
}

}  // namespace

// The state of one scan-table build.
struct ZodiDataSourceIntf::ScanTableBuild {
  std::string sptypeWord;
  MassRangeMode massRange;
  PrecursorTracker tracker;
  std::deque<uint32_t> pendingZooms;
  boost::shared_ptr<ZODI::IAnalysisMetaInfo> meta;
  bool polarityAssumed = false;  // an XMASS spectrum without its polarity was taken as positive
};

ZodiDataSourceIntf::ZodiDataSourceIntf(ZodiProviderType providerType) : m_providerType(providerType) {}

ZodiDataSourceIntf::~ZodiDataSourceIntf() = default;

// ---- Opening ---------------------------------------------------------------------------------

void ZodiDataSourceIntf::openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr&)
{
  // No scan table follows, so checkFullyOpen must keep refusing the calls that rely on the
  // spectra; getHeaderInfo and the sample queries still work.
  m_browseOnly = true;
  Open(path, sample);
}

ScanTable ZodiDataSourceIntf::open(const std::wstring& path, int32_t sample, const OpenParams& params,
                                   const EventSocketPtr& events, const ProgressPtr& progress)
{
  // Open parameters are accepted for XMASS only. The refusal comes before any member is changed.
  if (m_providerType != kZodiProviderXmass && params.flags != 0) appError(0x8004081B, PAL::Message(0xC802001B), __LINE__);
  m_openParams = params;
  // Has to be cleared before buildScanTable, which starts with checkFullyOpen and would otherwise
  // refuse.
  m_browseOnly = false;
  Open(path, sample);
  return buildScanTable(events, progress);
}

void ZodiDataSourceIntf::Open(const std::wstring& path, int32_t sample)
{
  // An analysis holds exactly one sample, numbered 1, in line with getSampleCount.
  if (sample != 1) appError(0x80040804, PAL::Message(0xC8020004), __LINE__);
  // A filled directory is the mark of an open object, so a second open is refused and the first
  // analysis stays in place.
  if (!m_analysisDirectory.empty()) appError(0x80040800, PAL::Message(0xC8020000), __LINE__);
  try {
    openAnalysis(path);
  } catch (const ZODI::ZODIBaseException& error) {
    // A ZODI failure reports its own text along with the path; the handler below has only the path
    // to offer.
    appError(0x80040802, PAL::Message(0xC8020003).arg(path).arg(errorText(error)), __LINE__);
  } catch (...) {
    appError(0x80040802, PAL::Message(0xC8020002).arg(path), __LINE__);
  }
}

void ZodiDataSourceIntf::openAnalysis(const std::wstring& path)
{
  const std::wstring fileName = analysisFileName();
  const std::wstring directory = FindAnalysisDirectory(path, fileName);
  boost::shared_ptr<ZODI::IAnalysis> analysis = OpenZodiAnalysis(PAL::fileNameToBytes(directory), PAL::fileNameToBytes(fileName));
  // The members are set only once the analysis exists, the directory last, because checkOpen reads
  // it as the open flag. A failure before this point leaves the object closed, and it can be
  // opened again.
  m_analysis = analysis;
  m_analysisDirectory = directory;
}

const wchar_t* ZodiDataSourceIntf::analysisFileName() const
{
  switch (m_providerType) {
    case kZodiProviderYep:
      return L"analysis.yep";
    case kZodiProviderBaf:
      return L"analysis.baf";
    case kZodiProviderXmass:
      return L"fid";
  }
  // Reached only when the provider type holds a value outside the three cases.
  throw PAL::AssertFailure(L"Unknown provider type", __LINE__, kSource);
}

std::wstring ZodiDataSourceIntf::FindAnalysisDirectory(const std::wstring& path, const std::wstring& fileName)
{
  // The path may name the directory or the analysis file in it: for BAF, "/data/run1" and
  // "/data/run1/analysis.baf" both give "/data/run1".
  PAL::FilePath directory(path, PAL::FilePath::kNameSpacePosix, PAL::FilePath::userDefaultLocale());
  if (directory.segmentCount() > 0 && directory.segment(directory.segmentCount() - 1) == fileName)
    directory.removeLastSegment();
  PAL::FilePath file(directory);
  file.append(fileName, PAL::FilePath::kNameSpacePosix);
  // Open turns this exception into its 0x80040802 error, with the path and the text of code 258.
  if (!existsNoCase(file.text())) throw ZODI::ZODIFileException(258);
  return directory.text();
}

void ZodiDataSourceIntf::checkOpen() const
{
  // Tests the directory rather than the analysis pointer, since openAnalysis fills it last.
  if (m_analysisDirectory.empty()) appError(0x80040801, PAL::Message(0xC8020001), __LINE__);
}

void ZodiDataSourceIntf::checkFullyOpen() const
{
  checkOpen();
  if (m_browseOnly) appError(0x80040801, PAL::Message(0xC8020001), __LINE__);
}

// ---- Simple queries --------------------------------------------------------------------------

int32_t ZodiDataSourceIntf::getSampleCount()
{
  checkOpen();
  return 1;
}

bool ZodiDataSourceIntf::isDataAcquisitionComplete()
{
  checkOpen();
  return true;
}

bool ZodiDataSourceIntf::isCentroided()
{
  checkFullyOpen();
  return m_centroided;
}

int32_t ZodiDataSourceIntf::getTICStyle()
{
  checkFullyOpen();
  return raxoTICStyleStandard;
}

int32_t ZodiDataSourceIntf::getExperimentType()
{
  checkFullyOpen();
  // The list size counts every spectrum loaded, but the flags are set only by those that got a
  // header. Two spectra without data therefore end as unknown, although the size is 2.
  if (m_spectra.empty()) return raxoExperimentTypeUnknown;
  if (m_spectra.size() == 1) {
    if (m_msSeen || m_zoomSeen) return raxoExperimentTypeMS;
    return m_msmsSeen ? raxoExperimentTypeMSMS : raxoExperimentTypeUnknown;
  }
  // With several spectra the flags alone decide: MS with MS/MS gives LCMSMS, a zoom scan on top of
  // these gives TriplePlay, and MS with zoom but no MS/MS stays MultipleMS.
  if (m_msSeen) {
    if (!m_msmsSeen) return raxoExperimentTypeMultipleMS;
    return m_zoomSeen ? raxoExperimentTypeTriplePlay : raxoExperimentTypeLCMSMS;
  }
  if (m_msmsSeen) return m_zoomSeen ? raxoExperimentTypeComplex : raxoExperimentTypeMultipleMSMS;
  return m_zoomSeen ? raxoExperimentTypeMultipleMS : raxoExperimentTypeUnknown;
}

// ---- Scan table ------------------------------------------------------------------------------

boost::shared_ptr<ZODI::IAnalysisMetaInfo> ZodiDataSourceIntf::metaInfo() const
{
  // Needs an open analysis, as the pointer is used unchecked. The result may be null, and the
  // callers test for that.
  return m_analysis->GetMetaInfo();
}

std::string ZodiDataSourceIntf::readSptypeWord(const EventSocketPtr& events) const
{
  // Other providers get an empty word without touching the disk, so the SPTYPE rules further down
  // apply to XMASS alone.
  if (m_providerType != kZodiProviderXmass) return std::string();
  const std::string word = ReadSptypeWord(m_analysisDirectory);
  sendLogEvent(events, PAL::LogEvent::kDebug1, PAL::Message(0x4C034268).arg(ClassicWiden(word)));
  return word;
}

// The ZODI calls of the whole build are guarded, the mass-range definitions included, so
// that every ZODI failure leaves as the scan table's own error.
ScanTable ZodiDataSourceIntf::buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress)
{
  checkFullyOpen();
  sendLogEvent(events, PAL::LogEvent::kInfo, PAL::Message(0x4C020006));
  ScanTableBuild build;
  build.sptypeWord = readSptypeWord(events);
  ScanTable table(new std::vector<ScanHeader>());
  try {
    build.meta = metaInfo();
    // Without meta information the mass-range key stays 0, and isZoomScan then answers false for
    // every scan.
    if (build.meta) {
      ZODI::DefinitionMap<long> definitions;
      build.meta->GetIntDefinitions(definitions);
      build.massRange = MassRangeMode::FromDefinitions(definitions);
    }
    buildHeaders(build, *table, events, progress);
  } catch (const ZODI::ZODIBaseException& error) {
    appError(0x8004081A, PAL::Message(0xC802001A).arg(errorText(error)), __LINE__);
  } catch (const std::exception& error) {
    appError(0x8004081A, PAL::Message(0xC802001A).arg(foreignErrorText(error)), __LINE__);
  }
  return table;
}

void ZodiDataSourceIntf::buildHeaders(ScanTableBuild& build, std::vector<ScanHeader>& headers,
                                      const EventSocketPtr& events, const ProgressPtr& progress)
{
  m_analysis->GetSpectra(m_spectra);
  PAL::SmartPtr<PAL::Progress> stepper(new PAL::Progress(progress, static_cast<uint32_t>(m_spectra.size()), 1));
  for (std::size_t index = 0; index < m_spectra.size(); ++index) {
    ScanHeader header;
    // The id follows the position in m_spectra, not in the table: if the second of three spectra
    // has no data, the table holds ids 1 and 3, and getRawSpectrum still finds each at id - 1.
    header.id = static_cast<uint32_t>(index + 1);
    if (fillHeader(build, *m_spectra[index], header, events)) headers.push_back(header);
    // Skipped spectra count as a step too, because the total was set from the full list.
    stepper->step(1);
  }
  // Sets the format that fillSpectrum copies into every profile spectrum, so it must run before
  // the first read.
  setProfileFormat(build.sptypeWord);
}

bool ZodiDataSourceIntf::fillHeader(ScanTableBuild& build, ZODI::ISpectrum& spectrum, ScanHeader& header,
                                    const EventSocketPtr& events)
{
  if (header.id > kMaxScanId) appError(0x80040819, PAL::Message(0xC8020019), __LINE__);
  boost::shared_ptr<ZODI::ISpectrumParameter> parameter = spectrum.GetParameter();
  // This leaves buildScanTable as its 0x8004081A error with the text of code 18.
  if (!parameter) throw ZODI::ZODIContentsException(18);
  parameter->GetTime(header.retentionTime);
  const bool hasProfile = spectrum.HasRawData();
  // A spectrum with neither kind of data gets no header and sets no scan-kind flag; returning
  // false makes buildHeaders leave it out.
  if (!hasProfile && !spectrum.HasReducedData()) {
    if (events)
      sendLogEvent(events, PAL::LogEvent::kDebug3,
                   scanIdMessage(0x4C030001, header.id).arg(header.retentionTime, -1, 'g', 0, false));
    return false;
  }
  std::vector<double> masses;
  parameter->GetPrecursorMasses(masses);
  // Starts at 255 so that a parameter giving no polarity falls through to unknown, as does any
  // value other than 0 and 1.
  int polarity = 255;
  parameter->GetPolarity(polarity);
  int32_t ionPolarity = polarity == 0 || polarity == 1 ? polarity : raxoIonPolarityUnknown;
  if (ionPolarity == raxoIonPolarityUnknown && m_providerType == kZodiProviderXmass) {
    ionPolarity = assumedXmassPolarity(build, header.id, events);
  }

  // The ICR branch ignores the masses and polarity read above, since its scan type comes whole
  // from the open parameters. An XMASS word other than these two takes the general rules.
  if (m_providerType == kZodiProviderXmass && build.sptypeWord == "icr") {
    applyIcrRules(header);
  } else if (m_providerType == kZodiProviderXmass && build.sptypeWord == "psd") {
    applyPsdRules(header, masses, ionPolarity);
  } else {
    applyGeneralRules(build, spectrum, header, masses, ionPolarity);
  }

  // Raw data win when both kinds exist, the same preference as in fillSpectrum. One spectrum with
  // reduced data only is enough to mark the whole analysis as centroided.
  if (hasProfile) {
    spectrum.GetRawData()->GetTotalIntensity(header.intensity);
  } else {
    spectrum.GetReducedData()->GetTotalIntensity(header.intensity);
    m_centroided = true;
  }
  return true;
}

// An XMASS spectrum whose parameters give no ion polarity (POLARI absent, empty, or neither 0
// nor 1: folders of older acquisition software, or edited by hand) is taken as positive, as
// MALDI TOF runs of peptides are; the assumption is reported once per scan table, naming the
// entry, so that a negative run is noticed. Left unknown, no scan of the folder would be
// usable and the job would end with no list and no reason.
int32_t ZodiDataSourceIntf::assumedXmassPolarity(ScanTableBuild& build, uint32_t scanId,
                                                  const EventSocketPtr& events) const
{
  if (!build.polarityAssumed && events) {
    sendLogEvent(events, PAL::LogEvent::kWarning,
                 PAL::Message(kXmassPolarityAssumed).arg(scanId).arg(PAL::shownName(m_analysisDirectory)));
  }
  build.polarityAssumed = true;
  return raxoIonPolarityPos;
}

// XMASS ICR data carry no scan type of their own: the open parameters give it.
void ZodiDataSourceIntf::applyIcrRules(ScanHeader& header)
{
  if (!(m_openParams.flags & OpenParams::kScanTypeSet)) appError(0x8004080A, PAL::Message(0xC802000A), __LINE__);
  header.scanType = m_openParams.scanType;
  if (header.scanType.msLevel == 1)
    m_msSeen = true;
  else
    m_msmsSeen = true;
  if (header.scanType.msLevel > 1) {
    // Above level 1 the precursor m/z is mandatory, while the charge is copied only if it was
    // given.
    if (!(m_openParams.flags & OpenParams::kPrecursorMzSet)) appError(0x8004080C, PAL::Message(0xC802000C), __LINE__);
    header.precursorMz = m_openParams.precursorMz;
    if (m_openParams.flags & OpenParams::kPrecursorChargeSet) header.precursorCharge = m_openParams.precursorCharge;
  }
  // A request to treat ICR data as centroided is refused, whatever the scan type.
  if ((m_openParams.flags & OpenParams::kCentroidedSet) && m_openParams.centroided)
    appError(0x80040822, PAL::Message(0xC8020022), __LINE__);
}

void ZodiDataSourceIntf::applyPsdRules(ScanHeader& header, const std::vector<double>& masses, int32_t polarity)
{
  // One precursor mass means level 2, the level fixed below; no mass or several would contradict
  // it.
  if (masses.size() != 1) throw PAL::AssertFailure(L"Unexpected MS level for PSD", __LINE__, kSource);
  m_msmsSeen = true;
  header.scanType.assign(raxoScanClassMS, 2, polarity);
  header.precursorMz = masses.back();
  // Charge 1 is assumed with the sign of the polarity. Unknown cannot arrive here, because
  // fillHeader has already replaced it with positive for XMASS.
  header.precursorCharge = polarity == raxoIonPolarityNeg ? -1 : 1;
}

namespace {

bool isZoomScan(ZODI::ISpectrum& spectrum, const MassRangeMode& mode)
{
  // Key 0 means that no definition marks zoom scans, so the parameter values need not be read.
  if (mode.key <= 0) return false;
  std::vector<std::pair<int, int>> values;
  spectrum.GetParameter()->GetIntValues(values);
  // The first entry with the key settles the answer; a scan that lacks the key is no zoom scan.
  for (const auto& [key, value] : values)
    if (key == mode.key) return value == mode.value;
  return false;
}

}  // namespace

void ZodiDataSourceIntf::applyGeneralRules(ScanTableBuild& build, ZODI::ISpectrum& spectrum, ScanHeader& header,
                                           const std::vector<double>& masses, int32_t polarity)
{
  if (masses.size() > kMaxPrecursorMasses)
    appError(0x8004081A,
             PAL::Message(0xC802001A).arg(L"scan " + std::to_wstring(header.id) + L" has " +
                                           std::to_wstring(masses.size()) + L" precursor masses, more than " +
                                           std::to_wstring(kMaxPrecursorMasses)),
             __LINE__);
  // The level is one more than the number of precursor masses: none gives 1, two give 3, and the
  // limit of 15 gives 16. The last mass in the list becomes the precursor m/z.
  const auto level = static_cast<int16_t>(masses.size() + 1);
  const bool zoom = isZoomScan(spectrum, build.massRange);
  if (zoom) {
    header.scanType.assign(raxoScanClassZoom, level, polarity);
    m_zoomSeen = true;
    build.pendingZooms.push_back(header.id);
  } else {
    header.scanType.assign(raxoScanClassMS, level, polarity);
    if (level == 1) {
      m_msSeen = true;
    } else {
      m_msmsSeen = true;
      header.precursorMz = masses.back();
    }
  }
  // The tracker is asked for every scan, zoom scans included, before a waiting zoom scan may
  // replace its answer.
  header.precursorId = build.tracker.precursorScanId(header.scanType, header.id);
  // Zoom scans are claimed first in, first out: after MS scan 1 and level 1 zooms 2 and 3, MS/MS
  // scan 4 gets precursor 2 and scan 5 gets 3. With the queue empty, scan 6 keeps the tracker's
  // answer.
  if (level >= 2 && !build.pendingZooms.empty()) {
    header.precursorId = build.pendingZooms.front();
    build.pendingZooms.pop_front();
  }
  // A new plain MS scan drops the zooms nobody claimed, so that they are not paired with MS/MS
  // scans that follow it.
  if (level == 1 && !zoom) build.pendingZooms.clear();
}

void ZodiDataSourceIntf::setProfileFormat(const std::string& sptypeWord)
{
  // The preset 255 matches no case, so missing meta information leads to the defaults below the
  // switch.
  int family = 255;
  if (boost::shared_ptr<ZODI::IAnalysisMetaInfo> meta = metaInfo()) meta->GetInstrumentFamily(family);
  switch (family) {
    case 1:
      m_profileFormat = 1, m_profileState = 0;
      return;
    case 17:
    case 18:
    case 33:
    case 34:
      m_profileFormat = 2, m_profileState = 0;
      return;
    case 49:
    case 65:
      m_profileFormat = 2, m_profileState = 1;
      return;
    default:
      break;
  }
  m_profileFormat = 3, m_profileState = 1;
  // The SPTYPE word counts only when the family is not listed above: "tof" then changes 3 and 1
  // into 2 and 0, while family 49 keeps 2 and 1 whatever the word says.
  if (m_providerType != kZodiProviderXmass) return;
  if (sptypeWord == "psd") m_profileFormat = 1, m_profileState = 0;
  if (sptypeWord == "tof") m_profileFormat = 2, m_profileState = 0;
}

// A failure from outside the system's own exception families (out of memory, a stream
// failure of the C++ library) as the user sees it: its text and the analysis file it struck.
std::wstring ZodiDataSourceIntf::foreignErrorText(const std::exception& error) const
{
  std::wstring file = m_analysisDirectory;
  // The separator is added only where it is lacking: an XMASS directory "/data/run1" is shown as
  // "/data/run1/fid".
  if (!file.empty() && file.back() != L'/') file += L'/';
  return ClassicWiden(error.what()) + L" (" + file + analysisFileName() + L")";
}

// ---- Header, spectra -------------------------------------------------------------------------

HeaderInfo ZodiDataSourceIntf::getHeaderInfo()
{
  // The weaker check is enough because nothing here uses the spectra, so a browse open can call
  // this.
  checkOpen();
  HeaderInfo info;
  try {
    boost::shared_ptr<ZODI::IAnalysisMetaInfo> meta = metaInfo();
    if (!meta) return info;
    std::string text;
    meta->GetOperatorName(text);
    info.emplace(4, ClassicWiden(text));
    meta->GetAcquisitionDateTime(text);
    info.emplace(3, ClassicWiden(text));
    meta->GetInstrumentName(text);
    info.emplace(6, ClassicWiden(text));
    meta->GetAcquisitionMethod(text);
    info.emplace(7, ClassicWiden(text));
    meta->GetSampleName(text);
    info.emplace(0, ClassicWiden(text));
    std::string comment;
    meta->GetComment(comment);
    meta->GetAnalysisName(text);
    // The analysis name is joined to the comment: "blank" and "run7" give "blank run7", and an
    // empty comment gives "run7" without a leading space.
    if (!text.empty()) comment += (comment.empty() ? "" : " ") + text;
    info.emplace(2, ClassicWiden(comment));
  } catch (const ZODI::ZODIBaseException& error) {
    appError(0x80040816, PAL::Message(0xC8020016).arg(errorText(error)), __LINE__);
  } catch (const std::exception& error) {
    appError(0x80040816, PAL::Message(0xC8020016).arg(foreignErrorText(error)), __LINE__);
  }
  return info;
}

void ZodiDataSourceIntf::getRawSpecInfo(uint32_t scanId, RawSpecInfo& info)
{
  checkFullyOpen();
  if (m_rawSpecInfo.Find(scanId, info)) return;
  // On a miss the whole spectrum is read and thrown away, because fillSpectrum stores the info as
  // a side effect. No events are passed, so that read logs nothing, and a bad scan id gets the
  // error of getRawSpectrum.
  getRawSpectrum(scanId, EventSocketPtr());
  if (!m_rawSpecInfo.Find(scanId, info)) throw PAL::AssertFailure(L"Raw spec info missing", __LINE__, kSource);
}

DsSpectrumPtr ZodiDataSourceIntf::getRawSpectrum(uint32_t scanId, const EventSocketPtr& events)
{
  checkFullyOpen();
  DsSpectrumPtr spectrum(new DsSpectrum());
  // Ids run from 1 to the list size; 0 has to be refused because id - 1 would wrap around. The id
  // of a spectrum left out of the table passes here and fails in fillSpectrum for want of data.
  if (scanId == 0 || scanId > m_spectra.size()) appError(0x80040808, scanIdMessage(0xC8020008, scanId), __LINE__);
  try {
    fillSpectrum(scanId, *spectrum, events);
  } catch (const ZODI::ZODIBaseException& error) {
    appError(0x8004081C, scanIdMessage(0xC802001C, scanId).arg(errorText(error)), __LINE__);
  } catch (const std::exception& error) {
    appError(0x8004081C, scanIdMessage(0xC802001C, scanId).arg(foreignErrorText(error)), __LINE__);
  }
  return spectrum;
}

void ZodiDataSourceIntf::fillSpectrum(uint32_t scanId, DsSpectrum& spectrum, const EventSocketPtr& events)
{
  ZODI::ISpectrum& source = *m_spectra[scanId - 1];
  // The masses and intensities pass through per-thread scratch vectors; only the points are new.
  std::vector<double>& masses = PAL::threadScratch<double, MassScratchTag>();
  std::vector<double>& intensities = PAL::threadScratch<double, IntensityScratchTag>();
  bool line = false;
  if (source.HasRawData()) {
    boost::shared_ptr<ZODI::ISpectrumRawData> data = source.GetRawData();
    data->GetMasses(masses);
    data->GetIntensities(intensities);
  } else if (source.HasReducedData()) {
    line = true;
    boost::shared_ptr<ZODI::ISpectrumReducedData> data = source.GetReducedData();
    data->GetMasses(masses);
    data->GetIntensities(intensities);
  } else {
    throw PAL::AssertFailure(L"Spectrum doesn't contain data", __LINE__, kSource);
  }
  // The loop below indexes both vectors by the size of the first, so unequal sizes must stop here.
  if (masses.size() != intensities.size())
    throw PAL::AssertFailure(L"MZ and Intensity arrays have different size", __LINE__, kSource);
  if (events)
    sendLogEvent(events, PAL::LogEvent::kDebug3,
                 PAL::Message(0x4C030004).arg(static_cast<int>(masses.size()), 0, 10, true).arg(static_cast<long>(scanId), 0, 10, true));

  DsPointVector& points = *spectrum.points;
  points.reserve(masses.size());
  // Mass and intensity are dropped together, so the pairs stay aligned. The debug message above
  // gives the count before this filter.
  for (std::size_t i = 0; i < masses.size(); ++i)
    if (isKeptMz(masses[i])) points.push_back(DsPoint{masses[i], intensities[i]});
  // Reduced data always get format code 0; profile data get what setProfileFormat chose for the
  // whole analysis.
  if (line) {
    spectrum.formatCode = 0;
  } else {
    spectrum.formatCode = m_profileFormat;
    spectrum.profileState = m_profileState;
  }
  // The scratch vectors outlive this call, so one huge spectrum could otherwise hold its memory
  // for the life of the thread. The points have been copied out by now.
  PAL::releaseIfLarge(masses);
  PAL::releaseIfLarge(intensities);
  RawSpecInfo info;
  // Records the count after the filter, which is what getRawSpecInfo later returns without reading
  // the spectrum again.
  info.pointCount = static_cast<int32_t>(points.size());
  info.centroided = line;
  m_rawSpecInfo.Insert(scanId, info);
}

}  // namespace raxoeng
