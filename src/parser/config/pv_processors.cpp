/*
 * Probes the machine's processors through CPUID and thread affinity and keeps the result for the
 * getters. Construction (other than by copy) and defaultValues clear the old result and run
 * detect, which counts the processors in the affinity masks, reads vendor and core count and,
 * where a package may hold several logical processors, pins the calling thread to each in turn to
 * learn its package. The steps share member fields and depend on their order: the logical count
 * from CPUID decides how an APIC identifier is split, and applySiblings later replaces it with a
 * measured one.
 */
#include "config/pv_processors.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/cpu/processor.h"

namespace halvorn {
namespace {

constexpr uint32_t kHyperThreadingBit = 1u << 28;  // leaf 1 EDX: more than one logical per package

// The shift is done in 64 bits because an int could not hold processors 32 and up; i must lie in 0
// .. 63.
uint64_t bit(int i) { return uint64_t{1} << i; }

// CPUID leaf 0 spreads the twelve vendor characters over EBX, EDX and ECX in that order, hence the
// order of the parameters. Four bytes of each are compared, without a terminator.
bool vendorIs(const plat::cpu::CpuidRegisters& leaf0, const char* ebx, const char* edx, const char* ecx) {
  return std::memcmp(&leaf0.ebx, ebx, 4) == 0 && std::memcmp(&leaf0.edx, edx, 4) == 0 &&
         std::memcmp(&leaf0.ecx, ecx, 4) == 0;
}

const char* stateText(pv_processors::HYPERTHREADING state) {
  switch (state) {
    case pv_processors::HT_NOT_IN_CPU: return "No hyper-threading in cpu";
    case pv_processors::HT_ENABLED: return "hyper-threading enabled";
    case pv_processors::HT_DISABLED_IN_CPU: return "hyper-threading disabled in cpu";
    case pv_processors::HT_DISABLED_IN_BIOS: return "hyper-threading disabled in bios";
    case pv_processors::HT_CANNOT_DETECT: return "Cannot detect hyper-threading";
  }
  return "";
}

std::string coreText(int cores) {
  switch (cores) {
    case 1: return "single core";
    case 2: return "dual core";
    case 4: return "quad core";
    default: return std::to_string(cores) + " core";
  }
}

// The number of bits that `count` logical identifiers need: the smallest k with 2^k >= count.
int bitsFor(int count) {
  // For 6 the loop passes 1, 2 and 4 and stops at 8, giving 3; for 1 it gives 0. The cap is 8
  // because the APIC identifier split with it is one byte.
  int k = 0;
  while (k < 8 && (1 << k) < count) ++k;
  return k;
}

}  // namespace

pv_processors::pv_processors(bool flag, int count) : pv_processors(flag, count, plat::cpu::hostProcessor()) {}

// Detection runs inside the constructor, so the calling thread may be pinned for a while. The
// processor object is kept by pointer and must outlive this object and its copies.
pv_processors::pv_processors(bool flag, int count, plat::cpu::Processor& processor)
    : constructionCount_(count), constructionFlag_(flag), processor_(&processor) {
  defaultValues();
}

pv_processors::pv_processors(const pv_processors& src) : pv_errors() { copyFrom(&src); }

pv_processors& pv_processors::operator=(const pv_processors& src) {
  copyFrom(&src);
  return *this;
}

pv_processors::~pv_processors() = default;

// Takes over the finished results without touching the hardware. The error list is not copied.
void pv_processors::copyFrom(const pv_processors* src) {
  if (src == nullptr || src == this) return;
  numOnSystem_ = src->numOnSystem_;
  numPhysical_ = src->numPhysical_;
  numAvailable_ = src->numAvailable_;
  processAffinitySupported_ = src->processAffinitySupported_;
  useProcessesNotThreads_ = src->useProcessesNotThreads_;
  availableMask_ = src->availableMask_;
  htState_ = src->htState_;
  logicalPerPhysical_ = src->logicalPerPhysical_;
  std::copy(src->logicalToPhysical_, src->logicalToPhysical_ + kMapSize, logicalToPhysical_);
  hyperThreadedMask_ = src->hyperThreadedMask_;
  constructionCount_ = src->constructionCount_;
  constructionFlag_ = src->constructionFlag_;
  processorName_ = src->processorName_;
  multithreadedName_ = src->multithreadedName_;
  numCores_ = src->numCores_;
  vendor_ = src->vendor_;
  processor_ = src->processor_;
}

// Probes again rather than setting fixed values; resetResults must come first because the
// detection steps add to counters, masks and names.
void pv_processors::defaultValues() {
  clearAllErrors();
  resetResults();
  detect();
}

void pv_processors::resetResults() {
  numOnSystem_ = 0;
  numPhysical_ = 0;
  numAvailable_ = 0;
  processAffinitySupported_ = true;
  useProcessesNotThreads_ = false;
  availableMask_ = 0;
  htState_ = HT_NOT_IN_CPU;
  logicalPerPhysical_ = 1;
  std::fill(logicalToPhysical_, logicalToPhysical_ + kMapSize, int16_t{-1});
  hyperThreadedMask_ = 0;
  processorName_.clear();
  multithreadedName_.clear();
  numCores_ = 1;
  vendor_ = Vendor::Unknown;
}

void pv_processors::detect() {
  if (processor_ == nullptr) return;
  checkProcessorsAvailable();
  const bool hyperThreadingInCpu = getIntelHyperThreadingInfo();
  if (!hyperThreadingInCpu) {
    htState_ = HT_NOT_IN_CPU;
  } else if (logicalPerPhysical_ == 1) {
    htState_ = HT_DISABLED_IN_CPU;
  } else {
    bool found = false;
    const bool ran = setLogicalToPhysicalUsingAffinity(found);
    if (found) {
      applySiblings();
    } else {
      // No processor showed a nonzero position in its package, so the CPUID count is dropped. For
      // Intel the state tells a probe that ran and found no siblings from one that could not run;
      // other vendors keep the state set by resetResults.
      logicalPerPhysical_ = 1;
      if (vendor_ == Vendor::Intel) htState_ = ran ? HT_DISABLED_IN_BIOS : HT_CANNOT_DETECT;
    }
  }
  nameProcessor();
}

void pv_processors::checkProcessorsAvailable() {
  plat::cpu::AffinityMasks masks;
  // On failure the counts and the mask stay 0, and detect still goes on to CPUID.
  if (!processor_->affinityMasks(masks)) {
    errs_.setError(261);
    return;
  }
  // All 64 bits: a machine with more than 32 processors is counted whole.
  for (int i = 0; i < kMapSize; ++i) {
    if (masks.process & bit(i)) {
      availableMask_ |= bit(i);
      ++numAvailable_;
    }
    if (masks.system & bit(i)) {
      ++numOnSystem_;
      // Provisional: each logical processor counts as a package until applySiblings puts in the
      // number of distinct packages.
      ++numPhysical_;
    }
  }
}

// Identifies the vendor, the cores per package and the logical processors per package; true
// when the processor can run more than one thread per package.
bool pv_processors::getIntelHyperThreadingInfo() {
  plat::cpu::CpuidRegisters leaf0;
  if (!processor_->cpuid(0, 0, leaf0)) return false;
  plat::cpu::CpuidRegisters leaf1;
  processor_->cpuid(1, 0, leaf1);
  if (leaf1.edx & kHyperThreadingBit) logicalPerPhysical_ = static_cast<int32_t>((leaf1.ebx >> 16) & 0xFF);
  if (vendorIs(leaf0, "Genu", "ineI", "ntel")) return identifyIntel(leaf0.eax, leaf1.edx);
  if (vendorIs(leaf0, "Auth", "enti", "cAMD")) return identifyAmd();
  return false;
}

bool pv_processors::identifyIntel(uint32_t highestLeaf, uint32_t leaf1Edx) {
  vendor_ = Vendor::Intel;
  if (highestLeaf >= 4) {
    plat::cpu::CpuidRegisters leaf4;
    // The field holds the count less one: 3 means 4 cores.
    if (processor_->cpuid(4, 0, leaf4)) numCores_ = static_cast<int32_t>((leaf4.eax >> 26) & 0x3F) + 1;
  }
  // Multi-core packages set this bit too, so true only means that siblings are worth looking for;
  // applySiblings decides whether they are threads or cores.
  return (leaf1Edx & kHyperThreadingBit) != 0;
}

bool pv_processors::identifyAmd() {
  vendor_ = Vendor::Amd;
  plat::cpu::CpuidRegisters extended;
  if (processor_->cpuid(0x80000000u, 0, extended) && extended.eax != 0) {
    plat::cpu::CpuidRegisters leaf;
    if (processor_->cpuid(0x80000008u, 0, leaf)) numCores_ = static_cast<int32_t>(leaf.ecx & 0x0F) + 1;
  }
  return numCores_ > 1;
}

// Pins the calling thread to each processor of the process in turn and reads its APIC
// identifier. Runs only when the process may use every processor of the system; false when
// it did not run.
bool pv_processors::setLogicalToPhysicalUsingAffinity(bool& found) {
  found = false;
  plat::cpu::AffinityMasks masks;
  if (!processor_->affinityMasks(masks) || masks.process != masks.system) return false;
  // The limit i < kMapSize is tested first, so bit is not called with 64; the second test ends the
  // loop past the highest processor of the mask.
  for (int i = 0; i < kMapSize && bit(i) <= masks.process; ++i) {
    if (!(masks.process & bit(i))) continue;
    // A processor that cannot be pinned keeps -1 in the map, and applySiblings then takes it out
    // of the available mask.
    if (!processor_->pinCallingThread(i)) continue;
    processor_->yield();
    unsigned char logical = 0;
    unsigned char physical = 0;
    // CPUID answers for the processor it runs on, so this has to follow the pinning. With two
    // packages of two, identifiers 0, 1, 2, 3 give packages 0, 0, 1, 1 and set bits 1 and 3 in the
    // mask.
    GetAPIC_ID(logical, physical);
    logicalToPhysical_[i] = physical;
    if (logical != 0) {
      hyperThreadedMask_ |= bit(i);
      found = true;
    }
  }
  // Without this the caller's thread would stay bound to the last processor probed.
  processor_->restoreCallingThread();
  return true;
}

bool pv_processors::setLogicalToPhysicalWithoutAffinity(bool& found) {
  found = false;
  return true;
}

void pv_processors::SMTOnPower5() {}

void pv_processors::applySiblings() {
  std::set<int16_t> packages;
  for (int i = 0; i < kMapSize; ++i) {
    if (logicalToPhysical_[i] == -1) {
      availableMask_ &= ~bit(i);
    } else {
      packages.insert(logicalToPhysical_[i]);
    }
  }
  numPhysical_ = static_cast<int32_t>(packages.size());
  // The divisor is at least 1, since detect calls this only after a sibling was found and its
  // package stored.
  logicalPerPhysical_ = numOnSystem_ / numPhysical_;
  if (vendor_ == Vendor::Intel) {
    // Two packages of 4 cores showing 16 processors give 8 per package, more than the cores, so
    // threads are on; showing 8 they give 4, and the siblings are just cores.
    htState_ = logicalPerPhysical_ > numCores_ ? HT_ENABLED : HT_DISABLED_IN_BIOS;
  } else {
    htState_ = HT_NOT_IN_CPU;
  }
}

// Runs last in detect because the Intel text contains the final state, as in "hyper-threading
// enabled, quad core".
void pv_processors::nameProcessor() {
  switch (vendor_) {
    case Vendor::Unknown:
      processorName_.clear();
      return;
    case Vendor::Intel:
      processorName_ = "Intel";
      multithreadedName_ = stateText(htState_);
      if (!multithreadedName_.empty()) multithreadedName_ += ", ";
      multithreadedName_ += coreText(numCores_);
      return;
    case Vendor::Amd:
      processorName_ = "AMD";
      multithreadedName_ += coreText(numCores_);
      return;
  }
}

unsigned char pv_processors::GetAPIC_ID(unsigned char& logical, unsigned char& physical) {
  plat::cpu::CpuidRegisters leaf1;
  if (processor_ != nullptr) processor_->cpuid(1, 0, leaf1);
  const unsigned char id = static_cast<unsigned char>(leaf1.ebx >> 24);
  // The low k bits are the position within the package, the rest the package number: with 6
  // logical per package k is 3, and identifier 11 splits into position 3 of package 1. This needs
  // the count from CPUID, before applySiblings overwrites it.
  const int k = bitsFor(logicalPerPhysical_);
  logical = static_cast<unsigned char>(id & ((1u << k) - 1));
  physical = k >= 8 ? 0 : static_cast<unsigned char>(id >> k);
  return id;
}

int pv_processors::getNumOnSystem() const { return numOnSystem_; }
int pv_processors::getNumAvailableToProcess() const { return numAvailable_; }
bool pv_processors::isProcessAffinitySupported() const { return processAffinitySupported_; }
bool pv_processors::isUseProcessesNotThreads() const { return useProcessesNotThreads_; }
unsigned long long pv_processors::getWhichAvailableForParvex() const { return availableMask_; }
int pv_processors::getNumPhysicalOnSystem() const { return numPhysical_; }
pv_processors::HYPERTHREADING pv_processors::getHyperThreadingState() const { return htState_; }
int pv_processors::getNumLogicalPerPhysical() const { return logicalPerPhysical_; }
int pv_processors::getNumCores(int) const { return numCores_; }
std::string pv_processors::getProcessorName() const { return processorName_; }
std::string pv_processors::getMultithreadedName() const { return multithreadedName_; }
unsigned long long pv_processors::getHyperThreadedCPUsMask() const { return hyperThreadedMask_; }

// Gives the package number; -1 stands both for an index out of range and for a processor that was
// not probed.
int pv_processors::getPhysicalFromLogical(int index) const {
  if (index < 0 || index >= kMapSize) return -1;
  return logicalToPhysical_[index];
}

}  // namespace halvorn
