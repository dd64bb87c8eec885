#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "../../export/openms_pgf_check.h"
#include "aida/read_creator_registry.h"
#include "baf/baf_read_acq_data.h"
#include "baflib/analysis_read_impl.h"
#include "ntb/icr_calibration_constants.h"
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
// its masses and intensities. Where OpenMS (Debian package topp) is installed, its
// FileConverter reads the PGF export of the MS/MS scans with the generator's precursor m/z.

using namespace raxoeng;

namespace {

class BafEndToEnd : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(zirido_test::HasPython()) << "/usr/bin/python3 is not installed; setup.sh installs it";
    ASSERT_TRUE(zirido_test::RunPython("import crcmod.predefined", {}))
        << "python3-crcmod is not installed; setup.sh installs it";
    const std::string generator = std::string(HALVORN_SOURCE_DIR) + "/tests/ds_zirido_zodi/baf/make_baf_fixtures.py";
    ASSERT_EQ(runProgram({zirido_test::PythonPath(), generator, folder.Path()}), 0) << "generator failed";
    manifest = baf_test::LoadManifest(folder.File("manifest.json"));
  }

  double Number(const std::string& key) const { return std::stod(manifest.at(key)); }

  void ExpectTheGeneratedScans(DataSourceIntfFactory* factory, const std::string& name = "analysis")
  {
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<DataSourceIntf> source(factory->createIntf());
    const ScanTable scans =
        source->open(PAL::fromUtf8(folder.File(name)), 1, OpenParams(), EventSocketPtr(), ProgressPtr());
    ASSERT_TRUE(scans);
    ASSERT_EQ(scans->size(), static_cast<size_t>(Number(name + ".spectra")));
    for (size_t i = 0; i < scans->size(); ++i) {
      const std::string prefix = name + "." + std::to_string(i + 1) + ".";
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

// An FT-ICR instrument stores the plain ICR calibrator id 257 where a reference id belongs,
// in the meta information and in the quick-info records. Such an analysis opens: each record
// is read as the plain record with its condition key, and one whose bytes stop short of the
// key is left out.
TEST_F(BafEndToEnd, FtIcrAnalysisWithPlainCalibratorIdsOpens)
{
  ExpectTheGeneratedScans(ds_zirido_baf_get_intf_factory(kInterfaceVersion, EventSocketPtr()), "icr");

  int metaValue = 0;
  ZDAL::AIDA::BAF::CAnalysisReadImpl analysis(metaValue, folder.File("icr"));
  std::vector<ZDAL::AIDA::BAF::CAnalysisMetaInfoImpl::ReferenceConstants> references;
  analysis.GetMetaInfo()->GetReferenceCalibratorConstants(references);
  ASSERT_EQ(references.size(), 2u);
  const auto icr = std::dynamic_pointer_cast<ZDAL::NTB::CICRCalibrationConstants>(references[0].constants);
  ASSERT_TRUE(icr);
  EXPECT_EQ(icr->m_ml1, Number("icr.reference.ml1"));
  EXPECT_EQ(references[0].key, ZDAL::AIDA::READ::ConditionKey(1, 2, 4, 3));
  EXPECT_FALSE(references[1].constants);

  const auto table = analysis.GetQuickInfoCollection();
  std::vector<ZDAL::AIDA::BAF::CQuickInfoCollectionImpl::ConstantsPtr> calibrations;
  table->GetCalibrations(calibrations);
  ASSERT_EQ(calibrations.size(), static_cast<size_t>(Number("icr.spectra")));
  for (size_t i = 0; i < calibrations.size(); ++i) {
    const auto record = std::dynamic_pointer_cast<ZDAL::NTB::CICRCalibrationConstants>(calibrations[i]);
    ASSERT_TRUE(record) << i;
    EXPECT_EQ(record->m_ml1, 1.0e8 * static_cast<double>(i + 1)) << i;
  }
}

TEST_F(BafEndToEnd, OpenMsReadsThePgfExportOfTheScans)
{
  if (!export_test::fileExists(export_test::kFileConverter)) GTEST_SKIP() << "OpenMS FileConverter (Debian package topp) is not installed";
  DataSourceIntfFactory* factory = ds_zirido_baf_get_intf_factory(kInterfaceVersion, EventSocketPtr());
  ASSERT_NE(factory, nullptr);
  PAL::SmartPtr<DataSourceIntf> source(factory->createIntf());
  const std::wstring path = PAL::fromUtf8(folder.File("analysis"));
  const ScanTable scans = source->open(path, 1, OpenParams(), EventSocketPtr(), ProgressPtr());
  ASSERT_TRUE(scans);

  const export_test::PgfRoundTrip trip = export_test::exportMsmsScansThroughOpenMs(source, path, scans, folder.Path(), 1);
  std::vector<double> expected;
  for (size_t i = 1; i <= static_cast<size_t>(Number("analysis.spectra")); ++i) {
    const std::string prefix = "analysis." + std::to_string(i) + ".";
    if (Number(prefix + "ms_level") == 2) expected.push_back(Number(prefix + "precursor"));
  }
  ASSERT_EQ(expected.size(), 1u);
  ASSERT_EQ(trip.conversion.exitCode, 0) << trip.conversion.output;
  ASSERT_EQ(trip.written.size(), expected.size());
  ASSERT_EQ(trip.read.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(trip.read[i], expected[i], 1e-6) << i;
}
