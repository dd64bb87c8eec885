// Opening a YEP analysis of 10,000 spectra with compressed profile and peak blocks and
// reading every spectrum, against the floor of inflating and MD5-summing the same stored
// blocks once in one loop; and reading every spectrum as the engine does, through the
// plug-in's data source (the scan table, then each spectrum's points), of that analysis and
// of one of 200 spectra of 100,000 points each, in bytes of stored intensities delivered per
// second (four for each point), as bench_baf_reading's ReadEverySpectrum counts its values. The analyses are written outside the
// repository by the test generator (tests/ds_zirido_zodi/yep/make_yellop.py --bench) into
// YEP_BENCH_DIR, or into a temporary folder that is removed at exit. Goals: opening under
// 0.5 s with a warm cache, reading every spectrum within 1.5 times the floor, and reading
// through the plug-in at least as fast as the BAF reader reads its spectra.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "yep/yep_read_analysis.h"
#include "zirido_plugin_reading.h"
#include "zfl/binary.h"
#include "zfl/md5_checksum.h"

extern char** environ;

using ZDAL::ZFL::GENERIC::CBinary;
using ZDAL::ZFL::GENERIC::CMd5Checksum;

namespace {

constexpr int kSpectra = 10000;
constexpr int kWideSpectra = 200;
constexpr int kWidePoints = 100000;
constexpr uint32_t kBlockHead = 48;

std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int run(const std::vector<std::string>& arguments)
{
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class BenchFolder {
public:
  BenchFolder()
  {
    if (const char* given = std::getenv("YEP_BENCH_DIR")) {
      m_path = given;
    } else {
      char pattern[] = "/tmp/yep_bench.XXXXXX";
      m_path = ::mkdtemp(pattern) != nullptr ? pattern : "";
      m_owned = true;
    }
    const std::string generator = std::string(HALVORN_SOURCE_DIR) + "/tests/ds_zirido_zodi/yep/make_yellop.py";
    if (readFile(m_path + "/bench.blocks").empty())
      run({"/usr/bin/python3", generator, "--bench", m_path, std::to_string(kSpectra)});
    if (readFile(m_path + "/wide/bench.blocks").empty())
      run({"/usr/bin/python3", generator, "--bench", m_path + "/wide", std::to_string(kWideSpectra),
           std::to_string(kWidePoints)});
  }
  ~BenchFolder()
  {
    if (m_owned && !m_path.empty()) run({"/bin/rm", "-rf", m_path});
  }

  std::string Analysis() const { return m_path + "/bench.d"; }
  std::string WideAnalysis() const { return m_path + "/wide/bench.d"; }
  std::string Blocks() const { return m_path + "/bench.blocks"; }

private:
  std::string m_path;
  bool m_owned = false;
};

const BenchFolder& folder()
{
  static const BenchFolder instance;
  return instance;
}

void OpenAnalysis(benchmark::State& state)
{
  const std::string path = folder().Analysis();
  for (auto _ : state) {
    const auto analysis = ZDAL::AIDA::YEP::CYepReadAnalysis::Create(path);
    benchmark::DoNotOptimize(analysis.get());
  }
}
BENCHMARK(OpenAnalysis)->Unit(benchmark::kMillisecond);

void ReadEverySpectrum(benchmark::State& state)
{
  const auto analysis = ZDAL::AIDA::YEP::CYepReadAnalysis::Create(folder().Analysis());
  std::vector<double> masses;
  std::vector<double> intensities;
  size_t points = 0;
  for (auto _ : state) {
    ZDAL::AIDA::READ::SpectrumList spectra;
    analysis->GetSpectra(spectra);
    for (const auto& [number, spectrum] : spectra) {
      const auto raw = spectrum->GetRawData();
      raw->GetMasses(masses);
      raw->GetIntensities(intensities);
      const auto peaks = spectrum->GetReducedData();
      peaks->GetMasses(masses);
      points += masses.size() + intensities.size();
    }
  }
  benchmark::DoNotOptimize(points);
  state.counters["spectra"] = kSpectra;
}
BENCHMARK(ReadEverySpectrum)->Unit(benchmark::kMillisecond);

// Every spectrum as the engine reads it, through the plug-in's data source.
void ReadThroughThePlugin(benchmark::State& state, const std::string& analysis)
{
  zirido_bench::ReadThroughThePlugin(
      state, raxoeng::ds_zirido_yep_get_intf_factory(raxoeng::kInterfaceVersion, raxoeng::EventSocketPtr()), analysis);
}

void ReadEverySpectrumThroughThePlugin(benchmark::State& state) { ReadThroughThePlugin(state, folder().Analysis()); }
BENCHMARK(ReadEverySpectrumThroughThePlugin)->Unit(benchmark::kMillisecond);

void ReadWideSpectraThroughThePlugin(benchmark::State& state) { ReadThroughThePlugin(state, folder().WideAnalysis()); }
BENCHMARK(ReadWideSpectraThroughThePlugin)->Unit(benchmark::kMillisecond);

// The least any reader must do: hash every stored spectrum block with its header and inflate
// its payload, from the file's bytes in memory.
void InflateAndHashFloor(benchmark::State& state)
{
  const std::string file = readFile(folder().Analysis() + "/analysis.yep");
  const std::string list = readFile(folder().Blocks());
  std::vector<std::pair<uint32_t, uint32_t>> blocks(list.size() / 8);
  std::memcpy(blocks.data(), list.data(), blocks.size() * 8);
  for (auto _ : state) {
    for (const auto& [position, length] : blocks) {
      CMd5Checksum md5;
      md5.Update(reinterpret_cast<const uint8_t*>(file.data()) + position, kBlockHead + length);
      benchmark::DoNotOptimize(md5.GetDigest());
      const CBinary stored(file.data() + position + kBlockHead, length);
      CBinary inflated;
      benchmark::DoNotOptimize(stored.Uncompress(inflated));
    }
  }
  state.counters["blocks"] = static_cast<double>(blocks.size());
}
BENCHMARK(InflateAndHashFloor)->Unit(benchmark::kMillisecond);

}  // namespace
