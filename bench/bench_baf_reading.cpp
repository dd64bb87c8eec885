// Reading BAF analyses, each against a floor measured in the same run:
// - opening an analysis of 100,000 spectra through its container index (about 400,000
//   framed records: condition, profile, line and extension of every spectrum), against
//   reading the index file once and computing the checksum of every payload;
// - reading every spectrum (condition, calibrator, profile with masses, line data) of an
//   analysis of BAF_BENCH_MB megabytes of Real32 values (default 1024) through the READ
//   objects, against reading the same blocks' bytes once; and through the plug-in's data
//   source as the engine reads it, to set beside bench_yep_analysis.
// The analyses are written on first use into BAF_BENCH_DIR (default /tmp/baf_bench), outside
// the repository. With BAF_BENCH_REUSE=1 the reading analysis of an earlier run of the same
// size is reused rather than written again, so that a profiler sees the reading only.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "aida/read_creator_registry.h"
#include "aida/read_interfaces.h"
#include "baf/baf_read_acq_data.h"
#include "baflib/analysis_read_impl.h"
#include "ntb/calibrator.h"
#include "baflib/baf_util.h"
#include "zirido_plugin_reading.h"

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

std::string Folder(const std::string& name)
{
  const char* configured = std::getenv("BAF_BENCH_DIR");
  const std::string root = configured != nullptr ? configured : "/tmp/baf_bench";
  ::mkdir(root.c_str(), 0700);
  return root + "/" + name;
}

std::string FileHeader(uint16_t kind)
{
  std::string header;
  Put(header, 0xBFA00005u, 4);
  Put(header, 152, 8);
  return Block(kind, header + std::string(8, '\0'));
}

std::string F32(float value)
{
  std::string out(4, '\0');
  std::memcpy(&out[0], &value, 4);
  return out;
}

// Writes analysis.baf (header, identification, meta information, one condition per
// spectrum) and analysis.baf_idx once.
const std::string& Analysis()
{
  static const std::string folder = [] {
    const std::string path = Folder("open");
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
    std::string index = Framed(FileHeader(0x7001));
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

constexpr uint32_t kValuesPerSpectrum = 125000;

size_t ReadingSpectra()
{
  const char* configured = std::getenv("BAF_BENCH_MB");
  const size_t megabytes = configured != nullptr ? std::strtoul(configured, nullptr, 10) : 1024;
  return std::max<size_t>(1, megabytes * 1000000 / (kValuesPerSpectrum * 4));
}

struct ReadingAnalysis {
  std::string folder;
  std::vector<std::pair<uint64_t, uint64_t>> blocks;  // position and size of every profile block
};

// The profile block positions and sizes of a complete analysis written earlier, kept in the
// file "blocks" beside it; empty when it is missing, holds another number of spectra, or
// reuse is not asked for.
std::vector<std::pair<uint64_t, uint64_t>> WrittenBlocks(const std::string& folder, size_t spectra)
{
  const char* reuse = std::getenv("BAF_BENCH_REUSE");
  if (reuse == nullptr || std::string(reuse) != "1") return {};
  std::vector<std::pair<uint64_t, uint64_t>> blocks(spectra);
  std::ifstream in(folder + "/blocks", std::ios::binary | std::ios::ate);
  const auto bytes = static_cast<std::streamsize>(blocks.size() * sizeof blocks[0]);
  if (!in || in.tellg() != bytes) return {};
  in.seekg(0);
  in.read(reinterpret_cast<char*>(blocks.data()), bytes);
  if (!in) return {};
  return blocks;
}

void KeepBlocks(const ReadingAnalysis& made)
{
  std::ofstream(made.folder + "/blocks", std::ios::binary)
      .write(reinterpret_cast<const char*>(made.blocks.data()),
             static_cast<std::streamsize>(made.blocks.size() * sizeof made.blocks[0]));
}

// Writes an analysis whose spectra each hold a condition with an Esquire calibration, a
// Real32 profile of kValuesPerSpectrum values and a line spectrum of 100 peaks, with an index
// and a quick-information table (or reuses the one an earlier run wrote, see above).
const ReadingAnalysis& Reading()
{
  static const ReadingAnalysis analysis = [] {
    ReadingAnalysis made;
    made.folder = Folder("reading");
    ::mkdir(made.folder.c_str(), 0700);
    const size_t spectra = ReadingSpectra();
    made.blocks = WrittenBlocks(made.folder, spectra);
    if (!made.blocks.empty()) return made;
    ::unlink((made.folder + "/blocks").c_str());
    std::string guid(16, '\x3c');
    std::ofstream data(made.folder + "/analysis.baf", std::ios::binary);
    uint64_t at = 0;
    const auto write = [&](const std::string& bytes) {
      const uint64_t position = at;
      data << bytes;
      at += bytes.size();
      return position;
    };
    write(Block(0x0009, std::string(28, '\0')));
    write(Block(0x4001, std::string(48, '\0') + guid + std::string(4, '\1')));
    std::string meta(52, '\0');
    std::memcpy(&meta[24], "\x64\0\0\0", 4);  // tick length 100 at +32
    std::string index = Framed(FileHeader(0x7001)) + Framed(Block(0x4001, std::string(48, '\0') + guid + std::string(4, '\1')));
    index += Framed(Block(0x7002, std::string(10, '\0')));
    index += Framed(Entry(0x3001, 1, write(Block(0x3001, meta))));
    std::string table = Framed(FileHeader(0x7003)) + Framed(Block(0x4001, std::string(48, '\0') + guid + std::string(4, '\1')));
    table += Framed(Block(0x7004, std::string(12, '\0')));
    std::string values;
    for (uint32_t j = 0; j < kValuesPerSpectrum; ++j) values += F32(static_cast<float>(j % 1000));
    std::string peaks;
    Put(peaks, 100, 4);
    Put(peaks, 40, 4);
    Put(peaks, 440, 4);
    peaks += std::string(28, '\0');
    for (int j = 0; j < 200; ++j) peaks += F32(static_cast<float>(j));
    for (uint32_t i = 1; i <= spectra; ++i) {
      std::string calibration(4, '\0');
      Put(calibration, 4097, 2);
      Put(calibration, 0, 2);
      for (double c : {100.0, 0.01, 0.0, 0.0, 1.0}) {
        std::string bytes(8, '\0');
        std::memcpy(&bytes[0], &c, 8);
        calibration += bytes;
      }
      std::string conditionFields;
      Put(conditionFields, 40, 4);
      Put(conditionFields, 1, 4);
      Put(conditionFields, i, 4);
      Put(conditionFields, 3, 4);
      conditionFields += std::string(8, '\0') + std::string("\0\1\0\0", 4) + F32(-1.0f);
      index += Framed(Entry(0x2002, i, write(Block(0x2002, conditionFields + Block(0x0006, calibration)))));
      std::string profile;
      Put(profile, 44, 4);
      Put(profile, i, 4);
      Put(profile, i, 4);
      profile += std::string("\x09\x04\xff\0", 4);
      Put(profile, kValuesPerSpectrum, 4);
      Put(profile, 0, 4);
      profile += F32(-1.0f) + F32(-1.0f) + F32(-1.0f);
      const std::string block = Block(0x1001, profile + values);
      const uint64_t position = write(block);
      made.blocks.emplace_back(position, block.size());
      index += Framed(Entry(0x1001, i, position));
      std::string line;
      Put(line, 52, 4);
      Put(line, i, 4);
      Put(line, i, 4);
      line += std::string("\x01\0\0\0", 4);
      Put(line, 100, 4);
      Put(line, 255, 4);
      line += F32(-1.0f) + F32(-1.0f) + F32(-1.0f) + F32(-1.0f) + F32(-1.0f);
      index += Framed(Entry(0x1002, i, write(Block(0x1002, line + peaks))));
      std::string row;
      Put(row, 12, 4);
      Put(row, 12, 2);
      Put(row, 0, 6);
      Put(row, 60, 2);
      Put(row, 0, 6);
      Put(row, 1000ull * i, 8);
      Put(row, 0, 4);
      Put(row, i, 4);
      Put(row, 3, 4);
      row += F32(-1.0f) + F32(-1.0f) + F32(-1.0f) + F32(-1.0f) + F32(-1.0f) + std::string("\0\xff\0\xff", 4) + F32(-1.0f);
      Put(row, 0xFFFF, 2);
      Put(row, 0xFFFF, 2);
      table += Framed(row);
    }
    index += Block(0x5003, std::string(4, '\0'));
    table += Block(0x5003, std::string(4, '\0'));
    std::ofstream(made.folder + "/analysis.baf_idx", std::ios::binary) << index;
    std::ofstream(made.folder + "/analysis.baf_xtr", std::ios::binary) << table;
    data.close();
    KeepBlocks(made);
    return made;
  }();
  return analysis;
}

void ReadEverySpectrum(benchmark::State& state)
{
  const ReadingAnalysis& analysis = Reading();
  ZDAL::AIDA::BafReadCreatorSlot() = &ZDAL::AIDA::BAF::CBafReadAcqData::Create;
  ZDAL::AIDA::RegisterBafReader();
  size_t bytes = 0;
  // The caller's vectors are reused from spectrum to spectrum, as the floor reuses its buffer.
  std::vector<float> intensities;
  std::vector<double> masses;
  std::vector<double> peakIntensities, peakMasses;
  for (auto _ : state) {
    const auto acquired = ZDAL::AIDA::READ::IAcquiredData::Open(analysis.folder + "/analysis.baf");
    ZDAL::AIDA::READ::SpectrumList spectra;
    acquired->GetSpectra(spectra);
    if (spectra.size() != analysis.blocks.size()) state.SkipWithError("wrong number of spectra");
    for (const auto& spectrum : spectra) {
      ZDAL::NTB::CCalibrator calibrator(5);
      spectrum.second->GetParameter()->GetCalibrator(calibrator);
      const auto raw = spectrum.second->GetRawData();
      raw->GetIntensities(intensities);
      raw->GetMasses(masses);
      const auto peaks = spectrum.second->GetReducedData();
      peaks->GetIntensities(peakIntensities);
      peaks->GetMasses(peakMasses);
      bytes += intensities.size() * 4;
      benchmark::DoNotOptimize(masses.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(ReadEverySpectrum)->Unit(benchmark::kMillisecond);

// The floor: the bytes of every profile block read once.
void ReadProfileBlocksOnce(benchmark::State& state)
{
  const ReadingAnalysis& analysis = Reading();
  size_t bytes = 0;
  std::vector<char> buffer;
  for (auto _ : state) {
    std::ifstream in(analysis.folder + "/analysis.baf", std::ios::binary);
    for (const auto& block : analysis.blocks) {
      buffer.resize(block.second);
      in.seekg(static_cast<std::streamoff>(block.first));
      in.read(buffer.data(), static_cast<std::streamsize>(block.second));
      bytes += block.second - 44;
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(ReadProfileBlocksOnce)->Unit(benchmark::kMillisecond);

// The same analysis read as the engine reads it, through the plug-in's data source: the scan
// table, then every scan's points; counted as ReadEverySpectrum counts (four bytes for each
// intensity delivered), to set beside bench_yep_analysis's readings through the plug-in.
void ReadEverySpectrumThroughThePlugin(benchmark::State& state)
{
  zirido_bench::ReadThroughThePlugin(
      state, raxoeng::ds_zirido_baf_get_intf_factory(raxoeng::kInterfaceVersion, raxoeng::EventSocketPtr()),
      Reading().folder);
}
BENCHMARK(ReadEverySpectrumThroughThePlugin)->Unit(benchmark::kMillisecond);

}  // namespace
