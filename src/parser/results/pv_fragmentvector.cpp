/*
 * Keeps fragments by value in one vector, so appending and copying duplicate them, while readers
 * get pointers into the list itself.
 */
#include "results/pv_fragmentvector.h"

namespace halvorn {

pv_fragmentvector::pv_fragmentvector() = default;
pv_fragmentvector::pv_fragmentvector(const pv_fragmentvector& src) : fragments_(src.fragments_) {}

pv_fragmentvector& pv_fragmentvector::operator=(const pv_fragmentvector& src) {
  copyFrom(&src);
  return *this;
}

pv_fragmentvector::~pv_fragmentvector() = default;

void pv_fragmentvector::copyFrom(const pv_fragmentvector* src) {
  // Null and this list itself both leave the present fragments as they are.
  if (src == nullptr || src == this) return;
  fragments_ = src->fragments_;
}

void pv_fragmentvector::appendFragment(const pv_fragment* fragment) {
  if (fragment != nullptr) fragments_.push_back(*fragment);
}

void pv_fragmentvector::clearFragments() { fragments_.clear(); }
int pv_fragmentvector::getNumberOfFragments() const { return static_cast<int>(fragments_.size()); }

// The pointer goes stale once the list grows, is cleared or is assigned to.
const pv_fragment* pv_fragmentvector::getFragmentByNumber(unsigned int index) const {
  return index < fragments_.size() ? &fragments_[index] : nullptr;
}

std::vector<pv_fragment>* pv_fragmentvector::getVector() { return &fragments_; }

}  // namespace halvorn
