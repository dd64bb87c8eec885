#pragma once

#include <vector>

#include "results/pv_fragment.h"

namespace halvorn {

// An owning list of fragments, filled by the fragment calculator (pv_aahelper) through
// getVector.
class pv_fragmentvector {
 public:
  pv_fragmentvector();
  pv_fragmentvector(const pv_fragmentvector& src);
  pv_fragmentvector& operator=(const pv_fragmentvector& src);
  virtual ~pv_fragmentvector();

  // Replaces the fragments by copies of the source's, in order.
  void copyFrom(const pv_fragmentvector* src);
  // Appends a copy; a null pointer is ignored.
  void appendFragment(const pv_fragment* fragment);
  void clearFragments();
  int getNumberOfFragments() const;
  // The fragment at a 0-based index; null at or beyond the count.
  const pv_fragment* getFragmentByNumber(unsigned int index) const;
  std::vector<pv_fragment>* getVector();

 private:
  std::vector<pv_fragment> fragments_;
};

}  // namespace halvorn
