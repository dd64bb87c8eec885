// Means and sums of numbers that come from data files (total ion currents, precursor m/z
// values, intensities), computed so that they stay finite whatever finite values they are given:
// a total ion current of 1e308, or a denormal one, must not make a precursor m/z of inf, nan or
// a value outside those it averages.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace raxoeng {

// A number that an export can write: nan is 0, an infinity the largest finite value of its sign.
inline double finiteOrClamped(double value)
{
  if (std::isnan(value)) return 0.0;
  const double largest = std::numeric_limits<double>::max();
  return std::min(std::max(value, -largest), largest);
}

// a + b, held to the finite range (a sum past the largest double is the largest double).
inline double finiteSum(double a, double b)
{
  return finiteOrClamped(a + b);
}

// The mean of values, weighted by their weights when every weight is positive, else the plain
// mean. Where the plain formula (sum of value x weight over the sum of the weights) can be
// carried out exactly enough (every weight and product normal, every sum finite), it is, so that
// ordinary inputs give the very value they always gave; otherwise values and weights are scaled
// by their largest magnitudes first. The result is clamped to the values' own range; with no
// value it is 0.
class FiniteMean {
public:
  void add(double value, double weight)
  {
    m_values.push_back(value);
    m_weights.push_back(weight);
  }

  double mean() const
  {
    const std::size_t n = m_values.size();
    if (n == 0) return 0.0;
    double lo = m_values[0];
    double hi = m_values[0];
    double largestValue = 0.0;
    double largestWeight = 0.0;
    bool allPositive = true;
    for (std::size_t i = 0; i < n; ++i) {
      lo = std::min(lo, m_values[i]);
      hi = std::max(hi, m_values[i]);
      largestValue = std::max(largestValue, std::fabs(m_values[i]));
      if (!(m_weights[i] > 0.0)) allPositive = false;
      largestWeight = std::max(largestWeight, std::fabs(m_weights[i]));
    }
    const double smallest = std::numeric_limits<double>::min();
    double result = 0.0;
    if (allPositive) {
      double weighted = 0.0;
      double total = 0.0;
      bool exact = true;
      for (std::size_t i = 0; i < n; ++i) {
        const double product = m_values[i] * m_weights[i];
        if (m_weights[i] < smallest || (product != 0.0 && std::fabs(product) < smallest)) exact = false;
        weighted += product;
        total += m_weights[i];
      }
      result = weighted / total;
      if (!exact || !std::isfinite(weighted) || !std::isfinite(total) || !std::isfinite(result)) {
        // Weights scaled by the largest (the largest becomes 1, so their sum is at least 1),
        // values by the largest magnitude (so no product or sum exceeds n).
        if (largestValue == 0.0) return 0.0;
        double scaledWeighted = 0.0;
        double scaledTotal = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
          const double w = m_weights[i] / largestWeight;
          scaledWeighted += (m_values[i] / largestValue) * w;
          scaledTotal += w;
        }
        result = scaledWeighted / scaledTotal * largestValue;
      }
    } else {
      double sum = 0.0;
      for (const double value : m_values) sum += value;
      result = sum / static_cast<double>(n);
      if (!std::isfinite(result)) {
        if (largestValue == 0.0) return 0.0;
        double scaled = 0.0;
        for (const double value : m_values) scaled += value / largestValue;
        result = scaled / static_cast<double>(n) * largestValue;
      }
    }
    if (std::isnan(result)) return lo;
    return std::min(std::max(result, lo), hi);
  }

private:
  std::vector<double> m_values;
  std::vector<double> m_weights;
};

}  // namespace raxoeng
