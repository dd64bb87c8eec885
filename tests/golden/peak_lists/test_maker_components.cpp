// Golden peak lists of the formats read through a maker's component: the test stand-in of the
// component (the one its plug-in's own tests use) is registered into the test's registry, and
// the data file, in the stand-in's text form, is opened through the engine's data-source
// collection, so the plug-in manager loads the format's plug-in as a user's open does. The
// scans are those of the mzXML cases (golden_runs.h): Xcalibur as profiles and as centroids,
// Agilent TOF (its survey scans), MassHunter and LCMSsolution as profiles; MassLynx as
// profiles, its plug-in loaded from a folder beside a copy of the fake SDK (as the plug-in's
// own tests lay it out: tests/ds_masslynx/masslynx_test_support.h). Each goes through the
// peak-detection job at both settings in the four formats, beside a dump of what the plug-in
// read, compared byte for byte with tests/golden/peak_lists/out/ (see test_peak_lists.cpp).

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fake_component_loader.h"
#include "golden_maker_files.h"
#include "golden_peak_lists.h"
#include "masslynx_test_support.h"
#include "platform/com/runtime.h"
#include "test_folder.h"

namespace {

struct Input {
  const char* name;       // of the golden outputs
  const char* file;       // the data file's name
  int32_t format;         // raxoeng::raxoDataSourceFormat...
  const char* component;  // the stand-in's library
  std::function<std::string()> content;
};

std::vector<Input> inputs()
{
  using namespace golden_runs;
  return {
      {"xcalibur_profile", "run.raw", raxoeng::raxoDataSourceFormatXcalibur, FAKE_RAW_FILE,
       [] { return xcaliburRun(profileScans(true), false); }},
      {"xcalibur_centroided", "run.raw", raxoeng::raxoDataSourceFormatXcalibur, FAKE_RAW_FILE,
       [] { return xcaliburRun(centroidedScans(), true); }},
      {"agilent_tof_profile", "run.wiff", raxoeng::raxoDataSourceFormatAgilentTof, FAKE_TOF_DATA,
       [] { return agilentTofRun(profileScans(true)); }},
      {"agilent_qtof_profile", "run.d", raxoeng::raxoDataSourceFormatAgilentQTof, FAKE_DATA_ACCESS,
       [] { return agilentQTofRun(profileScans(true)); }},
      {"lcmssolution_profile", "run.lcd", raxoeng::raxoDataSourceFormatLCMSSolution, FAKE_LCMS_DATA,
       [] { return lcmsSolutionRun(profileScans(true)); }},
  };
}

// Named in a failure by its case name.
void PrintTo(const Input& input, std::ostream* out) { *out << input.name; }

class MakerComponentsGolden : public ::testing::TestWithParam<Input> {};

TEST_P(MakerComponentsGolden, EveryFormatAtBothSettings)
{
  const Input& input = GetParam();
  const std::string folder = makeTestFolderWithRegistry("golden_peak_lists");
  ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
  ASSERT_EQ(registerFakeComponent(input.component), S_OK);
  const std::string path = folder + "/" + input.file;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << input.content();
  golden_peak_lists::expectCaseMatches(input.name, input.format, path, raxoeng::DataSourceParams(), folder);
  CoUninitialize();
}

INSTANTIATE_TEST_SUITE_P(Inputs, MakerComponentsGolden, ::testing::ValuesIn(inputs()),
                         [](const ::testing::TestParamInfo<Input>& info) { return std::string(info.param.name); });

// MassLynx: the engine's plug-in manager loads the plug-in from the layout's folder, where
// the plug-in finds the fake SDK beside it.
TEST(MassLynxGolden, EveryFormatAtBothSettings)
{
  const mltest::Layout layout = mltest::makeLayout();
  layout.writeRaw(golden_runs::massLynxRun(golden_runs::profileScans(true)), "$$ Sample Description: Golden\n");
  const auto previous = raxoeng::DsiFactoryMgr::setInstance(
      PAL::SmartPtr<raxoeng::DsiFactoryMgr>(new raxoeng::DsiFactoryMgr(PAL::fromUtf8(layout.plugins()))));
  golden_peak_lists::expectCaseMatches("masslynx_profile", raxoeng::raxoDataSourceFormatMasslynx, layout.raw(),
                                       raxoeng::DataSourceParams(), layout.root);
  raxoeng::DsiFactoryMgr::setInstance(previous);
}

}  // namespace
