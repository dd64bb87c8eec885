#pragma once

#include <string>

namespace halvorn {

// What a Unimod specificity's position ("Anywhere", "Any N-term", "Any C-term", "Protein
// N-term", "Protein C-term") and site make of it in the search server's mod file: the
// modification type (as pv_modification numbers them), the text that opens the name's
// parentheses before the residues, and whether the site is a residue, merged with the other
// sites of its spec group. An unknown position gives type 0, no text and no residues.
struct pv_umod_position {
  int type;
  const char* text;
  bool residues;
};

pv_umod_position umodPosition(const std::string& position, const std::string& site);

}  // namespace halvorn
