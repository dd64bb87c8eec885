// The whole road from a raw run to peak lists in one process: the plug-in manager opens the
// mzXML file named by RUN_TO_PEAK_LISTS_FILE, the scans are grouped and fitted by a
// PeakDetector with the options below, and the lists are exported as PGF to
// RUN_TO_PEAK_LISTS_OUT (or discarded), fragment masses as m/z. With RUN_TO_PEAK_LISTS_PEAKS
// set, every peak is also written (untimed) there as "scans mz charge", the scans being
// those summed into its list's group, ascending and joined by commas (the job sums MS/MS
// scans of one precursor into one list), since PGF carries no charge per peak. With
// RUN_TO_PEAK_LISTS_PRECURSORS set, every list's precursor charges are written there (untimed)
// as "scans charges", the charges joined by commas. One iteration per run of the program: the times of
// bench/run_to_peak_lists_vs_peers.sh are the wall times of whole processes, as for the peers.
// RUN_TO_PEAK_LISTS_THREADS, when set, is written first as the "MaxFitThreads" setting of the
// registry in use (HALVORN_REGISTRY_DIR): 1 fits one group after another, 0 on every core.
// The options are the defaults, changed through ProcOpts' setters where these are set:
//   RUN_TO_PEAK_LISTS_MSMS_MAX_CHARGE   the MS/MS maximum peak charge
//   RUN_TO_PEAK_LISTS_POINTS_PER_DA     uncentroiding and regridding points per Da, MS and MS/MS
//   RUN_TO_PEAK_LISTS_HALF_WIDTH        uncentroiding half-width, MS and MS/MS
//   RUN_TO_PEAK_LISTS_MIN_PRECURSOR_MASS, RUN_TO_PEAK_LISTS_MAX_PRECURSOR_MASS
//                                       the precursor mass range (Mr; either end alone)
//
// Counters: the lists made; the wall seconds of opening, of the detection and of the export;
// the CPU seconds of the process over the three; and, read from /proc/self/task/*/schedstat every 50 ms, the
// seconds the process's threads were ready to run but waited for a core (on a shared machine
// this shows how much of the cores the run actually got); and the fit's work, counted per
// spectrum fitted (see the end of BM_RunToPeakLists).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "ds/datasource_intf_factory.h"
#include "eng/data_source_header.h"
#include "eng/dsi_factory_mgr.h"
#include "eng/peak_detector.h"
#include "eng/peak_list_export.h"
#include "eng/peak_list_fmt_opts.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/scan_group.h"
#include "eng/scan_pool.h"
#include "pal/app_error.h"
#include "pal/code_cvt.h"
#include "platform/registry/key.h"
#include "platform/registry/value.h"

namespace {

std::string env(const char* name)
{
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool setThreads(const std::string& text)
{
  if (text.empty()) return true;
  registry::Key key;
  if (registry::Key::create(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key) != 0) return false;
  return key.setValue(L"MaxFitThreads", registry::Value::dword(static_cast<uint32_t>(std::stoul(text)))) == 0;
}

// The scans of a list, as "12,13,14".
template <typename Scans>
std::string scanNumbers(const Scans& scans)
{
  std::string numbers;
  for (const auto& scan : scans) {
    if (!numbers.empty()) numbers += ',';
    numbers += std::to_string(static_cast<unsigned>(scan.first));
  }
  return numbers;
}

// Formatted into one buffer and written at once: the file is not part of the job, yet its
// writing counts in the process's wall time that the comparison script takes.
void writePeaks(const raxoeng::PeakListColln& lists, const std::string& path)
{
  if (path.empty()) return;
  std::string text;
  char line[96];
  for (const auto& list : lists.lists()) {
    const auto& scans = list->scanGroup()->scans();
    if (scans.empty()) continue;
    const std::string numbers = scanNumbers(scans);
    for (const raxoeng::Peak& peak : list->peaks()->peaks()) {
      const int length = std::snprintf(line, sizeof line, "\t%.10g\t%d\n", peak.mz, std::abs(static_cast<int>(peak.charge)));
      if (length <= 0) continue;
      text += numbers;
      text.append(line, static_cast<std::size_t>(length));
    }
  }
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writePrecursors(const raxoeng::PeakListColln& lists, const std::string& path)
{
  if (path.empty()) return;
  std::string text;
  for (const auto& list : lists.lists()) {
    const auto& scans = list->scanGroup()->scans();
    if (scans.empty()) continue;
    const std::string numbers = scanNumbers(scans);
    std::string charges;
    for (const int16_t charge : list->precursorCharges()) {
      if (!charges.empty()) charges += ',';
      charges += std::to_string(std::abs(static_cast<int>(charge)));
    }
    text += numbers + '\t' + (charges.empty() ? std::string("0") : charges) + '\n';
  }
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The default options with the changes the environment asks for (see above).
raxoeng::ProcOpts jobOptions()
{
  raxoeng::ProcOpts options;
  const std::string charge = env("RUN_TO_PEAK_LISTS_MSMS_MAX_CHARGE");
  const std::string pointsPerDa = env("RUN_TO_PEAK_LISTS_POINTS_PER_DA");
  const std::string halfWidth = env("RUN_TO_PEAK_LISTS_HALF_WIDTH");
  const std::string minMass = env("RUN_TO_PEAK_LISTS_MIN_PRECURSOR_MASS");
  const std::string maxMass = env("RUN_TO_PEAK_LISTS_MAX_PRECURSOR_MASS");
  if (!minMass.empty() || !maxMass.empty()) {
    options.setPrecursorMassRange(minMass.empty() ? options.minPrecursorMass() : std::stod(minMass),
                                  maxMass.empty() ? options.maxPrecursorMass() : std::stod(maxMass));
  }
  if (!charge.empty()) options.setMaxPeakCharge(raxoeng::optionScanType(2), static_cast<int16_t>(std::stoi(charge)));
  for (int16_t level = 1; level <= 2; ++level) {
    const raxoeng::ScanType st = raxoeng::optionScanType(level);
    if (!pointsPerDa.empty()) {
      options.setUncentroidingPointsPerDa(st, static_cast<uint32_t>(std::stoul(pointsPerDa)));
      options.setRegriddingPointsPerDa(st, static_cast<uint32_t>(std::stoul(pointsPerDa)));
    }
    if (!halfWidth.empty()) options.setUncentroidingHalfWidth(st, std::stod(halfWidth));
  }
  return options;
}

double cpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The run-queue wait of every thread of the process, sampled until stopped; a thread that
// ends loses at most its last 50 ms.
class RunQueueWait {
public:
  RunQueueWait() : m_sampler([this] { sample(); }) {}
  ~RunQueueWait() { stop(); }
  double stop()
  {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_stop = true;
    }
    m_wake.notify_one();
    if (m_sampler.joinable()) m_sampler.join();
    double total = 0.0;
    for (const auto& entry : m_waits) total += entry.second;
    return 1e-9 * total;
  }

private:
  // Woken at once by stop(): a sleeping sampler would hold the end of the run up to 50 ms.
  void sample()
  {
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_stop) {
      hold.unlock();
      readAll();
      hold.lock();
      m_wake.wait_for(hold, std::chrono::milliseconds(50), [this] { return m_stop; });
    }
    hold.unlock();
    readAll();
  }
  // Plain system calls and no streams: the sampler shares the cores with the run it measures.
  void readAll()
  {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return;
    char path[320];
    char text[128];
    while (const dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] == '.') continue;
      std::snprintf(path, sizeof path, "/proc/self/task/%s/schedstat", entry->d_name);
      const int fd = open(path, O_RDONLY);
      if (fd < 0) continue;
      const ssize_t got = read(fd, text, sizeof text - 1);
      close(fd);
      if (got <= 0) continue;
      text[got] = '\0';
      double run = 0.0;
      double wait = 0.0;
      if (std::sscanf(text, "%lf %lf", &run, &wait) == 2) {
        double& kept = m_waits[std::atoi(entry->d_name)];
        kept = std::max(kept, wait);
      }
    }
    closedir(tasks);
  }

  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::map<int, double> m_waits;
  std::thread m_sampler;
};

void BM_RunToPeakLists(benchmark::State& state)
{
  if (!setThreads(env("RUN_TO_PEAK_LISTS_THREADS"))) {
    state.SkipWithError("cannot write the MaxFitThreads setting");
    return;
  }
  const std::string file = env("RUN_TO_PEAK_LISTS_FILE");
  if (file.empty()) {
    state.SkipWithError("RUN_TO_PEAK_LISTS_FILE is not set");
    return;
  }
  const std::string outPath = env("RUN_TO_PEAK_LISTS_OUT");
  // Options out of their range (3,000 points per Da) are refused with the engine's error: the
  // program says so and fails (a script sees the failure), not ended by an uncaught exception.
  raxoeng::ProcOpts procOpts;
  try {
    procOpts = jobOptions();
  } catch (const PAL::AppError& e) {
    std::fprintf(stderr, "the processing options were refused: %s\n", PAL::toUtf8(e.text()).c_str());
    std::exit(2);
  }
  std::size_t listCount = 0;
  double openSeconds = 0.0;
  double detectSeconds = 0.0;
  double exportSeconds = 0.0;
  double cpuUsed = 0.0;
  double runQueueWait = 0.0;
  const double cpuStart = cpuSeconds();
  RunQueueWait waits;
  for (auto _ : state) {
    const auto opening = std::chrono::steady_clock::now();
    raxoeng::DataSourceIntfFactory* factory =
        raxoeng::DsiFactoryMgr::instance()->getFactory(raxoeng::raxoDataSourceFormatMzXML, raxoeng::EventSocketPtr());
    if (factory == nullptr) {
      state.SkipWithError("the mzXML plug-in is not available");
      return;
    }
    PAL::SmartPtr<raxoeng::DataSourceIntf> intf(factory->createIntf());
    const raxoeng::ScanTable table = intf->callOpen(PAL::fromUtf8(file), 1, raxoeng::OpenParams(),
                                                    raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
    PAL::SmartPtr<raxoeng::ScanPool> pool(new raxoeng::ScanPool(
        intf, table, raxoeng::raxoDataSourceFormatMzXML, PAL::fromUtf8(file),
        PAL::SmartPtr<raxoeng::DataSourceHeader>(new raxoeng::DataSourceHeader(raxoeng::HeaderInfo())),
        raxoeng::EventSocketPtr()));
    openSeconds = secondsSince(opening);
    const auto detecting = std::chrono::steady_clock::now();
    raxoeng::PeakDetector detector;
    detector.start(PAL::SmartPtr<raxoeng::ScanCollection>(new raxoeng::ScanCollection(pool)), procOpts,
                   raxoeng::FeatureFlags(false), raxoeng::EventSocketPtr(), raxoeng::EventSocketPtr());
    // Polled every 5 ms: waking more often costs the run a visible share of a core.
    while (detector.status() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    detector.rethrowLastError();
    const PAL::SmartPtr<raxoeng::PeakListColln> lists = detector.results();
    if (!lists) {
      state.SkipWithError("the run gave no peak lists");
      return;
    }
    detectSeconds = secondsSince(detecting);
    const auto exporting = std::chrono::steady_clock::now();
    raxoeng::PeakListFmtOpts options;
    options.setFormat(raxoeng::PeakListFmtOpts::kFormatPGF);
    options.setFragmentIonsMassType(raxoeng::PeakListFmtOpts::kMassTypeMZ);
    std::ofstream out(outPath.empty() ? std::string("/dev/null") : outPath, std::ios::binary);
    raxoeng::PeakListExport::exportPeakLists(out, lists->lists(), options, {}, {});
    out.close();
    exportSeconds = secondsSince(exporting);
    cpuUsed = cpuSeconds() - cpuStart;
    runQueueWait = waits.stop();
    listCount = lists->count();
    state.PauseTiming();
    writePeaks(*lists, env("RUN_TO_PEAK_LISTS_PEAKS"));
    writePrecursors(*lists, env("RUN_TO_PEAK_LISTS_PRECURSORS"));
    state.ResumeTiming();
  }
  state.counters["lists"] = static_cast<double>(listCount);
  state.counters["open_s"] = openSeconds;
  state.counters["detect_s"] = detectSeconds;
  state.counters["export_s"] = exportSeconds;
  state.counters["cpu_s"] = cpuUsed;
  state.counters["runq_wait_s"] = runQueueWait;
  // The fit's work, counted: per spectrum fitted (a list's sum of scans, or a survey scan
  // fitted for its precursors' charges), the models built, the trials (match scores) among
  // them, the trials answered from the refinement's memory, and the score positions computed.
  uint64_t fits = 0;
  const raxoeng::Signal::FitWork work = raxoeng::PeakPicker::fitWorkTotals(&fits);
  const double perFit = fits == 0 ? 0.0 : 1.0 / static_cast<double>(fits);
  state.counters["fits"] = static_cast<double>(fits);
  state.counters["models_per_fit"] = static_cast<double>(work.models) * perFit;
  state.counters["trials_per_fit"] = static_cast<double>(work.trials) * perFit;
  state.counters["recalled_per_fit"] = static_cast<double>(work.recalled) * perFit;
  state.counters["positions_per_fit"] = static_cast<double>(work.positions) * perFit;
}

}  // namespace

BENCHMARK(BM_RunToPeakLists)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
