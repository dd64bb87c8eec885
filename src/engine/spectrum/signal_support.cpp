/*
 * Keeps one bit per block of kBlock values, set while the block holds a nonzero value. rebuild
 * sizes the bits, so it must run before update, which rescans touched blocks; nextBlock searches
 * them word by word.
 */
#include "eng/signal_support.h"

namespace raxoeng {

namespace {

bool anyNonZero(const double* values, std::size_t first, std::size_t end)
{
  for (std::size_t i = first; i < end; ++i) {
    // NaN counts as nonzero here, -0.0 as zero.
    if (!(values[i] == 0.0)) return true;
  }
  return false;
}

}  // namespace

void SignalSupport::rebuild(const double* values, std::size_t count)
{
  m_count = count;
  const std::size_t blocks = (count + kBlock - 1) / kBlock;
  m_bits.assign((blocks + 63) / 64, 0);
  if (count > 0) update(values, 0, count - 1);
}

void SignalSupport::update(const double* values, std::size_t first, std::size_t last)
{
  const std::size_t block = static_cast<std::size_t>(kBlock);
  for (std::size_t b = first / block; b <= last / block; ++b) {
    // The whole block is rescanned, since values outside first to last may still be nonzero.
    const std::size_t begin = b * block;
    const std::size_t end = begin + block < m_count ? begin + block : m_count;
    const uint64_t bit = uint64_t(1) << (b % 64);
    if (anyNonZero(values, begin, end)) {
      m_bits[b / 64] |= bit;
    } else {
      m_bits[b / 64] &= ~bit;
    }
  }
}

int64_t SignalSupport::nextBlock(int64_t block, int64_t lastBlock, bool clear) const
{
  while (block <= lastBlock) {
    const uint64_t word = clear ? ~m_bits[static_cast<std::size_t>(block / 64)] : m_bits[static_cast<std::size_t>(block / 64)];
    // For block 70, word 1 keeps bits 6 and up.
    const uint64_t ahead = word & (~uint64_t(0) << (block % 64));
    if (ahead != 0) {
      const int64_t found = (block / 64) * 64 + __builtin_ctzll(ahead);
      // Inverted words also match past the last block; lastBlock + 1 means none found.
      return found <= lastBlock ? found : lastBlock + 1;
    }
    block = (block / 64 + 1) * 64;
  }
  return lastBlock + 1;
}

}  // namespace raxoeng
