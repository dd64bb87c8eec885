// A generated YEP analysis read through the Zirido plug-in's YEP data source: the scan
// table with the generator's times, levels and precursors, the profiles of its spectra,
// a spectrum whose stored block was altered, and two data sources on one analysis used on
// two threads.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "aida/read_creator_registry.h"
#include "app_failure.h"
#include "ds/datasource_intf_factory.h"
#include "pal/code_cvt.h"
#include "pal/recording_event_handler.h"
#include "yellop_test_support.h"

using namespace raxoeng;

class YepPlugin : public YellopFiles {
protected:
  std::unique_ptr<DataSourceIntf> Create()
  {
    EXPECT_TRUE(ZDAL::AIDA::RegisterYepReader());
    DataSourceIntfFactory* factory = ds_zirido_yep_get_intf_factory(kInterfaceVersion, EventSocketPtr());
    EXPECT_NE(factory, nullptr);
    return std::unique_ptr<DataSourceIntf>(factory->createIntf());
  }

  ScanTable Open(DataSourceIntf& source, const std::string& name)
  {
    return source.open(PAL::fromUtf8(Path(name)), 1, OpenParams(), handler.socket(), ProgressPtr());
  }

  // The generator's spectrum n (from 1): profile F = 1000 + n, 200 points, 20 points per unit.
  static void ExpectGeneratedProfile(const DsPointVector& points, int n)
  {
    ASSERT_EQ(points.size(), 200u) << n;
    for (size_t j = 0; j < points.size(); j += 37) {
      EXPECT_NEAR(points[j].mz, (1000.0 + n + static_cast<double>(j)) / 20.0, 1e-9) << n << " " << j;
      EXPECT_EQ(points[j].intensity, static_cast<double>((j * 37 + n) % 1000)) << n << " " << j;
    }
  }

  PAL::RecordingEventHandler handler;
};

TEST_F(YepPlugin, ScanTableAndSpectraOfAGeneratedAnalysis)
{
  auto source = Create();
  const ScanTable table = Open(*source, "run1.d");
  ASSERT_EQ(table->size(), 6u);
  for (size_t i = 0; i < table->size(); ++i) {
    const ScanHeader& header = (*table)[i];
    const int n = static_cast<int>(i + 1);
    EXPECT_DOUBLE_EQ(header.retentionTime, 15625 * n * 64e-6) << n;
    const bool ms2 = n % 2 == 0;
    EXPECT_EQ(header.scanType.msLevel, ms2 ? 2 : 1) << n;
    EXPECT_DOUBLE_EQ(header.precursorMz, ms2 ? static_cast<double>(400.0f + n / 4.0f) : 0.0) << n;
    const DsSpectrumPtr spectrum = source->getRawSpectrum(header.id, EventSocketPtr());
    ExpectGeneratedProfile(*spectrum->points, n);
  }
}

TEST_F(YepPlugin, AlteredBlockGivesAnErrorNeverAlteredIntensities)
{
  // The data source reads every profile while it builds the scan table, so the spectrum
  // whose stored block was altered fails the open itself.
  auto source = Create();
  const Failure failure = failureOf([&] { Open(*source, "altered.d"); });
  EXPECT_EQ(failure.hresult, 0x8004081Au);
  EXPECT_EQ(failure.messageId, 0xC802001Au);
}

// Two data sources on one analysis share its container. Each is used on a thread of its own
// (the engine serialises the calls of one data source only): every round opens the analysis,
// which refreshes the shared container, and reads every spectrum while the other thread does
// the same.
TEST_F(YepPlugin, TwoDataSourcesOnOneAnalysisReadOnTwoThreads)
{
  constexpr int kRounds = 60;
  std::atomic<int> wrong{0};
  std::atomic<int> failed{0};
  ASSERT_TRUE(ZDAL::AIDA::RegisterYepReader());
  DataSourceIntfFactory* factory = ds_zirido_yep_get_intf_factory(kInterfaceVersion, EventSocketPtr());
  ASSERT_NE(factory, nullptr);
  const std::wstring path = PAL::fromUtf8(Path("run1.d"));
  auto readRounds = [&] {
    for (int round = 0; round < kRounds; ++round) {
      try {
        const std::unique_ptr<DataSourceIntf> source(factory->createIntf());
        const ScanTable table = source->open(path, 1, OpenParams(), EventSocketPtr(), ProgressPtr());
        if (table->size() != 6u) ++wrong;
        for (const ScanHeader& header : *table)
          if (source->getRawSpectrum(header.id, EventSocketPtr())->points->size() != 200u) ++wrong;
      } catch (...) {
        ++failed;
      }
    }
  };
  std::thread first(readRounds);
  std::thread second(readRounds);
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(failed.load(), 0);
}
