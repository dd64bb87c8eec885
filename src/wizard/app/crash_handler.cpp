#include "app/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "app/private_folder.h"
#include "pal/regular_file.h"

extern char** environ;

namespace wizard {

namespace {

constexpr std::size_t kPathCapacity = 4096;
constexpr std::size_t kMessageCapacity = 8192;
constexpr int kFramesMax = 64;
// Every signal whose default action ends the process with a core dump because the process
// failed: the faults, an abort, SIGTRAP (which GLib raises on its fatal errors), a bad system
// call, the CPU and file size limits. SIGQUIT (Ctrl-\ in a terminal) is a person's quit, no
// failure: the wizard closes on it as on SIGTERM, with no report.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};

constexpr const char* kNoticeName = ".crash";

// Everything the handler reads, filled at installation.
char gReportPath[kPathCapacity] = {};
char gNoticePath[kPathCapacity] = {};
char gReporterPath[kPathCapacity] = {};
char gReporterOption[32] = {};
char gSavedMessage[kMessageCapacity] = {};
char gCreateFailedMessage[kMessageCapacity] = {};
char gNotice[kMessageCapacity] = {};  // composed in the handler
int32_t gMinidumpType = 1;
// The prefix of the messages on standard error ("ParvexWizard: "), left out of the notice.
std::size_t gPrefixLength = 0;

void writeText(int fd, const char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0) {
    const ssize_t written = ::write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Writes `value` in the given base (10 or 16) without the C library's formatting.
void writeNumber(int fd, unsigned long long value, unsigned base) {
  char digits[32];
  int position = sizeof(digits) - 1;
  digits[position] = '\0';
  do {
    digits[--position] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0 && position > 0);
  writeText(fd, digits + position);
}

void writeReport(int fd, int signal, const siginfo_t* info) {
  writeText(fd, "ParvexWizard crash report\nsignal: ");
  writeNumber(fd, static_cast<unsigned>(signal), 10);
  writeText(fd, "\naddress: 0x");
  writeNumber(fd, reinterpret_cast<std::uintptr_t>(info == nullptr ? nullptr : info->si_addr), 16);
  writeText(fd, "\nthread: ");
  writeNumber(fd, static_cast<unsigned long long>(::syscall(SYS_gettid)), 10);
  writeText(fd, "\ndump type: ");
  if (gMinidumpType < 0) writeText(fd, "-");
  writeNumber(fd, static_cast<unsigned long long>(gMinidumpType < 0 ? -static_cast<long long>(gMinidumpType)
                                                                    : gMinidumpType),
              10);
  writeText(fd, "\nbacktrace:\n");
  void* frames[kFramesMax];
  const int count = ::backtrace(frames, kFramesMax);
  ::backtrace_symbols_fd(frames, count, fd);
}

// A planted file or link at the report's name is removed first; the report is then created
// new, refusing to follow a link that appears in between.
int createReport() {
  ::unlink(gReportPath);
  return ::open(gReportPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Appends `text` to gNotice, cut at its capacity.
void appendNotice(const char* text) {
  std::size_t length = std::strlen(gNotice);
  while (*text != '\0' && length + 1 < kMessageCapacity) gNotice[length++] = *text++;
  gNotice[length] = '\0';
}

void appendNoticeNumber(unsigned value) {
  char digits[16];
  int position = sizeof(digits) - 1;
  digits[position] = '\0';
  do {
    digits[--position] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && position > 0);
  appendNotice(digits + position);
}

// Leaves the notice for the reporter or the next start, then starts the reporter in a process
// of its own. The process is made with the raw system call: the C library's fork runs
// handlers that take locks the crashed thread may hold.
void leaveNotice() {
  ::unlink(gNoticePath);
  const int fd = ::open(gNoticePath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  writeText(fd, gNotice);
  ::close(fd);
  if (gReporterPath[0] == '\0') return;
#ifdef SYS_fork
  const long child = ::syscall(SYS_fork);
#else
  const long child = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
#endif
  if (child != 0) return;
  char* const arguments[] = {gReporterPath, gReporterOption, gNoticePath, nullptr};
  ::execve(gReporterPath, arguments, environ);
  ::_exit(127);
}

void handleCrash(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  const int fd = createReport();
  gNotice[0] = '\0';
  if (fd < 0) {
    const int failure = errno;
    writeText(STDERR_FILENO, gCreateFailedMessage);
    writeNumber(STDERR_FILENO, static_cast<unsigned>(failure), 10);
    writeText(STDERR_FILENO, ")\n");
    appendNotice(gCreateFailedMessage + gPrefixLength);
    appendNoticeNumber(static_cast<unsigned>(failure));
    appendNotice(")");
  } else {
    writeReport(fd, signal, info);
    ::close(fd);
    writeText(STDERR_FILENO, gSavedMessage);
    appendNotice(gSavedMessage + gPrefixLength);
  }
  leaveNotice();
  errno = savedErrno;
  // The default action of the signal ends the process once the handler returns or at once.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signal, &defaultAction, nullptr);
  ::raise(signal);
}

void copyText(char* target, std::size_t capacity, const std::string& text) {
  const std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(target, text.data(), length);
  target[length] = '\0';
}

void installAlternateStack() {
  static std::vector<char> stack(static_cast<std::size_t>(SIGSTKSZ) < 65536 ? 65536 : SIGSTKSZ);
  stack_t alternate {};
  alternate.ss_sp = stack.data();
  alternate.ss_size = stack.size();
  ::sigaltstack(&alternate, nullptr);
}

}  // namespace

void CrashHandler::install(const std::string& folder, int32_t minidumpType, const std::string& reporter) {
  // The folder rule of the instance folder: wherever the wizard may start, its crash is reported.
  const std::string prepared = PrivateFolder::ownFolder(folder);
  const std::string path = prepared + "/" + kProgramName + ".dmp";
  copyText(gReportPath, kPathCapacity, path);
  copyText(gNoticePath, kPathCapacity, prepared + "/" + kProgramName + kNoticeName);
  copyText(gReporterPath, kPathCapacity, reporter);
  copyText(gReporterOption, sizeof gReporterOption, kReporterOption);
  gPrefixLength = std::strlen(kProgramName) + 2;
  copyText(gSavedMessage, kMessageCapacity,
           std::string(kProgramName) + ": " + kUserMessage + " A crash dump file has been saved in '" + path + "'\n");
  copyText(gCreateFailedMessage, kMessageCapacity,
           std::string(kProgramName) + ": " + kUserMessage + " Failed to create crash dump file '" + path + "' (error ");
  gMinidumpType = minidumpType;

  // The first backtrace loads the unwinder; later ones inside the handler then allocate nothing.
  void* frames[1];
  ::backtrace(frames, 1);
  installAlternateStack();

  struct sigaction action {};
  action.sa_sigaction = &handleCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  ::sigemptyset(&action.sa_mask);
  // A signal ignored at the start (SIGQUIT for a background command of a shell) stays ignored.
  for (const int signal : kSignals)
    if (!ignoredAtStart(signal)) ::sigaction(signal, &action, nullptr);
}

bool CrashHandler::ignoredAtStart(int signal) {
  // Read once, before any handler of the program's own replaces what the start left.
  static const std::vector<bool> ignored = [] {
    std::vector<bool> found(NSIG, false);
    for (int each = 1; each < NSIG; ++each) {
      struct sigaction current {};
      found[static_cast<std::size_t>(each)] = ::sigaction(each, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
    }
    return found;
  }();
  return signal > 0 && signal < NSIG && ignored[static_cast<std::size_t>(signal)];
}

std::string CrashHandler::reportPath() { return gReportPath; }

std::string CrashHandler::noticePath() { return gNoticePath; }

std::string CrashHandler::takeNotice(const std::string& path) {
  // Only a regular file is a notice: a named pipe put in its place is never waited on.
  const int fd = PAL::openRegularFile(path, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return std::string();
  std::string text;
  char buffer[1024];
  ssize_t got = 0;
  while (text.size() < kMessageCapacity && (got = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  ::unlink(path.c_str());
  // The message ends with the line feed written for standard error.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  return text;
}

}  // namespace wizard
