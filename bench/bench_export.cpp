// Writing 100,000 MS/MS peak lists of 60 peaks each as PGF text and as mzData into a
// stream that only counts bytes: the rate of the exports themselves (bytes per second of
// output), which should be limited by number formatting.
//
// With EXPORT_BENCH_DIR set, the lists are also written once (untimed) to ours.mgf (PGF,
// one charge per block) and ours.mzData in that folder, for bench/export_vs_openms.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <streambuf>

#include "../tests/export/export_fixtures.h"
#include "pal/general_number_text.h"
#include "eng/peak_list_export.h"
#include "eng/peak_list_fmt_opts.h"

namespace {

using namespace export_test;

constexpr uint32_t kListCount = 100000;
constexpr int kPeaksPerList = 60;

// Discards what is written and counts it.
class CountingBuf : public std::streambuf {
public:
  std::size_t count = 0;

protected:
  std::streamsize xsputn(const char*, std::streamsize n) override
  {
    count += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override
  {
    if (c != traits_type::eof()) ++count;
    return c;
  }
};

struct ManyLists {
  SmartPtr<FakeIntf> intf{new FakeIntf()};
  SmartPtr<ScanPool> pool;
  SmartPtr<ProcOpts> options{new ProcOpts()};
  ListVector lists;

  ManyLists()
  {
    std::vector<raxoeng::ScanHeader> headers;
    headers.reserve(kListCount);
    for (uint32_t id = 1; id <= kListCount; ++id) {
      headers.push_back(scanHeader(id, 2, 0.37 * id, 1000.0 + id, 400.0 + (id % 1000) * 0.731, 2));
    }
    raxoeng::ScanTable table(new std::vector<raxoeng::ScanHeader>(headers));
    pool.reset(new ScanPool(SmartPtr<raxoeng::DataSourceIntf>(intf), table, 9, L"/data/run.mzXML",
                            SmartPtr<raxoeng::DataSourceHeader>(), raxoeng::EventSocketPtr()));
    lists.reserve(kListCount);
    for (uint32_t id = 1; id <= kListCount; ++id) {
      SmartPtr<ScanGroup> group(new ScanGroup(static_cast<int32_t>(id), options));
      SmartPtr<raxoeng::Scan> scan = pool->scan(static_cast<int32_t>(id));
      group->addScan(scan, scan->precursorMz(), 2, raxoeng::EventSocketPtr());
      std::vector<Peak> v;
      v.reserve(kPeaksPerList);
      for (int k = 0; k < kPeaksPerList; ++k) {
        v.push_back(peak(150.0 + k * 13.071234567 + id * 1e-4, 100.0 + k * 37.123456 + id, k % 3 == 0 ? 2 : 1));
      }
      SmartPtr<PeakList> list(new PeakList(pool, group, peaks(v), scan->precursorMz(), static_cast<int16_t>(2)));
      list->setId(id);
      lists.push_back(list);
    }
  }
};

void writeFile(const ManyLists& d, const std::string& path, int32_t format)
{
  raxoeng::PeakListFmtOpts options;
  options.setFormat(format);
  options.setSeparateMultiPrecursorCharges(true);
  std::ofstream out(path, std::ios::binary);
  raxoeng::PeakListExport::exportPeakLists(out, d.lists, options, {}, {});
}

ManyLists& data()
{
  static ManyLists lists;
  static const bool written = [] {
    const char* dir = std::getenv("EXPORT_BENCH_DIR");
    if (dir == nullptr || *dir == '\0') return false;
    writeFile(lists, std::string(dir) + "/ours.mgf", raxoeng::PeakListFmtOpts::kFormatPGF);
    writeFile(lists, std::string(dir) + "/ours.mzData", raxoeng::PeakListFmtOpts::kFormatMzData);
    return true;
  }();
  (void)written;
  return lists;
}

void exportAll(benchmark::State& state, int32_t format)
{
  ManyLists& d = data();
  raxoeng::PeakListFmtOpts options;
  options.setFormat(format);
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingBuf buf;
    std::ostream out(&buf);
    raxoeng::PeakListExport::exportPeakLists(out, d.lists, options, {}, {});
    bytes += buf.count;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["lists"] = kListCount;
}

void BM_ExportPgf(benchmark::State& state) { exportAll(state, raxoeng::PeakListFmtOpts::kFormatPGF); }
void BM_ExportMzData(benchmark::State& state) { exportAll(state, raxoeng::PeakListFmtOpts::kFormatMzData); }

// The number formatting alone: the texts of one peak line (m/z and area), 8 digits.
void BM_FormatPeakNumbers(benchmark::State& state)
{
  std::vector<double> values;
  for (int i = 0; i < 100000; ++i) values.push_back(150.0 + i * 0.013071234567);
  char buffer[PAL::kGeneralTextMax];
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (double v : values) bytes += PAL::formatGeneral(v, 8, buffer);
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

// The per-list work besides the peaks: the title of a list.
void BM_ListTitle(benchmark::State& state)
{
  ManyLists& d = data();
  raxoeng::PeakListFmtOpts options;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.lists[i++ % kListCount]->title(options));
  }
}

}  // namespace

BENCHMARK(BM_FormatPeakNumbers);
BENCHMARK(BM_ListTitle);
BENCHMARK(BM_ExportPgf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportMzData)->Unit(benchmark::kMillisecond)->Iterations(2);
