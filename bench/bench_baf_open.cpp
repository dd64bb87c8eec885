// Opening a BAF analysis of 100,000 spectra through its container index (about 400,000
// framed records: condition, profile, line and extension of every spectrum), against the
// floor of reading the index file once and computing the checksum of every payload. The
// analysis is written on first use into BAF_BENCH_DIR, or a folder under /tmp.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "baflib/analysis_read_impl.h"
#include "baflib/baf_util.h"

namespace {

constexpr uint32_t kSpectra = 100000;

void Put(std::string& out, uint64_t value, int width)
{
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string Block(uint16_t type, const std::string& body)
{
  std::string out;
  Put(out, 8 + body.size(), 4);
  Put(out, type, 2);
  Put(out, 0xBFA0, 2);
  return out + body;
}

std::string Framed(const std::string& payload)
{
  std::string start, end;
  Put(start, payload.size() + 24, 4);
  Put(end, ZDAL::AIDA::BAF::Crc32Mpeg2(payload.data(), payload.size()), 4);
  return Block(0x5001, start) + payload + Block(0x5002, end);
}

std::string Entry(uint16_t type, uint32_t identifier, uint64_t position)
{
  std::string out;
  Put(out, type, 2);
  Put(out, 0, 6);
  Put(out, identifier, 4);
  Put(out, 0, 4);
  Put(out, position, 8);
  return out;
}

std::string Folder()
{
  const char* configured = std::getenv("BAF_BENCH_DIR");
  return configured != nullptr ? configured : "/tmp/baf_bench_open";
}

// Writes analysis.baf (header, identification, meta information, one condition per
// spectrum) and analysis.baf_idx once.
const std::string& Analysis()
{
  static const std::string folder = [] {
    const std::string path = Folder();
    ::mkdir(path.c_str(), 0700);
    if (::access((path + "/analysis.baf_idx").c_str(), R_OK) == 0) return path;
    std::string guid(16, '\x5a');
    std::string data = Block(0x0009, std::string(28, '\0'));
    data += Block(0x4001, std::string(48, '\0') + guid + std::string(4, '\1'));
    const uint64_t meta = data.size();
    data += Block(0x3001, std::string(52, '\0'));
    const uint64_t first = data.size();
    const std::string condition = Block(0x2002, std::string(32, '\0'));
    for (uint32_t i = 0; i < kSpectra; ++i) data += condition;
    std::string header;
    Put(header, 0xBFA00005u, 4);
    Put(header, 152, 8);
    std::string index = Framed(Block(0x7001, header + std::string(8, '\0')));
    index += Framed(Block(0x4001, std::string(48, '\0') + guid + std::string(4, '\1')));
    index += Framed(Block(0x7002, std::string(10, '\0')));
    index += Framed(Entry(0x3001, 1, meta));
    for (uint32_t i = 1; i <= kSpectra; ++i) {
      const uint64_t position = first + (i - 1) * 40;
      for (uint16_t type : {0x2002, 0x1001, 0x1002, 0x4004}) index += Framed(Entry(type, i, position));
    }
    index += Block(0x5003, std::string(4, '\0'));
    std::ofstream(path + "/analysis.baf", std::ios::binary) << data;
    std::ofstream(path + "/analysis.baf_idx", std::ios::binary) << index;
    return path;
  }();
  return folder;
}

void OpenThroughTheIndex(benchmark::State& state)
{
  const std::string& folder = Analysis();
  for (auto _ : state) {
    int metaValue = 0;
    ZDAL::AIDA::BAF::CAnalysisReadImpl analysis(metaValue, folder);
    int count = 0;
    benchmark::DoNotOptimize(analysis.GetNumberOfSpectra(count));
    if (count != static_cast<int>(kSpectra)) state.SkipWithError("wrong number of spectra");
  }
}
BENCHMARK(OpenThroughTheIndex)->Unit(benchmark::kMillisecond);

// The floor: the index file read in one piece and the checksum of every framed payload.
void ReadIndexAndChecksums(benchmark::State& state)
{
  const std::string path = Analysis() + "/analysis.baf_idx";
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    uint32_t sum = 0;
    for (size_t at = 0; at + 24 <= bytes.size();) {
      uint32_t total = 0;
      std::memcpy(&total, bytes.data() + at + 8, 4);
      if (total < 24 || at + total > bytes.size()) break;
      sum ^= ZDAL::AIDA::BAF::Crc32Mpeg2(bytes.data() + at + 12, total - 24);
      at += total;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(ReadIndexAndChecksums)->Unit(benchmark::kMillisecond);

}  // namespace
