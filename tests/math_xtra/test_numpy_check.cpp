// The numerical routines against numpy (and scipy where installed), run through
// /usr/bin/python3 with the script check_routines.py beside this test.
#include <gtest/gtest.h>

#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "math_xtra/math_xtra.h"
#include "test_folder.h"

// Passed to posix_spawn so that the Python child gets this process's environment.
extern char** environ;

using namespace math_xtra;

namespace {

// A full path, because posix_spawn does not search PATH.
const char* const kPython = "/usr/bin/python3";

// Tries the import in a child interpreter and takes exit status 0 as yes. A missing interpreter or
// a failed spawn gives false, which makes the calling test skip.
bool hasPythonModule(const std::string& module)
{
  if (access(kPython, X_OK) != 0) return false;
  std::string code = "import " + module;
  const char* argv[] = {kPython, "-c", code.c_str(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's stderr to /dev/null, so the traceback of a failed import stays out of the
  // test output.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawn(&pid, kPython, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the script on `input` and returns its output lines.
std::vector<std::string> runScript(const std::string& input, const std::string& name)
{
  // The process id keeps parallel runs apart, and the name keeps apart the two tests of one
  // process.
  const std::string dir = std::string(HALVORN_TEST_TMP) + "/math_xtra_" + name + "_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  TestFolderSweeper::removeWhenDone(dir);
  const std::string in = dir + "/input.txt";
  const std::string out = dir + "/output.txt";
  // The temporary stream closes at the end of this statement, so the input is on disk before the
  // script starts.
  std::ofstream(in) << input;
  const std::string script = std::string(HALVORN_SOURCE_DIR) + "/tests/math_xtra/check_routines.py";
  const char* argv[] = {kPython, script.c_str(), in.c_str(), out.c_str(), nullptr};
  pid_t pid = 0;
  // EXPECT rather than ASSERT, since ASSERT's bare return does not compile in a function that
  // returns a value.
  EXPECT_EQ(posix_spawn(&pid, kPython, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> lines;
  std::ifstream result(out);
  // If the output cannot be opened this gives no lines, and the caller's check of the line count
  // fails.
  for (std::string line; std::getline(result, line);) lines.push_back(line);
  return lines;
}

// Stops at the first text that does not parse as a number, so callers compare the count before the
// values.
std::vector<double> numbers(const std::string& line)
{
  std::istringstream s(line);
  s.imbue(std::locale::classic());
  std::vector<double> v;
  for (double x; s >> x;) v.push_back(x);
  return v;
}

// 17 significant digits bring a double back unchanged when parsed, which the exact median
// comparison needs. The classic locale keeps the decimal point a dot.
std::string joined(const std::vector<double>& v)
{
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s.precision(17);
  for (double x : v) s << x << ' ';
  return s.str();
}

}  // namespace

// Sends all the work in one script run: five medians, then the fit. The answers are matched by
// position, one line for each command, so the order of the input must stay as the loops below
// expect it.
TEST(NumpyCheck, RunningMedianAndPolynomialFit)
{
  if (!hasPythonModule("numpy")) GTEST_SKIP() << "python3-numpy is not installed: numpy checks skipped";

  std::mt19937 rng(777);
  std::normal_distribution<double> noise(0.0, 3.0);
  std::vector<double> series(3000);
  for (std::size_t i = 0; i < series.size(); ++i) series[i] = 50.0 * std::sin(i * 0.01) + noise(rng);
  // Includes an even length, 20, and one longer than the 3000 points of the series, 5000.
  const uint32_t lengths[] = {3, 20, 151, 999, 5000};

  // Weighted degree-4 fit of m/z against index, as the axis model uses it.
  std::vector<double> t, y, w;
  for (int j = 0; j < 400; ++j) {
    // Rises from about 400 at j = 0 to about 1596 at j = 399. Each value also serves as its own
    // weight.
    const double mz = std::pow(20.0 + 0.05 * j, 2) + 0.001 * noise(rng);
    t.push_back(j);
    y.push_back(mz);
    w.push_back(mz);
  }

  std::string input;
  for (uint32_t length : lengths) input += "runmed " + std::to_string(length) + "\n" + joined(series) + "\n";
  std::vector<double> triples;
  for (std::size_t j = 0; j < t.size(); ++j) triples.insert(triples.end(), {t[j], y[j], w[j]});
  input += "polyfit 5\n" + joined(triples) + "\n";

  const std::vector<std::string> lines = runScript(input, "numpy");
  ASSERT_EQ(lines.size(), std::size(lengths) + 1);
  for (std::size_t k = 0; k < std::size(lengths); ++k) {
    std::vector<double> out;
    runningMedian(series, lengths[k], out);
    const std::vector<double> expect = numbers(lines[k]);
    ASSERT_EQ(out.size(), expect.size());
    // Exact equality is fair here: a running median picks a value of the series and does no
    // arithmetic on it.
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expect[i]) << "L=" << lengths[k] << " i=" << i;
  }

  // Five coefficients need the weighted sums of t^0 to t^8 on the left side, hence nine, and of y
  // times t^0 to t^4 on the right.
  std::vector<double> S(9, 0.0), T(5, 0.0);
  for (std::size_t j = 0; j < t.size(); ++j) {
    for (int k = 0; k < 9; ++k) S[k] += w[j] * std::pow(t[j], k);
    for (int k = 0; k < 5; ++k) T[k] += w[j] * y[j] * std::pow(t[j], k);
  }
  std::vector<double> c;
  polyFitFromMoments(S, T, 5, c);
  const std::vector<double> expect = numbers(lines.back());
  ASSERT_EQ(expect.size(), 5u);
  // Compare the fitted curves: the normal equations lose digits in the high coefficients.
  for (double j = 0; j < 400; j += 7) {
    // Evaluates both polynomials by Horner's rule, from the highest coefficient down, so index 0
    // must be the constant term in both.
    double a = 0.0, b = 0.0;
    for (int k = 4; k >= 0; --k) {
      a = a * j + c[k];
      b = b * j + expect[k];
    }
    EXPECT_NEAR(a, b, 1e-6 * std::fabs(b)) << j;
  }
}

TEST(ScipyCheck, NormalCdf)
{
  if (!hasPythonModule("scipy")) GTEST_SKIP() << "python3-scipy is not installed: normal CDF check against scipy skipped";
  std::vector<double> xs;
  // The step 0.125 is exact in binary, so x reaches 5.0 without drift and the loop gives 81
  // points.
  for (double x = -5.0; x <= 5.0; x += 0.125) xs.push_back(x);
  const std::vector<std::string> lines = runScript("normcdf\n" + joined(xs) + "\n", "scipy");
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<double> expect = numbers(lines[0]);
  ASSERT_EQ(expect.size(), xs.size());
  // The tolerance is absolute, so it says little about relative accuracy in the lower tail: at x =
  // -5 the value itself is only about 2.9e-7.
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(normalCdf(xs[i]), expect[i], 1.5e-7) << xs[i];
}
