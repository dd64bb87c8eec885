/*
 * Walks a protein sequence and yields the peptides an enzyme makes of it, one at a time, as a
 * start, an end and a count of missed cleavages. start copies the sequence and opens the first
 * pass; next then advances by a specific or a semi-specific walk, and when the walk runs out of
 * sequence, switchIndependent opens a further pass or ends the digestion. Both walks resume from
 * start_, end_ and missed_ as the last call left them. The enzyme is not kept, so the caller has
 * to hand over the same one throughout.
 */
#include "results/pv_peptide_digestion.h"

#include <algorithm>
#include <cstring>

#include "chemistry/pv_enzyme.h"

namespace halvorn {
namespace {

const int kMaxSemiSpecificLength = 1000;

}  // namespace

pv_peptide_digestion::pv_peptide_digestion() = default;

void pv_peptide_digestion::start(const pv_enzyme& enzyme, const char* sequence, int length, int maxMissed) {
  stop();
  const std::size_t limit = static_cast<std::size_t>(std::max(length, 0));
  // A negative length counts as 0 and an earlier terminator shortens the sequence, so length_ is
  // exactly what was copied.
  const std::size_t real = sequence == nullptr ? 0 : ::strnlen(sequence, limit);
  sequence_.assign(sequence == nullptr ? "" : sequence, real);
  length_ = static_cast<int>(real);
  // No peptide can miss more sites than it has bonds; the bound keeps maximum + 1 in range.
  maxMissed_ = std::min(maxMissed, length_);
  cutter_ = -1;
  pass_ = -1;
  active_ = switchIndependent(enzyme);
}

void pv_peptide_digestion::stop() {
  sequence_.clear();
  length_ = 0;
  maxMissed_ = 0;
  missed_ = 0;
  semiPhase_ = false;
  cutter_ = -1;
  pass_ = -1;
  start_ = -1;
  end_ = -1;
  active_ = false;
}

bool pv_peptide_digestion::isCleavagePoint(const pv_enzyme& enzyme, char before, char after) const {
  if (enzyme.isIndependent()) return enzyme.canCleave(cutter_, before, after);
  const int cutters = enzyme.getNumberOfCutters();
  for (int k = 0; k < cutters; ++k) {
    if (enzyme.canCleave(k, before, after)) return true;
  }
  return false;
}

int pv_peptide_digestion::getStart() const { return start_; }
int pv_peptide_digestion::getEnd() const { return end_; }
int pv_peptide_digestion::getMissed() const { return missed_; }

bool pv_peptide_digestion::isSite(const pv_enzyme& enzyme, int position) const {
  if (position < 0 || position + 1 >= length_) return false;
  const std::size_t at = static_cast<std::size_t>(position);
  return isCleavagePoint(enzyme, sequence_[at], sequence_[at + 1]);
}

bool pv_peptide_digestion::startsWithMethionine() const {
  return length_ > 0 && (sequence_[0] == 'M' || sequence_[0] == 'm');
}

// The first call after start opens pass 0 for either kind of enzyme. Later ones succeed only for
// independent cutters, until cutter_ reaches their number; an enzyme without cutters gets no pass.
bool pv_peptide_digestion::switchIndependent(const pv_enzyme& enzyme) {
  if (pass_ >= 0 && !enzyme.isIndependent()) return false;
  ++pass_;
  ++cutter_;
  if (enzyme.isSemiSpecific()) {
    semiPhase_ = true;
    start_ = 0;
    end_ = -1;
    missed_ = 0;
  } else {
    start_ = -1;
    end_ = -1;
    // A count above the maximum makes nextSpecific begin by advancing the start, from -1 to
    // residue 0.
    missed_ = maxMissed_ + 1;
  }
  return cutter_ < enzyme.getNumberOfCutters();
}

bool pv_peptide_digestion::next(const pv_enzyme& enzyme) {
  if (!active_ || length_ < 1) return false;
  const bool found = enzyme.isSemiSpecific() ? nextSemiSpecific(enzyme) : nextSpecific(enzyme);
  if (!found) active_ = false;
  return found;
}

bool pv_peptide_digestion::nextSpecific(const pv_enzyme& enzyme) {
  for (;;) {
    // Tested before the missed count: with a maximum of 0 the next branch would move the start on
    // after the lone methionine and skip the longer peptides that begin with it.
    if (start_ == 0 && end_ == 0 && startsWithMethionine()) {
      extendSpecificEnd(enzyme);
    } else if (missed_ >= maxMissed_ || end_ >= length_ - 1) {
      advanceSpecificStart(enzyme);
    } else {
      // With sites after 1 and 3 in six residues, no initial methionine and a maximum of 1, the
      // walk gives 0-1, 0-3, 2-3, 2-5 and 4-5.
      extendSpecificEnd(enzyme);
    }
    while (end_ < length_ && missed_ <= maxMissed_) {
      if ((end_ == 0 && startsWithMethionine()) || end_ == length_ - 1 || isSite(enzyme, end_)) return true;
      ++end_;
    }
    if (start_ < length_) continue;
    if (!switchIndependent(enzyme)) return false;
  }
}

void pv_peptide_digestion::advanceSpecificStart(const pv_enzyme& enzyme) {
  missed_ = 0;
  ++start_;
  if (start_ != 0) {
    while (start_ < length_ && !isSite(enzyme, start_ - 1) && !(start_ == 1 && startsWithMethionine())) ++start_;
  }
  end_ = start_;
}

void pv_peptide_digestion::extendSpecificEnd(const pv_enzyme& enzyme) {
  ++end_;
  if ((end_ == 0 || end_ == 1) && startsWithMethionine()) {
    if (end_ < length_ && isSite(enzyme, end_ - 1)) ++missed_;
    return;
  }
  ++missed_;
}

bool pv_peptide_digestion::nextSemiSpecific(const pv_enzyme& enzyme) {
  for (;;) {
    if (semiPhase_) {
      if (growEnd(enzyme)) return true;
      semiPhase_ = false;
      missed_ = 0;
      end_ = start_ - 1;
    }
    if (shrinkStart(enzyme)) return true;
    if (nextSemiSpecificSite(enzyme)) continue;
    if (!switchIndependent(enzyme)) return false;
  }
}

bool pv_peptide_digestion::growEnd(const pv_enzyme& enzyme) {
  ++end_;
  if (end_ > start_) updateMissed(enzyme, end_ - 1);
  return missed_ <= maxMissed_ && end_ < length_ && end_ - start_ + 1 <= kMaxSemiSpecificLength;
}

bool pv_peptide_digestion::shrinkStart(const pv_enzyme& enzyme) {
  --start_;
  if (start_ < end_) updateMissed(enzyme, start_);
  while (missed_ <= maxMissed_ && start_ >= 0 && end_ - start_ + 1 <= kMaxSemiSpecificLength) {
    // A specific start is passed over, since growEnd already gave that peptide from its start.
    if (start_ > 0 && !isSite(enzyme, start_ - 1) && !(start_ == 1 && startsWithMethionine())) return true;
    --start_;
    if (isSite(enzyme, start_)) ++missed_;
  }
  return false;
}

bool pv_peptide_digestion::nextSemiSpecificSite(const pv_enzyme& enzyme) {
  semiPhase_ = true;
  missed_ = 0;
  start_ = end_ + 1;
  while (start_ < length_ - 1 && !isSite(enzyme, start_) && !(start_ == 0 && startsWithMethionine())) ++start_;
  // The scan stops at the last residue even without a site there, which lets shrinkStart give the
  // peptides that end with the protein; the call after that ends the pass.
  if (start_ >= length_) return false;
  const int site = start_;
  start_ = site + 1;
  end_ = site;
  return true;
}

void pv_peptide_digestion::updateMissed(const pv_enzyme& enzyme, int position) {
  if (isSite(enzyme, position)) ++missed_;
}

}  // namespace halvorn
