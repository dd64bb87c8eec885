#pragma once

#include <string>

namespace halvorn {

// One calculated fragment ion of a peptide: its m/z (the neutral mass when calculated with
// charge 0), the neutral loss already taken off, its series, position and charge, and a
// label for display such as "y(3)", "b(5)++ -17", "EPT" or "P".
//
// Kinds: 1 regular (a, b, c, x, y, z and their relatives, d, v, w and the satellites "d'"
// and "w'"), 2 internal (residues `column` to `end` of the peptide, 1-based), 3 immonium; a
// regular fragment of a series without a name is of kind 0.
class pv_fragment {
 public:
  pv_fragment();
  // A regular fragment named after its series number.
  pv_fragment(int series, double mass, double neutralLoss, int column, int charge);
  // A regular fragment with a name of its own.
  pv_fragment(const char* seriesName, double mass, double neutralLoss, int column, int charge);
  // An internal fragment of residues start to end (1-based) of `peptide`.
  pv_fragment(int series, double mass, double neutralLoss, const char* peptide, int start, int end, int charge);
  // The immonium ion of one residue.
  pv_fragment(char residue, double mass, double neutralLoss, int column, int charge);
  pv_fragment(const pv_fragment& src);
  pv_fragment& operator=(const pv_fragment& src);
  ~pv_fragment();

  void copyFrom(const pv_fragment* src);

  bool isRegular() const;
  bool isInternal() const;
  bool isImmonium() const;

  double getMass() const;
  double getNeutralLoss() const;
  std::string getLabel() const;
  std::string getSeriesName() const;
  int getColumn() const;
  int getStart() const;
  int getEnd() const;
  int getCharge() const;

 private:
  enum kind { KIND_NONE = 0, KIND_REGULAR = 1, KIND_INTERNAL = 2, KIND_IMMONIUM = 3 };

  // The series name and label of a regular fragment.
  void nameRegular(std::string seriesName);

  double mass_ = 0.0;
  double neutralLoss_ = 0.0;
  std::string label_;
  std::string seriesName_;
  int column_ = -1;
  int end_ = -1;
  int charge_ = 0;
  int kind_ = KIND_NONE;
};

}  // namespace halvorn
