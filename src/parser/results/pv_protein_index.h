#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

class pv_protein;

// Protein records by accession: an open-addressing table that keeps each accession's text
// and hash beside the record it names, so that finding the protein of a match usually takes
// one probe into one contiguous array. It does not own the records.
class pv_protein_index {
 public:
  // Null when the accession has no record yet.
  pv_protein* find(std::string_view accession) const;
  // Starts fetching the memory that finding the accession reads, so that work done before
  // the find overlaps the wait for it.
  void prefetch(std::string_view accession) const;
  // Adds an accession that find does not know.
  void insert(std::string_view accession, pv_protein* protein);

 private:
  struct slot {
    std::size_t hash = 0;
    pv_protein* protein = nullptr;  // null: a free slot
    std::string accession;
  };

  static std::size_t hashOf(std::string_view accession);
  // Doubles the table (at least 64 slots) and places every entry again.
  void grow();
  void place(slot&& entry);

  std::vector<slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace halvorn
