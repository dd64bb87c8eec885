// The whole road from a raw run to peak lists in one process: the plug-in manager opens the
// mzXML file named by RUN_TO_PEAK_LISTS_FILE, the scans are grouped and fitted by a
// PeakDetector with default options, and the lists are exported as PGF to
// RUN_TO_PEAK_LISTS_OUT (or discarded), fragment masses as m/z. With RUN_TO_PEAK_LISTS_PEAKS
// set, every peak is also written (untimed) there as "scan mz charge", the scan being the
// first of its list's group, since PGF carries no charge per peak. One iteration per run of the program: the times of
// bench/run_to_peak_lists_vs_peers.sh are the wall times of whole processes, as for the peers.
// RUN_TO_PEAK_LISTS_THREADS, when set, is written first as the "MaxFitThreads" setting of the
// registry in use (HALVORN_REGISTRY_DIR): 1 fits one group after another, 0 on every core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "ds/datasource_intf_factory.h"
#include "eng/data_source_header.h"
#include "eng/dsi_factory_mgr.h"
#include "eng/peak_detector.h"
#include "eng/peak_list_export.h"
#include "eng/peak_list_fmt_opts.h"
#include "eng/scan_group.h"
#include "eng/scan_pool.h"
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

void writePeaks(const raxoeng::PeakListColln& lists, const std::string& path)
{
  if (path.empty()) return;
  std::ofstream out(path);
  out.precision(10);
  for (const auto& list : lists.lists()) {
    const auto& scans = list->scanGroup()->scans();
    if (scans.empty()) continue;
    for (const raxoeng::Peak& peak : list->peaks()->peaks()) {
      out << scans.begin()->first << '\t' << peak.mz << '\t' << std::abs(peak.charge) << '\n';
    }
  }
}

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
  std::size_t listCount = 0;
  for (auto _ : state) {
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
    raxoeng::PeakDetector detector;
    detector.start(PAL::SmartPtr<raxoeng::ScanCollection>(new raxoeng::ScanCollection(pool)), raxoeng::ProcOpts(),
                   raxoeng::FeatureFlags(false), raxoeng::EventSocketPtr(), raxoeng::EventSocketPtr());
    while (detector.status() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    detector.rethrowLastError();
    const PAL::SmartPtr<raxoeng::PeakListColln> lists = detector.results();
    if (!lists) {
      state.SkipWithError("the run gave no peak lists");
      return;
    }
    raxoeng::PeakListFmtOpts options;
    options.setFormat(raxoeng::PeakListFmtOpts::kFormatPGF);
    options.setFragmentIonsMassType(raxoeng::PeakListFmtOpts::kMassTypeMZ);
    std::ofstream out(outPath.empty() ? std::string("/dev/null") : outPath, std::ios::binary);
    raxoeng::PeakListExport::exportPeakLists(out, lists->lists(), options, {}, {});
    listCount = lists->count();
    state.PauseTiming();
    writePeaks(*lists, env("RUN_TO_PEAK_LISTS_PEAKS"));
    state.ResumeTiming();
  }
  state.counters["lists"] = static_cast<double>(listCount);
}

}  // namespace

BENCHMARK(BM_RunToPeakLists)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
