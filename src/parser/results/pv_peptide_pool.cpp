/*
 * Hands out storage for matches and their texts from large blocks and gives it back all at once.
 * Matches are built in place, so clear has to run their destructors itself before the blocks go.
 */
#include "results/pv_peptide_pool.h"

#if defined(__SANITIZE_ADDRESS__)
#define PV_PEPTIDE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PV_PEPTIDE_POOL_ASAN 1
#endif
#endif

namespace halvorn {
namespace {

#ifdef PV_PEPTIDE_POOL_ASAN
constexpr bool kTextsApart = true;
#else
constexpr bool kTextsApart = false;
#endif

}  // namespace

pv_peptide_pool::~pv_peptide_pool() { clear(); }

void pv_peptide_pool::clear() {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    // Blocks fill in order, so only the last one can be partly used; its unused slots hold no
    // object to destroy.
    const std::size_t used = b + 1 == blocks_.size() ? usedInLast_ : kBlockSize;
    for (std::size_t i = 0; i < used; ++i) std::launder(reinterpret_cast<pv_peptide*>(&blocks_[b][i]))->~pv_peptide();
  }
  std::vector<std::unique_ptr<storage[]>>().swap(blocks_);
  usedInLast_ = 0;
  std::vector<std::unique_ptr<char[]>>().swap(textBlocks_);
  textFree_ = nullptr;
  textLeft_ = 0;
}

void pv_peptide_pool::addBlock() {
  blocks_.push_back(std::unique_ptr<storage[]>(new storage[kBlockSize]));
  usedInLast_ = 0;
}

// A text larger than a quarter block gets a block of its own, so that little of a block is
// left unused.
char* pv_peptide_pool::textSpace(std::size_t size) {
  if (kTextsApart || size > kTextBlockSize / 4) {
    // textFree_ stays where it was, so later small texts go on filling the current shared block.
    textBlocks_.push_back(std::unique_ptr<char[]>(new char[size]));
    return textBlocks_.back().get();
  }
  if (size > textLeft_) {
    textBlocks_.push_back(std::unique_ptr<char[]>(new char[kTextBlockSize]));
    textFree_ = textBlocks_.back().get();
    textLeft_ = kTextBlockSize;
  }
  char* space = textFree_;
  textFree_ += size;
  textLeft_ -= size;
  return space;
}

}  // namespace halvorn
