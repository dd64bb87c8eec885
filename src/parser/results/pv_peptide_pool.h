#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "results/pv_peptide.h"

namespace halvorn {

// Peptide matches made in blocks of many at a time and destroyed together with the pool: a
// summary of a large file holds millions of matches for its whole life, and making each with
// its own allocation costs more than reading it. The matches' texts are kept in the pool's
// memory too, one after another. In a build with AddressSanitizer every text has an allocation
// of its own, so that reading past one is still caught.
class pv_peptide_pool {
 public:
  pv_peptide_pool() = default;
  pv_peptide_pool(const pv_peptide_pool&) = delete;
  pv_peptide_pool& operator=(const pv_peptide_pool&) = delete;
  ~pv_peptide_pool();

  // Destroys every match and gives back the pool's memory.
  void clear();

  // A match made from `args` as pv_peptide's constructors take them; the pool owns it.
  template <typename... Args>
  pv_peptide* make(Args&&... args) {
    if (blocks_.empty() || usedInLast_ == kBlockSize) addBlock();
    pv_peptide* made = new (&blocks_.back()[usedInLast_]) pv_peptide(std::forward<Args>(args)..., this);
    ++usedInLast_;
    return made;
  }

  // Room for `size` bytes of a match's texts, kept until the pool is destroyed.
  char* textSpace(std::size_t size);

 private:
  static constexpr std::size_t kBlockSize = 4096;
  struct alignas(pv_peptide) storage {
    unsigned char bytes[sizeof(pv_peptide)];
  };

  static constexpr std::size_t kTextBlockSize = 1 << 16;

  void addBlock();

  std::vector<std::unique_ptr<storage[]>> blocks_;
  std::size_t usedInLast_ = 0;
  std::vector<std::unique_ptr<char[]>> textBlocks_;
  char* textFree_ = nullptr;  // the free part of the last text block
  std::size_t textLeft_ = 0;
};

}  // namespace halvorn
