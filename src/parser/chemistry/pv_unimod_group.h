#pragma once

#include <string>
#include <vector>

namespace halvorn {

class pv_umod_modification;
class pv_umod_specificity;

// One mod-file entry that a Unimod modification stands for: the specificity that opens the
// group (it decides the flags and the neutral losses), the modification type its position
// and site give, the title ("Phospho (ST)", "Gln->pyro-Glu (N-term Q)") and the residue
// letters of the group.
struct pv_unimod_group {
  const pv_umod_modification* source = nullptr;
  const pv_umod_specificity* first = nullptr;
  int type = 0;
  std::string title;
  std::string residues;
};

// The groups of a Unimod modification in the order of their first specificities: a
// specificity with a residue site takes every later one of its spec group along (sites
// sorted by character code in the title); terminus specificities stand alone.
std::vector<pv_unimod_group> unimodGroups(const pv_umod_modification& modification);

}  // namespace halvorn
