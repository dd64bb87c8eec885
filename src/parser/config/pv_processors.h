#pragma once

#include <cstdint>
#include <string>

#include "core/pv_errors.h"

namespace plat {
namespace cpu {
class Processor;
}
}  // namespace plat

namespace halvorn {

// The processors of the machine the library runs on: how many the system has and how many
// (and which) the process may use, how many physical packages, logical processors per package
// and cores per package there are, whether hyper-threading is present and on, and two short
// texts naming the processor and its threading.
//
// Everything is worked out once, on construction and again on defaultValues, from the affinity
// masks and CPUID: when the processor reports more than one logical processor per package, the
// calling thread (only it) is pinned to each processor of the process in turn to read that
// processor's APIC identifier, and its mask is given back afterwards. The one failure, masks
// that cannot be had, records 261; the other results are then still worked out. Masks and the
// logical-to-physical map cover processors 0 to 63.
class pv_processors : public pv_errors {
 public:
  enum HYPERTHREADING {
    HT_NOT_IN_CPU = 0,
    HT_ENABLED = 1,
    HT_DISABLED_IN_CPU = 2,
    HT_DISABLED_IN_BIOS = 3,
    HT_CANNOT_DETECT = 4,
  };
  static constexpr int kMapSize = 64;

  // Detects on this machine. The two arguments are only kept and copied.
  pv_processors(bool flag, int count);
  // Detects through `processor`, which must outlive this object and its copies.
  pv_processors(bool flag, int count, plat::cpu::Processor& processor);
  // Takes over the other's results without detecting; the errors are not copied.
  pv_processors(const pv_processors& src);
  pv_processors& operator=(const pv_processors& src);
  virtual ~pv_processors();

  void copyFrom(const pv_processors* src);
  // Clears the errors, resets every result and detects again.
  void defaultValues();

  int getNumOnSystem() const;
  int getNumAvailableToProcess() const;
  bool isProcessAffinitySupported() const;
  bool isUseProcessesNotThreads() const;
  unsigned long long getWhichAvailableForParvex() const;
  int getNumPhysicalOnSystem() const;
  HYPERTHREADING getHyperThreadingState() const;
  int getNumLogicalPerPhysical() const;
  int getNumCores(int unused) const;
  std::string getProcessorName() const;
  std::string getMultithreadedName() const;
  unsigned long long getHyperThreadedCPUsMask() const;
  // -1 for an index outside 0 to 63 or a processor whose package is not known.
  int getPhysicalFromLogical(int index) const;
  // The APIC identifier of the processor the calling thread runs on (CPUID leaf 1), split
  // into the logical identifier within its package and the package identifier by the
  // number of bits that the logical processors per package need.
  unsigned char GetAPIC_ID(unsigned char& logical, unsigned char& physical);

 private:
  enum class Vendor { Unknown, Intel, Amd };

  void resetResults();
  void detect();
  void checkProcessorsAvailable();
  bool getIntelHyperThreadingInfo();
  bool identifyIntel(uint32_t highestLeaf, uint32_t leaf1Edx);
  bool identifyAmd();
  bool setLogicalToPhysicalUsingAffinity(bool& found);
  bool setLogicalToPhysicalWithoutAffinity(bool& found);
  void SMTOnPower5();
  void applySiblings();
  void nameProcessor();

  int32_t numOnSystem_ = 0;
  int32_t numPhysical_ = 0;
  int32_t numAvailable_ = 0;
  bool processAffinitySupported_ = true;
  bool useProcessesNotThreads_ = false;
  uint64_t availableMask_ = 0;
  HYPERTHREADING htState_ = HT_NOT_IN_CPU;
  int32_t logicalPerPhysical_ = 1;
  int16_t logicalToPhysical_[kMapSize];
  uint64_t hyperThreadedMask_ = 0;
  int32_t constructionCount_ = 0;
  bool constructionFlag_ = false;
  std::string processorName_;
  std::string multithreadedName_;
  int32_t numCores_ = 1;
  Vendor vendor_ = Vendor::Unknown;
  plat::cpu::Processor* processor_ = nullptr;
};

}  // namespace halvorn
