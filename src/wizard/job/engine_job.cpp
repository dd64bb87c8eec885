/*
 * Takes a path through opening, peak picking and stop-mass marking, with the intermediate results
 * kept in members. attach must come first, since it supplies the engine, the preferences and the
 * collection that the later steps use. Opening goes either through the engine or through the text
 * reader, which may run on a worker thread; both routes end by setting ready_, and openPath or
 * takeTextRead then settles whether the data count as MS data. Picking leaves its lists in
 * peakLists_, collectPeaks copies from there into peaks_, and removeStopMasses works on that copy.
 */
#include "job/engine_job.h"

#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "job/format_detector.h"
#include "job/job_error_text.h"
#include "job/job_result_codes.h"
#include "app/leading_number.h"
#include "pal/code_cvt.h"
#include "pal/regular_file.h"
#include "pal/utf8_lenient.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_holder.h"
#include "job/text_peak_list_reader.h"
#include "app/wizard_text.h"

namespace wizard {

namespace {

constexpr int32_t kFirstSample = 1;
// Upper end of the m/z range that setOptions gives the peak filter; the preferences supply only
// the lower end.
constexpr double kUpperFilteringMz = 100000.0;

// VARIANT_TRUE is -1, not 1, so a stored flag has to be converted and cannot simply be cast.
VARIANT_BOOL comBool(int32_t flag) { return flag != 0 ? VARIANT_TRUE : VARIANT_FALSE; }

// The engine's codes after which a Data Explorer file is opened again as MS profile data.
bool retryAsProfile(HRESULT code) {
  return code == static_cast<HRESULT>(0x8004080Fu) || code == static_cast<HRESULT>(0x8004080Au);
}

// When the scan type of `scan` is incomplete (class, MS level or ion polarity unknown), the
// engine's own reason, as its checked scan-type setter gives it (for an unknown polarity "The
// ion polarity must be given."); empty when the type is complete or cannot be read.
std::wstring incompleteScanTypeText(IScan2* scan) {
  com::ComPtr<IScanType> type;
  if (FAILED(scan->get_Type2(type.put())) || !type) return {};
  raxoScanClass_e scanClass{};
  SHORT level = 0;
  raxoIonPolarity_e polarity{};
  if (FAILED(type->get_Class(&scanClass)) || FAILED(type->get_MSLevel(&level)) ||
      FAILED(type->get_IonPolarity(&polarity))) {
    return {};
  }
  // -1 is the unknown value in each of the three fields; one of them is enough to go on and ask
  // for the reason.
  if (scanClass != -1 && level != -1 && polarity != -1) return {};
  com::ComPtr<IScanType> check;
  if (FAILED(CoCreateInstance(CLSID_ScanType, nullptr, CLSCTX_ALL, com::InterfaceId<IScanType>::value(),
                              check.putVoid())) ||
      !check) {
    return {};
  }
  // The values are tried on a newly created scan type, so the scan's own type is not touched. Set
  // is expected to fail here, and its error code is what yields the text.
  const HRESULT refused = check->Set(scanClass, level, polarity);
  return FAILED(refused) ? engineErrorText(refused) : std::wstring();
}

// A collection none of whose scans the engine can process yields no peak list at all. When a
// scan of it has an incomplete scan type, the job stops here with the engine's reason instead
// of picking nothing. Collections the job cannot inspect are left to the engine.
void refuseUnprocessableScans(IScanCollection* scans) {
  LONG count = 0;
  if (FAILED(scans->get_Count(&count))) return;
  std::wstring reason;
  for (LONG index = 1; index <= count; ++index) {
    com::ComPtr<IScan> item;
    if (FAILED(scans->get_Item(index, item.put())) || !item) return;
    const auto scan = com::ComPtr<IScan2>::queryFrom(item.get());
    VARIANT_BOOL processable = VARIANT_FALSE;
    // One processable scan is enough to let the whole collection through, and so is a scan that
    // cannot be asked.
    if (!scan || FAILED(scan->get_IsProcessable(&processable)) || processable != VARIANT_FALSE) return;
    // Only the first reason found is kept, so the user gets one message however many scans are
    // incomplete.
    if (reason.empty()) reason = incompleteScanTypeText(scan.get());
  }
  if (!reason.empty()) throw std::runtime_error(PAL::wideToUtf8Lenient(reason));
}

// Whether the file or folder at `file` (found by stat as `info`) can be opened for reading;
// errno tells why not. Other kinds of file (a pipe, a device) are left to the formats, which
// refuse them without waiting on them.
bool readable(const std::string& file, const struct stat& info) {
  // The path may have changed since stat. O_NONBLOCK keeps the open from waiting if a pipe now
  // stands there, and O_DIRECTORY, added below for folders, makes the open fail if the folder has
  // become something else.
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (S_ISDIR(info.st_mode)) {
    flags |= O_DIRECTORY;
  } else if (!S_ISREG(info.st_mode)) {
    return true;
  }
  const int fd = ::open(file.c_str(), flags);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The system's reason for a failed open, and the path (shown escaped where it is shown).
std::wstring failureNaming(int error, const std::wstring& path) { return PAL::openFailureText(error) + L": " + path; }

}  // namespace

EngineJob::~EngineJob() {
  // The worker writes into the state owned by textRead_, and destroying a std::thread that is
  // still joinable ends the program, so the read is cancelled and joined first.
  endTextRead();
  closeDataSource();
}

HRESULT EngineJob::attach(IStrovel* engine, WizardPreferences* preferences) {
  engine_ = engine;  // the smart pointer takes its own reference
  collection_.reset();
  preferences_ = preferences;
  const HRESULT created = CoCreateInstance(CLSID_DataSourceCollection, nullptr, CLSCTX_ALL,
                                           com::InterfaceId<IDataSourceCollection>::value(), collection_.putVoid());
  if (FAILED(created)) collection_.reset();
  return created;
}

RequestResult EngineJob::openPath(const std::wstring& path, int32_t format) {
  // Cleared so that ready_ tells the outcome of this open and not of an earlier one.
  ready_ = false;
  openFailure_.clear();
  const std::string file = PAL::fileNameToBytes(path);
  struct stat info {};
  // A file that cannot be read is told with the system's reason, not as a format that no
  // reader knows.
  if (::stat(file.c_str(), &info) != 0) {
    // Kept at once, because the calls below may overwrite errno before it is compared.
    const int error = errno;
    openFailure_ = failureNaming(error, path);
    if (error == ENOENT || error == ENOTDIR) {
      if (log_) log_->addNaming(kLogError, fillPlaceholders(wizardString(153), {path}));
      return WIZ_E_FILE_NOT_FOUND;
    }
    if (log_) log_->addNaming(kLogError, openFailure_);
    return WIZ_E_CANNOT_OPEN;
  }
  if (!readable(file, info)) {
    openFailure_ = failureNaming(errno, path);
    if (log_) log_->addNaming(kLogError, openFailure_);
    return WIZ_E_CANNOT_OPEN;
  }
  // A marker file of an analysis folder opens its folder, however the user pointed at it.
  const std::wstring source = PAL::fileNameToWide(FormatDetector::analysisPath(PAL::fileNameToBytes(path)));
  const RequestResult result = format == -1 ? detectAndOpen(source) : openAs(source, format);
  // Not ready means either a failure or a text read still pending; both are passed on as they are.
  // A pending read gets its type check settled in takeTextRead.
  if (!ready_) return result;
  // Types 0 and 1 pass as MS data; for any other type the source is released and the collection
  // closed before the refusal.
  if (experimentType_ == 0 || experimentType_ == 1) {
    msData_ = true;
    return kRequestOk;
  }
  msData_ = false;
  dataSource_.reset();
  header_.reset();
  if (collection_) collection_->CloseAll();
  return WIZ_E_MSMS_DATA;
}

RequestResult EngineJob::detectAndOpen(const std::wstring& path) {
  std::vector<int32_t> formats;
  if (collection_) {
    com::VariantHolder supported;
    if (SUCCEEDED(collection_->get_FormatsSupported(supported.put()))) {
      formats = WizardPreferences::formatsOfVariant(*supported.get());
    }
  }
  // If the engine's format list could not be read, formats is empty and tryOrder decides with the
  // path alone.
  for (int32_t format : FormatDetector::tryOrder(PAL::fileNameToBytes(path), formats)) {
    const RequestResult result = openAs(path, format);
    // The text format's result is final even when it is a failure; with other formats a failure
    // moves on to the next candidate.
    if (format == FormatDetector::kText || !FAILED(result)) return result;
  }
  return WIZ_E_UNKNOWN_FORMAT;
}

RequestResult EngineJob::openAs(const std::wstring& path, int32_t format) {
  // Format 0 has two routes: the own text reader when the preferences treat such data as
  // centroided, otherwise the engine with profile parameters.
  if (format == 0 && preferences_ != nullptr && preferences_->treatAsCentroided != 0) return openText(path);
  HRESULT opened = openWithEngine(path, format, format == 0);
  // Format 3 is tried without parameters first. The second attempt is made only for the two codes
  // that retryAsProfile accepts; another failure goes straight to the mapping.
  if (format == 3 && retryAsProfile(opened)) opened = openWithEngine(path, format, true);
  if (FAILED(opened)) return mapOpenFailure(opened);
  if (preferences_ != nullptr) preferences_->currentDataSourceType = DataSourceTypeNames::kAll;
  openedByEngine_ = true;
  ready_ = true;
  return kRequestOk;
}

HRESULT EngineJob::openWithEngine(const std::wstring& path, int32_t format, bool profileParameters) {
  if (!collection_) return E_POINTER;
  // Without parameters the argument is an omitted optional one.
  com::VariantHolder parameters;
  parameters.put()->vt = VT_ERROR;
  parameters.get()->scode = DISP_E_PARAMNOTFOUND;
  if (profileParameters) {
    com::ComPtr<IDataSourceParams> params;
    HRESULT hr = CoCreateInstance(CLSID_DataSourceParams, nullptr, CLSCTX_ALL,
                                  com::InterfaceId<IDataSourceParams>::value(), params.putVoid());
    if (FAILED(hr)) return hr;
    if (!params) return E_POINTER;
    if (FAILED(hr = params->put_IsCentroided(VARIANT_FALSE))) return hr;
    if (FAILED(hr = params->put_ScanType(static_cast<raxoScanType_e>(0)))) return hr;
    parameters.get()->vt = VT_UNKNOWN;
    parameters.get()->punkVal = params.get();
    // The variant holds a copied raw pointer and needs a reference of its own: params gives up its
    // reference at the end of this block, before Open reads the variant.
    params->AddRef();
  }
  com::BstrHolder pathText(path);
  com::ComPtr<IDataSourceObj> source;
  HRESULT hr = collection_->Open(static_cast<raxoDataSourceFormat_e>(format), pathText.get(), kFirstSample,
                                 *parameters.get(), source.put());
  if (FAILED(hr)) return hr;
  if (!source) return E_POINTER;
  raxoExperimentType_e type{};
  com::ComPtr<IDataSourceHeader> header;
  com::BstrHolder sampleId;
  com::BstrHolder sampleName;
  if (FAILED(hr = source->get_ExperimentType(&type)) || FAILED(hr = source->get_Header(header.put()))) return hr;
  if (!header) return E_POINTER;
  if (FAILED(hr = header->get_SampleId(sampleId.put())) || FAILED(hr = header->get_SampleName(sampleName.put()))) {
    return hr;
  }
  // Members are assigned only after every call has succeeded, so a failed attempt during detection
  // leaves no half-filled source, header or sample name behind.
  dataSource_ = source;
  header_ = header;
  experimentType_ = static_cast<int32_t>(type);
  sampleId_ = sampleId.text();
  sampleName_ = sampleName.text();
  return S_OK;
}

RequestResult EngineJob::openText(const std::wstring& path) {
  const std::string file = PAL::fileNameToBytes(path);
  // An earlier read must be over before its state is replaced below.
  endTextRead();
  peaks_.clearPeaks();
  peaks_.setIonPolarity(0);
  // The sample name is the last part of the path: "/data/run7.txt" gives "run7.txt", and a path
  // without a slash is taken whole.
  const std::size_t slash = file.rfind('/');
  sampleName_ = PAL::fileNameToWide(slash == std::string::npos ? file : file.substr(slash + 1));
  if (preferences_ != nullptr) preferences_->currentDataSourceType = DataSourceTypeNames::kAll;
  if (!backgroundText_) {
    SearchPeakList read;
    const RequestResult result = TextPeakListReader::read(file, read, log_.get());
    return takeTextRead(result, read);
  }
  textRead_ = std::make_unique<TextRead>();
  TextRead* const state = textRead_.get();
  std::shared_ptr<ApplicationLog> log = log_;
  // The thread gets its own copies of the file name and the log pointer, and a raw pointer to the
  // state. That state must therefore stay alive until the join in finishOpen or endTextRead.
  state->worker = std::thread([state, file, log] {
    state->result = TextPeakListReader::read(file, state->peaks, log.get(), &state->cancel);
    // Set last, so that whoever sees done as true also finds result and peaks complete.
    state->done = true;
  });
  return kOpenPending;
}

// Both text routes end here. A failed read leaves peaks_ empty, as openText cleared it, and ready_
// false; a good one sets type 0 so that the data pass as MS data.
RequestResult EngineJob::takeTextRead(RequestResult result, const SearchPeakList& read) {
  if (result != kRequestOk) return result;
  for (const SearchPeak& peak : read.peaks()) peaks_.appendPeak(peak.mhPlus, peak.area);
  ready_ = true;
  experimentType_ = 0;
  msData_ = true;
  return kRequestOk;
}

bool EngineJob::textReadDone() const { return !textRead_ || textRead_->done; }

RequestResult EngineJob::finishOpen() {
  // Without a read under way the answer comes from ready_, which also covers a second call after
  // the read was taken over.
  if (!textRead_) return ready_ ? kRequestOk : WIZ_E_CANNOT_OPEN;
  // The join blocks until the worker ends, so a caller that must not wait asks textReadDone first.
  textRead_->worker.join();
  const RequestResult result = textRead_->result;
  // Copied out because the reset below destroys the state that holds the peaks.
  const SearchPeakList read = textRead_->peaks;
  textRead_.reset();
  return takeTextRead(result, read);
}

void EngineJob::cancelOpen() {
  // Only raises the flag and does not wait; finishOpen or endTextRead still has to join the
  // thread.
  if (textRead_) textRead_->cancel = true;
}

void EngineJob::endTextRead() {
  if (!textRead_) return;
  textRead_->cancel = true;
  if (textRead_->worker.joinable()) textRead_->worker.join();
  textRead_.reset();
}

RequestResult EngineJob::mapOpenFailure(HRESULT engineCode) {
  // HRESULT is signed and these codes have the top bit set, so the switch compares them as
  // unsigned. A code without a case is returned unchanged.
  switch (static_cast<uint32_t>(engineCode)) {
    case 0x80040802u:
    case 0x80040805u:
    case 0x80040806u: return WIZ_E_CANNOT_OPEN;
    case 0x80040804u: return WIZ_E_NO_SAMPLES;
    case 0x8004081Au: return WIZ_E_NO_SCANS;
    case 0x80040821u: return WIZ_E_ACQUISITION_RUNNING;
    case 0x8004082Eu: return WIZ_E_MISSING_GZIP;
    default: return engineCode;
  }
}

ProcessingPreferences* EngineJob::currentRecord() const {
  return preferences_ == nullptr ? nullptr : preferences_->currentProcessing();
}

RequestResult EngineJob::applyOptions() {
  const ProcessingPreferences* record = currentRecord();
  if (record == nullptr || !engine_) return WIZ_E_PROCESSING_OPTIONS;
  return FAILED(setOptions(*record)) ? WIZ_E_PROCESSING_OPTIONS : kRequestOk;
}

HRESULT EngineJob::setOptions(const ProcessingPreferences& record) {
  com::ComPtr<IProcessingOptions> options;
  com::ComPtr<IMSProcessingOptions> ms;
  com::ComPtr<IPeakSelectionOptions> selection;
  HRESULT hr = engine_->get_ProcessingOptions(options.put());
  if (FAILED(hr) || !options) return FAILED(hr) ? hr : E_POINTER;
  if (FAILED(hr = options->get_MS(ms.put())) || FAILED(hr = options->get_PeakSelection(selection.put()))) return hr;
  if (!ms || !selection) return E_POINTER;
  // The chain stops at the first setter that fails, and its code is returned.
  if (FAILED(hr = selection->put_BaselineCorrection(comBool(record.baselineCorrect))) ||
      FAILED(hr = selection->SetFilteringPeakMZRange(record.minPeakMz, kUpperFilteringMz)) ||
      FAILED(hr = selection->put_MaxIterations(record.maxPeakCount)) ||
      FAILED(hr = selection->SetPeakWidthRange(record.peakWidthMin, record.peakWidthExpected, record.peakWidthMax)) ||
      FAILED(hr = selection->put_FilteringMinSNRatio(record.signalNoiseThreshold)) ||
      FAILED(hr = selection->put_FilteringThreshold(record.correlationThreshold)) ||
      FAILED(hr = selection->put_RejectWidthOutliers(comBool(record.rejectOutliers)))) {
    return hr;
  }
  if (FAILED(hr = ms->put_MaxPeakCharge(static_cast<SHORT>(record.maxCharge))) ||
      FAILED(hr = ms->put_AggregationMethod(static_cast<raxoAggregationMethod_e>(record.aggregation != 0 ? 1 : 0))) ||
      FAILED(hr = ms->put_RegriddingPointsPerDa(record.regridPointsPerDa)) ||
      FAILED(hr = ms->put_UncentroidingHalfWidth(record.uncentroidHalfWidth)) ||
      FAILED(hr = ms->put_UncentroidingPointsPerDa(record.uncentroidPointsPerDa))) {
    return hr;
  }
  // The changed options are handed to the engine only after every setter has succeeded.
  return engine_->put_ProcessingOptions(options.get());
}

RequestResult EngineJob::startPeakPicking(const AdviseProgress& adviseProgress) {
  const RequestResult applied = applyOptions();
  if (applied != kRequestOk) return applied;
  if (!collection_) return E_POINTER;
  com::ComPtr<IScanCollection> scans;
  HRESULT hr = collection_->get_Scans(scans.put());
  if (FAILED(hr)) return hr;
  if (!scans) return E_POINTER;
  // applyOptions has just succeeded, so currentRecord cannot be null here. Without aggregation
  // only the first scan is picked, and the log notes it when there were more.
  if (currentRecord()->aggregation == 0) {
    LONG count = 0;
    if (SUCCEEDED(scans->get_Count(&count)) && count > 1 && log_) log_->add(kLogInfo, wizardString(155));
    com::ComPtr<IScanCollection> first;
    if (FAILED(hr = scans->Subset(1, 1, first.put()))) return hr;
    if (!first) return E_POINTER;
    scans = first;
  }
  // Checked after the reduction to one scan, so that only scans about to be picked can stop the
  // job, and before the sink is connected, so that the exception leaves no connection made by this
  // call.
  refuseUnprocessableScans(scans.get());
  // Connected before CreatePeakLists so that progress can be received from the beginning; picking
  // goes ahead even when the connection fails.
  if (adviseProgress) adviseProgress();
  com::ComPtr<IPeakListCollection> lists;
  if (FAILED(hr = engine_->CreatePeakLists(scans.get(), lists.put()))) return hr;
  peakLists_ = lists;
  return kRequestOk;
}

void EngineJob::collectPeaks() {
  LONG count = 0;
  if (!peakLists_ || FAILED(peakLists_->get_Count(&count)) || count <= 0) return;
  com::ComPtr<IPeakList> first;
  // The engine's collections count from 1, so this is the first list.
  if (FAILED(peakLists_->get_Item(1, first.put())) || !first) return;
  const auto list = com::ComPtr<IPeakList2>::queryFrom(first.get());
  peaks_.fillFromEngine(list.get());
}

// Converts a tolerance to daltons. For a mass of 1500, 0.1 % gives 1.5, 200 mmu gives 0.2 and 100
// ppm gives 0.15, while a value in Da is used as it is. With an unknown unit result is left
// untouched.
bool EngineJob::tolerance(double mass, double value, const std::wstring& unit, double& result) {
  if (unit == L"%") {
    result = mass * value * 0.01;
  } else if (unit == L"mmu") {
    result = value * 0.001;
  } else if (unit == L"ppm") {
    result = mass * value * 0.000001;
  } else if (unit == L"Da") {
    result = value;
  } else {
    return false;
  }
  return true;
}

int32_t EngineJob::removeStopMasses() {
  const ProcessingPreferences* record = currentRecord();
  // A record implies that preferences_ is set, so the second test may dereference it.
  if (record == nullptr || preferences_->activeStopMasses.empty()) return 0;
  std::vector<double> stopMasses;
  for (const std::wstring& text : preferences_->activeStopMasses) stopMasses.push_back(leadingDouble(text));
  int32_t excluded = 0;
  for (SearchPeak& peak : peaks_.peaks()) {
    double window = 0.0;
    // An unknown unit (the preferences offer none) excludes nothing.
    if (!tolerance(peak.mhPlus, record->peptideTolerance, record->peptideToleranceUnit, window)) continue;
    for (double stop : stopMasses) {
      // The limit itself counts as a match. A peak at 842.51 with 50 ppm has a window of about
      // 0.042, so a stop mass of 842.50, 0.01 away, excludes it.
      if (std::fabs(peak.mhPlus - stop) > window) continue;
      peak.excluded = 1;
      ++excluded;
      // One match is enough; going on would count the peak once per matching stop mass. The peak
      // is only marked and stays in the list.
      break;
    }
  }
  return excluded;
}

// The collection goes too, so opening through the engine again needs a new attach. Peaks already
// collected stay, and a second call, such as the destructor's, finds nothing to close.
void EngineJob::closeDataSource() {
  dataSource_.reset();
  if (!collection_) return;
  collection_->CloseAll();
  collection_.reset();
}

}  // namespace wizard
