/*
 * Stores protein records in an open-addressing table with linear probing, whose size is a power of
 * two. Searching, prefetching and placing derive the first slot alike, from the low bits of the
 * hash, so they agree on where an entry's probe starts. Entries are never taken out, so the first
 * free slot proves an accession absent.
 */
#include "results/pv_protein_index.h"

#include <functional>
#include <utility>

namespace halvorn {

std::size_t pv_protein_index::hashOf(std::string_view accession) { return std::hash<std::string_view>()(accession); }

pv_protein* pv_protein_index::find(std::string_view accession) const {
  if (slots_.empty()) return nullptr;
  const std::size_t hash = hashOf(accession);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const slot& s = slots_[at];
    if (s.protein == nullptr) return nullptr;
    if (s.hash == hash && s.accession == accession) return s.protein;
  }
}

void pv_protein_index::prefetch(std::string_view accession) const {
  if (slots_.empty()) return;
  __builtin_prefetch(&slots_[hashOf(accession) & (slots_.size() - 1)]);
}

void pv_protein_index::insert(std::string_view accession, pv_protein* protein) {
  // A null record would read as a free slot yet count in used_.
  if (protein == nullptr) return;
  // At most half full, so that probes stay short and always end at a free slot.
  if ((used_ + 1) * 2 > slots_.size()) grow();
  // With 64 slots, the 33rd entry is placed after growing to 128.
  place(slot{hashOf(accession), protein, std::string(accession)});
  ++used_;
}

void pv_protein_index::grow() {
  std::vector<slot> old;
  old.swap(slots_);
  slots_.resize(old.empty() ? 64 : old.size() * 2);
  for (slot& entry : old) {
    if (entry.protein != nullptr) place(std::move(entry));
  }
}

void pv_protein_index::place(slot&& entry) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = entry.hash & mask;
  while (slots_[at].protein != nullptr) at = (at + 1) & mask;
  slots_[at] = std::move(entry);
}

}  // namespace halvorn
