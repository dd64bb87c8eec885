// Peak picking and large exports through the COM interface, each beside its engine-only or
// unwatched counterpart in the same run:
//  - a generated mzXML run of 2,100 MS/MS scans picked through Strovel with a log monitor
//    (mask 63) and a progress monitor attached, the owner pumping, against the same job
//    without monitors (goal: at most 5% longer); and once more with a sink advised to each
//    monitor that takes every event's text, as a client's sink does;
//  - ExportPeakLists of 100,000 MS/MS lists as PGF through a FileIOStream against the engine's
//    collection export into a file (goal: at most 1.2x), and MergeFormattedPeakData of the
//    same lists (goal: at most 3x).
// The process registers the engine and the stream objects in a registry folder of its own
// under /tmp, removed at exit.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/api/data/monitor_sink.h"
#include "../tests/export/export_fixtures.h"
#include "eng/peak_list_colln.h"
#include "eng/peak_list_colln_io.h"
#include "eng/peak_list_fmt_opts.h"
#include "pal/code_cvt.h"
#include "peak_list_colln.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/message_queue.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_holder.h"
#include "raxoapi_idl.h"
#include "streamkitapi_idl.h"

// Times peak picking and list export on fixtures that are built on first use and kept for the rest
// of the process. Picking holds an opened run and one driver, and the three picking benchmarks
// differ only in what they attach to that driver before calling pickOnce(). ManyLists holds one
// engine collection and a COM object wrapped round it, so the export benchmarks all work on the
// same lists. Both fixtures call enterApartment() before they create any COM object, and they are
// fetched before the timed loops. A failed setup or COM job mostly ends in abort(), so that no
// time is reported for it.
extern char** environ;

namespace {

using com::ComPtr;

// One export covers 100,000 lists of 60 peaks, which is 6 million peaks.
constexpr uint32_t kListCount = 100000;
constexpr int kPeaksPerList = 60;

const std::string& workFolder() {
  static const std::string folder = [] {
    std::string path = "/tmp/bench_strovel_" + std::to_string(::getpid());
    std::filesystem::create_directories(path);
    // The handler builds the path again instead of calling workFolder(): the static string
    // finishes its construction after this registration, so it is destroyed before the handler
    // runs.
    std::atexit([] { std::filesystem::remove_all("/tmp/bench_strovel_" + std::to_string(::getpid())); });
    return path;
  }();
  return folder;
}

// Takes its arguments by value because argv needs writable character pointers, which stay valid
// only while args is unchanged. args[0] must be a full path, since posix_spawn does not search
// PATH. The result is true only when the child exited by itself with code 0; a failed start, a
// signal or another code gives false.
bool run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && ::waitpid(pid, &status, 0) == pid &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Calls an exported function that takes no arguments and returns an HRESULT. The library handle is
// not closed, so the server's code stays loaded after registration. A missing library or entry
// gives E_FAIL.
HRESULT callEntry(const char* library, const char* entry) {
  void* handle = dlopen((std::string(HALVORN_BIN_DIR) + "/" + library).c_str(), RTLD_NOW);
  if (handle == nullptr) return E_FAIL;
  auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(handle, entry));
  return fn == nullptr ? E_FAIL : fn();
}

// The apartment of the benchmark thread, with both servers registered (once).
void enterApartment() {
  // The static initialiser makes later calls do nothing. CoInitializeEx acts on the calling thread
  // alone, so the first call must come from the thread that runs the benchmarks.
  static const bool ready = [] {
    // Has to be set before the two DllRegisterServer calls, so that they write to this process's
    // own registry folder.
    setenv("HALVORN_REGISTRY_DIR", (workFolder() + "/registry").c_str(), 1);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) std::abort();
    // Compared with S_OK and not tested with FAILED, so another success code such as S_FALSE also
    // aborts.
    if (callEntry("libraxo_api.so", "DllRegisterServer") != S_OK) std::abort();
    if (callEntry("libstreamkit.so", "DllRegisterServer") != S_OK) std::abort();
    return true;
  }();
  (void)ready;
}

// Takes the interface id from T, so the pointer type and the requested interface cannot differ. It
// aborts on failure, which lets callers use the result without a null check.
template <class T>
ComPtr<T> create(REFCLSID clsid) {
  ComPtr<T> object;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, com::InterfaceId<T>::value(), object.putVoid()))) std::abort();
  return object;
}

// Nothing sets the event, so the wait lasts for the given time while the thread's messages are
// handled.
void pumpFor(std::chrono::milliseconds time) {
  com::WaitableEvent never;
  com::waitWithMessageLoop(never, time);
}

// ---- (1) picking through Strovel, with and without monitors ---------------------------

const std::string& runFile() {
  static const std::string path = [] {
    const std::string file = workFolder() + "/run.mzXML";
    const std::string script = std::string(HALVORN_SOURCE_DIR) + "/tests/ds_mzxml/make_mzxml.py";
    // The 2,800 scans yield the 2,100 MS/MS scans named at the top, or three in every four.
    if (!run({"/usr/bin/python3", script, file, "--scans", "2800", "--msms", "3", "--peaks", "200"})) std::abort();
    return file;
  }();
  return path;
}

struct Picking {
  ComPtr<IDataSourceCollection> sources;
  ComPtr<IScanCollection> scans;
  ComPtr<IStrovel> driver;

  Picking() {
    enterApartment();
    sources = create<IDataSourceCollection>(CLSID_DataSourceCollection);
    ComPtr<IDataSourceObj> source;
    BSTR path = com::allocBstr(PAL::fromUtf8(runFile()));
    VARIANT missing;
    VariantInit(&missing);
    // VT_ERROR with DISP_E_PARAMNOTFOUND is the COM convention for an optional argument that was
    // left out.
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    const HRESULT hr = sources->Open(static_cast<raxoDataSourceFormat_e>(10), path, 1, missing, source.put());
    // The caller owns the string it passes in, so it is freed before the result is tested.
    SysFreeString(path);
    if (FAILED(hr) || FAILED(sources->get_Scans(scans.put()))) std::abort();
    driver = create<IStrovel>(CLSID_Strovel);
    ComPtr<IProcessingOptions> options;
    ComPtr<IMSMSProcessingOptions> msms;
    if (FAILED(driver->get_ProcessingOptions(options.put())) || FAILED(options->get_MSMS(msms.put()))) std::abort();
    msms->put_MinPeakCount(1);
    // The options are put back after the change, so the setting does not depend on the getter
    // having handed out the driver's own object.
    driver->put_ProcessingOptions(options.get());
  }
};

// The picking benchmarks share this driver, so a monitor left attached by one would still be there
// for the next.
Picking& picking() {
  static Picking p;
  return p;
}

// Runs one job to its end while pumping, as the desktop program polls it.
void pickOnce(IStrovel* driver, IScanCollection* scans) {
  ComPtr<IPeakListCollection> lists;
  if (FAILED(driver->CreatePeakLists(scans, lists.put()))) std::abort();
  raxoProcessingStatus_e status = raxoProcessingStatusInProgress;
  // CreatePeakLists may return with the job still in progress, so the status is polled. Each round
  // waits before it reads, which makes 5 ms the shortest time measured and can add up to about 5
  // ms after the real end. That is the same with and without monitors. Any final status other than
  // completed aborts, so a failed job is never counted as a fast one.
  while (status == raxoProcessingStatusInProgress) {
    pumpFor(std::chrono::milliseconds(5));
    lists->get_Status(&status);
  }
  if (status != raxoProcessingStatusCompleted) std::abort();
}

// A client's sink of _IMonitorEvents (the tests' recording sink): it copies every event's
// text, as a client does, and is emptied at every event so that only the counts remain.
struct CountingSink {
  apitest::Sink* sink = nullptr;
  uint64_t events = 0;
};

// Advises a new counting sink to `monitor`; the caller releases its sink.
void adviseCounter(IMonitor* monitor, CountingSink& counter) {
  if (FAILED(com::createObject(&counter.sink))) std::abort();
  auto container = ComPtr<IConnectionPointContainer>::queryFrom(monitor);
  ComPtr<IConnectionPoint> point;
  // The cookie is only needed for Unadvise. It is dropped because the connection is left in place
  // for as long as the monitor lives.
  DWORD cookie = 0;
  if (FAILED(container->FindConnectionPoint(IID__IMonitorEvents, point.put())) ||
      FAILED(point->Advise(counter.sink->innerUnknown(), &cookie)))
    std::abort();
  // The callback holds a reference to counter, so the counter must stay where it is until the last
  // event has arrived. Clearing the received list each time keeps memory from growing with the
  // number of events.
  const auto count = [&counter] {
    ++counter.events;
    counter.sink->received.clear();
  };
  counter.sink->onLog = count;
  counter.sink->onProgress = count;
}

void BM_PickWithoutMonitors(benchmark::State& state) {
  Picking& p = picking();
  // Clears the monitors explicitly, so the baseline does not depend on which benchmark ran before
  // it.
  p.driver->put_LogMonitor(nullptr);
  p.driver->put_ProgressMonitor(nullptr);
  for (auto _ : state) pickOnce(p.driver.get(), p.scans.get());
}

void BM_PickWithMonitors(benchmark::State& state) {
  Picking& p = picking();
  auto log = create<IMonitor>(CLSID_Monitor);
  auto progress = create<IMonitor>(CLSID_Monitor);
  log->put_LogMask(63);
  p.driver->put_LogMonitor(log.get());
  p.driver->put_ProgressMonitor(progress.get());
  for (auto _ : state) pickOnce(p.driver.get(), p.scans.get());
  // Detaching drops the shared driver's link to these monitors before the local pointers go.
  p.driver->put_LogMonitor(nullptr);
  p.driver->put_ProgressMonitor(nullptr);
}

void BM_PickWithMonitorsAndSinks(benchmark::State& state) {
  Picking& p = picking();
  CountingSink logSink;  // outlives the monitors, which call its sink until they go
  CountingSink progressSink;
  auto log = create<IMonitor>(CLSID_Monitor);
  auto progress = create<IMonitor>(CLSID_Monitor);
  log->put_LogMask(63);
  adviseCounter(log.get(), logSink);
  adviseCounter(progress.get(), progressSink);
  p.driver->put_LogMonitor(log.get());
  p.driver->put_ProgressMonitor(progress.get());
  for (auto _ : state) pickOnce(p.driver.get(), p.scans.get());
  p.driver->put_LogMonitor(nullptr);
  p.driver->put_ProgressMonitor(nullptr);
  // The counters run over the whole loop, so they are divided by the iterations: 600 events in 2
  // runs would show as 300.
  const double runs = static_cast<double>(state.iterations());
  state.counters["logEvents"] = static_cast<double>(logSink.events) / runs;
  state.counters["progressEvents"] = static_cast<double>(progressSink.events) / runs;
  // Gives up only this function's reference; by the COM rules a connection point holds its own on
  // an advised sink.
  logSink.sink->Release();
  progressSink.sink->Release();
}

// ---- (2) exporting 100,000 lists --------------------------------------------------------

struct ManyLists {
  export_test::Source source;
  PAL::SmartPtr<raxoeng::ScanPool> pool;
  PAL::SmartPtr<raxoeng::ProcOpts> options{new raxoeng::ProcOpts()};
  PAL::SmartPtr<raxoeng::PeakListColln> colln{new raxoeng::PeakListColln()};
  ComPtr<IPeakListCollection2> comColln;

  ManyLists() {
    enterApartment();
    std::vector<raxoeng::ScanHeader> headers;
    headers.reserve(kListCount);
    // Ids start at 1 and are the keys by which pool->scan() finds each scan below. The id % 1000
    // term cycles, giving 400.731 for id 1, 1130.269 for id 999 and 400.0 for id 1000.
    for (uint32_t id = 1; id <= kListCount; ++id)
      headers.push_back(export_test::scanHeader(id, 2, 0.37 * id, 1000.0 + id, 400.0 + (id % 1000) * 0.731, 2));
    raxoeng::ScanTable table(new std::vector<raxoeng::ScanHeader>(headers));
    pool.reset(new raxoeng::ScanPool(PAL::SmartPtr<raxoeng::DataSourceIntf>(source.intf), table, 9, L"/data/run.mzXML",
                                     PAL::SmartPtr<raxoeng::DataSourceHeader>(), raxoeng::EventSocketPtr()));
    colln->reserve(kListCount);
    for (uint32_t id = 1; id <= kListCount; ++id) {
      // Each list gets a group of its own with a single scan, so lists and scans match one to one.
      PAL::SmartPtr<raxoeng::ScanGroup> group(new raxoeng::ScanGroup(static_cast<int32_t>(id), options));
      PAL::SmartPtr<raxoeng::Scan> scan = pool->scan(static_cast<int32_t>(id));
      group->addScan(scan, scan->precursorMz(), 2, raxoeng::EventSocketPtr());
      std::vector<raxoeng::Peak> v;
      v.reserve(kPeaksPerList);
      // Positions rise with k, from 150 to about 921.2 at k = 59, and the id term shifts them by
      // up to 10, so no two lists have the same peaks.
      for (int k = 0; k < kPeaksPerList; ++k)
        v.push_back(export_test::peak(150.0 + k * 13.071234567 + id * 1e-4, 100.0 + k * 37.123456 + id, k % 3 == 0 ? 2 : 1));
      colln->add(PAL::SmartPtr<raxoeng::PeakList>(new raxoeng::PeakList(pool, group, export_test::peaks(v),
                                                                        scan->precursorMz(), static_cast<int16_t>(2))));
    }
    raxoapi::PeakListCollection* object = nullptr;
    if (FAILED(com::createObject(&object))) std::abort();
    // attach takes over the reference that createObject gave, and object stays usable on the next
    // line because comColln now holds it.
    comColln = ComPtr<IPeakListCollection2>::attach(object);
    object->assignLists(colln);
  }
};

ManyLists& lists() {
  static ManyLists l;
  return l;
}

// Only the format is set; the other options keep their defaults. The returned pointer holds its
// own reference, so the object outlives the local one.
ComPtr<IPeakListFormatOptions> pgfOptions() {
  auto options = create<IPeakListFormatOptions2>(CLSID_PeakListFormatOptions);
  options->put_Format(raxoPeakListFormatPGF);
  return ComPtr<IPeakListFormatOptions>::queryFrom(options.get());
}

void BM_ExportEngineToFile(benchmark::State& state) {
  ManyLists& l = lists();
  raxoeng::PeakListFmtOpts options;
  const std::string path = workFolder() + "/engine.mgf";
  for (auto _ : state) {
    // Opened inside the loop, so each pass truncates the file, and the flush and close in the
    // destructor are timed as well.
    std::ofstream out(path, std::ios::binary);
    raxoeng::PeakListCollnIo::exportPeakLists(out, *l.colln, options, {}, {});
  }
  state.counters["lists"] = kListCount;
}

void BM_ExportPeakListsThroughFileStream(benchmark::State& state) {
  ManyLists& l = lists();
  auto options = pgfOptions();
  const std::string path = workFolder() + "/com.mgf";
  VARIANT missing;
  VariantInit(&missing);
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  for (auto _ : state) {
    // A new stream object for each pass puts creation, opening and closing inside the time, as
    // with the engine's ofstream.
    auto file = create<IFileIOStream>(CLSID_FileIOStream);
    BSTR text = com::allocBstr(PAL::fromUtf8(path));
    const HRESULT opened = file->Open(text, streamkitFileModeFlagWrite | streamkitFileModeFlagCreate |
                                                streamkitFileModeFlagTruncate);
    SysFreeString(text);
    if (FAILED(opened) || FAILED(l.comColln->ExportPeakLists(file.get(), options.get(), missing))) std::abort();
    file->Close();
  }
  state.counters["lists"] = kListCount;
}

void BM_MergeFormattedPeakData(benchmark::State& state) {
  ManyLists& l = lists();
  auto options = pgfOptions();
  for (auto _ : state) {
    // Declared inside the loop, so each pass starts with an empty holder and the time includes
    // freeing the merged result.
    com::VariantHolder lines;
    if (FAILED(l.comColln->MergeFormattedPeakData(options.get(), lines.get()))) std::abort();
  }
  state.counters["lists"] = kListCount;
}

}  // namespace

// One iteration is a whole job, so the counts are fixed here and each figure rests on one to three
// runs.
BENCHMARK(BM_PickWithoutMonitors)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PickWithMonitors)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PickWithMonitorsAndSinks)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportEngineToFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportPeakListsThroughFileStream)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MergeFormattedPeakData)->Unit(benchmark::kMillisecond)->Iterations(1);
