/*
 * Keeps a growing text in one anonymous mapping whose length is always a multiple of 2 MiB. append
 * enlarges it through reserve, which may move it, and clear unmaps it.
 */
#include "core/pv_mapped_text.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace halvorn {
namespace {

constexpr std::size_t kGranule = std::size_t{2} << 20;  // one huge page

std::size_t roundUp(std::size_t bytes) { return (bytes + kGranule - 1) / kGranule * kGranule; }

}  // namespace

pv_mapped_text::~pv_mapped_text() { clear(); }

void pv_mapped_text::clear() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

void pv_mapped_text::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  const std::size_t wanted = roundUp(capacity);
  void* memory = data_ == nullptr ? ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                  : ::mremap(data_, capacity_, wanted, MREMAP_MAYMOVE);
  // The members are still unchanged here, so after a failed growth the old mapping and its text
  // remain usable.
  if (memory == MAP_FAILED) throw std::bad_alloc();
  ::madvise(memory, wanted, MADV_HUGEPAGE);
  data_ = static_cast<char*>(memory);
  capacity_ = wanted;
}

void pv_mapped_text::append(const char* bytes, std::size_t count) {
  if (count == 0) return;
  // At least doubling keeps repeated small appends from remapping each time: one byte more than a
  // full 2 MiB gives 4 MiB.
  if (size_ + count > capacity_) reserve(size_ + count > 2 * capacity_ ? size_ + count : 2 * capacity_);
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
}

std::string pv_mapped_text::substr(std::size_t at, std::size_t count) const {
  if (at >= size_) return std::string();
  return std::string(data_ + at, count < size_ - at ? count : size_ - at);
}

}  // namespace halvorn
