#pragma once
// The memory behind BSTRs. Programs make strings by the million (an array of text lines
// handed to a client holds one per line), most of them short; taken one by one from the C
// heap, every few of them land on a fresh 4 KB page whose first touch costs more than the
// string. BstrHeap carves short blocks out of 2 MB slabs, taken from arenas of 64 MB mapped as
// needed and marked for transparent huge pages, so that a run of fresh strings faults in whole
// 2 MB pages at once.
//
// Blocks of up to kMaxSlabBlock bytes come from the slabs: each slab serves one size class
// (multiples of 16 bytes) and keeps its freed blocks in a list for the next allocation of that
// class; a slab whose last block is freed is pooled for any class (a few are kept resident for
// reuse, the others give their memory back to the system). Longer blocks, blocks asked for
// when no arena can be mapped, and every block of a build under AddressSanitizer (so that
// misuse is still caught) come from malloc. Blocks are 16-byte aligned, as malloc's are.
//
// Thread-safe: a block may be freed on another thread than the one that made it.

#include <atomic>
#include <cstddef>

namespace com {

class BstrHeap {
public:
  static constexpr std::size_t kMaxSlabBlock = 256;

  // A block of at least `bytes` bytes (uninitialised), or null when memory is out.
  static void* allocate(std::size_t bytes);
  // Frees a block of `allocate`; null is ignored.
  static void release(void* block);
  // True when `block` lies in a slab (false for malloc blocks and in a sanitizer build).
  static bool inSlab(const void* block);

  // For a caller about to make strings of about `bytes` bytes in all while it has other work
  // to do first: faults in that much slab memory on the calling thread (a helper thread of the
  // caller), so that the first touch of fresh memory overlaps the other work. Stops early when
  // `stop` turns true or no memory is left; the slabs wait for the next allocations.
  static void prepare(std::size_t bytes, const std::atomic<bool>& stop);
  // Gives back the prepared slabs that no allocation took.
  static void dropPrepared();
};

}  // namespace com
