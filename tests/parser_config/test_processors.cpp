// Processor detection: the verdicts, counts and texts worked out from a fake processor, and
// the real machine's figures against what the operating system reports.

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cpu/processor.h"
#include "config/pv_processors.h"

using halvorn::pv_processors;
using plat::cpu::AffinityMasks;
using plat::cpu::CpuidRegisters;

namespace {

// A processor made of plain values: CPUID leaves 0, 1, 4, 0x80000000 and 0x80000008, the
// masks, and an APIC identifier per logical processor that leaf 1 reports while the calling
// thread is pinned there.
struct FakeProcessor : plat::cpu::Processor {
  // Needs at least 12 characters, since leaf 0 copies three pieces of four bytes. Anything beyond
  // the twelfth is dropped, so "SomethingElse" is reported as "SomethingEls".
  std::string vendor = "GenuineIntel";
  uint32_t highestLeaf = 4;
  uint32_t logicalPerPackage = 1;  // leaf 1 EBX bits 16 to 23
  bool hyperThreadingBit = false;  // leaf 1 EDX bit 28
  uint32_t coresLeaf4 = 1;         // leaf 4 EAX bits 26 to 31, plus 1
  uint32_t highestExtended = 0x80000008u;
  uint32_t coresAmd = 1;           // leaf 0x80000008 ECX bits 0 to 3, plus 1
  // Bit i stands for logical processor i, so 0x3 is a system of two processors, both open to the
  // process.
  uint64_t processMask = 0x3;
  uint64_t systemMask = 0x3;
  bool masksFail = false;
  std::vector<uint8_t> apicIds = {0, 1};
  // The index at which pinning fails. The default -1 matches no processor, so no pin is refused.
  int refusePin = -1;

  int pinnedTo = -1;
  // Each index asked for, in order, including a refused one.
  std::vector<int> pins;
  int restores = 0;

  // Clears the registers first, so whatever a leaf doesn't set reads as zero, even when the leaf
  // is reported as unsupported. The subleaf is ignored.
  bool cpuid(uint32_t leaf, uint32_t, CpuidRegisters& out) override {
    out = CpuidRegisters{};
    if (leaf == 0) {
      out.eax = highestLeaf;
      // CPUID spreads the vendor text over EBX, EDX and ECX in that order, not in the order of the
      // register names.
      std::memcpy(&out.ebx, vendor.data(), 4);
      std::memcpy(&out.edx, vendor.data() + 4, 4);
      std::memcpy(&out.ecx, vendor.data() + 8, 4);
      return true;
    }
    if (leaf == 1) {
      // Without a pin, or when pinned beyond the list, the identifier is 0. A detection that
      // failed to pin would therefore see every processor as the same one.
      const uint32_t apic = pinnedTo >= 0 && pinnedTo < static_cast<int>(apicIds.size()) ? apicIds[pinnedTo] : 0;
      out.ebx = (apic << 24) | (logicalPerPackage << 16);
      out.edx = hyperThreadingBit ? (1u << 28) : 0;
      return true;
    }
    if (leaf == 4) {
      // The field holds the count minus one, so two cores are stored as 1 << 26. A count of 0
      // would wrap around.
      out.eax = (coresLeaf4 - 1) << 26;
      return highestLeaf >= 4;
    }
    if (leaf == 0x80000000u) {
      out.eax = highestExtended;
      return true;
    }
    if (leaf == 0x80000008u) {
      // With 8 cores the register holds 0xF7: the low four bits give 7, plus 1 is 8. A reader that
      // forgot to mask would get 248.
      out.ecx = (coresAmd - 1) | 0xF0;  // only the low four bits count
      return highestExtended >= leaf;
    }
    return false;
  }
  bool affinityMasks(AffinityMasks& masks) override {
    if (masksFail) return false;
    masks.process = processMask;
    masks.system = systemMask;
    return true;
  }
  // A refused pin is recorded but leaves pinnedTo as it was, so leaf 1 goes on answering for the
  // earlier processor. The caller has to heed the false result.
  bool pinCallingThread(int index) override {
    pins.push_back(index);
    if (index == refusePin) return false;
    pinnedTo = index;
    return true;
  }
  void restoreCallingThread() override {
    pinnedTo = -1;
    ++restores;
  }
  void yield() override {}
};

struct Expected {
  pv_processors::HYPERTHREADING state;
  const char* processorName;
  const char* multithreadedName;
  int physical;
  int logicalPerPhysical;
  uint64_t hyperThreadedMask;
  uint64_t available;
  std::vector<int> pins;
};

// Constructing the object runs the detection. The fake must be fresh, because its whole pin
// history is compared with the expected one.
void expectDetection(FakeProcessor& fake, const Expected& e, const char* what) {
  pv_processors processors(false, 0, fake);
  EXPECT_TRUE(processors.isValid()) << what;
  EXPECT_EQ(processors.getHyperThreadingState(), e.state) << what;
  EXPECT_EQ(processors.getProcessorName(), e.processorName) << what;
  EXPECT_EQ(processors.getMultithreadedName(), e.multithreadedName) << what;
  EXPECT_EQ(processors.getNumPhysicalOnSystem(), e.physical) << what;
  EXPECT_EQ(processors.getNumLogicalPerPhysical(), e.logicalPerPhysical) << what;
  EXPECT_EQ(processors.getHyperThreadedCPUsMask(), e.hyperThreadedMask) << what;
  EXPECT_EQ(processors.getWhichAvailableForParvex(), e.available) << what;
  EXPECT_EQ(fake.pins, e.pins) << what;
  EXPECT_EQ(fake.pinnedTo, -1) << what;  // the thread's mask was given back
}

}  // namespace

TEST(Processors, IntelSingleCoreWithoutHyperThreading) {
  FakeProcessor fake;
  expectDetection(fake,
                  {pv_processors::HT_NOT_IN_CPU, "Intel", "No hyper-threading in cpu, single core", 2, 1, 0, 0x3, {}},
                  "single core");
}

// Two logical processors over two cores leave one per core, hence the verdict that hyper-threading
// is off. Identifiers 0 and 1 differ only in their lowest bit, so both fall in package 0: one
// physical processor with two logical ones, and mask 0x2 for the one whose logical identifier is
// not 0.
TEST(Processors, IntelDualCoreWithHyperThreadingOffInBios) {
  FakeProcessor fake;
  fake.logicalPerPackage = 2;
  fake.hyperThreadingBit = true;
  fake.coresLeaf4 = 2;
  expectDetection(fake,
                  {pv_processors::HT_DISABLED_IN_BIOS, "Intel", "hyper-threading disabled in bios, dual core", 1, 2, 0x2,
                   0x3, {0, 1}},
                  "dual core");
}

// Differs from the dual core case only in the core count: two logical processors on one core mean
// that hyper-threading is on.
TEST(Processors, IntelWithHyperThreadingOn) {
  FakeProcessor fake;
  fake.logicalPerPackage = 2;
  fake.hyperThreadingBit = true;
  expectDetection(fake,
                  {pv_processors::HT_ENABLED, "Intel", "hyper-threading enabled, single core", 1, 2, 0x2, 0x3, {0, 1}},
                  "hyper-threading");
}

// The feature bit alone isn't enough: with one logical processor per package there is nothing to
// tell apart, so no processor is pinned.
TEST(Processors, IntelOneLogicalPerPackageWithTheBitSet) {
  FakeProcessor fake;
  fake.hyperThreadingBit = true;
  expectDetection(fake,
                  {pv_processors::HT_DISABLED_IN_CPU, "Intel", "hyper-threading disabled in cpu, single core", 2, 1, 0,
                   0x3, {}},
                  "disabled in cpu");
}

TEST(Processors, RestrictedProcessIsNeverPinned) {
  FakeProcessor fake;
  fake.logicalPerPackage = 2;
  fake.hyperThreadingBit = true;
  // The process may run on processor 0 but not on processor 1, so the identifiers cannot be
  // gathered from all processors. The counts then fall back to one logical processor per physical
  // one.
  fake.processMask = 0x1;
  expectDetection(fake,
                  {pv_processors::HT_CANNOT_DETECT, "Intel", "Cannot detect hyper-threading, single core", 2, 1, 0, 0x1,
                   {}},
                  "restricted");
  EXPECT_EQ(fake.restores, 0);
}

TEST(Processors, AmdCores) {
  struct Case {
    uint32_t cores;
    const char* name;
  };
  for (const Case& c : {Case{2, "dual core"}, Case{4, "quad core"}, Case{8, "8 core"}, Case{1, "single core"}}) {
    FakeProcessor fake;
    fake.vendor = "AuthenticAMD";
    fake.coresAmd = c.cores;
    fake.logicalPerPackage = 2;
    // The feature bit and two logical processors would suggest hyper-threading on an Intel
    // processor. Here they must not change the verdict, and the name comes from the core count
    // alone.
    fake.hyperThreadingBit = true;
    fake.apicIds = {0, 1};
    pv_processors processors(false, 0, fake);
    EXPECT_EQ(processors.getProcessorName(), "AMD") << c.cores;
    EXPECT_EQ(processors.getMultithreadedName(), c.name) << c.cores;
    EXPECT_EQ(processors.getHyperThreadingState(), pv_processors::HT_NOT_IN_CPU) << c.cores;
    EXPECT_EQ(processors.getNumCores(0), static_cast<int>(c.cores));
    // Index 7 is outside the two processors of the fake, yet gives the same count as index 0.
    EXPECT_EQ(processors.getNumCores(7), static_cast<int>(c.cores));
  }
}

TEST(Processors, UnknownVendorHasNoNames) {
  // "GenuineOther" shares its first seven characters with "GenuineIntel", so a comparison of the
  // first register alone would take it for Intel.
  for (const char* vendor : {"GenuineOther", "SomethingElse"}) {
    FakeProcessor fake;
    fake.vendor = vendor;
    pv_processors processors(false, 0, fake);
    EXPECT_EQ(processors.getProcessorName(), "") << vendor;
    EXPECT_EQ(processors.getMultithreadedName(), "") << vendor;
    EXPECT_EQ(processors.getHyperThreadingState(), pv_processors::HT_NOT_IN_CPU) << vendor;
  }
}

TEST(Processors, MasksCountAllSixtyFourProcessors) {
  FakeProcessor fake;
  fake.processMask = fake.systemMask = 0xFFFFFFFFFFull;  // 40 processors
  fake.logicalPerPackage = 2;
  fake.hyperThreadingBit = true;
  fake.apicIds.clear();
  for (int i = 0; i < 40; ++i) fake.apicIds.push_back(static_cast<uint8_t>(i));
  // Lies above bit 31, so the masks must be built with 64-bit shifts. Processor 36 shares package
  // 18 with it, which is why the count of 20 physical processors survives the refusal.
  fake.refusePin = 37;
  pv_processors processors(false, 0, fake);
  EXPECT_EQ(processors.getNumOnSystem(), 40);
  EXPECT_EQ(processors.getNumAvailableToProcess(), 40);
  EXPECT_EQ(fake.pins.size(), 40u);
  EXPECT_EQ(processors.getPhysicalFromLogical(39), 19);
  EXPECT_EQ(processors.getPhysicalFromLogical(37), -1);  // pinning there was refused
  // The refused processor leaves this mask, although getNumAvailableToProcess() still counts it
  // among the 40.
  EXPECT_EQ(processors.getWhichAvailableForParvex(), 0xFFFFFFFFFFull & ~(1ull << 37));
  EXPECT_EQ(processors.getNumPhysicalOnSystem(), 20);
  EXPECT_EQ(processors.getNumLogicalPerPhysical(), 2);
}

TEST(Processors, FailingMaskQueryRecords261) {
  FakeProcessor fake;
  fake.masksFail = true;
  pv_processors processors(true, 3, fake);
  EXPECT_FALSE(processors.isValid());
  EXPECT_EQ(processors.getLastError(), 261);
  EXPECT_EQ(processors.getNumOnSystem(), 0);
  EXPECT_EQ(processors.getNumAvailableToProcess(), 0);
  // The vendor comes from CPUID and not from the masks, so it is known despite the failure.
  EXPECT_EQ(processors.getProcessorName(), "Intel");

  pv_processors copy(processors);
  // The copy takes the results but not the recorded error, so it is valid where its source is not.
  EXPECT_TRUE(copy.isValid());
  EXPECT_EQ(copy.getProcessorName(), "Intel");
  EXPECT_EQ(copy.getMultithreadedName(), processors.getMultithreadedName());
}

TEST(Processors, ApicIdentifierSplitsByLogicalCount) {
  // 255 logical processors per package need 8 bits: the logical identifier is the whole APIC
  // identifier and the package identifier 0.
  FakeProcessor fake;
  fake.logicalPerPackage = 255;
  fake.hyperThreadingBit = true;
  fake.apicIds = {0xAB, 0xCD};
  pv_processors processors(false, 0, fake);
  EXPECT_EQ(processors.getPhysicalFromLogical(0), 0);
  EXPECT_EQ(processors.getPhysicalFromLogical(1), 0);
  // Neither 0xAB nor 0xCD is a logical identifier of 0, so both processors are in the mask,
  // although they share package 0.
  EXPECT_EQ(processors.getHyperThreadedCPUsMask(), 0x3ull);

  // Four per package: two bits of logical identifier.
  FakeProcessor four;
  four.logicalPerPackage = 4;
  four.hyperThreadingBit = true;
  // 0x0D is binary 1101: logical identifier 1 in package 3. 0x0C is 1100: logical identifier 0 in
  // package 3. Only processor 0 therefore enters the mask, giving 0x1.
  four.apicIds = {0x0D, 0x0C};
  pv_processors split(false, 0, four);
  // Set by hand so that leaf 1 answers with the identifier of processor 0, as GetAPIC_ID() is
  // called here outside the detection.
  four.pinnedTo = 0;
  unsigned char logical = 0, physical = 0;
  EXPECT_EQ(split.GetAPIC_ID(logical, physical), 0x0D);
  EXPECT_EQ(split.getPhysicalFromLogical(0), 3);
  EXPECT_EQ(split.getPhysicalFromLogical(1), 3);
  EXPECT_EQ(split.getHyperThreadedCPUsMask(), 0x1ull);
}

TEST(Processors, CopyTakesResultsWithoutErrors) {
  FakeProcessor fake;
  fake.logicalPerPackage = 2;
  fake.hyperThreadingBit = true;
  fake.processMask = fake.systemMask = 0xF;
  fake.apicIds = {0, 1, 2, 3};
  pv_processors processors(true, 5, fake);
  const std::size_t pinsBefore = fake.pins.size();
  pv_processors copy(processors);
  EXPECT_EQ(fake.pins.size(), pinsBefore);  // copying does not detect
  EXPECT_EQ(copy.getNumOnSystem(), 4);
  EXPECT_EQ(copy.getNumPhysicalOnSystem(), 2);
  // Identifiers 0 to 3 have the logical parts 0, 1, 0, 1, so bits 1 and 3 are set. Their package
  // parts 0, 0, 1, 1 make the two physical processors.
  EXPECT_EQ(copy.getHyperThreadedCPUsMask(), 0xAull);
  // Runs one step past each end of the range 0 to 63, where the answer is -1.
  for (int i = -1; i <= 64; ++i) EXPECT_EQ(copy.getPhysicalFromLogical(i), processors.getPhysicalFromLogical(i)) << i;
  EXPECT_EQ(copy.getPhysicalFromLogical(3), 1);
  EXPECT_EQ(copy.getPhysicalFromLogical(64), -1);
  EXPECT_EQ(copy.getPhysicalFromLogical(-1), -1);
  EXPECT_EQ(copy.getMultithreadedName(), "hyper-threading enabled, single core");
  EXPECT_TRUE(copy.isProcessAffinitySupported());
  EXPECT_FALSE(copy.isUseProcessesNotThreads());
}

// The machine the tests run on, against what the operating system says.
TEST(Processors, RealMachineAgreesWithTheSystem) {
  // Taken before the detection, which may pin this thread, to serve both as the expected mask and
  // as the state to be found again at the end.
  cpu_set_t before;
  CPU_ZERO(&before);
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  uint64_t processMask = 0;
  // A cpu_set_t can hold more processors than the 64 bits of the mask, so only the first 64 are
  // carried over.
  for (int i = 0; i < 64; ++i) {
    if (CPU_ISSET(i, &before)) processMask |= 1ull << i;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);

  pv_processors processors(false, 0);
  EXPECT_TRUE(processors.isValid());
  EXPECT_EQ(processors.getNumAvailableToProcess(), std::min(CPU_COUNT(&before), 64));
  // Capped at the width of the masks: on a machine with 96 processors online, 64 are expected.
  EXPECT_EQ(processors.getNumOnSystem(), std::min(online, 64L));
  EXPECT_EQ(processors.getWhichAvailableForParvex(), processMask);

  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, vendor;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("vendor_id", 0) == 0) {
      // Skips the colon and the blank after it. The first entry is enough, and without one the
      // vendor stays empty and no name is expected.
      vendor = line.substr(line.find(':') + 2);
      break;
    }
  }
  const std::string expected = vendor == "GenuineIntel" ? "Intel" : vendor == "AuthenticAMD" ? "AMD" : "";
  EXPECT_EQ(processors.getProcessorName(), expected);

  cpu_set_t after;
  CPU_ZERO(&after);
  ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
  // A mask left narrowed would also confine the tests that run later on this thread.
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}
