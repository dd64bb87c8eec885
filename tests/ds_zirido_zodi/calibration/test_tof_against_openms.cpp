// The time-of-flight calibrator against an independent reader: OpenMS converts a small fid
// directory to mzML, pymzml reads the m/z values back, and they must equal the masses of
// the calibrator built from the same acquisition parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../zirido/zirido_test_support.h"
#include "calibration_test_support.h"
#include "ntb/calibrator.h"

using zirido_test::TempFolder;

namespace {

// An absolute path, because posix_spawn does not search PATH; the test also checks it with access
// before the first conversion.
const char* const kFileConverter = "/usr/bin/FileConverter";

struct Acquisition {
  int td;
  double delay;
  double dw;
  double ml1;
  double ml2;
  double ml3;
};

// The classic locale keeps the point as decimal separator, and 17 significant digits carry a
// double through text unchanged, so the converter reads the same parameters that the calibrator
// gets.
std::string number(double value)
{
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(17);
  text << value;
  return text.str();
}

void writeFidDirectory(const TempFolder& folder, const Acquisition& a)
{
  ::mkdir(folder.File("run").c_str(), 0700);
  std::string fid;
  for (int i = 0; i < a.td; ++i) {
    // The values stay within 1 to 100 and are never 0: i = 15 gives 1 + 105 % 100 = 6.
    const int32_t value = 1 + (i * 7) % 100;  // little endian, as BYTORDA 0 says
    for (int b = 0; b < 4; ++b) fid.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
  }
  folder.Write("run/fid", fid);
  folder.Write("run/acqus", "##TITLE= Parameter file\n##JCAMPDX= 5.0\n"
                            "##$AQ_DATE= <2026-01-02T03:04:05.000+00:00>\n##$BYTORDA= 0\n"
                            "##$DELAY= " + number(a.delay) + "\n##$DW= " + number(a.dw) +
                                "\n##$ML1= " + number(a.ml1) + "\n##$ML2= " + number(a.ml2) +
                                "\n##$ML3= " + number(a.ml3) + "\n##$NC= 0\n##$TD= " + std::to_string(a.td) +
                                "\n##END=\n");
}

bool convert(const TempFolder& folder)
{
  const std::string in = folder.File("run/fid");
  const std::string out = folder.File("out.mzML");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The entries point into `in` and `out`, so both strings must live until the spawn call returns;
  // the null pointer ends the list.
  const char* argv[] = {kFileConverter, "-in", in.c_str(), "-in_type", "fid", "-out", out.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, kFileConverter, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A converter ended by a signal counts as failed too, as the exit status has a meaning only
  // after a normal exit.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(TofAgainstOpenMS, MassesEqualTheIndependentReader)
{
  if (::access(kFileConverter, X_OK) != 0) GTEST_SKIP() << "OpenMS FileConverter is absent";
  if (!zirido_test::HasPython()) GTEST_SKIP() << "python3 is absent";
  // The last column, ML3, is zero, positive and negative in turn, so the linear term is tested in
  // both directions.
  const Acquisition cases[] = {
      {200, 20000.0, 0.5, 1.6e7, 500.0, 0.0},
      {200, 18000.0, 2.0, 2.5e7, 140.5, 0.0025},
      {100, 90000.0, 0.25, 1.2e7, -20.0, -0.01},
  };
  for (const Acquisition& a : cases) {
    TempFolder folder;
    writeFidDirectory(folder, a);
    ASSERT_TRUE(convert(folder)) << "FileConverter failed";
    std::string skip;
    const std::vector<double> expected = zirido_test::PymzmlFirstSpectrumMz(folder.File("out.mzML"), folder, skip);
    // Skipping here leaves the whole test, not just the current case.
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(size_t(a.td), expected.size());

    // The order differs from the parameter file: ML2 goes first as c0, then ML1 as c1 and ML3 as
    // c2.
    ZDAL::NTB::CCalibrator calibrator(calibration_test::Tof(a.ml2, a.ml1, a.ml3, a.delay, a.dw));
    ASSERT_EQ(1, calibrator.GetCalibrationError());
    std::vector<double> masses;
    ASSERT_EQ(1, calibrator.IndexToMass(0, a.td - 1, masses));
    for (int i = 0; i < a.td; ++i) {
      // The tolerance is relative: at m/z 1000 the two readers may differ by 1e-6.
      EXPECT_NEAR(expected[i], masses[i], std::fabs(expected[i]) * 1e-9) << "ML3 " << a.ml3 << " index " << i;
    }
  }
}
