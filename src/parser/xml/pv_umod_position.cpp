/*
 * Maps a position and site, compared exactly and with case, to a type number, name text and
 * residue mark. Types 1 to 4 are bare termini; 5 to 8 are the same termini with a residue.
 */
#include "xml/pv_umod_position.h"

namespace halvorn {

pv_umod_position umodPosition(const std::string& position, const std::string& site) {
  const bool nTerm = site == "N-term";
  const bool cTerm = site == "C-term";
  if (position == "Anywhere") {
    if (nTerm) return {1, "N-term", false};
    if (cTerm) return {2, "C-term", false};
    return {0, "", true};
  }
  if (position == "Any N-term") {
    // The residue form ends in a space because the sites follow it: site "Q" gives type 5 and a
    // name ending in "(N-term Q)".
    return nTerm ? pv_umod_position{1, "N-term", false} : pv_umod_position{5, "N-term ", true};
  }
  if (position == "Any C-term") {
    return cTerm ? pv_umod_position{2, "C-term", false} : pv_umod_position{6, "C-term ", true};
  }
  if (position == "Protein N-term") {
    return site == "-" || nTerm ? pv_umod_position{3, "Protein N-term", false}
                                : pv_umod_position{7, "Protein N-term ", true};
  }
  if (position == "Protein C-term") {
    return site == "-" || cTerm ? pv_umod_position{4, "Protein C-term", false}
                                : pv_umod_position{8, "Protein C-term ", true};
  }
  return {0, "", false};
}

}  // namespace halvorn
