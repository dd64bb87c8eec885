/*
 * Destroys the peptides built in the pool's storage blocks and adds new blocks.
 */
#include "pv_peptide_pool.h"

namespace halvorn {

pv_peptide_pool::~pv_peptide_pool() {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    // Only the last block can be partly filled, and its slots from usedInLast_ on hold no object
    // to destroy.
    const std::size_t used = b + 1 == blocks_.size() ? usedInLast_ : kBlockSize;
    for (std::size_t i = 0; i < used; ++i) std::launder(reinterpret_cast<pv_peptide*>(&blocks_[b][i]))->~pv_peptide();
  }
}

void pv_peptide_pool::addBlock() {
  blocks_.push_back(std::unique_ptr<storage[]>(new storage[kBlockSize]));
  usedInLast_ = 0;
}

}  // namespace halvorn
