// A generated YEP analysis opened by the engine's data-source model, which loads the Zirido
// plug-in file from the build's plug-in folder by its format number (6, "Zirido yep"): the
// scans carry the generator's retention times, MS levels and precursor m/z, and their raw
// spectra its masses and intensities.

#include <gtest/gtest.h>

#include "ds/types.h"
#include "eng/data_source.h"
#include "eng/dsi_factory_mgr.h"
#include "eng/ds_spec.h"
#include "eng/scan.h"
#include "eng/scan_pool.h"
#include "pal/code_cvt.h"
#include "pal/file_path.h"
#include "yellop_test_support.h"

using namespace raxoeng;

namespace {

constexpr int32_t kZiridoYepFormat = 6;

}  // namespace

class YepEngine : public YellopFiles {
protected:
  void SetUp() override
  {
    YellopFiles::SetUp();
    m_previous = DsiFactoryMgr::setInstance(
        PAL::SmartPtr<DsiFactoryMgr>(new DsiFactoryMgr(PAL::fromUtf8(std::string(HALVORN_BIN_DIR)))));
  }
  void TearDown() override
  {
    DsiFactoryMgr::setInstance(m_previous);
    YellopFiles::TearDown();
  }

  PAL::SmartPtr<DsiFactoryMgr> m_previous;
};

TEST_F(YepEngine, DataSourceOfAGeneratedAnalysis)
{
  const DataSourceSpec spec(kZiridoYepFormat, PAL::FilePath(PAL::fromUtf8(Path("run1.d")), PAL::FilePath::kNameSpacePosix),
                            1, DataSourceParams());
  DataSource source(spec, false, false, EventSocketPtr(), EventSocketPtr());
  const PAL::SmartPtr<ScanPool> pool = source.scanPool();
  ASSERT_TRUE(pool);
  ASSERT_EQ(pool->count(), 6u);
  int n = 0;
  for (uint32_t id = pool->firstId(); id <= pool->lastId(); ++id) {
    const PAL::SmartPtr<Scan> scan = pool->scan(static_cast<int32_t>(id));
    ++n;
    EXPECT_DOUBLE_EQ(scan->time(raxoUnitsSeconds), 15625 * n * 64e-6) << n;
    const bool ms2 = n % 2 == 0;
    EXPECT_EQ(scan->scanType().msLevel, ms2 ? 2 : 1) << n;
    EXPECT_DOUBLE_EQ(scan->precursorMz(), ms2 ? static_cast<double>(400.0f + n / 4.0f) : 0.0) << n;
    const DsSpectrumPtr spectrum = scan->rawSpectrum(EventSocketPtr());
    ASSERT_EQ(spectrum->points->size(), 200u) << n;
    const DsPoint& point = (*spectrum->points)[37];
    EXPECT_NEAR(point.mz, (1000.0 + n + 37) / 20.0, 1e-9) << n;
    EXPECT_EQ(point.intensity, static_cast<double>((37 * 37 + n) % 1000)) << n;
  }
}
