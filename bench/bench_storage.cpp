// Compound-file reader speed: opening a file, opening a large stream (its chain walk), and
// reading it sequentially and at random offsets, as the WIFF reader does with scan data.
// The fixture is made once by the test writer of tests/platform/storage (built into this program).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

#include "../tests/platform/storage/compound_file_writer.cpp"
#include "platform/storage/open_storage_file.h"

namespace {

// Five timed loops share one fixture file, which fixturePath() builds on its first call and
// returns by name afterwards. Each benchmark asks for the path, and opens the root or streams it
// only needs to hold, before its loop, so that neither building the file nor this preparation is
// timed. The large stream serves the open, sequential and random cases, and the small ones serve
// repeated lookup by name.
constexpr size_t kBigSize = 64 * 1024 * 1024;
constexpr int kSmallStreams = 2000;

const std::string& fixturePath() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("bench_storage." + std::to_string(::getpid()) + ".cfb")).string();
    std::vector<storage_test::Node> children;
    std::string big(kBigSize, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
      // 31 is odd, so the pattern runs through all 256 byte values before it repeats: 0, 31, 62
      // and so on.
      big[i] = static_cast<char>(i * 31);
    }
    children.push_back(storage_test::Node::stream(L"Scan", std::move(big)));
    std::vector<storage_test::Node> small;
    for (int i = 0; i < kSmallStreams; ++i) {
      // With 2,000 streams the remainder is i itself, so sizes run from 200 to 2,199 bytes and one
      // 4,096-byte read covers any of them.
      small.push_back(storage_test::Node::stream(L"Idx" + std::to_wstring(i), std::string(200 + i % 3000, 'x')));
    }
    children.push_back(storage_test::Node::storage(L"Samples", std::move(small)));
    storage_test::writeCompoundFile(storage_test::Node::storage(L"", std::move(children))).save(file);
    std::atexit([] { std::filesystem::remove(fixturePath()); });
    return file;
  }();
  return path;
}

void BM_OpenFile(benchmark::State& state) {
  const std::string& path = fixturePath();
  for (auto _ : state) {
    benchmark::DoNotOptimize(storage::openStorageFile(path));
  }
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond);

void BM_OpenLargeStream(benchmark::State& state) {
  const auto root = storage::openStorageFile(fixturePath());
  for (auto _ : state) {
    benchmark::DoNotOptimize(root->openStream(L"Scan"));
  }
}
BENCHMARK(BM_OpenLargeStream)->Unit(benchmark::kMillisecond);

void BM_ReadSequential(benchmark::State& state) {
  const auto root = storage::openStorageFile(fixturePath());
  const auto stream = root->openStream(L"Scan");
  std::vector<char> buffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    stream->seek(0, storage::SeekOrigin::Begin);
    // Both registered buffer sizes divide 64 MiB, giving 16,384 or 64 full reads; one further read
    // comes back short and ends the loop.
    while (stream->read(buffer.data(), buffer.size()) == buffer.size()) {
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBigSize));
}
BENCHMARK(BM_ReadSequential)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ReadRandom(benchmark::State& state) {
  const auto root = storage::openStorageFile(fixturePath());
  const auto stream = root->openStream(L"Scan");
  std::mt19937_64 random(1);
  std::vector<char> buffer(4000);
  for (auto _ : state) {
    // The largest offset is kBigSize - 4001, so a 4,000-byte read never meets the end of the
    // stream. The fixed seed repeats the same offsets in every run.
    stream->seek(static_cast<int64_t>(random() % (kBigSize - buffer.size())), storage::SeekOrigin::Begin);
    benchmark::DoNotOptimize(stream->read(buffer.data(), buffer.size()));
  }
}
BENCHMARK(BM_ReadRandom);

void BM_OpenAndReadSmallStreams(benchmark::State& state) {
  const auto root = storage::openStorageFile(fixturePath());
  const auto samples = root->openStorage(L"Samples");
  std::vector<char> buffer(4096);
  int i = 0;
  for (auto _ : state) {
    // The fixture wrote these names as "Idx", so the lookup depends on compound-file names
    // matching without regard to case. After idx1999 the sequence returns to idx0.
    const auto stream = samples->openStream(L"idx" + std::to_wstring(i++ % kSmallStreams));
    benchmark::DoNotOptimize(stream->read(buffer.data(), buffer.size()));
  }
}
BENCHMARK(BM_OpenAndReadSmallStreams);

}  // namespace
