// Packed L D L^T factors: solving with them and modifying them by a rank-one term (the
// classic update of Gill and Murray as Fletcher's quasi-Newton codes use it).
#include <vector>

#include "math_xtra/math_xtra.h"
#include "pal/assert_failure.h"
#include "pal/source_location.h"

namespace math_xtra {

namespace {

// Index in the packed storage of the diagonal element of column j.
inline int columnStart(int n, int j) { return j * n - j * (j - 1) / 2; }

}  // namespace

int solveLdl(const double* A, int n, double* b, double* w, int rank)
{
  if (n <= 0) throw PAL::AssertFailure(L"n <= 0", PAL_HERE);
  if (rank < n) return -1;
  // Forward: L u = b.
  for (int i = 0; i < n; ++i) {
    double v = b[i];
    for (int j = 0; j < i; ++j) v -= A[columnStart(n, j) + (i - j)] * b[j];
    b[i] = v;
    w[i] = v;
  }
  // D and back: L^T x = D^-1 u.
  for (int i = n - 1; i >= 0; --i) {
    const int c = columnStart(n, i);
    double v = b[i] / A[c];
    for (int k = i + 1; k < n; ++k) v -= A[c + (k - i)] * b[k];
    b[i] = v;
  }
  return 0;
}

void modifyLdl(double* A, int n, double* z, double sigma, double* w, int& rank, int flag,
               double tolerance)
{
  if (n <= 0) throw PAL::AssertFailure(L"n <= 0", PAL_HERE);
  if (n == 1) {
    A[0] += sigma * z[0] * z[0];
    rank = 1;
    if (A[0] > 0.0) return;
    A[0] = 0.0;
    rank = 0;
    return;
  }

  bool downdate = false;
  double t = 0.0;
  if (sigma > 0.0) {
    t = 1.0 / sigma;
  } else {
    if (sigma == 0.0 || rank == 0) return;
    t = 1.0 / sigma;
    if (flag != 0) {
      for (int j = 0; j < n; ++j) {
        const double d = A[columnStart(n, j)];
        if (d != 0.0) t += w[j] * w[j] / d;
      }
    } else {
      for (int j = 0; j < n; ++j) w[j] = z[j];
      for (int j = 0; j < n; ++j) {
        const int c = columnStart(n, j);
        const double v = w[j];
        if (A[c] <= 0.0) {
          w[j] = 0.0;
          continue;
        }
        t += v * v / A[c];
        for (int k = j + 1; k < n; ++k) w[k] -= v * A[c + (k - j)];
      }
    }

    bool backward = true;
    if (rank > 0 && t > 0.0) {
      t = tolerance / sigma;
      if (tolerance == 0.0) --rank;
    } else if (rank > 0) {
      if (flag <= 1) {
        t = 1.0 / sigma;
        backward = false;
      }
    } else {
      t = 0.0;
      rank = -rank - 1;
    }
    if (backward) {
      // Column values of t, formed from the last column to the first.
      for (int j = n - 1; j >= 0; --j) {
        const double d = A[columnStart(n, j)];
        const double old = w[j];
        w[j] = t;
        if (d != 0.0) t -= old * old / d;
      }
      downdate = true;
    }
  }

  for (int j = 0; j < n; ++j) {
    const int c = columnStart(n, j);
    const double v = z[j];
    if (A[c] > 0.0) {
      const double a = v / A[c];
      const double tNew = downdate ? w[j] : t + v * a;
      const double rho = tNew / t;
      A[c] *= rho;
      if (rho == 0.0 || j == n - 1) break;
      const double b = a / tNew;
      if (rho > 4.0) {
        const double gamma = t / tNew;
        for (int k = j + 1; k < n; ++k) {
          const double l = A[c + (k - j)];
          A[c + (k - j)] = b * z[k] + gamma * l;
          z[k] -= v * l;
        }
      } else {
        for (int k = j + 1; k < n; ++k) {
          z[k] -= v * A[c + (k - j)];
          A[c + (k - j)] += b * z[k];
        }
      }
      t = tNew;
      continue;
    }
    if (rank > 0 || sigma < 0.0 || v == 0.0) continue;
    rank = 1 - rank;
    A[c] = v * v / t;
    for (int k = j + 1; k < n; ++k) A[c + (k - j)] = z[k] / v;
    break;
  }
  if (rank < 0) rank = -rank;
}

}  // namespace math_xtra
