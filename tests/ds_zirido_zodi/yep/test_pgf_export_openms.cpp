// The MS/MS spectra of a generated YEP analysis, read through the plug-in's YEP data source,
// exported as PGF text and read back by OpenMS's FileConverter (its generic peak-list input):
// the same number of spectra with the same precursor m/z. Skipped where OpenMS (Debian
// package topp) is not installed.

#include <gtest/gtest.h>

#include <cmath>

#include "../../export/openms_pgf_check.h"
#include "aida/read_creator_registry.h"
#include "ds/datasource_intf_factory.h"
#include "pal/code_cvt.h"
#include "yellop_test_support.h"

using namespace raxoeng;
using PAL::SmartPtr;

class YepPgfExport : public YellopFiles {};

TEST_F(YepPgfExport, OpenMsReadsTheExportedSpectra)
{
  if (!export_test::fileExists(export_test::kFileConverter)) GTEST_SKIP() << "OpenMS FileConverter (Debian package topp) is not installed";
  ASSERT_TRUE(ZDAL::AIDA::RegisterYepReader());
  DataSourceIntfFactory* factory = ds_zirido_yep_get_intf_factory(kInterfaceVersion, EventSocketPtr());
  ASSERT_NE(factory, nullptr);
  SmartPtr<DataSourceIntf> source(factory->createIntf());
  const std::wstring path = PAL::fromUtf8(Path("run1.d"));
  const ScanTable table = source->open(path, 1, OpenParams(), EventSocketPtr(), ProgressPtr());

  const export_test::PgfRoundTrip trip = export_test::exportMsmsScansThroughOpenMs(source, path, table, folder, 20);
  ASSERT_EQ(trip.written.size(), 3u);
  ASSERT_EQ(trip.conversion.exitCode, 0) << trip.conversion.output;
  ASSERT_EQ(trip.read.size(), trip.written.size());
  for (size_t i = 0; i < trip.read.size(); ++i)
    EXPECT_NEAR(trip.read[i], trip.written[i], std::fabs(trip.written[i]) * 1e-9) << i;
}
