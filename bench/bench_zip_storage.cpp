// ZIP storage speed: opening a project-sized archive and reading every member, opening every
// member of archives of 100 to 4,000 members (a member open must not cost in proportion to
// the members), writing and committing one, and refusing a member read of a damaged archive. All go through the
// storage's file handle, whose system calls are what these measure beside the inflating and
// deflating.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/file_path.h"
#include "pal/progress.h"
#include "zip_storage/storage.h"
#include "zip_storage/zip_error.h"

namespace {

constexpr int kMembers = 200;

PAL::FilePath posixPath(const std::string& text)
{
  return PAL::FilePath(std::wstring(text.begin(), text.end()), PAL::FilePath::kNameSpacePosix);
}

std::string memberBytes(int index)
{
  std::string bytes;
  bytes.reserve(4096);
  for (int line = 0; bytes.size() < 1000u + static_cast<unsigned>(index % 7) * 500u; ++line)
    bytes += "<peak mz=\"" + std::to_string(400.0 + index + line * 0.25) + "\" area=\"" +
             std::to_string(line * 17 + index) + "\"/>\n";
  return bytes;
}

std::wstring memberName(int index)
{
  return L"member_" + std::to_wstring(index);
}

void writeArchive(const std::string& path, int members = kMembers, bool small = false)
{
  zipstor::ZipStorage storage;
  storage.open(posixPath(path), zipstor::ZipStorage::Create);
  for (int i = 0; i < members; ++i) {
    const std::string bytes = small ? std::to_string(i * 7919) : memberBytes(i);
    auto stream = storage.openOutStream(memberName(i), -1);
    stream->write(bytes.data(), static_cast<unsigned>(bytes.size()));
    stream->close();
  }
  storage.commit(PAL::SmartPtr<PAL::Progress>());
  storage.close();
}

std::string archivePath(const char* role)
{
  return (std::filesystem::temp_directory_path() /
          ("bench_zip_storage." + std::to_string(::getpid()) + "." + role + ".zip"))
      .string();
}

const std::string& fixturePath()
{
  static const std::string path = [] {
    const std::string file = archivePath("read");
    writeArchive(file);
    std::atexit([] { std::filesystem::remove(fixturePath()); });
    return file;
  }();
  return path;
}

// Opens the archive read-only in a new storage and reads every one of its `members` members.
void readEveryMember(benchmark::State& state, const std::string& path, int members)
{
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    zipstor::ZipStorage storage;
    storage.open(posixPath(path), zipstor::ZipStorage::ReadOnly);
    size_t total = 0;
    for (int i = 0; i < members; ++i) {
      auto stream = storage.openInStream(memberName(i));
      while (unsigned n = stream->read(buffer.data(), static_cast<unsigned>(buffer.size()))) total += n;
      stream->close();
    }
    storage.close();
    benchmark::DoNotOptimize(total);
  }
}

void BM_ZipOpenAndReadEveryMember(benchmark::State& state)
{
  readEveryMember(state, fixturePath(), kMembers);
}
BENCHMARK(BM_ZipOpenAndReadEveryMember)->Unit(benchmark::kMillisecond);

// Archives of many small members, as a project gathers with its search-status summaries and
// their segments: every member opened and read once, by a new storage each time.
void BM_ZipOpenEveryMemberByCount(benchmark::State& state)
{
  const int members = static_cast<int>(state.range(0));
  const std::string path = archivePath(("count" + std::to_string(members)).c_str());
  writeArchive(path, members, true);
  readEveryMember(state, path, members);
  std::filesystem::remove(path);
  state.counters["members"] = members;
}
BENCHMARK(BM_ZipOpenEveryMemberByCount)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ZipWriteAndCommit(benchmark::State& state)
{
  const std::string path = archivePath("write");
  for (auto _ : state) writeArchive(path);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ZipWriteAndCommit)->Unit(benchmark::kMillisecond);

// A small archive whose one central entry claims an extra field of 65535 bytes, running past
// the central directory and the end of the file: each member read costs what the look at
// that entry costs (the counter "refused" tells whether the read was refused, 1, or went
// through, 0).
const std::string& damagedPath()
{
  static const std::string path = [] {
    const std::string file = archivePath("damaged");
    {
      zipstor::ZipStorage storage;
      storage.open(posixPath(file), zipstor::ZipStorage::Create);
      auto stream = storage.openOutStream(L"member", -1);
      stream->write("content", 7);
      stream->close();
      storage.commit(PAL::SmartPtr<PAL::Progress>());
    }
    std::string bytes;
    {
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t endRecord = bytes.size() - 22;
    const auto at = [&](size_t offset) { return static_cast<unsigned char>(bytes[offset]); };
    const size_t directory = at(endRecord + 16) | at(endRecord + 17) << 8 | at(endRecord + 18) << 16 |
                             static_cast<size_t>(at(endRecord + 19)) << 24;
    const size_t lastEntry = directory + 46 + (at(directory + 28) | at(directory + 29) << 8) +
                             (at(directory + 30) | at(directory + 31) << 8) +
                             (at(directory + 32) | at(directory + 33) << 8);
    bytes[lastEntry + 30] = '\xFF';
    bytes[lastEntry + 31] = '\xFF';
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    std::atexit([] { std::filesystem::remove(damagedPath()); });
    return file;
  }();
  return path;
}

void BM_ZipMemberReadOfDamagedCentralEntry(benchmark::State& state)
{
  const std::string& path = damagedPath();
  zipstor::ZipStorage storage;
  storage.open(posixPath(path), zipstor::ZipStorage::ReadOnly);
  int64_t refused = 0;
  for (auto _ : state) {
    try {
      storage.openInStream(L"member")->close();
    } catch (const zipstor::ZipError&) {
      ++refused;
    }
  }
  storage.close();
  state.counters["refused"] = benchmark::Counter(static_cast<double>(refused), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ZipMemberReadOfDamagedCentralEntry)->Unit(benchmark::kMillisecond);

}  // namespace
