#pragma once

#include <cstdint>

namespace halvorn {

// What sorting and grouping compare of a peptide match, so that most pairs of matches are told
// apart without reaching the matches: whether there is a match, the length of its sequence and
// a hash of its sequence with the ambiguity substitutions applied. Equal sequences have equal
// hashes; equal hashes still need the sequences compared.
struct pv_sequence_key {
  uint32_t hash = 0;
  int32_t length = -1;  // -1: no match
};

}  // namespace halvorn
