// Quasi-Newton minimisation with finite-difference gradients (after Fletcher's method):
// a line search along the direction of the factorised Hessian approximation, then a BFGS
// or DFP update of the factors. A first pass uses forward differences; when it can make
// no more progress a second pass uses central differences.
#include <algorithm>
#include <cmath>
#include <vector>

#include "math_xtra/math_xtra.h"
#include "pal/assert_failure.h"
#include "pal/source_location.h"

namespace math_xtra {

// Fills g with difference quotients, stepping variable i by step * scale[i], so neither factor may
// be zero. The forward form reuses f, which must be the value at x; the central form ignores f and
// spends two evaluations per variable.
void fdGradient(MinimiserObjective& objective, bool central, int n, double* x,
                const double* scale, double step, double f, double* g, int& evaluations)
{
  for (int i = 0; i < n; ++i) {
    const double h = step * scale[i];
    const double xi = x[i];
    x[i] = xi + h;
    const double fPlus = objective.value(n, x);
    if (central) {
      x[i] = xi - h;
      const double fMinus = objective.value(n, x);
      g[i] = (fPlus - fMinus) / (2.0 * h);
    } else {
      g[i] = (fPlus - f) / h;
    }
    // Restored from the saved copy, since xi + h - h need not round back to xi.
    x[i] = xi;
  }
  evaluations += central ? 2 * n : n;
}

namespace {

double dot(int n, const double* a, const double* b)
{
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// Problems of up to this many variables (the peak refinement has two) keep their work
// vectors inside the run object, so that a minimisation allocates nothing.
constexpr int kInlineVariables = 8;

// One run of the minimiser; the work vectors are sized once per call.
class QuasiNewtonRun {
public:
  // The work vectors lie n apart in one block: for n = 2, m_trial starts at 0, m_p at 2, m_gPrev
  // at 4. They may point into the object itself, so a copied run would still use its source's
  // memory.
  QuasiNewtonRun(MinimiserObjective& objective, int n, double* x, const double* scale,
                 double* g, double* A, double& f, double step, double eps, int maxFn)
      : m_objective(objective), m_n(n), m_x(x), m_scale(scale), m_g(g), m_A(A), m_f(f),
        m_step(step), m_eps(eps), m_maxFn(maxFn)
  {
    if (n > kInlineVariables) m_work.resize(6 * static_cast<std::size_t>(n));
    m_trial = n > kInlineVariables ? m_work.data() : m_inlineWork;
    m_p = m_trial + n;
    m_gPrev = m_p + n;
    m_w = m_gPrev + n;
    m_z = m_w + n;
  }

  int run(double fRedn, MinimiserPasses passes)
  {
    const double fPrev = m_f;
    m_f = m_objective.value(m_n, m_x);
    m_evaluations = 1;
    // The expected decrease of f, which sizes the first step. A negative fRedn is a fraction of
    // |f| (-0.01 at f = 250 gives 2.5); zero takes the change from the value the caller left in f.
    double dfn = fRedn;
    if (fRedn == 0.0) dfn = m_f - fPrev;
    if (fRedn < 0.0) dfn = std::fabs(m_f * fRedn);
    // Negated so that NaN also falls back to 1.
    if (!(dfn > 0.0)) dfn = 1.0;

    int status = kMinimiserNoProgress;
    const int firstPass = passes == MinimiserPasses::kCentral ? 1 : 0;
    const int lastPass = passes == MinimiserPasses::kForward ? 0 : 1;
    for (int pass = firstPass; pass <= lastPass; ++pass) {
      status = runPass(pass == 1, dfn);
      // Other outcomes go on to the central pass, if asked for, which inherits x, f, dfn and the
      // factors.
      if (status == kMinimiserEvalLimit || status == kMinimiserEnded) return status;
    }
    return status;
  }

private:
  enum class Search { kUpdate, kPassEnds, kEvalLimit };

  int runPass(bool central, double& dfn)
  {
    fdGradient(m_objective, central, m_n, m_x, m_scale, m_step, m_f, m_g, m_evaluations);
    if (m_evaluations >= m_maxFn) return kMinimiserEvalLimit;
    for (;;) {
      for (int i = 0; i < m_n; ++i) m_p[i] = -m_g[i];
      solveLdl(m_A, m_n, m_p, m_w, m_rank);
      const double gs0 = dot(m_n, m_g, m_p);
      if (std::isnan(gs0)) throw PAL::AssertFailure(L"gs0 is NaN", PAL_HERE);
      double pMax = 0.0;
      for (int i = 0; i < m_n; ++i) pMax = std::max(pMax, std::fabs(m_p[i]) / m_scale[i]);
      // At alphaMin the variable moving furthest for its scale moves eps scales: p = (2, 0.5) and
      // scale = (1, 0.1) give pMax = 5, so eps = 0.001 gives 0.0002.
      const double alphaMin = pMax > 0.0 ? m_eps / pMax : m_eps * 1e10;
      if (gs0 >= 0.0) return kMinimiserUphill;
      // A parabola of slope gs0 whose minimum lies dfn lower has it at -2 dfn / gs0: dfn = 0.5 and
      // gs0 = -4 give 0.25. The full step 1 is the cap.
      const double alpha = std::min(1.0, -2.0 * dfn / gs0);
      if (std::isnan(alpha)) throw PAL::AssertFailure(L"alpha is NaN", PAL_HERE);

      const double fStart = m_f;
      double total = 0.0;
      const Search outcome = lineSearch(alpha, alphaMin, total);
      if (outcome == Search::kEvalLimit) return kMinimiserEvalLimit;
      if (outcome == Search::kPassEnds) return kMinimiserNoProgress;
      dfn = fStart - m_f;
      if (!central && m_objective.endsHere(m_n, m_x)) return kMinimiserEnded;

      for (int i = 0; i < m_n; ++i) m_gPrev[i] = m_g[i];
      fdGradient(m_objective, central, m_n, m_x, m_scale, m_step, m_f, m_g, m_evaluations);
      // Tested after a whole gradient, so the count can pass the limit: 99 of 100 spent, then a
      // central gradient with n = 2, makes 103.
      if (m_evaluations >= m_maxFn) return kMinimiserEvalLimit;
      updateFactors(gs0, total);
    }
  }

  // Evaluates x + a p into m_trial.
  double trial(double a)
  {
    for (int i = 0; i < m_n; ++i) m_trial[i] = m_x[i] + a * m_p[i];
    const double value = m_objective.value(m_n, m_trial);
    ++m_evaluations;
    return value;
  }

  // Must follow trial(a) directly, as it copies m_trial. Steps add up because x itself moves:
  // 0.25, 0.25 and 0.5 give total = 1.
  void accept(double a, double value, double& total)
  {
    for (int i = 0; i < m_n; ++i) m_x[i] = m_trial[i];
    m_f = value;
    total += a;
  }

  Search lineSearch(double alpha, double alphaMin, double& total)
  {
    const double f0 = m_f;
    double a = alpha;
    bool shortened = false;
    bool extending = false;
    for (;;) {
      const double value = trial(a);
      const bool limit = m_evaluations >= m_maxFn;
      if (value < m_f) {
        const double fBefore = m_f;
        accept(a, value, total);
        if (limit) return Search::kEvalLimit;
        if (shortened) return a < alphaMin ? Search::kPassEnds : Search::kUpdate;
        // Stops once the latest gain is under 5/7 of the gain before it. From f0 = 10 and fBefore
        // = 6, value 4 stops and value 3 goes on. The first success has no earlier gain, so it
        // always extends.
        if (2.0 * fBefore <= value + f0 && 12.0 * fBefore < 5.0 * f0 + 7.0 * value) {
          return Search::kUpdate;
        }
        if (extending) a *= 2.0;
        extending = true;
        continue;
      }
      if (limit) return Search::kEvalLimit;
      // x already stands at the last accepted point, so the failed extension is simply dropped.
      if (extending) return Search::kUpdate;
      if (a < alphaMin) return Search::kPassEnds;

      const double f1 = value;
      a *= 0.5;
      const double f2 = trial(a);
      if (f2 < m_f) {
        accept(a, f2, total);
        if (m_evaluations >= m_maxFn) return Search::kEvalLimit;
        return a < alphaMin ? Search::kPassEnds : Search::kUpdate;
      }
      if (m_evaluations >= m_maxFn) return Search::kEvalLimit;
      const double f = m_f;
      double factor = 0.1;
      // Vertex of the parabola through f, f2 and f1 at 0, a and 2a, in units of the halved a: f =
      // 10, f2 = 10.5, f1 = 16 give 0.4. Without upward curvature the factor stays 0.1.
      if (f + f1 > 2.0 * f2) factor = std::max(0.1, 1.0 + 0.5 * (f - f1) / (f + f1 - 2.0 * f2));
      a *= factor;
      shortened = true;
    }
  }

  void updateFactors(double gs0, double alpha)
  {
    double ytp = 0.0;
    for (int i = 0; i < m_n; ++i) ytp += (m_g[i] - m_gPrev[i]) * m_p[i];
    // Without positive curvature along p the factors stay as they are, since an update could cost
    // them positive definiteness.
    if (ytp <= 0.0) return;
    // With alpha = 0.5 and gs0 = -4, ytp = 1 takes BFGS and ytp = 6 takes DFP.
    if (ytp + alpha * gs0 <= 0.0) {
      // BFGS: B + g g^T / g^T p + y y^T / (alpha y^T p).
      for (int i = 0; i < m_n; ++i) m_z[i] = m_gPrev[i];
      m_rank = -m_rank;
      // The coefficient is negative, as gs0 < 0. m_w still holds what solveLdl left there; nothing
      // in the line search or gradient writes to it.
      modifyLdl(m_A, m_n, m_z, 1.0 / gs0, m_w, m_rank, 1, 0.0);
      m_rank = -m_rank;
      for (int i = 0; i < m_n; ++i) m_z[i] = m_g[i] - m_gPrev[i];
      modifyLdl(m_A, m_n, m_z, 1.0 / (alpha * ytp), m_w, m_rank, 0, 0.0);
      return;
    }
    // DFP.
    const double c = alpha / (ytp - alpha * gs0);
    for (int i = 0; i < m_n; ++i) m_z[i] = m_gPrev[i];
    modifyLdl(m_A, m_n, m_z, -c, m_w, m_rank, 1, 1e-7);
    // This is c ytp gPrev + y, with y the gradient change; its gPrev gPrev^T term cancels the -c
    // term of the call above.
    for (int i = 0; i < m_n; ++i) m_z[i] = (c * ytp - 1.0) * m_gPrev[i] + m_g[i];
    modifyLdl(m_A, m_n, m_z, 1.0 / (c * ytp * ytp), m_w, m_rank, 0, 0.0);
  }

  MinimiserObjective& m_objective;
  int m_n;
  double* m_x;
  const double* m_scale;
  double* m_g;
  double* m_A;
  double& m_f;
  double m_step;
  double m_eps;
  int m_maxFn;
  int m_evaluations = 0;
  int m_rank = 0;
  double m_inlineWork[6 * kInlineVariables] = {};
  std::vector<double> m_work;
  double* m_trial;
  double* m_p;
  double* m_gPrev;
  double* m_w;
  double* m_z;

public:
  void setRank(int rank) { m_rank = rank; }
};

}  // namespace

// x, f, g and A are updated in place. Unless mode is 1, A must already hold the packed factors.
int quasiNewtonMinimise(MinimiserObjective& objective, int mode, int n, double* x,
                        const double* scale, double* g, double* A, double& f, double f_redn,
                        double step, double eps, int max_fn, MinimiserPasses passes)
{
  if (n <= 0) throw PAL::AssertFailure(L"n <= 0", PAL_HERE);
  if (mode == 2) throw PAL::AssertFailure(L"Mode 2 not implemented", PAL_HERE);
  if (mode == 1) {
    for (int j = 0; j < n; ++j) {
      // Columns of the lower triangle are packed diagonal first: for n = 3 they start at 0, 3 and
      // 5. The start is the identity, so the first direction is -g.
      const int c = j * n - j * (j - 1) / 2;
      A[c] = 1.0;
      for (int k = j + 1; k < n; ++k) A[c + (k - j)] = 0.0;
    }
  }
  QuasiNewtonRun run(objective, n, x, scale, g, A, f, step, eps, max_fn);
  run.setRank(n);
  return run.run(f_redn, passes);
}

}  // namespace math_xtra
