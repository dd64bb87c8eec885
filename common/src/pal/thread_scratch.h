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

// Gives back the memory of a scratch vector that grew beyond `keptValues`, so that a worker
// thread does not hold the memory of one very large spectrum for good.
template <typename T>
void releaseIfLarge(std::vector<T>& buffer, std::size_t keptValues = std::size_t(1) << 21)
{
  if (buffer.capacity() > keptValues) std::vector<T>().swap(buffer);
}

}  // namespace PAL
