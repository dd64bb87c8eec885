#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "aida/read_creator_registry.h"
#include "baf/baf_read_acq_data.h"
#include "baf_test_files.h"
#include "ds/datasource_intf.h"
#include "ds/datasource_intf_factory.h"
#include "eng/dsi_factory_mgr.h"
#include "pal/code_cvt.h"
#include "run_program.h"
#include "zirido_test_support.h"

// A generated BAF analysis (MS, MS/MS with one parent mass, MS; two spectra sharing a time)
// read through the Zirido plug-in's BAF data source: linked in, and as the plug-in file that
// the engine's plug-in manager loads from the engine's folder for format 12. Each gives one
// scan per spectrum with the generator's time, MS level and precursor, and raw spectra with
// its masses and intensities.

using namespace raxoeng;

namespace {

class BafEndToEnd : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!zirido_test::HasPython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    if (!zirido_test::RunPython("import crcmod.predefined", {})) GTEST_SKIP() << "python3-crcmod is not installed";
    const std::string generator = std::string(HALVORN_SOURCE_DIR) + "/tests/ds_zirido_zodi/baf/make_baf_fixtures.py";
    ASSERT_EQ(runProgram({zirido_test::PythonPath(), generator, folder.Path()}), 0) << "generator failed";
    manifest = baf_test::LoadManifest(folder.File("manifest.json"));
  }

  double Number(const std::string& key) const { return std::stod(manifest.at(key)); }

  void ExpectTheGeneratedScans(DataSourceIntfFactory* factory)
  {
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<DataSourceIntf> source(factory->createIntf());
    const ScanTable scans =
        source->open(PAL::fromUtf8(folder.File("analysis")), 1, OpenParams(), EventSocketPtr(), ProgressPtr());
    ASSERT_TRUE(scans);
    ASSERT_EQ(scans->size(), static_cast<size_t>(Number("analysis.spectra")));
    for (size_t i = 0; i < scans->size(); ++i) {
      const std::string prefix = "analysis." + std::to_string(i + 1) + ".";
      const ScanHeader& scan = (*scans)[i];
      SCOPED_TRACE(i + 1);
      EXPECT_NEAR(scan.retentionTime, Number(prefix + "time"), 1e-9);
      EXPECT_EQ(scan.scanType.msLevel, Number(prefix + "ms_level"));
      EXPECT_NEAR(scan.precursorMz, Number(prefix + "precursor"), 1e-3);
      const DsSpectrumPtr spectrum = source->getRawSpectrum(scan.id, EventSocketPtr());
      ASSERT_TRUE(spectrum);
      ASSERT_EQ(spectrum->points->size(), 4u);
      for (size_t j = 0; j < 4; ++j) {
        EXPECT_NEAR((*spectrum->points)[j].mz, Number(prefix + "mz." + std::to_string(j)), 1e-9);
        EXPECT_EQ((*spectrum->points)[j].intensity, Number(prefix + "intensity." + std::to_string(j)));
      }
    }
  }

  zirido_test::TempFolder folder;
  std::map<std::string, std::string> manifest;
};

}  // namespace

TEST_F(BafEndToEnd, LinkedDataSourceUsesTheBuiltInReader)
{
  EXPECT_EQ(ZDAL::AIDA::BafReadCreatorSlot(), &ZDAL::AIDA::BAF::CBafReadAcqData::Create);
  ExpectTheGeneratedScans(ds_zirido_baf_get_intf_factory(kInterfaceVersion, EventSocketPtr()));
}

TEST_F(BafEndToEnd, EnginePluginManagerLoadsThePluginFile)
{
  DsiFactoryMgr manager(PAL::fromUtf8(HALVORN_BIN_DIR));
  ExpectTheGeneratedScans(manager.getFactory(12, EventSocketPtr()));
}
