// Opening and reading a text XY file of one million points through the plug-in manager.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "eng/datasource_params.h"
#include "eng/dsi_factory_mgr.h"
#include "pal/code_cvt.h"

namespace {

// The stream's destructor flushes and closes the file on return, so the caller gets the path of a
// finished file, which it must unlink.
std::string makeFile(std::size_t lines) {
    const std::string path = "/tmp/bench_text_xy_" + std::to_string(::getpid()) + ".txt";
    std::ofstream out(path, std::ios::trunc);
    // The second column repeats every 977 lines: i = 978 writes 100.978, a tab and 3.5.
    for (std::size_t i = 0; i < lines; ++i) out << 100.0 + i * 0.001 << '\t' << (i % 977) * 3.5 << '\n';
    return path;
}

void OpenMillionLines(benchmark::State& state) {
    // Written ahead of the loop, so generating the file is not timed.
    const std::string path = makeFile(1000000);
    const std::wstring widePath = PAL::fromUtf8(path);
    raxoeng::DataSourceParams params;
    params.setScanType(raxoeng::ScanType(0, 1, 0));
    params.setCentroided(false);
    raxoeng::DataSourceIntfFactory* factory = raxoeng::DsiFactoryMgr::instance()->getFactory(0, {});
    for (auto _ : state) {
        // Each pass owns a new object, so its creation and destruction are timed along with the
        // open and the query.
        std::unique_ptr<raxoeng::DataSourceIntf> intf(factory->createIntf());
        intf->callOpen(widePath, 1, params.openParams(), {}, {});
        raxoeng::RawSpecInfo info;
        intf->callGetRawSpecInfo(1, info);
        benchmark::DoNotOptimize(info.pointCount);
    }
    ::unlink(path.c_str());
}
BENCHMARK(OpenMillionLines)->Unit(benchmark::kMillisecond);

}  // namespace
