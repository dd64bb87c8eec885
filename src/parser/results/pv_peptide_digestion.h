#pragma once

#include <string>

namespace halvorn {

class pv_enzyme;

// The iteration state of a digestion and the walk that moves it from peptide to peptide
// (pv_aahelper's peptide iteration).
//
// Positions are 0-based; a site after p is a bond between the residues at p and p + 1 that
// the enzyme cleaves. An initial methionine gives peptides on both sides of its bond, which
// counts as a missed cleavage only when the enzyme cleaves there. A specific enzyme gives,
// for every start (the protein's first residue, the residue after each site and the one
// after an initial methionine), the peptides up to each reachable site in turn; a
// semi-specific one gives every peptide with at least one specific end, at most 1000
// residues long. An enzyme with independent cutters makes one complete pass per cutter,
// any other one pass with all its cutters together.
//
// Every position is bounded by the kept sequence, whatever length the caller claimed.
class pv_peptide_digestion {
 public:
  pv_peptide_digestion();

  // Keeps the first `length` residues of `sequence` (fewer when it is shorter) and moves
  // to the enzyme's first pass.
  void start(const pv_enzyme& enzyme, const char* sequence, int length, int maxMissed);
  // Moves to the next peptide; false when there is none.
  bool next(const pv_enzyme& enzyme);
  // Forgets the sequence; next is false until the next start.
  void stop();

  // The cleavage test of the current pass between two residues.
  bool isCleavagePoint(const pv_enzyme& enzyme, char before, char after) const;

  int getStart() const;
  int getEnd() const;
  int getMissed() const;

 private:
  bool isSite(const pv_enzyme& enzyme, int position) const;
  bool startsWithMethionine() const;
  // Moves to the next pass; false when the enzyme has no further pass.
  bool switchIndependent(const pv_enzyme& enzyme);
  bool nextSpecific(const pv_enzyme& enzyme);
  bool nextSemiSpecific(const pv_enzyme& enzyme);
  void advanceSpecificStart(const pv_enzyme& enzyme);
  void extendSpecificEnd(const pv_enzyme& enzyme);
  // The semi-specific phases: true when a peptide is ready.
  bool growEnd(const pv_enzyme& enzyme);
  bool shrinkStart(const pv_enzyme& enzyme);
  // Moves the semi-specific walk to the next specific start; false when the pass is over.
  bool nextSemiSpecificSite(const pv_enzyme& enzyme);
  void updateMissed(const pv_enzyme& enzyme, int position);

  std::string sequence_;
  int length_ = 0;
  int maxMissed_ = 0;
  int cutter_ = -1;
  int start_ = -1;
  int end_ = -1;
  int missed_ = 0;
  int pass_ = -1;
  bool semiPhase_ = false;
  bool active_ = false;
};

}  // namespace halvorn
