/*
 * This test runs the generator script, opens the resulting analysis through the data source
 * factory and compares each scan header and its four profile points with the manifest. The reader
 * slot is checked before the source is opened.
 */
#include <gtest/gtest.h>

#include <string>

#include "aida/read_creator_registry.h"
#include "baf/baf_read_acq_data.h"
#include "baf_test_files.h"
#include "ds/datasource_intf_factory.h"
#include "pal/code_cvt.h"
#include "run_program.h"
#include "zirido_test_support.h"

// A generated BAF analysis read through the plug-in's BAF data source with the real reader:
// one scan per spectrum with its time, MS level and precursor, and the profile data.

using namespace raxoeng;


TEST(BafPluginEndToEnd, GeneratedAnalysisGivesItsScansAndSpectra)
{
  // A missing Python or crcmod skips the test, whereas a generator that runs and fails is a
  // failure.
  if (!zirido_test::HasPython()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  if (!zirido_test::RunPython("import crcmod.predefined", {})) GTEST_SKIP() << "python3-crcmod is not installed";
  zirido_test::TempFolder folder;
  const std::string generator = std::string(HALVORN_SOURCE_DIR) + "/tests/ds_zirido_zodi/baf/make_baf_fixtures.py";
  ASSERT_EQ(runProgram({zirido_test::PythonPath(), generator, folder.Path()}), 0) << "generator failed";
  const auto manifest = baf_test::LoadManifest(folder.File("manifest.json"));
  // Values are parsed as double, so counts need the cast below. A missing key throws and fails the
  // test.
  const auto number = [&](const std::string& key) { return std::stod(manifest.at(key)); };

  // The built-in BAF reader stands in the registration slot of its format.
  EXPECT_EQ(ZDAL::AIDA::BafReadCreatorSlot(), &ZDAL::AIDA::BAF::CBafReadAcqData::Create);
  DataSourceIntfFactory* factory = ds_zirido_baf_get_intf_factory(kInterfaceVersion, EventSocketPtr());
  ASSERT_NE(factory, nullptr);
  // The caller owns the object that createIntf returns.
  std::unique_ptr<DataSourceIntf> source(factory->createIntf());
  const ScanTable scans =
      source->open(PAL::fromUtf8(folder.File("analysis")), 1, OpenParams(), EventSocketPtr(), ProgressPtr());
  ASSERT_TRUE(scans);
  ASSERT_EQ(scans->size(), static_cast<size_t>(number("analysis.spectra")));
  for (size_t i = 0; i < scans->size(); ++i) {
    // The manifest counts spectra from 1, the scan table from 0.
    const std::string prefix = "analysis." + std::to_string(i + 1) + ".";
    const ScanHeader& scan = (*scans)[i];
    SCOPED_TRACE(i + 1);
    EXPECT_NEAR(scan.retentionTime, number(prefix + "time"), 1e-9);
    EXPECT_EQ(scan.scanType.msLevel, number(prefix + "ms_level"));
    EXPECT_NEAR(scan.precursorMz, number(prefix + "precursor"), 1e-3);
    const DsSpectrumPtr spectrum = source->getRawSpectrum(scan.id, EventSocketPtr());
    ASSERT_TRUE(spectrum);
    // Fatal, because the loop below indexes four points unchecked.
    ASSERT_EQ(spectrum->points->size(), 4u);
    for (size_t j = 0; j < 4; ++j) {
      EXPECT_NEAR((*spectrum->points)[j].mz, number(prefix + "mz." + std::to_string(j)), 1e-9);
      // Intensities have to match exactly, while times and masses are allowed a tolerance.
      EXPECT_EQ((*spectrum->points)[j].intensity, number(prefix + "intensity." + std::to_string(j)));
    }
  }
}
