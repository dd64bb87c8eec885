/*
 * Checks that CFunction evaluates a polynomial inside its range, continues it along the end
 * tangent outside, and inverts it from a start value or the midpoint. The helper builds the
 * function and expects status 1; the tests then compare against curves simple enough to solve by
 * hand. Functions that were never built or failed to build must report that through zeros, flags
 * and status.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ntb/function.h"
#include "ntb/spec1d_real_polynom_elem_x_deriv_ext.h"

using ZDAL::NTB::CFunction;

namespace {

// An empty parameters vector selects Build, a filled one RebuildWithParameters. The status check
// does not stop the caller: after a failure the function is still returned and the test runs on.
CFunction built(const std::vector<double>& range, const std::vector<double>& coefficients,
                const std::vector<int32_t>& parameters = {})
{
  CFunction f;
  int32_t status = 0;
  if (parameters.empty()) {
    f.Build(9, range, coefficients, status);
  } else {
    f.RebuildWithParameters(6, range, coefficients, parameters, status);
  }
  EXPECT_EQ(1, status);
  return f;
}

}  // namespace

TEST(CalibrationFunction, EvaluatesInsideAndExtendsLinearlyOutside)
{
  const CFunction f = built({0.0, 10.0}, {1.0, 2.0});
  const struct {
    double x;
    double y;
  } cases[] = {{5.0, 11.0}, {12.0, 25.0}, {-3.0, -5.0}, {0.0, 1.0}, {10.0, 21.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.y, f.Evaluate(c.x)) << c.x;
}

TEST(CalibrationFunction, ExponentParametersMakeAPolynomialInTheSquareRoot)
{
  // These inputs give F(x) = sqrt(x), so the slope at 100 is 1 / (2 * 10) = 0.05.
  CFunction f = built({0.0, 100.0}, {0.0, 1.0}, {0, 1, 1, 2});
  EXPECT_DOUBLE_EQ(4.0, f.Evaluate(16.0));
  // The derivative shows through the tangent continuation above the range end 100 (slope 0.05).
  EXPECT_NEAR(10.0 + 0.05 * 21.0, f.Evaluate(121.0), 1e-12);
  int32_t converged = 0;
  double residual = 1.0;
  EXPECT_NEAR(25.0, f.InverseAt(5.0, 16.0, 0.0, 100.0, converged, residual), 1e-8);
  EXPECT_EQ(1, converged);

  const ZDAL::NTB::CSpec1dRealPolynomElemXDerivExt element(0, {0.0, 100.0}, {0.0, 1.0}, 0.0, 0.5);
  EXPECT_DOUBLE_EQ(0.125, element.Derivative(16.0));
  EXPECT_DOUBLE_EQ(0.05, element.Derivative(400.0));  // beyond the range: the slope at 100
}

TEST(CalibrationFunction, NegativeRangeEndsAreRaisedToZero)
{
  const CFunction f = built({-5.0, 10.0}, {1.0, 2.0});
  // With the range 0..10 the value at -1 lies on the tangent at 0: 1 - 1 * 2.
  EXPECT_DOUBLE_EQ(-1.0, f.Evaluate(-1.0));
  EXPECT_DOUBLE_EQ(1.0, f.Evaluate(0.0));
}

TEST(CalibrationFunction, InvertsInsideTheRangeAndRefusesTargetsOutside)
{
  const CFunction f = built({0.0, 10.0}, {1.0, 2.0});
  int32_t converged = 0;
  double residual = 1.0;
  EXPECT_DOUBLE_EQ(5.0, f.InverseAtMidpoint(11.0, 0.0, 10.0, converged, residual));
  EXPECT_EQ(1, converged);
  EXPECT_DOUBLE_EQ(0.0, residual);

  EXPECT_NEAR(7.25, f.InverseAt(15.5, 1.0, 0.0, 10.0, converged, residual), 1e-9);
  EXPECT_EQ(1, converged);

  // F(10) = 21 is the highest value within the bounds, so 40 is refused: the start value 3 comes
  // back and the residual is F(3) minus the target.
  EXPECT_DOUBLE_EQ(3.0, f.InverseAt(40.0, 3.0, 0.0, 10.0, converged, residual));
  EXPECT_EQ(0, converged);
  EXPECT_DOUBLE_EQ(7.0 - 40.0, residual);
}

TEST(CalibrationFunction, InvertsAVectorFromTheMidpoint)
{
  const CFunction f = built({0.0, 100.0}, {0.0, 0.0, 1.0});
  std::vector<double> x;
  std::vector<int32_t> converged;
  std::vector<double> residuals;
  // The call returns 1 although one target is refused; that failure shows in its own converged
  // entry.
  EXPECT_EQ(1, f.InverseVectorMidpoint({4.0, 2500.0, 20000.0, 81.0}, x, 0.0, 100.0, converged, residuals));
  ASSERT_EQ(4u, x.size());
  EXPECT_NEAR(2.0, x[0], 1e-9);
  EXPECT_NEAR(50.0, x[1], 1e-9);
  EXPECT_EQ(0, converged[2]);  // 20000 lies above F(100)
  EXPECT_NEAR(9.0, x[3], 1e-9);
  EXPECT_EQ((std::vector<int32_t>{1, 1, 0, 1}), converged);
}

TEST(CalibrationFunction, NeverBuiltFunctionAnswersZeroAndAssignsEmptiness)
{
  CFunction empty;
  // Preset to 1 so that the 0 expected below proves the call wrote it.
  int32_t converged = 1;
  double residual = 1.0;
  EXPECT_EQ(0.0, empty.Evaluate(3.0));
  EXPECT_EQ(0.0, empty.InverseAtMidpoint(1.0, 0.0, 2.0, converged, residual));
  EXPECT_EQ(0, converged);

  CFunction f = built({0.0, 10.0}, {1.0, 2.0});
  // Copied before f is emptied, so it must keep answering 1 + 2 * 5 = 11.
  const CFunction copy(f);
  f = empty;
  EXPECT_FALSE(f.HasImplementation());
  EXPECT_EQ(0.0, f.Evaluate(5.0));
  EXPECT_DOUBLE_EQ(11.0, copy.Evaluate(5.0));
}

TEST(CalibrationFunction, BuildWithoutXValuesFailsWithStatus2100)
{
  CFunction f;
  int32_t status = 0;
  f.Build(9, {}, {1.0}, status);
  EXPECT_EQ(2100, status);
  EXPECT_EQ(2100, f.GetStatus());
  EXPECT_FALSE(f.HasImplementation());
}
