#include "platform/com/bstr_heap.h"

#include "pal/huge_pages.h"

#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HALVORN_BSTR_HEAP_MALLOC_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVORN_BSTR_HEAP_MALLOC_ONLY 1
#endif
#endif

namespace com {

#ifdef HALVORN_BSTR_HEAP_MALLOC_ONLY

void* BstrHeap::allocate(std::size_t bytes) { return std::malloc(bytes); }

void BstrHeap::release(void* block) { std::free(block); }

bool BstrHeap::inSlab(const void*) { return false; }

void BstrHeap::prepare(std::size_t, const std::atomic<bool>&) {}

void BstrHeap::dropPrepared() {}

#else

namespace {

constexpr std::size_t kSlabSize = std::size_t(2) << 20;  // one huge page
constexpr std::size_t kArenaShift = 26;
constexpr std::size_t kArenaSize = std::size_t(1) << kArenaShift;  // 64 MB, mapped as needed
constexpr std::size_t kSlabsPerArena = kArenaSize / kSlabSize;
constexpr std::uintptr_t kArenaIndexLimit = std::uintptr_t(1) << (47 - kArenaShift);  // user space
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClassCount = BstrHeap::kMaxSlabBlock / kGranule;
constexpr std::size_t kFirstBlock = 64;  // the slab's header comes first
constexpr std::size_t kResidentEmptySlabs = 4;

struct FreeBlock {
  FreeBlock* next;
};

// The header at the start of every slab in use; guarded by its size class's mutex.
struct Slab {
  std::size_t sizeClass;
  std::size_t blockSize;
  std::size_t live;
  std::size_t untouched;  // offset of the part never handed out yet
  FreeBlock* freeBlocks;
  Slab* prev;  // in the class's list of slabs with room
  Slab* next;
  bool listed;

  bool full() const { return freeBlocks == nullptr && untouched + blockSize > kSlabSize; }
};
static_assert(sizeof(Slab) <= kFirstBlock, "slab header must fit before the first block");

// The slabs of one block size, those with room linked from `withRoom`.
struct SizeClass {
  std::mutex mutex;
  Slab* withRoom = nullptr;

  void link(Slab* slab) {
    slab->prev = nullptr;
    slab->next = withRoom;
    if (withRoom != nullptr) withRoom->prev = slab;
    withRoom = slab;
    slab->listed = true;
  }

  void unlink(Slab* slab) {
    if (slab->prev != nullptr) slab->prev->next = slab->next;
    if (slab->next != nullptr) slab->next->prev = slab->prev;
    if (withRoom == slab) withRoom = slab->next;
    slab->prev = slab->next = nullptr;
    slab->listed = false;
  }
};

// Which 64 MB stretches of the address space are arenas of slabs, one bit each; set before
// the first block of an arena is handed out and never cleared (arenas stay mapped).
std::atomic<std::uint64_t> g_arenaBits[kArenaIndexLimit / 64];

bool inArena(const void* block) {
  const std::uintptr_t index = reinterpret_cast<std::uintptr_t>(block) >> kArenaShift;
  if (index >= kArenaIndexLimit) return false;
  return (g_arenaBits[index / 64].load(std::memory_order_acquire) >> (index % 64)) & 1u;
}

// The slabs: carved from arenas of 64 MB mapped as needed (so that the process's address
// space grows with use only); slabs not in use are reused before a new one is carved, a few
// kept resident and the others given back to the system.
class SlabSource {
public:
  // A slab's memory, or null when no arena can be mapped.
  char* take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_prepared.empty()) return pop(m_prepared);
    if (!m_resident.empty()) return pop(m_resident);
    if (!m_released.empty()) return pop(m_released);
    if ((m_arena == nullptr || m_nextInArena == kSlabsPerArena) && !mapArena()) return nullptr;
    return m_arena + kSlabSize * m_nextInArena++;
  }

  void giveBack(char* slab) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_resident.size() < kResidentEmptySlabs) {
      m_resident.push_back(slab);
      return;
    }
    ::madvise(slab, kSlabSize, MADV_DONTNEED);
    m_released.push_back(slab);  // never reallocates: the capacity covers every slab
  }

  // Faults in `count` slabs not in use, outside the lock, and offers them to `take` first.
  // False when no more slabs can be had.
  bool prepare(std::size_t count) {
    std::vector<char*> claimed;
    claimed.reserve(count);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      while (claimed.size() < count) {
        if (!m_released.empty()) {
          claimed.push_back(pop(m_released));
          continue;
        }
        if ((m_arena == nullptr || m_nextInArena == kSlabsPerArena) && !mapArena()) break;
        claimed.push_back(m_arena + kSlabSize * m_nextInArena++);
      }
      m_prepared.reserve(m_prepared.size() + claimed.size());
    }
    for (char* slab : claimed)
      for (std::size_t offset = 0; offset < kSlabSize; offset += 4096) static_cast<volatile char*>(slab)[offset] = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_prepared.insert(m_prepared.end(), claimed.begin(), claimed.end());
    return claimed.size() == count;
  }

  void dropPrepared() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (char* slab : m_prepared) {
      ::madvise(slab, kSlabSize, MADV_DONTNEED);
      m_released.push_back(slab);
    }
    m_prepared.clear();
  }

  std::mutex& mutex() { return m_mutex; }

private:
  static char* pop(std::vector<char*>& slabs) {
    char* slab = slabs.back();
    slabs.pop_back();
    return slab;
  }

  // Maps an arena aligned to its size (a larger mapping trimmed at both ends).
  bool mapArena() {
    try {
      m_released.reserve((m_arenaCount + 1) * kSlabsPerArena);
      m_resident.reserve(kResidentEmptySlabs);
    } catch (const std::bad_alloc&) {
      return false;
    }
    void* mapped = ::mmap(nullptr, 2 * kArenaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kArenaSize - 1) & ~(std::uintptr_t(kArenaSize) - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (start + kArenaSize > aligned) ::munmap(reinterpret_cast<void*>(aligned + kArenaSize), start + kArenaSize - aligned);
    const std::uintptr_t index = aligned >> kArenaShift;
    if (index >= kArenaIndexLimit) {
      ::munmap(reinterpret_cast<void*>(aligned), kArenaSize);
      return false;
    }
    PAL::adviseHugePages(reinterpret_cast<void*>(aligned), kArenaSize);
    g_arenaBits[index / 64].fetch_or(std::uint64_t(1) << (index % 64), std::memory_order_release);
    m_arena = reinterpret_cast<char*>(aligned);
    m_nextInArena = 0;
    ++m_arenaCount;
    return true;
  }

  std::mutex m_mutex;
  char* m_arena = nullptr;
  std::size_t m_nextInArena = 0;
  std::size_t m_arenaCount = 0;
  std::vector<char*> m_released;
  std::vector<char*> m_resident;
  std::vector<char*> m_prepared;  // faulted in ahead of a burst of strings
};

class SlabHeap {
public:
  SlabHeap() { ::pthread_atfork(&lockAll, &unlockAll, &unlockAll); }

  static SlabHeap& instance() {
    static SlabHeap* heap = new SlabHeap();  // never destroyed: strings are freed until exit
    return *heap;
  }

  void* allocate(std::size_t bytes) {
    const std::size_t index = bytes == 0 ? 0 : (bytes - 1) / kGranule;
    SizeClass& sizeClass = m_classes[index];
    std::lock_guard<std::mutex> lock(sizeClass.mutex);
    Slab* slab = sizeClass.withRoom;
    if (slab == nullptr) {
      slab = newSlab(index);
      if (slab == nullptr) return std::malloc(bytes);
      sizeClass.link(slab);
    }
    void* block = nullptr;
    if (slab->freeBlocks != nullptr) {
      block = slab->freeBlocks;
      slab->freeBlocks = slab->freeBlocks->next;
    } else {
      block = reinterpret_cast<char*>(slab) + slab->untouched;
      slab->untouched += slab->blockSize;
    }
    ++slab->live;
    if (slab->full()) sizeClass.unlink(slab);
    return block;
  }

  void release(void* block) {
    Slab* slab = slabOf(block);
    SizeClass& sizeClass = m_classes[slab->sizeClass];
    {
      std::lock_guard<std::mutex> lock(sizeClass.mutex);
      auto* freed = static_cast<FreeBlock*>(block);
      freed->next = slab->freeBlocks;
      slab->freeBlocks = freed;
      if (--slab->live != 0) {
        if (!slab->listed) sizeClass.link(slab);
        return;
      }
      if (slab->listed) sizeClass.unlink(slab);
    }
    m_slabs.giveBack(reinterpret_cast<char*>(slab));
  }

  SlabSource& slabs() { return m_slabs; }

private:
  static Slab* slabOf(void* block) {
    return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(std::uintptr_t(kSlabSize) - 1));
  }

  Slab* newSlab(std::size_t index) {
    char* memory = m_slabs.take();
    if (memory == nullptr) return nullptr;
    auto* slab = reinterpret_cast<Slab*>(memory);
    slab->sizeClass = index;
    slab->blockSize = (index + 1) * kGranule;
    slab->live = 0;
    slab->untouched = kFirstBlock;
    slab->freeBlocks = nullptr;
    slab->prev = slab->next = nullptr;
    slab->listed = false;
    return slab;
  }

  // A child of fork() must not inherit a lock held by a thread it does not have.
  static void lockAll() {
    SlabHeap& heap = instance();
    for (SizeClass& sizeClass : heap.m_classes) sizeClass.mutex.lock();
    heap.m_slabs.mutex().lock();
  }

  static void unlockAll() {
    SlabHeap& heap = instance();
    heap.m_slabs.mutex().unlock();
    for (SizeClass& sizeClass : heap.m_classes) sizeClass.mutex.unlock();
  }

  SizeClass m_classes[kClassCount];
  SlabSource m_slabs;
};

}  // namespace

void* BstrHeap::allocate(std::size_t bytes) {
  if (bytes > kMaxSlabBlock) return std::malloc(bytes);
  return SlabHeap::instance().allocate(bytes);
}

void BstrHeap::release(void* block) {
  if (block == nullptr) return;
  if (inArena(block))
    SlabHeap::instance().release(block);
  else
    std::free(block);
}

bool BstrHeap::inSlab(const void* block) { return inArena(block); }

void BstrHeap::prepare(std::size_t bytes, const std::atomic<bool>& stop) {
  constexpr std::size_t kBatch = 4;  // slabs offered at a time, so that early ones are used early
  SlabSource& source = SlabHeap::instance().slabs();
  for (std::size_t slabs = (bytes + kSlabSize - 1) / kSlabSize; slabs > 0 && !stop.load(); ) {
    const std::size_t count = slabs < kBatch ? slabs : kBatch;
    try {
      if (!source.prepare(count)) return;
    } catch (const std::bad_alloc&) {
      return;
    }
    slabs -= count;
  }
}

void BstrHeap::dropPrepared() { SlabHeap::instance().slabs().dropPrepared(); }

#endif

}  // namespace com
