/*
 * Collects the top matches that the ranking left unclaimed, sorts them and serves them by a number
 * from 1. It reads the claims that ranking writes into the peptide table, so the list reflects the
 * hit list at the time of createUnassignedList. The entries point into that table, while
 * getUnassigned hands out copies. Readers called before the list was created set an error in the
 * results file object.
 */
#include "results/pv_parvexresults.h"

#include <algorithm>

#include "results/pv_inputquery.h"
#include "results/pv_parvexresults_internal.h"

// The unassigned list of the results base: the queries whose top match no hit claimed.

namespace halvorn {

using pv_parvexresults_internal::numbered;

// The top match of a query is unassigned unless a match of the same query scoring as high
// was claimed by a hit.
bool pv_parvexresults::isUnassigned(int query, const pv_peptide* top) const {
  // Relies on scores that do not rise with rank, so the first lower score ends the search. With
  // scores 40, 40 and 25, a claim on rank 2 makes the query assigned, but a claim on rank 3 does
  // not.
  for (int rank = 2; rank <= getMaxRankValue(); ++rank) {
    const pv_peptide* other = tablePeptide(query, rank);
    if (other == nullptr) continue;
    if (other->getIonsScore() < top->getIonsScore()) return true;
    if (other->getFirstProtAppearedIn() != 0) return false;
  }
  return true;
}

bool pv_parvexresults::createUnassignedList(sortBy order) {
  unassigned_.clear();
  unassignedOrder_ = order;
  // Set before filling, so that after a failed allocation the readers see an empty list rather
  // than one that was not created.
  unassignedCreated_ = true;
  if (unsupportedVersion_) return true;
  try {
    fillUnassignedList(order);
  } catch (const std::bad_alloc&) {
    // Swapping with a temporary frees the storage, which clear would keep.
    std::vector<pv_peptide*>().swap(unassigned_);
    file_.setError(1, 0);
  }
  return true;
}

void pv_parvexresults::fillUnassignedList(sortBy order) {
  for (int q = 1; q <= numQueries_; ++q) {
    file_.outputKeepAlive();
    if (!isValidQandP(q, 1)) continue;
    pv_peptide* top = slotPeptide(q, 1);
    if (top == nullptr) continue;
    // Done before the claim test, so claimed top matches receive their intensity as well.
    if (order == SORTBY_INTENSITY) {
      double intensity = file_.getSectionValueDouble(summarySection_, numbered("qintensity%d", q).c_str());
      // Only a missing or zero summary value makes it necessary to load the query and total its
      // ions.
      if (intensity == 0) intensity = pv_inputquery(file_, q).getTotalIonsIntensity();
      top->setIonsIntensity(intensity);
    }
    if (top->getFirstProtAppearedIn() != 0) continue;
    if (isUnassigned(q, top)) unassigned_.push_back(top);
  }
  // Entries were gathered by rising query number, and the stable sort keeps that order among equal
  // scores or intensities.
  std::stable_sort(unassigned_.begin(), unassigned_.end(), [order](const pv_peptide* a, const pv_peptide* b) {
    if (order == SORTBY_SCORE) return a->getIonsScore() > b->getIonsScore();
    if (order == SORTBY_INTENSITY) return a->getIonsIntensity() > b->getIonsIntensity();
    return a->getQuery() < b->getQuery();
  });
}

bool pv_parvexresults::unassignedIndexValid(int n) const {
  if (!unassignedCreated_) {
    file_.setError(20);
    return false;
  }
  if (n < 1 || n > static_cast<int>(unassigned_.size())) {
    file_.setError(21, n, static_cast<int>(unassigned_.size()));
    return false;
  }
  return true;
}

int pv_parvexresults::getNumberOfUnassigned() const {
  if (!unassignedCreated_) {
    file_.setError(20);
    return 0;
  }
  return static_cast<int>(unassigned_.size());
}

pv_peptide pv_parvexresults::getUnassigned(int n) const {
  // An invalid number gives a default-constructed match, with the error already set by the index
  // check.
  return unassignedIndexValid(n) ? *unassigned_[n - 1] : pv_peptide();
}

// A listed query can still have a claimed match that scores lower than its top one; its entry is
// then not bold. With a single rank there is no other match to look at, so the answer is true.
bool pv_parvexresults::getUnassignedIsBold(int n) const {
  if (!unassignedIndexValid(n)) return true;
  if (getMaxRankValue() <= 1) return true;
  const int query = unassigned_[n - 1]->getQuery();
  for (int rank = 1; rank <= getMaxRankValue(); ++rank) {
    const pv_peptide* peptide = tablePeptide(query, rank);
    if (peptide != nullptr && peptide->getFirstProtAppearedIn() != 0) return false;
  }
  return true;
}

bool pv_parvexresults::getUnassignedShowCheckbox(int n) const { return unassignedIndexValid(n); }

}  // namespace halvorn
