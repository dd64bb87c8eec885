/*
 * Answers processor queries from CPUID, the scheduler calls and the kernel's online list. Affinity
 * sets are cut down to 64-bit masks, while pinning works on the full cpu_set_t. Pinning and
 * restoring share per-thread state: the first successful pin keeps the earlier mask, and restoring
 * applies it and clears the flag.
 */
#include "platform/cpu/host_processor.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define PLAT_CPU_HAS_CPUID 1
#else
#define PLAT_CPU_HAS_CPUID 0
#endif

namespace plat {
namespace cpu {
namespace {

constexpr int kMaskBits = 64;

// The mask a pinned thread had before its first pin.
thread_local bool tPinned = false;
thread_local cpu_set_t tSavedMask;

uint64_t lowBits(const cpu_set_t& set) {
  uint64_t mask = 0;
  for (int i = 0; i < kMaskBits; ++i) {
    if (CPU_ISSET(i, &set)) mask |= uint64_t{1} << i;
  }
  return mask;
}

void setRange(uint64_t& mask, long first, long last) {
  if (first < 0 || last < first) return;
  // The bound on i keeps the shift below 64: "62-70" sets only bits 62 and 63.
  for (long i = first; i <= last && i < kMaskBits; ++i) mask |= uint64_t{1} << i;
}

// A CPU list as the kernel writes it: "0-3,5,7-8".
bool parseCpuList(const std::string& text, uint64_t& mask) {
  // "0-3,5,7-8" gives 0xF, 0x20 and 0x180, together 0x1AF. Empty text sets nothing and returns
  // false, which sends onlineMask to its fallback.
  mask = 0;
  const char* p = text.c_str();
  bool any = false;
  while (*p != '\0' && *p != '\n') {
    char* end = nullptr;
    const long first = std::strtol(p, &end, 10);
    if (end == p) return false;
    long last = first;
    p = end;
    if (*p == '-') {
      last = std::strtol(p + 1, &end, 10);
      if (end == p + 1) return false;
      p = end;
    }
    setRange(mask, first, last);
    any = true;
    if (*p == ',') ++p;
  }
  return any;
}

bool onlineMask(uint64_t& mask) {
  if (FILE* file = std::fopen("/sys/devices/system/cpu/online", "r")) {
    char line[4096];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (read && parseCpuList(line, mask)) return true;
  }
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (count < 1) return false;
  // A failed parse may have left bits behind. The count is taken as processors 0 to count - 1, so
  // 4 gives 0xF.
  mask = 0;
  setRange(mask, 0, count - 1);
  return true;
}

}  // namespace

bool HostProcessor::cpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) {
  out = CpuidRegisters{};
#if PLAT_CPU_HAS_CPUID
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_count(leaf, subleaf, &a, &b, &c, &d) == 0) return false;
  out.eax = a;
  out.ebx = b;
  out.ecx = c;
  out.edx = d;
  return true;
#else
  (void)leaf;
  (void)subleaf;
  return false;
#endif
}

bool HostProcessor::affinityMasks(AffinityMasks& masks) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Pid 0 asks about the calling thread, so while it is pinned the process mask holds at most the
  // pinned processor's bit.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return false;
  uint64_t system = 0;
  if (!onlineMask(system)) return false;
  masks.process = lowBits(set);
  masks.system = system;
  return true;
}

bool HostProcessor::pinCallingThread(int index) {
  if (index < 0 || index >= CPU_SETSIZE) return false;
  // Saved on the first pin only: a second pin would otherwise save the one-processor mask, and
  // restoring would leave the thread confined.
  if (!tPinned) {
    CPU_ZERO(&tSavedMask);
    if (::sched_getaffinity(0, sizeof tSavedMask, &tSavedMask) != 0) return false;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(index, &one);
  if (::sched_setaffinity(0, sizeof one, &one) != 0) return false;
  tPinned = true;
  return true;
}

void HostProcessor::restoreCallingThread() {
  if (!tPinned) return;
  ::sched_setaffinity(0, sizeof tSavedMask, &tSavedMask);
  tPinned = false;
}

void HostProcessor::yield() { ::sched_yield(); }

Processor& hostProcessor() {
  static HostProcessor host;
  return host;
}

}  // namespace cpu
}  // namespace plat
