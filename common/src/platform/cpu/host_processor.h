#pragma once

#include "platform/cpu/processor.h"

namespace plat {
namespace cpu {

// The machine's processors as Linux gives them: CPUID through the compiler's <cpuid.h>,
// the process mask from sched_getaffinity of the calling thread, the system mask from the
// online processors (/sys/devices/system/cpu/online, else the count of online processors),
// pinning with sched_setaffinity and yielding with sched_yield.
class HostProcessor final : public Processor {
 public:
  bool cpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) override;
  bool affinityMasks(AffinityMasks& masks) override;
  bool pinCallingThread(int index) override;
  void restoreCallingThread() override;
  void yield() override;
};

}  // namespace cpu
}  // namespace plat
