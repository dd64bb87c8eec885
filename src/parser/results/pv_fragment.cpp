/*
 * Builds the display side of a calculated ion: constructors store the numbers they are given and
 * derive series name, label and kind from them once, so the getters just return stored values.
 * Regular ions go through nameRegular, while internal and immonium ions assemble their label from
 * residue letters. The three forms share lossSuffix, which appends the loss in whole units.
 * Nothing here computes or checks a mass.
 */
#include "results/pv_fragment.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace halvorn {
namespace {

// The name of a regular series by its number; empty for a number without one.
const char* regularSeriesName(int series) {
  switch (series) {
    case 5: return "a";
    case 6: return "a*";
    case 7: return "a0";
    case 8: return "b";
    case 9: return "b*";
    case 10: return "b0";
    case 11: return "c";
    case 12: return "x";
    case 13: return "y";
    case 14: return "y*";
    case 15: return "y0";
    case 16: return "z";
    case 21: return "z+1";
    case 22: return "d";
    case 23: return "v";
    case 24: return "w";
    case 25: return "z+2";
    default: return "";
  }
}

// Internal series are named apart from the regular ones: 17 or 18 passed to the regular
// constructor finds no name there and yields kind 0.
const char* internalSeriesName(int series) {
  if (series == 17) return "yb";
  if (series == 18) return "ya";
  return "";
}

// " -17" for a loss of 17.03: the negated loss truncated toward zero, with its sign; nothing
// for a loss within 0.001 of zero.
std::string lossSuffix(double loss) {
  if (loss <= 0.001 && loss >= -0.001) return std::string();
  // The whole mass units lost, cut toward zero; written from the double itself, so that no
  // value (one beyond the range of an int, not a number) meets an undefined conversion.
  double whole = std::trunc(-loss);
  // A loss of 0.98 passes the test above but truncates to zero, so its suffix is " +0".
  if (whole == 0.0) whole = 0.0;  // "+0", not "-0"
  // A finite double has at most 309 digits before the point, so space, sign and terminator fit as
  // well.
  char text[400];
  std::snprintf(text, sizeof text, " %+.0f", whole);
  return text;
}

}  // namespace

pv_fragment::pv_fragment() = default;

pv_fragment::pv_fragment(int series, double mass, double neutralLoss, int column, int charge)
    : mass_(mass), neutralLoss_(neutralLoss), column_(column), charge_(charge) {
  nameRegular(regularSeriesName(series));
}

pv_fragment::pv_fragment(const char* seriesName, double mass, double neutralLoss, int column, int charge)
    : mass_(mass), neutralLoss_(neutralLoss), column_(column), charge_(charge) {
  nameRegular(seriesName == nullptr ? "" : seriesName);
  // Restores the regular kind after nameRegular, which sets kind 0 when the name is null or empty.
  kind_ = KIND_REGULAR;
}

pv_fragment::pv_fragment(int series, double mass, double neutralLoss, const char* peptide, int start, int end,
                         int charge)
    : mass_(mass),
      neutralLoss_(neutralLoss),
      seriesName_(internalSeriesName(series)),
      column_(start),
      end_(end),
      charge_(charge),
      kind_(KIND_INTERNAL) {
  const int length = peptide == nullptr ? 0 : static_cast<int>(std::strlen(peptide));
  // Clamping affects the label alone; column_ and end_ keep the caller's values. For "PEPTIDE"
  // with start 2 and end 4 the label is "EPT"; a null peptide has length 0 and gives no letters.
  const int first = start < 1 ? 1 : start;
  const int last = end > length ? length : end;
  if (first <= last) label_.assign(peptide + first - 1, static_cast<std::size_t>(last - first + 1));
  label_ += lossSuffix(neutralLoss);
}

pv_fragment::pv_fragment(char residue, double mass, double neutralLoss, int column, int charge)
    : mass_(mass),
      neutralLoss_(neutralLoss),
      label_(1, residue),
      seriesName_("immonium"),
      column_(column),
      charge_(charge),
      kind_(KIND_IMMONIUM) {
  label_ += lossSuffix(neutralLoss);
}

pv_fragment::pv_fragment(const pv_fragment& src) = default;
pv_fragment& pv_fragment::operator=(const pv_fragment& src) = default;
pv_fragment::~pv_fragment() = default;

void pv_fragment::copyFrom(const pv_fragment* src) {
  if (src != nullptr) *this = *src;
}

// Reads column_, charge_ and neutralLoss_, so constructors call it after their initialisers. Name
// "b", column 5, charge 2 and loss 17.03 give "b(5)++ -17"; a charge other than 2 leaves no mark
// in the label. The name is moved last because the label still needs it.
void pv_fragment::nameRegular(std::string seriesName) {
  kind_ = seriesName.empty() ? KIND_NONE : KIND_REGULAR;
  label_ = seriesName + "(" + std::to_string(column_) + ")" + (charge_ == 2 ? "++" : "") + lossSuffix(neutralLoss_);
  seriesName_ = std::move(seriesName);
}

bool pv_fragment::isRegular() const { return kind_ == KIND_REGULAR; }
bool pv_fragment::isInternal() const { return kind_ == KIND_INTERNAL; }
bool pv_fragment::isImmonium() const { return kind_ == KIND_IMMONIUM; }
double pv_fragment::getMass() const { return mass_; }
double pv_fragment::getNeutralLoss() const { return neutralLoss_; }
std::string pv_fragment::getLabel() const { return label_; }
std::string pv_fragment::getSeriesName() const { return seriesName_; }
int pv_fragment::getColumn() const { return column_; }
// Start and column share one field; the end stays -1 except for internal fragments.
int pv_fragment::getStart() const { return column_; }
int pv_fragment::getEnd() const { return end_; }
int pv_fragment::getCharge() const { return charge_; }

}  // namespace halvorn
