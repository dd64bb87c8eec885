#include "eng/peak_detector_job.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <locale>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/fit_worker_pool.h"
#include "eng/grid_ceiling.h"
#include "eng/peak_list.h"
#include "eng/peak_picker.h"
#include "eng/scan.h"
#include "eng/scan_group.h"
#include "eng/scan_group_colln.h"
#include "eng/spectrum.h"
#include "eng/task_cancelled_exception.h"
#include "pal/log_event.h"
#include "pal/malloc_reuse.h"
#include "pal/progress.h"
#include "pal/recording_event_handler.h"
#include "pal/windows_error.h"
#include "platform/com/runtime.h"

namespace raxoeng {

namespace {

const char* const kSource = "peak_detector";

// The worker's single-threaded COM apartment: entered when the run starts, left when the run
// ends, also when it ends by an exception.
class WorkerApartment {
 public:
  WorkerApartment()
  {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) throw PAL::WindowsError(static_cast<uint32_t>(hr), __LINE__, kSource);
  }
  ~WorkerApartment() { CoUninitialize(); }
  WorkerApartment(const WorkerApartment&) = delete;
  WorkerApartment& operator=(const WorkerApartment&) = delete;
};
const int32_t kUnexpectedErrorHresult = static_cast<int32_t>(0x80040400);
const int32_t kUnknownErrorHresult = static_cast<int32_t>(0x80040402);
// A progress node of more steps than this gives its children no share of its percentage.
const uint32_t kMaxReportingSteps = 100;
// The warning of a group refused for intensities the fit cannot hold (arguments: its scans,
// the largest intensity, the noise level).
const uint32_t kIntensityScanMessageId = 0xC8020082;

// The message is formatted by the caller: per group, callers test for a log first, so that a
// run without one formats nothing.
void logTo(const EventSocketPtr& log, int32_t level, const PAL::Message& message)
{
  if (log) PAL::sendLog(log, level, message);
}

void throwIfCancelled(const CancelFlag& cancel)
{
  if (cancel.isSet()) throw TaskCancelledException();
}

std::wstring widenClassic(const char* text)
{
  const std::string narrow(text == nullptr ? "" : text);
  std::wstring wide(narrow.size(), L'\0');
  const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale::classic());
  facet.widen(narrow.data(), narrow.data() + narrow.size(), &wide[0]);
  return wide;
}

// The inputs of one run, copied under the job lock.
struct RunInputs {
  PAL::SmartPtr<ScanCollection> scans;
  ProcOpts options;
  FeatureFlags features{false};
  EventSocketPtr log;
  EventSocketPtr progress;
};

using ListMap = std::map<int32_t, PAL::SmartPtr<PeakList>>;

// Whether a group's spectrum was refused as one hostile scan that does not end the run: too
// large for its grid, intensities the fit cannot hold, or m/z values out of order (the scans and
// the spectrum put their points in m/z order, so only a step that breaks the order finds them).
bool refusedSpectrum(const PAL::AppError& e)
{
  return e.hresult() == GridCeiling::kHresult || e.hresult() == Signal::kIntensityHresult ||
         e.hresult() == Spectrum::kNotAscendingHresult;
}

// The warning of a refused spectrum: the refusal's own message, which for intensities the fit
// cannot hold names the scans of the group (the first and the last).
PAL::Message refusalMessage(const PAL::AppError& e, const ScanGroup& group)
{
  const PAL::Message message = e.message();
  if (e.hresult() != Signal::kIntensityHresult || group.scans().empty() || message.arguments().size() != 2) {
    return message;
  }
  std::wstring scans = std::to_wstring(group.scans().begin()->first);
  if (group.scans().size() > 1) scans += L" to " + std::to_wstring(group.scans().rbegin()->first);
  return PAL::Message(kIntensityScanMessageId).arg(scans).arg(message.arguments()[0]).arg(message.arguments()[1]);
}

// The spectrum of one group and its peaks. A spectrum too large for its grid, whose
// intensities the fit cannot hold or whose m/z values are out of order, is reported through the
// log and skipped, so that one hostile scan does not end the run; false when the group has no spectrum or was skipped (its
// progress steps are then taken).
bool fitGroup(const ScanGroup& group, const RunInputs& in, const CancelFlag& cancel, PeakPicker& picker,
              const PAL::SmartPtr<PAL::Progress>& child, PAL::SmartPtr<Spectrum>& spectrum,
              PAL::SmartPtr<PeakColln>& peaks)
{
  uint32_t stepsLeft = 2;
  try {
    spectrum = group.spectrum(in.log, child, &cancel);
    if (!spectrum) {
      child->step(2);
      return false;
    }
    child->step(1);
    stepsLeft = 1;
    peaks = picker.detectPeaks(*spectrum, in.features, cancel, in.log, child);
    return true;
  } catch (const PAL::AppError& e) {
    if (!refusedSpectrum(e)) throw;
    logTo(in.log, PAL::LogEvent::kWarning, refusalMessage(e, group));
    child->step(stepsLeft);
    return false;
  }
}

// A group linked to its first group by charge alone is not fitted: logged, its steps taken.
void skipLinked(const ScanGroup& group, const RunInputs& in, const PAL::SmartPtr<PAL::Progress>& child)
{
  if (in.log) logTo(in.log, PAL::LogEvent::kDebug1, PAL::Message(0x4C030031).arg(group.id()).arg(group.linkedGroup()->id()));
  child->step(2);
}

// The end of a fitted group: its peak list, when the fit found peaks, and its last step.
void keepList(const ScanGroupColln::GroupPtr& group, const RunInputs& in, const PAL::SmartPtr<ScanPool>& pool,
              const PAL::SmartPtr<PAL::Progress>& child, double precursorMz, int16_t precursorCharge,
              const PAL::SmartPtr<PeakColln>& peaks, ListMap& lists)
{
  if (peaks && !peaks->empty()) {
    if (in.log)
      logTo(in.log, PAL::LogEvent::kInfo,
            PAL::Message(0x4C020010).arg(static_cast<uint32_t>(peaks->size())).arg(group->id()));
    PAL::SmartPtr<PeakList> list(new PeakList(pool, group, peaks, precursorMz, precursorCharge));
    lists.emplace(group->id(), list);
  }
  child->step(1);
}

// First pass, one group after another: one fitted peak list per group that yields peaks.
void fitGroupsSerially(const ScanGroupColln& groups, const RunInputs& in, bool shareLists,
                       const PAL::SmartPtr<ScanPool>& pool, const CancelFlag& cancel,
                       const PAL::SmartPtr<PAL::Progress>& child, ListMap& lists)
{
  PAL::SmartPtr<PeakPicker> picker(new PeakPicker());
  for (const ScanGroupColln::GroupPtr& group : groups) {
    throwIfCancelled(cancel);
    if (shareLists && group->linkedGroup()) {
      skipLinked(*group, in, child);
      continue;
    }
    if (in.log) logTo(in.log, PAL::LogEvent::kDebug1, PAL::Message(0x4C03001A).arg(group->id()));
    PAL::SmartPtr<Spectrum> spectrum;
    PAL::SmartPtr<PeakColln> peaks;
    if (!fitGroup(*group, in, cancel, *picker, child, spectrum, peaks)) continue;
    keepList(group, in, pool, child, spectrum->precursorMz(), spectrum->precursorCharge(), peaks, lists);
  }
}

// One group of a parallel first pass, read ahead of its turn. The job thread reads the raw
// spectra of its scans (every plug-in call stays on this thread, in group order) and records
// what the reads log; a worker sums, prepares and fits them and records what that logs. At the
// group's turn the job thread sends the two records interleaved scan by scan, and takes the
// progress steps, exactly as a serial pass does.
struct GroupSlot {
  ScanGroupColln::GroupPtr group;
  bool linked = false;
  // Job thread: the events up to 0x4C03001A and 0x4C030019, then those of each read.
  PAL::RecordingEventHandler readLog;
  std::vector<std::size_t> readEnds;    // the events after each scan's read
  std::vector<DsSpectrumPtr> raws;      // the raw spectra read, in scan order
  std::exception_ptr readError;         // the read after the last in raws failed
  // Worker: the events of each scan's sum, of the preparation, then of the fit.
  PAL::RecordingEventHandler fitLog;
  std::vector<std::size_t> sumEnds;     // the events after each scan's sum
  std::size_t preparedEnd = 0;          // the events after the preparation
  bool prepared = false;                // the spectrum was made
  double precursorMz = 0.0;             // the spectrum's, once prepared
  int16_t precursorCharge = 0;
  PAL::SmartPtr<PeakColln> peaks;
  FitWorkerPool::TaskPtr task;          // empty when nothing is summed
};
using SlotPtr = std::unique_ptr<GroupSlot>;

// The worker's part: the sums of the scans read, then, when every scan was read, the
// preparation and the fit. Ends at the first failure, which the task keeps. A task taken
// after the run was cancelled ends at once.
void sumAndFit(GroupSlot& slot, const RunInputs& in, const CancelFlag& cancel, PeakPicker& picker)
{
  throwIfCancelled(cancel);
  const EventSocketPtr log = in.log ? slot.fitLog.socket() : EventSocketPtr();
  ScanGroup::SpectrumSum sum;
  sum.cancel = &cancel;
  std::size_t index = 0;
  for (const auto& entry : slot.group->scans()) {
    if (index == slot.raws.size()) return;
    slot.group->addToSum(sum, entry.second, slot.raws[index++], log);
    slot.sumEnds.push_back(slot.fitLog.count());
  }
  // Kept on this thread only, and freed by the thread that made it: a block freed on another
  // thread locks the arena of the thread that allocated it, while that thread allocates for
  // its next spectrum.
  const PAL::SmartPtr<Spectrum> spectrum = slot.group->finishSum(sum, log);
  slot.preparedEnd = slot.fitLog.count();
  slot.prepared = true;
  slot.precursorMz = spectrum->precursorMz();
  slot.precursorCharge = spectrum->precursorCharge();
  slot.peaks = picker.detectPeaks(*spectrum, in.features, cancel, log, ProgressPtr());
}

SlotPtr readAhead(const ScanGroupColln::GroupPtr& group, const RunInputs& in, const CancelFlag& cancel,
                  bool shareLists, FitWorkerPool& workers)
{
  SlotPtr slot(new GroupSlot());
  slot->group = group;
  slot->linked = shareLists && static_cast<bool>(group->linkedGroup());
  if (slot->linked) return slot;
  const EventSocketPtr log = in.log ? slot->readLog.socket() : EventSocketPtr();
  if (log) logTo(log, PAL::LogEvent::kDebug1, PAL::Message(0x4C03001A).arg(group->id()));
  if (group->scans().empty()) return slot;
  group->beginSpectrum(log);
  try {
    for (const auto& entry : group->scans()) {
      throwIfCancelled(cancel);
      slot->raws.push_back(entry.second.scan->rawSpectrum(log, &cancel));
      slot->readEnds.push_back(slot->readLog.count());
    }
  } catch (...) {
    slot->readError = std::current_exception();
  }
  if (slot->raws.empty()) return slot;
  GroupSlot* own = slot.get();
  slot->task = std::make_shared<FitWorkerPool::Task>();
  slot->task->work = [own, &in, &cancel](PeakPicker& picker) { sumAndFit(*own, in, cancel, picker); };
  workers.submit(slot->task);
  return slot;
}

// Sends the recorded events [from, to) and moves `from` on to `to`.
void replay(const RunInputs& in, const std::vector<PAL::SmartPtr<PAL::Event>>& events, std::size_t& from,
            std::size_t to)
{
  to = std::min(to, events.size());
  if (in.log) {
    for (std::size_t i = from; i < to; ++i) in.log->send(events[i]);
  }
  from = std::max(from, to);
}

// A group's spectrum that could not be read or made: a refusal of one hostile scan
// (refusedSpectrum) is logged and skipped with both steps of the group, anything else ends the
// run. A group without spectrum (no scans) takes both steps too.
void refuseSpectrum(const std::exception_ptr& error, const ScanGroup& group, const RunInputs& in,
                    const PAL::SmartPtr<PAL::Progress>& child)
{
  if (!error) {
    child->step(2);
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const PAL::AppError& e) {
    if (!refusedSpectrum(e)) throw;
    logTo(in.log, PAL::LogEvent::kWarning, refusalMessage(e, group));
    child->step(2);
  }
}

// The group's turn: its recorded events, its progress steps and its list, in the order of a
// serial pass.
void finishSlot(GroupSlot& slot, const RunInputs& in, const PAL::SmartPtr<ScanPool>& pool,
                const CancelFlag& cancel, FitWorkerPool& workers, const PAL::SmartPtr<PAL::Progress>& child,
                ListMap& lists)
{
  throwIfCancelled(cancel);
  if (slot.linked) {
    skipLinked(*slot.group, in, child);
    return;
  }
  if (slot.task) workers.wait(*slot.task);
  const std::vector<PAL::SmartPtr<PAL::Event>> readEvents = slot.readLog.events();
  const std::vector<PAL::SmartPtr<PAL::Event>> fitEvents = slot.fitLog.events();
  const std::size_t noEnd = static_cast<std::size_t>(-1);
  std::size_t read = 0;
  std::size_t fit = 0;
  for (std::size_t i = 0; i < slot.raws.size(); ++i) {
    replay(in, readEvents, read, slot.readEnds[i]);
    if (i == slot.sumEnds.size()) {
      replay(in, fitEvents, fit, noEnd);
      refuseSpectrum(slot.task->error, *slot.group, in, child);
      return;
    }
    replay(in, fitEvents, fit, slot.sumEnds[i]);
  }
  replay(in, readEvents, read, noEnd);
  if (slot.readError) {
    // What the worker made of the scans read before the failure is not kept.
    refuseSpectrum(slot.readError, *slot.group, in, child);
    return;
  }
  if (!slot.prepared) {
    replay(in, fitEvents, fit, noEnd);
    refuseSpectrum(slot.task ? slot.task->error : std::exception_ptr(), *slot.group, in, child);
    return;
  }
  replay(in, fitEvents, fit, slot.preparedEnd);
  child->step(1);
  replay(in, fitEvents, fit, noEnd);
  if (slot.task->error) {
    try {
      std::rethrow_exception(slot.task->error);
    } catch (const PAL::AppError& e) {
      if (!refusedSpectrum(e)) throw;
      logTo(in.log, PAL::LogEvent::kWarning, refusalMessage(e, *slot.group));
      child->step(1);
      return;
    }
  }
  keepList(slot.group, in, pool, child, slot.precursorMz, slot.precursorCharge, slot.peaks, lists);
}

// Groups read ahead per thread. While the job thread waits for the oldest group, it and the
// workers go on with the younger ones; the window must outlast one slow fit, and the time the
// job thread waits for a core on a busy machine, or the workers run dry.
const std::size_t kGroupsAheadPerWorker = 8;

// First pass on `threads` threads: the job thread and threads - 1 workers. The job thread
// reads a bounded window of groups ahead and fits groups itself while it waits for the
// oldest; the workers are joined before the window goes, also when the pass ends by an
// exception.
void fitGroupsInParallel(const ScanGroupColln& groups, const RunInputs& in, bool shareLists,
                         const PAL::SmartPtr<ScanPool>& pool, const CancelFlag& cancel, uint32_t threads,
                         const PAL::SmartPtr<PAL::Progress>& child, ListMap& lists)
{
  const std::size_t ahead = kGroupsAheadPerWorker * static_cast<std::size_t>(threads);
  std::deque<SlotPtr> window;
  FitWorkerPool workers(threads);
  auto next = groups.begin();
  for (;;) {
    while (window.size() < ahead && next != groups.end() && !(!window.empty() && window.back()->readError)) {
      throwIfCancelled(cancel);
      window.push_back(readAhead(*next, in, cancel, shareLists, workers));
      ++next;
    }
    if (window.empty()) break;
    finishSlot(*window.front(), in, pool, cancel, workers, child, lists);
    window.pop_front();
  }
}

// First pass: one fitted peak list per group that yields peaks. Groups are fitted on worker
// threads when the settings allow more than one and the pass has more than 100 steps: then
// the fit's own progress node reports nothing, so the progress events are those of a serial
// pass; a smaller run is fitted serially.
void fitGroups(const ScanGroupColln& groups, const RunInputs& in, bool shareLists, const PAL::SmartPtr<ScanPool>& pool,
               const CancelFlag& cancel, const PAL::SmartPtr<PAL::Progress>& root, ListMap& lists)
{
  root->setPosition(0, PAL::Message(0x4C02138A));
  const uint32_t steps = static_cast<uint32_t>(2 * groups.size());
  const PAL::SmartPtr<PAL::Progress> child(new PAL::Progress(root, steps, 1));
  const uint32_t threads = FitWorkerPool::threadCount();
  if (threads > 1 && steps > kMaxReportingSteps) {
    fitGroupsInParallel(groups, in, shareLists, pool, cancel, threads, child, lists);
  } else {
    fitGroupsSerially(groups, in, shareLists, pool, cancel, child, lists);
  }
  logTo(in.log, PAL::LogEvent::kInfo, PAL::Message(0x4C02000F));
}

// Second pass: the lists in group order; a linked group adds its charge to its first
// group's list.
void collectLists(const ScanGroupColln& groups, const RunInputs& in, bool shareLists, const CancelFlag& cancel,
                  const PAL::SmartPtr<PAL::Progress>& root, const ListMap& lists, PeakListColln& result)
{
  logTo(in.log, PAL::LogEvent::kInfo, PAL::Message(0x4C020014));
  root->setPosition(0, PAL::Message(0x4C02138C));
  const PAL::SmartPtr<PAL::Progress> child(new PAL::Progress(root, static_cast<uint32_t>(groups.size()), 1));
  for (const ScanGroupColln::GroupPtr& group : groups) {
    throwIfCancelled(cancel);
    const bool linked = shareLists && static_cast<bool>(group->linkedGroup());
    const int32_t key = linked ? group->linkedGroup()->id() : group->id();
    auto found = lists.find(key);
    if (found != lists.end()) {
      if (linked) {
        found->second->addPrecursorCharge(group->precursorCharge());
      } else {
        result.add(found->second);
      }
    }
    child->step(1);
  }
  logTo(in.log, PAL::LogEvent::kInfo, PAL::Message(0x4C020015));
}

}  // namespace

PeakDetectorJob::PeakDetectorJob(uint32_t detectorId)
    : PAL::Thread(0, -1, kStackSize), m_id(detectorId), m_lastError(noError())
{
}

PAL::AppError PeakDetectorJob::noError()
{
  return PAL::AppError(PAL::AppError::kNoErrorHresult, PAL::Message(PAL::AppError::kNoErrorMessageId), __LINE__,
                       kSource);
}

void PeakDetectorJob::start(const PAL::SmartPtr<ScanCollection>& scans, const ProcOpts& options,
                            const FeatureFlags& features, const EventSocketPtr& log, const EventSocketPtr& progress)
{
  PAL::Mutex::ScopedLock guard(m_lock);
  m_scans = scans;
  m_options = options;
  m_features = features;
  m_log = log;
  m_progress = progress;
  PAL::Thread::start();
}

int32_t PeakDetectorJob::statusOf(int32_t state) const
{
  switch (state) {
  case kNotStarted:
    return kStatusUnknown;
  case kStarted:
  case kRunning:
    return kStatusInProgress;
  case kFinished:
    return m_cancel.isSet() ? kStatusCancelled : kStatusCompleted;
  case kOutOfMemory:
  case kFailed:
    return kStatusError;
  default:
    return kStatusUnknown;
  }
}

int32_t PeakDetectorJob::status() const
{
  return statusOf(state());
}

void PeakDetectorJob::cancel()
{
  PAL::Mutex::ScopedLock guard(m_lock);
  if (status() == kStatusInProgress) m_cancel.set();
  m_result.reset();
}

PAL::SmartPtr<PeakListColln> PeakDetectorJob::results() const
{
  PAL::Mutex::ScopedLock guard(m_lock);
  return m_result;
}

void PeakDetectorJob::rethrowLastError() const
{
  PAL::Mutex::ScopedLock guard(m_lock);
  if (m_lastError.hresult() != PAL::AppError::kNoErrorHresult) throw PAL::AppError(m_lastError);
}

void PeakDetectorJob::storeLastError(const PAL::AppError& error)
{
  PAL::Mutex::ScopedLock guard(m_lock);
  m_lastError = error;
}

void PeakDetectorJob::run()
{
  try {
    body();
  } catch (const PAL::AppError& e) {
    storeLastError(e);
    throw;
  } catch (const PAL::Exception& e) {
    const std::wstring text = e.text() + L" [" + e.location() + L"]";
    storeLastError(PAL::AppError(kUnexpectedErrorHresult, PAL::Message(0xC8010000).arg(text), e.line(),
                                 e.sourceFile()));
    throw;
  } catch (const std::exception& e) {
    storeLastError(PAL::AppError(kUnexpectedErrorHresult, PAL::Message(0xC8010000).arg(widenClassic(e.what())),
                                 __LINE__, kSource));
    throw;
  } catch (...) {
    // Recorded, then passed on so that the thread ends failed.
    storeLastError(PAL::AppError(kUnknownErrorHresult, PAL::Message(0xC8010002), __LINE__, kSource));
    throw;
  }
}

void PeakDetectorJob::body()
{
  RunInputs in;
  {
    PAL::Mutex::ScopedLock guard(m_lock);
    in.scans = m_scans;
    in.options = m_options;
    in.features = m_features;
    in.log = m_log;
    in.progress = m_progress;
    m_log.reset();
    m_progress.reset();
    m_result.reset();
    m_lastError = noError();
  }
  const WorkerApartment apartment;
  // Every spectrum of the run frees buffers that the next one needs again at about the same size.
  PAL::keepFreedMemoryForReuse();
  // The grid ceiling is read once per run, not once per spectrum.
  const GridCeiling::Pin ceiling(GridCeiling().points());
  try {
    const PAL::SmartPtr<PAL::Progress> root(new PAL::Progress(static_cast<int32_t>(m_id), PAL::Message(0x4C021389),
                                                              in.progress, 1, 1));
    ScanGroupColln groups;
    groups.aggregate(in.scans, in.options, in.features, m_cancel, in.log, root);
    root->step(1);

    ListMap lists;
    const bool shareLists = !in.options.usePrecursorAsMaxCharge(optionScanType(2));
    const PAL::SmartPtr<ScanPool> pool = in.scans ? in.scans->pool() : PAL::SmartPtr<ScanPool>();
    if (!groups.empty()) {
      logTo(in.log, PAL::LogEvent::kInfo, PAL::Message(0x4C02000E));
      if (in.features.retainFitData()) logTo(in.log, PAL::LogEvent::kWarning, PAL::Message(0x8C020026));
      fitGroups(groups, in, shareLists, pool, m_cancel, root, lists);
    }
    root->step(1);

    const PAL::SmartPtr<PeakListColln> result(new PeakListColln(in.options));
    result->reserve(lists.size());
    if (!lists.empty()) collectLists(groups, in, shareLists, m_cancel, root, lists, *result);
    root->step(1);

    PAL::Mutex::ScopedLock guard(m_lock);
    throwIfCancelled(m_cancel);
    m_result = result;
  } catch (const TaskCancelledException&) {
    logTo(in.log, PAL::LogEvent::kInfo, PAL::Message(0x4C020013));
  }
}

}  // namespace raxoeng
