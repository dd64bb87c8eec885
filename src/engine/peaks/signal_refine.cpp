// Peak refinement: quasi-Newton minimisation of the penalised negative match score over
// mass and width.
#include <cmath>

#include "eng/refine_objective.h"
#include "eng/signal.h"
#include "math_xtra/math_xtra.h"
#include "pal/assert_failure.h"

namespace raxoeng {

double Signal::refineFit(uint32_t first, uint32_t last, double sigmaMin, double sigmaMax, int16_t charge,
                         double& mass, double& sigma, math_xtra::MinimiserPasses passes,
                         RefineObjective::Memory* memory, double heightBound)
{
  if (first > last || last >= m_full.size()) {
    throw PAL::AssertFailure(L"Refine range outside the signal", __LINE__, "signal");
  }
  RefineObjective objective(*this, charge, sigmaMin, sigmaMax, memory);
  objective.setHeightBound(heightBound);
  double x[2] = {mass, sigma - sigmaMin};
  const double scale[2] = {1.0, 1.0};
  double gradient[2] = {0.0, 0.0};
  double factors[3] = {1.0, 0.0, 1.0};
  double f = 0.0;
  math_xtra::quasiNewtonMinimise(objective, 1, 2, x, scale, gradient, factors, f, m_refine.fRedn,
                                 m_refine.step, m_refine.eps, m_refine.maxFn, passes);
  // A far point the minimiser kept (its penalty below the start's value) is not followed.
  mass = x[0] > objective.farMass() ? objective.farMass() : x[0];
  sigma = sigmaMin + std::fabs(x[1]);
  if (f == 0.0) return 0.0;
  return -f / math_xtra::euclideanNorm(m_full.data() + first, m_full.data() + last + 1);
}

}  // namespace raxoeng
