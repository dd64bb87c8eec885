#pragma once

#include <cstdint>

namespace plat {
namespace cpu {

// The registers one CPUID instruction leaves behind.
struct CpuidRegisters {
  uint32_t eax = 0;
  uint32_t ebx = 0;
  uint32_t ecx = 0;
  uint32_t edx = 0;
};

// Which logical processors (bit i for processor i, 0 to 63) the process may run on, and which
// the system has online.
struct AffinityMasks {
  uint64_t process = 0;
  uint64_t system = 0;
};

// What processor detection asks of the machine. The machine's own implementation is
// hostProcessor(); tests put a fake in its place.
//
// Contract for implementations:
//  - cpuid runs the instruction on the processor the calling thread runs on; it gives false,
//    with all registers 0, when the machine has no CPUID or the leaf lies above the highest
//    leaf of its range (standard or extended) that the processor reports;
//  - affinityMasks gives false when the masks cannot be had; processors numbered 64 and
//    above are left out;
//  - pinCallingThread confines only the calling thread to one processor; the first pin of a
//    thread remembers the mask the thread had, and restoreCallingThread gives it back (it
//    does nothing when the thread was not pinned). Other threads are never confined;
//  - yield gives up the calling thread's time slice, so that a pinned thread moves to its
//    processor.
// Nothing is thrown.
class Processor {
 public:
  virtual ~Processor() = default;

  virtual bool cpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) = 0;
  virtual bool affinityMasks(AffinityMasks& masks) = 0;
  virtual bool pinCallingThread(int index) = 0;
  virtual void restoreCallingThread() = 0;
  virtual void yield() = 0;
};

// The machine this process runs on; one object for the life of the process, safe to use
// from several threads at once (the remembered masks are per thread).
Processor& hostProcessor();

}  // namespace cpu
}  // namespace plat
