#pragma once

#include <string>
#include <vector>

#include "results/pv_fragment.h"
#include "chemistry/pv_masses.h"

namespace halvorn {

class pv_errs;
class pv_internal_modlist;

// One fragment calculation of the amino-acid calculator (pv_aahelper): builds the
// cumulative mass and loss arrays of a peptide from the working mass table and the
// internal modification list, then produces the fragments of one ion series that fall into
// a mass window.
//
// The arrays have one place per modification position (0 the N-terminus, 1 to L the
// residues, L + 1 the C-terminus): P[k] is the mass after losses of the N-terminal group
// and residues 1 to k, Q[k] the losses they carry. A variable modification that does not fit
// its position records 2564 and is left out.
class pv_fragment_pass {
 public:
  pv_fragment_pass(const pv_masses& masses, const pv_internal_modlist& mods, int numberOfVarMods, MASS_TYPE type);

  // `varMods` has L + 2 characters for the L residues of `sequence`; `primaryNl` is empty or
  // holds one loss choice per position. Appends to `mzs` and `fragments` (either may be null).
  void run(const std::string& sequence, const std::string& varMods, const std::vector<int>& primaryNl, int series,
           int charge, double minMass, double maxMass, std::vector<double>* mzs, std::vector<pv_fragment>* fragments,
           pv_errs* errs);

 private:
  struct series_params {
    int side = 0;  // see the enumeration in the source
    double delta = 0.0;
    int first = 0;
    int last = 0;
  };

  void buildArrays(const std::string& sequence, const std::string& varMods, const std::vector<int>& primaryNl,
                   pv_errs* errs);
  // The mass change and loss of the variable modification at position k; false when none fits.
  bool modificationAt(int k, const std::string& sequence, char code, int primary, double& delta, double& loss,
                      pv_errs* errs) const;
  series_params seriesParams(int series, const std::string& sequence) const;
  double toMz(double neutral) const;
  bool inWindow(double mz) const;
  // Appends a fragment whose m/z is inside the window.
  void keep(double mz, const pv_fragment& fragment);
  void nSide(int series, const series_params& p);
  void cSide(int series, const series_params& p);
  void immonium(const std::string& sequence, const series_params& p);
  void internal(int series, const std::string& sequence, const series_params& p);
  void dSeries(const std::string& sequence, const series_params& p);
  void vSeries(const std::string& sequence, const series_params& p);
  void wSeries(const std::string& sequence, const series_params& p);

  const pv_masses& masses_;
  const pv_internal_modlist& mods_;
  int numberOfVarMods_;
  MASS_TYPE type_;
  double c_, h_, n_, o_, proton_;
  std::vector<double> p_;
  std::vector<double> q_;
  int length_ = 0;
  int charge_ = 0;
  double minMass_ = 0.0;
  double maxMass_ = 0.0;
  std::vector<double>* mzs_ = nullptr;
  std::vector<pv_fragment>* fragments_ = nullptr;
};

}  // namespace halvorn
