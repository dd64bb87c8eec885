#pragma once
// Faults in the memory of a large batch of BSTRs on a helper thread while the caller is still
// producing their text, so that the first touch of hundreds of megabytes overlaps that work
// (com::BstrHeap::prepare). The destructor stops the helper, waits for it and gives back the
// memory no string took. Starting is best effort: without a thread the strings are made as
// usual.

#include <atomic>
#include <cstddef>
#include <thread>

namespace raxoapi {

class BstrPrefault {
public:
  BstrPrefault() = default;
  BstrPrefault(const BstrPrefault&) = delete;
  BstrPrefault& operator=(const BstrPrefault&) = delete;
  ~BstrPrefault();

  // Starts preparing about `bytes` bytes; smaller batches than kWorthwhile are left alone.
  void start(std::size_t bytes);

  static constexpr std::size_t kWorthwhile = std::size_t(64) << 20;

private:
  std::atomic<bool> m_stop{false};
  std::thread m_helper;
};

}  // namespace raxoapi
