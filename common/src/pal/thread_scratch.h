#pragma once

#include <cstddef>
#include <vector>

namespace PAL {

// A vector kept per thread and handed out empty, its capacity kept from call to call. Bulk
// conversions of large spectra use it for their intermediate values: fresh megabytes for every
// spectrum would come back from the system as new pages, each faulted in and zeroed again,
// which can cost more than the conversion itself. `Tag` tells apart the buffers of one type
// that a caller needs at the same time. A caller must not hand the buffer on beyond the call.
template <typename T, typename Tag>
std::vector<T>& threadScratch()
{
  thread_local std::vector<T> buffer;
  buffer.clear();
  return buffer;
}

// The elements a scratch buffer keeps from one use to the next.
constexpr std::size_t kKeptScratchElements = std::size_t(1) << 21;

// Gives back the memory of a scratch buffer (a vector or a string) that grew beyond `kept`
// elements, so that a worker thread does not hold the memory of one very large spectrum for
// good; unless its last use filled `used` elements, at least half of it: a run of very large
// items then reuses the buffer instead of taking fresh memory for every item.
template <typename Buffer>
void releaseIfLarge(Buffer& buffer, std::size_t kept = kKeptScratchElements, std::size_t used = 0)
{
  if (buffer.capacity() > kept && 2 * used < buffer.capacity()) Buffer().swap(buffer);
}

}  // namespace PAL
