/*
 * Runs the memory preparation on one helper thread, which start launches and the destructor ends.
 */
#include "bstr_prefault.h"

#include "platform/com/bstr_heap.h"

#include <algorithm>
#include <system_error>

namespace raxoapi {

namespace {

constexpr std::size_t kMostBytes = std::size_t(1) << 30;

}  // namespace

void BstrPrefault::start(std::size_t bytes) {
  // A second call while a helper exists does nothing, so one object prepares one batch.
  if (bytes < kWorthwhile || m_helper.joinable()) return;
  const std::size_t capped = std::min(bytes, kMostBytes);
  try {
    m_helper = std::thread([this, capped] { com::BstrHeap::prepare(capped, m_stop); });
  } catch (const std::system_error&) {
  }
}

BstrPrefault::~BstrPrefault() {
  if (!m_helper.joinable()) return;
  // Set before the join, so that the helper can end early.
  m_stop = true;
  m_helper.join();
  com::BstrHeap::dropPrepared();
}

}  // namespace raxoapi
