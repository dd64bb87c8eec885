#include "eng/refine_objective.h"

#include <algorithm>
#include <cmath>

#include "eng/signal.h"
#include "pal/assert_failure.h"

namespace raxoeng {

RefineObjective::RefineObjective(const Signal& signal, int16_t charge, double sigmaMin, double sigmaMax,
                                 Memory* memory)
    : m_memory(memory != nullptr ? *memory : m_own), m_signal(signal), m_charge(charge), m_sigmaMin(sigmaMin),
      m_sigmaMax(sigmaMax), m_massMin(charge * signal.firstMz()), m_massMax(charge * signal.lastMz()),
      m_massFar(charge * (2.0 * signal.lastMz() - signal.firstMz()))
{
}

double RefineObjective::value(int, const double* x)
{
  const double mass = x[0];
  const double sigma = std::fabs(x[1]) + m_sigmaMin;
  // A point asked for before: the value it had (a NaN never matches, and fails below).
  // Without recall every point is evaluated, and the memory still holds the last ones.
  Memory& memory = m_memory;
  const Kept* kept = m_signal.m_recallTrials ? recall(memory, mass, sigma) : nullptr;
  if (kept != nullptr) {
    m_signal.countRecalled();
    return kept->value;
  }
  double score = 0.0;
  double norm2 = 0.0;
  const double result = evaluate(mass, sigma, score, norm2);
  memory.kept[memory.next] = Kept{mass, sigma, result, score, norm2};
  memory.next = (memory.next + 1) % memory.capacity;
  if (memory.count < memory.capacity) ++memory.count;
  return result;
}

bool RefineObjective::endsHere(int, const double* x)
{
  if (!(m_heightBound > 0.0)) return false;
  // Not at the first point moved to: a fit that starts off its envelope climbs there from a
  // height under the bound (a weak candidate's, refused after all, still counts in the stop rule
  // at the height its fit reaches).
  if (++m_moves < kBoundAfterMoves) return false;
  // The point was evaluated as the line search's last improvement: the memory holds it.
  const Kept* kept = recall(m_memory, x[0], std::fabs(x[1]) + m_sigmaMin);
  if (kept == nullptr || !(kept->norm2 > 0.0)) return false;
  return kept->score / std::sqrt(kept->norm2) < m_heightBound;
}

const RefineObjective::Kept* RefineObjective::recall(const Memory& memory, double mass, double sigma)
{
  for (std::size_t i = 0; i < memory.count; ++i) {
    if (memory.kept[i].mass == mass && memory.kept[i].sigma == sigma) return &memory.kept[i];
  }
  return nullptr;
}

double RefineObjective::evaluate(double mass, double sigma, double& score, double& norm2) const
{
  uint32_t first = 0;
  uint32_t last = 0;
  // Beyond the far bound the model stays at it (its work bounded); the penalty below is the
  // mass's own.
  const double modelled = mass > m_massFar ? m_massFar : mass;
  m_signal.peakRange(modelled, m_charge, sigma, first, last, true);
  score = m_signal.matchScore(modelled, m_charge, sigma, first, last, &norm2);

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
