/*
 * Converts match counts and database size into score thresholds, and scores back into expectation
 * values. Scores are on a scale of ten times a base-10 logarithm, so 10 points are a factor of
 * ten. The peptide formulas start from the candidate count that queryNumber reads for a query, the
 * protein formulas from the number of sequences after the taxonomy filter. The decoy getters
 * recompute their counts before returning them.
 */
#include "results/pv_parvexresults.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "results/pv_parvexresults_internal.h"

// The significance arithmetic of the results base: identity and homology thresholds,
// expectation values and probabilities, the protein score histogram and the decoy counts.

namespace halvorn {
namespace {

// Returned in place of a vanishing expectation value, so that its reciprocal in
// getProbOfPepBeingRandomMatch stays finite.
constexpr double kSmallestNormal = 2.2250738585072014e-308;
constexpr double kLargestDouble = 1.7976931348623157e308;

// Chances looser than 1 in 10 are raised to 1 in 10 before any threshold is computed.
double atLeastTen(double oneInX) { return oneInX < 10 ? 10 : oneInX; }

}  // namespace

using pv_parvexresults_internal::kHistogramSize;

// The threshold is 10 * log10(matches * oneInX * 0.05), cut to an integer. With 5000 matches and 1
// in 20 the product is 5000 and the result 36 (from 36.99). Counts under 20 are raised to 20,
// which gives 13 at 1 in 20. The product itself goes to candidates when that is not null.
int pv_parvexresults::getPepIdentThreshProtected(int query, double oneInX, pv_parvexresfile::section s,
                                                 double* candidates) const {
  oneInX = atLeastTen(oneInX);
  double matches = queryNumber(s, 0, query);
  if (matches < 20) matches = 20;
  const double f = matches * oneInX * 0.05;
  if (candidates != nullptr) *candidates = f;
  return truncateToInt(10 * std::log10(f));
}

int pv_parvexresults::getPeptideIdentityThreshold(int query, double oneInX) const {
  return getPepIdentThreshProtected(query, oneInX, summarySection_, nullptr);
}

// Averages the match counts before taking the logarithm, rather than averaging thresholds. Queries
// without matches are left out, the floor of 20 does not apply here, and -1 means that there was
// nothing to average.
int pv_parvexresults::getAvePeptideIdentityThreshold(double oneInX) const {
  oneInX = atLeastTen(oneInX);
  double sum = 0.0;
  int counted = 0;
  for (int q = 1; q <= numQueries_; ++q) {
    const double matches = queryNumber(summarySection_, 0, q);
    if (matches <= 0) continue;
    sum += matches;
    ++counted;
  }
  if (numQueries_ < 1 || counted == 0 || !(sum > 0)) return -1;
  return truncateToInt(10 * std::log10(sum / counted * oneInX * 0.05));
}

int pv_parvexresults::getMaxPeptideIdentityThreshold(double oneInX) const {
  oneInX = atLeastTen(oneInX);
  int greatest = -1;
  for (int q = 1; q <= numQueries_; ++q) greatest = std::max(greatest, getPeptideIdentityThreshold(q, oneInX));
  return greatest;
}

// Shifts the stored homology value to the requested chance: at 1 in 20 the shift is 0, at 1 in 100
// about 7. A result of 0 means that no homology threshold applies.
double pv_parvexresults::homologyBeforeErrorTolerant(int query, double oneInX, pv_parvexresfile::section s) const {
  oneInX = atLeastTen(oneInX);
  double h = queryNumber(s, 1, query) + 10 * std::log10(0.05 * oneInX);
  double f = 0.0;
  const int identity = getPepIdentThreshProtected(query, oneInX, s, &f);
  bool tagQuery = false;
  // Asking the file once whether it has tags at all spares two lookups per query when it has none.
  if (file_.anyTag()) {
    tagQuery = !file_.getQuerySectionValueStr(query, "Tag1").empty() ||
               !file_.getQuerySectionValueStr(query, "Etag1").empty();
  }
  // Dropped when it would exceed the identity threshold, when the product is at most 100 (100
  // matches at 1 in 20), or for tag queries.
  if (h > identity || f <= 100 || tagQuery) h = 0;
  return h;
}

bool pv_parvexresults::isErrorTolerantMatch(int query, int rank) const {
  if (!errorTolerantFile_) return false;
  const pv_peptide* peptide = tablePeptide(query, rank);
  return peptide != nullptr && peptide->getIsFromErrorTolerant() && peptide->getAnyMatch();
}

// A match from the error tolerant search has no homology threshold, so the rank decides between 0
// and the query's value.
int pv_parvexresults::getHomologyThreshProtected(int query, double oneInX, pv_parvexresfile::section s,
                                                 int rank) const {
  const double h = homologyBeforeErrorTolerant(query, oneInX, s);
  return isErrorTolerantMatch(query, rank) ? 0 : truncateToInt(h);
}

int pv_parvexresults::getHomologyThreshold(int query, double oneInX, int rank) const {
  return getHomologyThreshProtected(query, oneInX, summarySection_, rank);
}

// Computes matches / 20 * 10^(-score / 10) through logarithms. For 1000 matches and a score of 30
// the exponent is 3 - 1.301 - 3 = -1.301, which gives 0.05. That agrees with the identity
// threshold of 30 for the same count at 1 in 20.
double pv_parvexresults::getPeptideExpectationValue(double score, int query) const {
  double matches = queryNumber(summarySection_, 0, query);
  if (matches < 20) matches = 20;
  if (score <= 0) return matches * 0.05;
  const double p = std::log10(matches) - std::log10(20.0) - 0.1 * score;
  return p <= -307 ? kSmallestNormal : std::pow(10.0, p);
}

// Returns the reciprocal of the expectation value, the X of "1 in X": 0.05 becomes 20, and better
// scores give larger numbers.
double pv_parvexresults::getProbOfPepBeingRandomMatch(double score, int query) const {
  const double e = getPeptideExpectationValue(score, query);
  return e == 0 ? e : 1 / e;
}

// For 50000 sequences at 1 in 20 the product is 1000000 and the threshold 60. Without sequences it
// is 0.
int pv_parvexresults::getProteinThreshold(double oneInX) const {
  oneInX = atLeastTen(oneInX);
  const double sequences = file_.getNumSeqsAfterTax();
  if (sequences <= 0) return 0;
  return truncateToInt(10 * std::log10(sequences * oneInX));
}

double pv_parvexresults::getProteinExpectationValue(double score) const {
  const double sequences = file_.getNumSeqsAfterTax();
  if (sequences <= 0 || score <= 0) return 0;
  const double p = std::log10(sequences) - 0.1 * score;
  return p <= -307 ? 0 : std::pow(10.0, p);
}

double pv_parvexresults::getProbOfProteinBeingRandomMatch(double score) const {
  const double sequences = file_.getNumSeqsAfterTax();
  if (sequences <= 0) return kLargestDouble;
  const double p = 0.1 * score - std::log10(sequences);
  // The exponent is checked before the power is taken, so the result is capped at the largest
  // double instead of becoming infinite.
  return p >= 308 ? kLargestDouble : std::pow(10.0, p);
}

int pv_parvexresults::getProbFromScore(double score) const {
  if (score <= 0) return 1;
  if (0.1 * score >= 308) return INT_MAX;
  const double power = std::pow(10.0, 0.1 * score);
  // The cap comes before the cast, because converting a double beyond the int range is undefined.
  // A score of 13 gives 19, cut from 19.95.
  return power > 2147483647.0 ? INT_MAX : static_cast<int>(power);
}

// Reads query 1 only, so it has a value just for searches with at most one query. A homology
// threshold above the protein threshold is also reported as 0.
int pv_parvexresults::getHomologyThresholdForHistogram(double oneInX) const {
  const int h = getHomologyThreshold(1, oneInX, 1);
  if (numQueries_ > 1) return 0;
  return h <= getProteinThreshold(oneInX) ? h : 0;
}

double pv_parvexresults::getIonsScoreCorrected(double score, long multiplicity) const {
  if (ionToleranceFactor_ > 0 && multiplicity > 0) {
    // The penalty grows with the multiplicity: a factor of 1 and a multiplicity of 2 take off 3.01
    // points, while a multiplicity of 1 changes nothing.
    return score - 10 * ionToleranceFactor_ * std::log10(static_cast<double>(multiplicity));
  }
  return score;
}

// Places are numbered from 1, in the order in which rankHits stored the scores; an index out of
// range gives 0.
double pv_parvexresults::getProteinScoreForHistogram(int index) const {
  return index >= 1 && index <= kHistogramSize ? histogram_[index - 1] : 0.0;
}

long pv_parvexresults::getNumHitsAboveIdentity(double oneInX) {
  // The counts are members that depend on oneInX, so this getter and the three below refresh them
  // for the given chance before reading.
  calculateDecoyStats(oneInX);
  return hitsAboveIdentity_;
}

long pv_parvexresults::getNumDecoyHitsAboveIdentity(double oneInX) {
  calculateDecoyStats(oneInX);
  return decoyHitsAboveIdentity_;
}

long pv_parvexresults::getNumHitsAboveHomology(double oneInX) {
  calculateDecoyStats(oneInX);
  return hitsAboveHomology_;
}

long pv_parvexresults::getNumDecoyHitsAboveHomology(double oneInX) {
  calculateDecoyStats(oneInX);
  return decoyHitsAboveHomology_;
}

}  // namespace halvorn
