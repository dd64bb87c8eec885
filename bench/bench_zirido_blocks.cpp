// Decompressing and checksumming Zirido data blocks: CBinary::Uncompress and CMd5Checksum
// over one 100 MB buffer, as the YEP reader does with every block. The bytes come from the
// files that bench/zirido_blocks_vs_peers.sh writes (ZIRIDO_BENCH_DIR: "plain" and
// "plain.z"), so that the peers work on the same bytes; without them they are made here.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "zfl/binary.h"
#include "zfl/md5_checksum.h"

using ZDAL::ZFL::GENERIC::CBinary;
using ZDAL::ZFL::GENERIC::CMd5Checksum;

namespace {

constexpr size_t kPlainSize = 100 * 1000 * 1000;

std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Spectrum-like data: slowly varying 32-bit intensities with noise.
CBinary makePlain()
{
  std::mt19937 random(7);
  std::string bytes(kPlainSize, '\0');
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const uint32_t value = static_cast<uint32_t>(1000 + (i / 4) % 5000 + random() % 64);
    bytes.replace(i, 4, reinterpret_cast<const char*>(&value), 4);
  }
  return CBinary(bytes.data(), bytes.size());
}

const CBinary& plain()
{
  static const CBinary buffer = [] {
    const char* dir = std::getenv("ZIRIDO_BENCH_DIR");
    if (dir == nullptr) return makePlain();
    const std::string bytes = readFile(std::string(dir) + "/plain");
    return CBinary(bytes.data(), bytes.size());
  }();
  return buffer;
}

const CBinary& compressed()
{
  static const CBinary buffer = [] {
    const char* dir = std::getenv("ZIRIDO_BENCH_DIR");
    if (dir != nullptr) {
      const std::string bytes = readFile(std::string(dir) + "/plain.z");
      return CBinary(bytes.data(), bytes.size());
    }
    CBinary out;
    plain().Compress(out, 1);
    return out;
  }();
  return buffer;
}

void Uncompress(benchmark::State& state)
{
  const CBinary& input = compressed();
  for (auto _ : state) {
    CBinary out;
    benchmark::DoNotOptimize(input.Uncompress(out));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plain().GetSize()));
}
BENCHMARK(Uncompress)->Unit(benchmark::kMillisecond);

void Md5(benchmark::State& state)
{
  const CBinary& input = plain();
  for (auto _ : state) {
    CMd5Checksum md5;
    md5.Update(input);
    benchmark::DoNotOptimize(md5.GetDigest());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.GetSize()));
}
BENCHMARK(Md5)->Unit(benchmark::kMillisecond);

}  // namespace
