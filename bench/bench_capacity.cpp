// The capacity table, data readers: for each reader the largest valid input its users have,
// made in a temporary folder, read whole in a fresh process of this program (so that nothing
// of the making counts), with that process's peak resident memory above what it held before
// the read, and the read's wall and processor time.
//
//   bench_capacity [ROW [SIZE]]     every row at its full size, or one row at SIZE
//
// Rows (SIZE, its unit, the full size):
//   project   data files of one project, opened read-only with its records        10000
//   archive   peak lists of one peak-list archive (8 peaks each), read whole    1000000
//   method    MiB of one method file, loaded by the method-file reader               64
//   windows   zero-suppressed MS/MS windows of one precursor in one mzXML run,
//             opened and summed into one peak list by the peak-detection job       6400
//   mzxml     MiB of one mzXML run, its scan table and every spectrum read         2048
//
// Each row prints: reader, size, input MB (for the project its document, the archive holds it
// compressed), "read" or "refused" with what it read or the reason, peak MB, peak over input,
// wall seconds, processor seconds. The temporary folder
// (under TMPDIR, else /tmp) is removed after the row. A run of the whole table needs about
// 3 GB of disk and a few GB of memory; CI never runs it (benchmarks are built, not run).

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "../tests/support/capacity_inputs.h"
#include "eng/datasource_params.h"
#include "eng/ds_colln.h"
#include "eng/ds_spec.h"
#include "eng/feature_flags.h"
#include "eng/peak_detector.h"
#include "eng/peak_list_colln.h"
#include "ntb/xml_navigator.h"
#include "pal/code_cvt.h"
#include "pal/exception.h"
#include "pal/file_path.h"

extern char** environ;

namespace {

using capacity::posixPath;

std::string errorText(const PAL::Exception& e) { return PAL::toUtf8(e.text()); }

// ---- method file: parameters of an acquisition method -----------------------------------------

// Exactly `mebibytes` MiB: parameters of 70 to 90 bytes, blanks to fill the last line.
std::size_t makeMethod(const std::string& path, std::size_t mebibytes)
{
  std::ofstream out(path, std::ios::binary);
  const std::size_t bytes = mebibytes << 20;
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FASTCalib version=\"2\">\n";
  const std::string tail = "</FASTCalib>\n";
  out << head;
  std::size_t written = head.size();
  char line[160];
  for (std::size_t i = 0;; ++i) {
    const int n = std::snprintf(line, sizeof line,
                                " <Parameter id=\"%zu\"><Name>Segment %zu voltage</Name><Value>%zu.25</Value></Parameter>\n",
                                i, i % 97, 1000 + i % 5000);
    if (written + static_cast<std::size_t>(n) + tail.size() > bytes) break;
    out.write(line, n);
    written += static_cast<std::size_t>(n);
  }
  out << std::string(bytes - written - tail.size(), ' ') << tail;
  return bytes;
}

std::string readMethod(const std::string& path)
{
  if (!ZDAL::AIDA::CXmlNavigator().Load(path)) throw std::runtime_error("the method-file reader refused the file");
  return "loaded";
}

// ---- the peak-detection job over a sum of windows ----------------------------------------------

std::size_t makeWindows(const std::string& path, std::size_t windows)
{
  std::ofstream out(path, std::ios::binary);
  golden_runs::writeAdjacentWindowsRun(out, static_cast<int>(windows));
  return static_cast<std::size_t>(out.tellp());
}

std::string sumWindows(const std::string& path)
{
  PAL::SmartPtr<raxoeng::DataSourceCollection> sources(new raxoeng::DataSourceCollection());
  raxoeng::DataSourceSpec spec(raxoeng::raxoDataSourceFormatMzXML, posixPath(path), 1, raxoeng::DataSourceParams());
  sources->open(spec, {}, {});
  // The windows' data lie every 0.005 Da: regridded at 1,000 points per Da.
  raxoeng::ProcOpts options;
  options.setRegriddingPointsPerDa(raxoeng::optionScanType(1), 1000);
  raxoeng::PeakDetector detector;
  detector.start(sources->scans(), options, raxoeng::FeatureFlags(false), {}, {});
  while (detector.status() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  detector.rethrowLastError();
  const auto lists = detector.results();
  if (!lists) throw std::runtime_error("the job gave no peak lists");
  std::size_t peaks = 0;
  for (const auto& list : lists->lists()) peaks += list->peaks()->peaks().size();
  return std::to_string(lists->count()) + " lists, " + std::to_string(peaks) + " peaks";
}

// ---- the table --------------------------------------------------------------------------------

struct Row {
  const char* name;
  const char* reader;
  const char* unit;
  std::size_t fullSize;
  std::function<std::size_t(const std::string& path, std::size_t size)> make;  // the bytes read
  std::function<std::string(const std::string& path)> read;
};

const Row kRows[] = {
    {"project", "project (Project::open, read-only)", "data files", 10000, capacity::makeProject, capacity::readProject},
    {"archive", "peak-list archive (PklArchiveReader)", "lists", 1000000, capacity::makeArchive, capacity::readArchive},
    {"method", "method file (CXmlNavigator::Load)", "MiB", 64, makeMethod, readMethod},
    {"windows", "sum of windows with gaps (mzXML + peak job)", "windows", 6400, makeWindows, sumWindows},
    {"mzxml", "mzXML run (scan table and every spectrum)", "MiB", 2048,
     [](const std::string& path, std::size_t size) { return capacity::makeMzXml(path, size); }, capacity::readMzXml},
};

long statusKB(const char* field)
{
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string wanted = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.compare(0, wanted.size(), wanted) == 0) return std::atol(line.c_str() + wanted.size());
  return 0;
}

double processorSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// In the fresh process that measures a row: reads the input and writes one line to standard
// output, "read|refused <what> <peak KB above the start> <wall s> <processor s>", tab-separated.
int readAndReport(const Row& row, const std::string& input)
{
  const long before = statusKB("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = processorSeconds();
  std::string outcome;
  try {
    outcome = "read\t" + row.read(input);
  } catch (const PAL::Exception& e) {
    outcome = "refused\t" + errorText(e);
  } catch (const std::exception& e) {
    outcome = std::string("refused\t") + e.what();
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = processorSeconds() - cpuStart;
  for (char& c : outcome)
    if (c == '\n' || c == '\t') c = ' ';
  outcome.replace(outcome.find(' '), 1, "\t");
  std::printf("%s\t%ld\t%.2f\t%.2f\n", outcome.c_str(), statusKB("VmHWM") - before, wall, cpu);
  return 0;
}

// Reads the input in a fresh process of this program (started again with "--read ROW PATH"),
// so that the peak holds nothing of the making of the input; returns its line.
std::string measure(const Row& row, const std::string& input)
{
  int fds[2];
  if (::pipe(fds) != 0) return "failed\tno pipe\t0\t0\t0";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string program = "/proc/self/exe", flag = "--read", name = row.name, path = input;
  char* const argv[] = {&program[0], &flag[0], &name[0], &path[0], nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string line;
  char buffer[512];
  for (ssize_t n; spawned == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    line.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (spawned == 0) ::waitpid(pid, &status, 0);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line.empty() ? "failed\tthe reading process ended without a result\t0\t0\t0" : line;
}

void runRow(const Row& row, std::size_t size)
{
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/bench_capacity.XXXXXX";
  if (::mkdtemp(&pattern[0]) == nullptr) {
    std::printf("%s\tfailed: no temporary folder\n", row.name);
    return;
  }
  const std::string folder = pattern;
  ::mkdir((folder + "/registry").c_str(), 0700);
  ::setenv("HALVORN_REGISTRY_DIR", (folder + "/registry").c_str(), 0);
  const std::string input = folder + "/input";
  const std::size_t bytes = row.make(input, size);
  std::error_code ignored;
  const std::string result = measure(row, input);
  // outcome \t what \t peak KB \t wall \t cpu
  std::istringstream fields(result);
  std::string outcome, what, peak, wall, cpu;
  std::getline(fields, outcome, '\t');
  std::getline(fields, what, '\t');
  std::getline(fields, peak, '\t');
  std::getline(fields, wall, '\t');
  std::getline(fields, cpu, '\t');
  const double peakMB = std::atof(peak.c_str()) / 1024.0;
  const double inputMB = static_cast<double>(bytes) / (1024.0 * 1024.0);
  std::printf("%-44s %8zu %-10s %10.1f MB  %-8s %-40s peak %8.1f MB  peak/input %6.2f  wall %8s s  cpu %8s s\n",
              row.reader, size, row.unit, inputMB, outcome.c_str(), what.substr(0, 120).c_str(), peakMB,
              inputMB > 0 ? peakMB / inputMB : 0.0, wall.c_str(), cpu.c_str());
  std::fflush(stdout);
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc == 4 && std::strcmp(argv[1], "--read") == 0) {
    for (const Row& row : kRows)
      if (std::strcmp(argv[2], row.name) == 0) return readAndReport(row, argv[3]);
    return 2;
  }
  if (argc > 3) {
    std::fprintf(stderr, "usage: %s [project|archive|method|windows|mzxml [SIZE]]\n", argv[0]);
    return 2;
  }
  bool any = false;
  for (const Row& row : kRows) {
    if (argc >= 2 && std::strcmp(argv[1], row.name) != 0) continue;
    any = true;
    const std::size_t size = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : row.fullSize;
    try {
      runRow(row, size);
    } catch (const PAL::Exception& e) {
      std::printf("%s\tthe input could not be made: %s\n", row.name, errorText(e).c_str());
    } catch (const std::exception& e) {
      std::printf("%s\tthe input could not be made: %s\n", row.name, e.what());
    }
  }
  if (!any) {
    std::fprintf(stderr, "no row named %s\n", argv[1]);
    return 2;
  }
  return 0;
}
