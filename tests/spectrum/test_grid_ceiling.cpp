// The grid of a spectrum is bounded by a ceiling, not by its m/z span: uncentroiding,
// regridding, reparsing and the signal extension refuse a grid past it with their own
// application error, checked before anything is allocated.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include "eng/grid_ceiling.h"
#include "eng/signal.h"
#include "limited_child.h"
#include "engine_setting.h"
#include "spectrum_fixtures.h"
#include "test_folder.h"

using namespace spectrum_test;
using raxoeng::GridCeiling;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// What happened to a spectrum in a child process whose address space is limited, so that a
// grid sized from the m/z span fails there instead of taking the machine's memory.
enum Outcome { kRefused = 10, kPrepared = 11, kOtherFailure = 12 };

int prepareInChild(int32_t format, int32_t gridState, double stepping, const SpectrumPoints& points)
{
  return runWithMemoryLimit(rlim_t(1) << 30, [&] {
    try {
      makeSpectrum(format, gridState, stepping, points)->prepare({});
      return int(kPrepared);
    } catch (const PAL::AppError& e) {
      const bool refused = e.hresult() == GridCeiling::kHresult && e.message().id() == GridCeiling::kMessageId;
      return int(refused ? kRefused : kOtherFailure);
    }
  });
}

void setCeiling(uint32_t points) { setEngineSetting(L"MaxGridPoints", points); }

class GridCeilingTest : public ::testing::Test {
protected:
  void SetUp() override { folder = makeTestFolderWithRegistry("grid_ceiling"); }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder;
};

}  // namespace

TEST_F(GridCeilingTest, FarOrAbsurdPointsAreRefusedBeforeAllocating)
{
  // Default options: 10 points per Da for uncentroiding and regridding. Each grid below would
  // take more than the child's 1 GiB if it were sized from its span. One far point is split off
  // (no grid over the gap before it: prepared within the limit); a point that no grid index can
  // hold is refused.
  struct Case {
    const char* name;
    int32_t format;
    int32_t gridState;
    double stepping;
    SpectrumPoints points;
    int outcome;
  };
  const Case cases[] = {
      {"centroids, one far point", 0, -1, 0.0, {{100.0, 10}, {100.2, 5}, {1e9, 20}}, kPrepared},
      {"other profile, one far point", 3, 1, 0.0, {{100.0, 10}, {100.1, 5}, {100.4, 3}, {1e9, 20}}, kPrepared},
      {"uneven linear profile, one far point", 1, 1, 0.1, {{100.0, 10}, {100.1, 5}, {100.25, 3}, {1e9, 20}}, kPrepared},
      {"one centroid at the float maximum", 0, -1, 0.0, {{3e38, 1}}, kRefused},
      {"profile up to 3e38", 3, 1, 0.0, {{100.0, 1}, {3e38, 1}}, kRefused},
      {"profile up to infinity", 3, 1, 0.0, {{100.0, 1}, {kInf, 1}}, kRefused},
      {"centroids up to infinity", 0, -1, 0.0, {{100.0, 1}, {kInf, 1}}, kRefused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepareInChild(c.format, c.gridState, c.stepping, c.points), c.outcome) << c.name;
  }
  // A spectrum that fits is prepared as before.
  EXPECT_EQ(prepareInChild(0, -1, 0.0, {{100.0, 10}, {2000.0, 20}}), kPrepared);
}

TEST_F(GridCeilingTest, TheSettingBoundsEveryGrid)
{
  setCeiling(1000);
  EXPECT_EQ(GridCeiling().points(), 1000u);
  struct Case {
    const char* name;
    int32_t format;
    int32_t gridState;
    double stepping;
    double last;  // the points run from m/z 100 to here
    bool refused;
  };
  // 10 points per Da: 100 to 180 needs about 800 + margins points, 100 to 200 above 1000.
  const Case cases[] = {
      {"uncentroid within", 0, -1, 0.0, 180.0, false}, {"uncentroid past", 0, -1, 0.0, 200.0, true},
      {"regrid within", 3, 1, 0.0, 180.0, false},      {"regrid past", 3, 1, 0.0, 200.0, true},
      {"reparse within", 1, 1, 0.1, 180.0, false},     {"reparse past", 1, 1, 0.1, 200.0, true},
  };
  for (const Case& c : cases) {
    SpectrumPoints points{{100.0, 1}, {100.1, 2}, {100.25, 3}, {c.last, 4}};
    const int32_t code = appErrorCode([&] { makeSpectrum(c.format, c.gridState, c.stepping, points)->prepare({}); });
    EXPECT_EQ(code, c.refused ? GridCeiling::kHresult : 0) << c.name;
  }
}

TEST_F(GridCeilingTest, SignalExtensionIsChecked)
{
  // 900 points on a 0.1 grid fit a ceiling of 900, but not once the signal reaches one
  // isotope envelope past the last point.
  SpectrumPoints points;
  for (int k = 0; k < 900; ++k) points.push_back({500.0 + 0.1 * k, 1.0 + (k % 7)});
  PAL::SmartPtr<raxoeng::Spectrum> spectrum = makeSpectrum(1, 0, 0.1, points);
  spectrum->prepare({});
  std::vector<raxoeng::TargetMzEntry> targets;
  raxoeng::Signal signal;
  setCeiling(900);
  EXPECT_EQ(appErrorCode([&] { signal.prepare(*spectrum, spectrum->options(), 0.0, targets, {}); }),
            GridCeiling::kHresult);
  setCeiling(2000);
  signal.prepare(*spectrum, spectrum->options(), 0.0, targets, {});
  EXPECT_GT(signal.numPts(), 900u);
}

TEST_F(GridCeilingTest, APinHoldsTheCeilingOnItsThreadOnly)
{
  // A run pins the ceiling it read when it started: a later change of the setting reaches
  // neither its grids nor a nested pin's, and the setting is read again once the pins end.
  setCeiling(1000);
  {
    const GridCeiling::Pin run(GridCeiling().points());
    setCeiling(5000);
    EXPECT_EQ(GridCeiling().points(), 1000u);
    SpectrumPoints points{{100.0, 1}, {100.1, 2}, {100.25, 3}, {200.0, 4}};
    EXPECT_EQ(appErrorCode([&] { makeSpectrum(0, -1, 0.0, points)->prepare({}); }), GridCeiling::kHresult);
    {
      const GridCeiling::Pin nested(3000);
      EXPECT_EQ(GridCeiling().points(), 3000u);
    }
    EXPECT_EQ(GridCeiling().points(), 1000u);
    uint64_t elsewhere = 0;
    std::thread other([&elsewhere] { elsewhere = GridCeiling().points(); });
    other.join();
    EXPECT_EQ(elsewhere, 5000u);
  }
  EXPECT_EQ(GridCeiling().points(), 5000u);
}
