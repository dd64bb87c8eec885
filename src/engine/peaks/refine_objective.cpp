#include "eng/refine_objective.h"

#include <algorithm>
#include <cmath>

#include "eng/signal.h"
#include "pal/assert_failure.h"

namespace raxoeng {

RefineObjective::RefineObjective(const Signal& signal, int16_t charge, double sigmaMin, double sigmaMax)
    : m_signal(signal), m_charge(charge), m_sigmaMin(sigmaMin), m_sigmaMax(sigmaMax),
      m_massMin(charge * signal.firstMz()), m_massMax(charge * signal.lastMz()),
      m_massFar(charge * (2.0 * signal.lastMz() - signal.firstMz()))
{
}

double RefineObjective::value(int, const double* x)
{
  const double mass = x[0];
  const double sigma = std::fabs(x[1]) + m_sigmaMin;
  // A point asked for before: the value it had (a NaN never matches, and fails below).
  for (std::size_t i = 0; i < m_keptCount; ++i) {
    if (m_kept[i].mass == mass && m_kept[i].sigma == sigma) {
      m_signal.countRecalled();
      return m_kept[i].value;
    }
  }
  const double result = evaluate(mass, sigma);
  if (!m_signal.m_recallTrials) return result;
  m_kept[m_next] = Kept{mass, sigma, result};
  m_next = (m_next + 1) % kRecall;
  if (m_keptCount < kRecall) ++m_keptCount;
  return result;
}

double RefineObjective::evaluate(double mass, double sigma) const
{
  uint32_t first = 0;
  uint32_t last = 0;
  // Beyond the far bound the model stays at it (its work bounded); the penalty below is the
  // mass's own.
  const double modelled = mass > m_massFar ? m_massFar : mass;
  m_signal.peakRange(modelled, m_charge, sigma, first, last, true);
  const double score = m_signal.matchScore(modelled, m_charge, sigma, first, last);

  double violation = 0.0;
  if (mass < m_massMin) {
    violation = m_massMin - mass;
  } else if (mass > m_massMax) {
    violation = mass - m_massMax;
  } else if (sigma > m_sigmaMax) {
    violation = sigma - m_sigmaMax;
  } else {
    return -score;
  }
  if (violation == 0.0) return -score;
  if (!(violation > 0.0)) throw PAL::AssertFailure(L"Negative punishment", __LINE__, "signal");
  const double l = violation + 1.0;
  return -score + std::max(std::fabs(score) * (1.0 - 1.0 / (l * l)), l * l);
}

}  // namespace raxoeng
