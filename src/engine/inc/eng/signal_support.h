#pragma once
// raxoeng::SignalSupport: where a signal holds values other than zero, kept per block of
// kBlock points as one bit each, so that the matched filter can pass over the stretches of
// an MS/MS spectrum that hold nothing (the gaps between its peaks, which a fine grid makes
// most of its points) by reading one bit per block instead of every point.
//
// A block's bit is set when any of its points is not zero (a NaN counts as not zero); a
// clear bit therefore guarantees that every point of the block compares equal to zero. The
// owner keeps the bits current: rebuild after the values were loaded, update over every
// stretch it changes. Used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace raxoeng {

class SignalSupport {
public:
  static constexpr int64_t kBlock = 8;

  // The bits of values[0..count).
  void rebuild(const double* values, std::size_t count);
  // The bits of the blocks that hold points first..last of values (first <= last < count).
  void update(const double* values, std::size_t first, std::size_t last);

  // Calls visit(a, b) for every maximal stretch of set blocks that meets lo..hi, clipped to
  // lo..hi, in ascending order (0 <= lo <= hi < count); every point of lo..hi outside the
  // stretches is zero.
  template <typename Visit>
  void forEachStretch(int64_t lo, int64_t hi, Visit visit) const
  {
    const int64_t lastBlock = hi / kBlock;
    int64_t block = nextBlock(lo / kBlock, lastBlock, false);
    while (block <= lastBlock) {
      const int64_t end = nextBlock(block, lastBlock, true);
      const int64_t a = block * kBlock > lo ? block * kBlock : lo;
      const int64_t b = end * kBlock - 1 < hi ? end * kBlock - 1 : hi;
      visit(a, b);
      block = nextBlock(end, lastBlock, false);
    }
  }

  // Whether a block that holds a point of lo..hi is set (0 <= lo <= hi < count): false when
  // every point of lo..hi is zero.
  bool anySet(int64_t lo, int64_t hi) const { return nextBlock(lo / kBlock, hi / kBlock, false) <= hi / kBlock; }

private:
  // The first block from `block` on, up to lastBlock + 1, whose bit is set (clear: false)
  // or clear (clear: true).
  int64_t nextBlock(int64_t block, int64_t lastBlock, bool clear) const;

  std::size_t m_count = 0;
  std::vector<uint64_t> m_bits;
};

}  // namespace raxoeng
