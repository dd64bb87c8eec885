// Reading mzXML runs with the plug-in's interface object: the scan table alone, the scan table
// with the point count of every spectrum (what scan grouping asks for), and the scan table
// with every spectrum. The run is the file named by MZXML_BENCH_FILE (bench/mzxml_vs_peers.sh
// makes one of about 200 MB); without it a run of about 20 MB is generated in /tmp.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mzxml_intf.h"
#include "pal/code_cvt.h"

extern char** environ;

namespace {

// The run to read: MZXML_BENCH_FILE, else a generated one (made once per process).
std::string benchFile() {
    const char* given = std::getenv("MZXML_BENCH_FILE");
    if (given != nullptr && *given != '\0') return given;
    static const std::string generated = [] {
        const std::string path = "/tmp/bench_mzxml_" + std::to_string(::getpid()) + ".mzXML";
        const std::string script = std::string(HALVORN_SOURCE_DIR) + "/tests/ds_mzxml/make_mzxml.py";
        std::vector<std::string> args = {"/usr/bin/python3", script, path, "--megabytes", "20", "--peaks", "1500"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || ::waitpid(pid, &status, 0) != pid)
            std::abort();
        std::atexit([] { ::unlink(("/tmp/bench_mzxml_" + std::to_string(::getpid()) + ".mzXML").c_str()); });
        return path;
    }();
    return generated;
}

int64_t fileSize(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

raxoeng::ScanTable openRun(raxoeng::DataSourceIntf& intf, const std::wstring& path) {
    return intf.callOpen(path, 1, raxoeng::OpenParams(), {}, {});
}

void ScanTable(benchmark::State& state) {
    const std::string path = benchFile();
    const std::wstring widePath = PAL::fromUtf8(path);
    for (auto _ : state) {
        PAL::SmartPtr<raxoeng::DataSourceIntf> intf(new raxoeng::MzXmlIntf());
        benchmark::DoNotOptimize(openRun(*intf, widePath)->size());
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}
BENCHMARK(ScanTable)->Unit(benchmark::kMillisecond);

void EverySpectrumInfo(benchmark::State& state) {
    const std::string path = benchFile();
    const std::wstring widePath = PAL::fromUtf8(path);
    int64_t points = 0;
    for (auto _ : state) {
        PAL::SmartPtr<raxoeng::DataSourceIntf> intf(new raxoeng::MzXmlIntf());
        const raxoeng::ScanTable table = openRun(*intf, widePath);
        raxoeng::RawSpecInfo info{};
        for (const auto& header : *table) {
            intf->callGetRawSpecInfo(header.id, info);
            points += info.pointCount;
        }
    }
    benchmark::DoNotOptimize(points);
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}
BENCHMARK(EverySpectrumInfo)->Unit(benchmark::kMillisecond);

void EverySpectrum(benchmark::State& state) {
    const std::string path = benchFile();
    const std::wstring widePath = PAL::fromUtf8(path);
    std::size_t points = 0;
    for (auto _ : state) {
        PAL::SmartPtr<raxoeng::DataSourceIntf> intf(new raxoeng::MzXmlIntf());
        const raxoeng::ScanTable table = openRun(*intf, widePath);
        for (const auto& header : *table) points += intf->callGetRawSpectrum(header.id, {})->points->size();
    }
    benchmark::DoNotOptimize(points);
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}
BENCHMARK(EverySpectrum)->Unit(benchmark::kMillisecond);

}  // namespace
