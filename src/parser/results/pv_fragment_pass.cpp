/*
 * Turns a peptide into the ions of one series in two stages. First it accumulates mass and loss
 * from the N-terminus to the C-terminus, so that any stretch of residues costs one subtraction.
 * Then a table maps the series number to a calculation, a mass correction and a range of cleavage
 * positions, and the chosen method walks that range, converts to m/z and keeps what lies in the
 * window. The series methods read the arrays, charge, window and output pointers that run stores,
 * so they depend on run having set these first.
 */
#include "results/pv_fragment_pass.h"

#include <cstring>

#include "core/pv_errs.h"
#include "results/pv_internal_modlist.h"

namespace halvorn {
namespace {

enum side { SIDE_NONE = 0, SIDE_N, SIDE_C, SIDE_IMMONIUM, SIDE_INTERNAL, SIDE_D, SIDE_V, SIDE_W };

// strchr also finds the terminating zero of the set, so a zero character has to be excluded first.
bool isOneOf(char residue, const char* set) { return residue != '\0' && std::strchr(set, residue) != nullptr; }

// Without a match the result is the length, which lies past the last N-side position (length - 2),
// so the range is empty and the series yields nothing.
int firstOf(const std::string& sequence, const char* set) {
  const int length = static_cast<int>(sequence.size());
  for (int i = 0; i < length; ++i) {
    if (isOneOf(sequence[static_cast<std::size_t>(i)], set)) return i;
  }
  return length;
}

// Without a match the result is -1, below the first C-side position 1, which again makes the range
// empty.
int lastOf(const std::string& sequence, const char* set) {
  for (int i = static_cast<int>(sequence.size()) - 1; i >= 0; --i) {
    if (isOneOf(sequence[static_cast<std::size_t>(i)], set)) return i;
  }
  return -1;
}

// The loss of a modification for a primary choice: the choice-th loss (1-based) or, for no
// choice, the first; 0 when the list has no such loss.
double chosenLoss(const pv_modification& modification, MASS_TYPE type, int primary) {
  const std::vector<double> losses = modification.getNeutralLoss(type);
  const std::size_t at = primary > 0 ? static_cast<std::size_t>(primary - 1) : 0;
  return at < losses.size() ? losses[at] : 0.0;
}

}  // namespace

// The mass table and modification list are held by reference and must outlive the pass. A proton
// is taken as hydrogen less one electron, in the chosen mass type.
pv_fragment_pass::pv_fragment_pass(const pv_masses& masses, const pv_internal_modlist& mods, int numberOfVarMods,
                                   MASS_TYPE type)
    : masses_(masses),
      mods_(mods),
      numberOfVarMods_(numberOfVarMods),
      type_(type),
      c_(masses.getCarbonMass(type)),
      h_(masses.getHydrogenMass(type)),
      n_(masses.getNitrogenMass(type)),
      o_(masses.getOxygenMass(type)),
      proton_(masses.getHydrogenMass(type) - masses.getElectronMass()) {}

void pv_fragment_pass::run(const std::string& sequence, const std::string& varMods, const std::vector<int>& primaryNl,
                           int series, int charge, double minMass, double maxMass, std::vector<double>* mzs,
                           std::vector<pv_fragment>* fragments, pv_errs* errs) {
  length_ = static_cast<int>(sequence.size());
  charge_ = charge;
  minMass_ = minMass;
  maxMass_ = maxMass;
  mzs_ = mzs;
  fragments_ = fragments;
  // The arrays are built before the range is looked at, so a misfitting modification is recorded
  // even when the series has no fragments for this peptide.
  buildArrays(sequence, varMods, primaryNl, errs);
  const series_params params = seriesParams(series, sequence);
  if (params.first > params.last) return;
  switch (params.side) {
    case SIDE_N: return nSide(series, params);
    case SIDE_C: return cSide(series, params);
    case SIDE_IMMONIUM: return immonium(sequence, params);
    case SIDE_INTERNAL: return internal(series, sequence, params);
    case SIDE_D: return dSeries(sequence, params);
    case SIDE_V: return vSeries(sequence, params);
    case SIDE_W: return wSeries(sequence, params);
    default: return;
  }
}

// Mass and loss are running totals that carry over from one position to the next. varMods is
// indexed at each of the L + 2 positions and must be that long, whereas a short or empty primaryNl
// counts as 0, no choice.
void pv_fragment_pass::buildArrays(const std::string& sequence, const std::string& varMods,
                                   const std::vector<int>& primaryNl, pv_errs* errs) {
  const std::size_t positions = static_cast<std::size_t>(length_) + 2;
  p_.assign(positions, 0.0);
  q_.assign(positions, 0.0);
  double mass = 0.0;
  double loss = 0.0;
  for (std::size_t k = 0; k < positions; ++k) {
    if (k == 0) {
      loss = masses_.getNtermNeutralLoss(type_);
      mass = masses_.getNterminalMass(type_) - loss;
    } else if (k <= static_cast<std::size_t>(length_)) {
      const char residue = sequence[k - 1];
      const double fragment = masses_.getFragResidueMass(type_, residue);
      mass += fragment;
      // The gap between the full and the fragment residue mass is the loss the table already
      // assigns to this residue; it goes to the loss total, so mass plus loss stays the intact
      // mass.
      loss += masses_.getResidueMass(type_, residue) - fragment;
    }
    double modDelta = 0.0;
    double modLoss = 0.0;
    const int primary = k < primaryNl.size() ? primaryNl[k] : 0;
    if (modificationAt(static_cast<int>(k), sequence, varMods[k], primary, modDelta, modLoss, errs)) {
      // With a delta of 80 and a loss of 98, the mass changes by -18 and the loss total grows by
      // 98.
      mass += modDelta - modLoss;
      loss += modLoss;
    }
    // The C-terminal group joins the last entry, after any modification there, so P[L + 1] covers
    // the whole peptide and P[L] stops before that group.
    if (k == positions - 1) {
      const double cLoss = masses_.getCtermNeutralLoss(type_);
      loss += cLoss;
      mass += masses_.getCterminalMass(type_) - cLoss;
    }
    p_[k] = mass;
    q_[k] = loss;
  }
}

bool pv_fragment_pass::modificationAt(int k, const std::string& sequence, char code, int primary, double& delta,
                                      double& loss, pv_errs* errs) const {
  if (code <= '0') return false;
  // Codes count from '1': '1' is modification 0, '3' is modification 2. A number beyond those
  // available records 2564 and leaves the position unmodified.
  const int number = code - '1';
  if (number >= numberOfVarMods_) {
    if (errs != nullptr) errs->setError(2564);
    return false;
  }
  const char residue = k >= 1 && k <= length_ ? sequence[static_cast<std::size_t>(k - 1)] : '\0';
  const pv_modification* modification = mods_.applicable(number, residue);
  // No applicable entry, or one of a type above 8, is passed over silently; a failed fit below
  // records 2564 instead.
  if (modification == nullptr || modification->getModificationType() > 8) return false;
  if (!pv_internal_modlist::fits(*modification, k, sequence, true, true)) {
    if (errs != nullptr) errs->setError(2564);
    return false;
  }
  delta = modification->getDelta(type_);
  loss = chosenLoss(*modification, type_, primary);
  return true;
}

// The delta corrects a difference of P values to the neutral mass of the ion. Series 8 takes off
// one hydrogen; series 9 takes off a further N + 3H and series 10 a further O + 2H, which are
// ammonia and water. On the N side i is the 0-based last residue included, on the C side the
// number of residues dropped, and both ranges exclude the whole peptide.
pv_fragment_pass::series_params pv_fragment_pass::seriesParams(int series, const std::string& sequence) const {
  const int l = length_;
  const double c = c_, h = h_, n = n_, o = o_;
  switch (series) {
    case 4: return {SIDE_IMMONIUM, -c - o, 0, l - 1};
    case 5: return {SIDE_N, -c - o - h, 0, l - 2};
    case 6: return {SIDE_N, -c - o - n - 4 * h, firstOf(sequence, "RKNQrknq"), l - 2};
    case 7: return {SIDE_N, -c - 2 * o - 3 * h, firstOf(sequence, "STEDsted"), l - 2};
    case 8: return {SIDE_N, -h, 0, l - 2};
    case 9: return {SIDE_N, -n - 4 * h, firstOf(sequence, "RKNQrknq"), l - 2};
    case 10: return {SIDE_N, -o - 3 * h, firstOf(sequence, "STEDsted"), l - 2};
    case 11: return {SIDE_N, n + 2 * h, 0, l - 2};
    case 12: return {SIDE_C, c + o - h, 1, l - 1};
    case 13: return {SIDE_C, h, 1, l - 1};
    // The piece must still contain one of these residues. In "PEKTIDE" the last is K at index 2,
    // so i runs from 1 to 2 and gives columns 6 and 5.
    case 14: return {SIDE_C, -n - 2 * h, 1, lastOf(sequence, "RKNQrknq")};
    case 15: return {SIDE_C, -o - h, 1, lastOf(sequence, "STEDsted")};
    case 16: return {SIDE_C, -n - 2 * h, 1, l - 1};
    // Starting at 1 and ending at length - 2 leaves out both terminal residues, so a peptide
    // shorter than four residues gives no internal fragments.
    case 17: return {SIDE_INTERNAL, 0.0, 1, l - 3};
    case 18: return {SIDE_INTERNAL, -c - o, 1, l - 3};
    case 21: return {SIDE_C, -n - h, 1, l - 1};
    case 22: return {SIDE_D, -c - o - h, firstOf(sequence, "Rr"), l - 2};
    case 23: return {SIDE_V, h, 1, lastOf(sequence, "Rr")};
    case 24: return {SIDE_W, h, 1, lastOf(sequence, "Rr")};
    case 25: return {SIDE_C, -n, 1, l - 1};
    default: return {SIDE_NONE, 0.0, 0, l - 2};
  }
}

// Neutral mass 1000 becomes 500 plus a proton at charge 2 and 500 minus a proton at charge -2.
// Charge 0 passes the neutral mass through.
double pv_fragment_pass::toMz(double neutral) const {
  if (charge_ >= 1) return neutral / charge_ + proton_;
  if (charge_ <= -1) return neutral / -charge_ - proton_;
  return neutral;
}

// Both limits are inclusive, and a mass that is not a number fails the comparison.
bool pv_fragment_pass::inWindow(double mz) const { return mz >= minMass_ && mz <= maxMass_; }

// Appending to both lists together keeps their entries in the same order when the caller asks for
// both.
void pv_fragment_pass::keep(double mz, const pv_fragment& fragment) {
  if (mzs_ != nullptr) mzs_->push_back(mz);
  if (fragments_ != nullptr) fragments_->push_back(fragment);
}

void pv_fragment_pass::nSide(int series, const series_params& p) {
  for (int i = p.first; i <= p.last; ++i) {
    const double mz = toMz(p_[i + 1] + p.delta);
    if (inWindow(mz)) keep(mz, pv_fragment(series, mz, q_[i + 1], i + 1, charge_));
  }
}

void pv_fragment_pass::cSide(int series, const series_params& p) {
  const int l = length_;
  for (int i = p.first; i <= p.last; ++i) {
    // P[L + 1] - P[i] cancels the N-terminal group and the first i residues. For "PEPTIDE" and i =
    // 4 it leaves I, D, E and the C-terminal group, reported as column 3.
    const double mz = toMz(p_[l + 1] - p_[i] + p.delta);
    if (inWindow(mz)) keep(mz, pv_fragment(series, mz, q_[l + 1] - q_[i], l - i, charge_));
  }
}

void pv_fragment_pass::immonium(const std::string& sequence, const series_params& p) {
  for (int i = p.first; i <= p.last; ++i) {
    // Subtracting neighbouring entries isolates one residue with its modification; terminal groups
    // and terminal modifications cancel out, even for the first and last residue.
    const double mz = toMz(p_[i + 1] - p_[i] + p.delta);
    const char residue = sequence[static_cast<std::size_t>(i)];
    if (inWindow(mz)) keep(mz, pv_fragment(residue, mz, q_[i + 1] - q_[i], i + 1, charge_));
  }
}

void pv_fragment_pass::internal(int series, const std::string& sequence, const series_params& p) {
  const double kMaxInternalMass = 700.0;
  for (int s = p.first; s <= p.last; ++s) {
    for (int e = s + 1; e <= length_ - 2; ++e) {
      const double neutral = p_[e + 1] - p_[s] + p.delta;
      // The limit applies to the neutral mass, whatever the charge, and ends the extension from
      // this start. A miss of the m/z window merely continues, because a longer stretch may still
      // fall inside.
      if (neutral >= kMaxInternalMass) break;
      const double mz = toMz(neutral);
      if (!inWindow(mz)) continue;
      keep(mz, pv_fragment(series, mz, q_[e + 1] - q_[s], sequence.c_str(), s + 1, e + 1, charge_));
    }
  }
}

void pv_fragment_pass::dSeries(const std::string& sequence, const series_params& p) {
  const double c = c_, h = h_, n = n_, o = o_;
  for (int i = p.first; i <= p.last; ++i) {
    const char residue = sequence[static_cast<std::size_t>(i)];
    // The base stops before residue i, whose own mass and modification do not enter; a fixed set
    // of atoms stands in for what remains of it. With the delta, the first group adds N + 2C + 4H
    // in total.
    const double base = p_[i] + p.delta;
    const double loss = q_[i + 1];
    double d = 0.0;
    double satellite = 0.0;
    bool hasSatellite = false;
    if (isOneOf(residue, "CDEKLMNPQRScdeklmnpqrs")) {
      d = base + n + 3 * c + 5 * h + o;
    } else if (isOneOf(residue, "ITVitv")) {
      d = base + n + 4 * c + 7 * h + o;
      hasSatellite = residue != 'V' && residue != 'v';
      satellite = residue == 'I' || residue == 'i' ? d + c + 2 * h : d - c - 2 * h + o;
    } else {
      continue;
    }
    const double mz = toMz(d);
    if (inWindow(mz)) keep(mz, pv_fragment(22, mz, loss, i + 1, charge_));
    // The satellite is tested against the window separately, so it can be kept even when the d ion
    // falls outside.
    if (!hasSatellite) continue;
    const double satelliteMz = toMz(satellite);
    if (inWindow(satelliteMz)) keep(satelliteMz, pv_fragment("d'", satelliteMz, loss, i + 1, charge_));
  }
}

void pv_fragment_pass::vSeries(const std::string& sequence, const series_params& p) {
  const int l = length_;
  for (int i = p.first; i <= p.last; ++i) {
    // Glycine, having no side chain to lose, is absent from this set, as are letters outside the
    // twenty standard residues.
    if (!isOneOf(sequence[static_cast<std::size_t>(i)], "ARDNCQEHILKMFPSTWYVardncqehilkmfpstwyv")) continue;
    // The mass after residue i is joined by 2C + O + N + H for its backbone, so the side chain and
    // its modification drop out. The column l - i still counts residue i.
    const double mz = toMz(p_[l + 1] - p_[i + 1] + 2 * c_ + o_ + n_ + h_ + p.delta);
    if (inWindow(mz)) keep(mz, pv_fragment(23, mz, q_[l + 1] - q_[i], l - i, charge_));
  }
}

void pv_fragment_pass::wSeries(const std::string& sequence, const series_params& p) {
  const int l = length_;
  const double c = c_, h = h_, o = o_;
  for (int i = p.first; i <= p.last; ++i) {
    const char residue = sequence[static_cast<std::size_t>(i)];
    const double base = p_[l + 1] - p_[i + 1] + p.delta;
    const double loss = q_[l + 1] - q_[i];
    double w = 0.0;
    double satellite = 0.0;
    bool hasSatellite = false;
    if (isOneOf(residue, "RDNCQELKMPSrdncqelkmps")) {
      w = base + 3 * c + 2 * h + o;
    } else if (isOneOf(residue, "ITVitv")) {
      w = base + 4 * c + 4 * h + o;
      hasSatellite = residue != 'V' && residue != 'v';
      satellite = residue == 'I' || residue == 'i' ? base + 5 * c + 6 * h + o : base + 3 * c + 2 * h + 2 * o;
    } else {
      continue;
    }
    const double mz = toMz(w);
    if (inWindow(mz)) keep(mz, pv_fragment(24, mz, loss, l - i, charge_));
    if (!hasSatellite) continue;
    const double satelliteMz = toMz(satellite);
    if (inWindow(satelliteMz)) keep(satelliteMz, pv_fragment("w'", satelliteMz, loss, l - i, charge_));
  }
}

}  // namespace halvorn
