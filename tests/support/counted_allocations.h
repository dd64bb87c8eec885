#pragma once

// Work counted, not timed: the heap allocations a piece of work makes, through the global
// operator new of the test program. A copy of a list, a read of a file, a rebuilt text: each
// allocates, so work that grows with the square of its input makes allocations that grow so too,
// while the count stays the same however busy the machine is.
//
// Include this header from exactly one source file of a test program: it replaces the program's
// global operator new and delete (every form, so that each block is freed the way it was made,
// also under a sanitizer).

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>

namespace counted_allocations {

inline std::atomic<long long> g_count{0};

inline void* allocate(std::size_t size)
{
  g_count.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

// The allocations `work` makes.
inline long long allocationsOf(const std::function<void()>& work)
{
  const long long before = g_count.load();
  work();
  return g_count.load() - before;
}

// The allocations of work(large) over those of work(small), in one run.
inline double allocationGrowth(std::size_t small, std::size_t large, const std::function<void(std::size_t)>& work)
{
  const long long few = allocationsOf([&] { work(small); });
  const long long many = allocationsOf([&] { work(large); });
  return static_cast<double>(many) / static_cast<double>(few < 1 ? 1 : few);
}

}  // namespace counted_allocations

void* operator new(std::size_t size)
{
  if (void* p = counted_allocations::allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
  if (void* p = counted_allocations::allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_allocations::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_allocations::allocate(size); }
// The replaced operator new allocates with malloc, so free is its match; GCC's check of matched
// allocation functions does not see that through the replacement and warns at some levels.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
