#pragma once
// Mod files of many records for the tests and the benchmark of mod-file reading. Standard
// headers only, so that the benchmarks can use them too.

#include <cstdio>
#include <string>

namespace mod_test {

// `count` residue records with titles of one length, all different ("Title:Shape 0000001 (K)"
// and so on), in descending order so that the read also sorts them; about 50 bytes a record.
inline std::string manyModifications(int count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 52);
  char record[96];
  for (int n = count; n >= 1; --n) {
    std::snprintf(record, sizeof record, "Title:Shape %07d (K)\nResidues:K 170.0 170.1\n*\n", n);
    text += record;
  }
  return text;
}

// `count` residue records that all have one title, about 50 bytes a record.
inline std::string oneTitleModifications(int count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 48);
  for (int n = 0; n < count; ++n) text += "Title:Shape one (K)\nResidues:K 170.0 170.1\n*\n";
  return text;
}

}  // namespace mod_test
