#pragma once
// The standard normal distribution function tabulated between -4 and 4 for the model
// evaluation of peak fitting, which reads it instead of computing the function.

#include <cstddef>
#include <vector>

#include "pal/smart_ptr.h"

namespace math_xtra {

// Entry i holds normalCdf(i x kInterval - kOrigin): the function at the centre of the i-th
// interval of width 1/8000 between -4 and 4. Built once, read without locking.
class NormalCdfTable {
public:
  static constexpr std::size_t kSize = 64001;
  static constexpr double kInterval = 0.000125;
  static constexpr double kOrigin = 3.9999375;

  NormalCdfTable();
  NormalCdfTable(const NormalCdfTable&) = delete;
  NormalCdfTable& operator=(const NormalCdfTable&) = delete;

  std::size_t size() const { return m_values.size(); }
  double operator[](std::size_t i) const { return m_values[i]; }
  const double* data() const { return m_values.data(); }

  // Phi(t) as the model reads it: 0 below -4, 1 above 4, else the entry at
  // trunc((t + 4) / kInterval), 1 past the end of the table.
  double lookup(double t) const
  {
    if (t < -4.0) return 0.0;
    if (t > 4.0) return 1.0;
    const std::size_t i = static_cast<std::size_t>((t + 4.0) / kInterval);
    return i < kSize ? m_values[i] : 1.0;
  }

private:
  std::vector<double> m_values;
};

// The one table of the process, built on the first call under a process-wide lock.
// Safe to call from any thread.
PAL::SmartPtr<NormalCdfTable> sharedNormalCdfTable();

}  // namespace math_xtra
