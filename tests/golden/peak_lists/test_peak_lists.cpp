// Golden peak lists: each data file is opened through the engine's data-source collection (the
// plug-in of its format, as a user's open reaches it), its scans are grouped and fitted by the
// peak-detection job, and the lists are exported in the four formats a user can choose (PGF,
// comprehensive text, DTA, mzData), at the engine's defaults and at the settings a user of
// these runs would choose ("suited": MS/MS maximum peak charge 4, uncentroiding and regridding
// at 100 points per Da, uncentroiding half-width 0.02, as bench/run_to_peak_lists_vs_peers.sh).
// The data files: mzXML runs of every shape in golden_runs.h (profile with and without its
// floor, centroided, both without the precursors' charges, centroided singly charged
// precursors without charges, SIM windows, segments, a sum of 16
// overlapping MS/MS windows with gaps, a sum of 64 adjacent MS windows with gaps, a sum of two
// grid steps, an MS/MS scan sampled every 0.002 Da without its floor, an MS/MS scan stored without
// its floor at a threshold far above it, an MS/MS scan of ion counts, an MS survey scan without
// its floor) and the real runs of
// tests/data/mzxml (test.mzXML there is a cut, invalid run: no case); text XY spectra (profile
// with and without its floor, centroided MS and MS/MS); an Axima data set and a T2D file of a
// MALDI profile; an Analyst WIFF file of the profile scans; an XMASS TOF spectrum folder of a
// MALDI profile; the YEP run (as Zirido and as Agilent trap data) and the BAF analysis of the
// Zirido plug-in's generators. The formats read through a maker's component are in
// test_maker_components.cpp.
// Every output, and a dump of what the plug-in read (scans.txt: each scan's header and the
// figures of its raw spectrum), is compared byte for byte with tests/golden/peak_lists/out/.
//
// What varies between runs is replaced in the compared text by a fixed token: the test's own
// folder (it holds the build folder and the process id) by "<folder>", and the creation time
// that mzData carries by "<date>".

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "golden_file.h"
#include "golden_instrument_files.h"
#include "golden_peak_lists.h"
#include "golden_runs.h"
#include "run_program.h"
#include "test_folder.h"

namespace {

struct Input {
  const char* name;                    // of the golden outputs
  const char* file;                    // the data file's name
  int32_t format;                      // raxoeng::raxoDataSourceFormat...
  std::function<void(const std::string& path)> make;  // writes the data file (and its companions)
  raxoeng::DataSourceParams params;    // of the open (text XY files say what they hold)
};

raxoeng::DataSourceParams textParams(int16_t level, bool centroided, double precursor = 0.0, int16_t charge = 0)
{
  raxoeng::DataSourceParams params;
  params.setScanType(raxoeng::ScanType(0, level, 0));
  params.setCentroided(centroided);
  if (precursor > 0.0) params.setPrecursorMz(precursor);
  if (charge > 0) params.setPrecursorCharge(charge);
  return params;
}

// A maker that writes the bytes.
std::function<void(const std::string&)> bytes(const std::function<std::string()>& content)
{
  return [content](const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::trunc) << content(); };
}

std::function<void(const std::string&)> dataFile(const char* name)
{
  return bytes([name] { return golden::readWhole(std::string(HALVORN_TEST_DATA_DIR) + "/mzxml/" + name); });
}

// The analyses of one of the Zirido plug-in's generators (tests/ds_zirido_zodi/<script>),
// written into the folder of `path`: the YEP case reads "run1.d" of yep/make_yellop.py (6 scans,
// MS and MS/MS in turn), the BAF case "analysis" of baf/make_baf_fixtures.py (MS, MS/MS with one
// parent mass, MS, of 4 points each).
std::function<void(const std::string&)> generated(const char* script)
{
  return [script](const std::string& path) {
    const std::string generator = std::string(HALVORN_SOURCE_DIR) + "/tests/ds_zirido_zodi/" + script;
    ASSERT_EQ(runProgram({"/usr/bin/python3", generator, path.substr(0, path.rfind('/'))}), 0) << generator;
  };
}

std::vector<Input> inputs()
{
  using namespace golden_runs;
  const int32_t mzxml = raxoeng::raxoDataSourceFormatMzXML;
  const int32_t text = raxoeng::raxoDataSourceFormatText;
  return {
      {"mzxml_profile_floor", "run.mzXML", mzxml, bytes([] { return profileRun(true); }), {}},
      {"mzxml_profile_zero_suppressed", "run.mzXML", mzxml, bytes([] { return profileRun(false); }), {}},
      {"mzxml_centroided", "run.mzXML", mzxml, bytes(centroidedRun), {}},
      {"mzxml_no_charge_profile_floor", "run.mzXML", mzxml,
       bytes([] { return golden_runs::mzxml(withoutCharges(profileScans(true)), false); }), {}},
      {"mzxml_no_charge_centroided", "run.mzXML", mzxml,
       bytes([] { return golden_runs::mzxml(withoutCharges(centroidedScans()), true); }), {}},
      {"mzxml_singly_no_charge_centroided", "run.mzXML", mzxml, bytes(singlyCentroidedRun), {}},
      {"mzxml_sim_windows", "run.mzXML", mzxml, bytes(simWindowsRun), {}},
      {"mzxml_segments", "run.mzXML", mzxml, bytes(segmentsRun), {}},
      {"mzxml_sum_of_16_windows_with_gaps", "run.mzXML", mzxml, bytes([] { return manyWindowsRun(16); }), {}},
      {"mzxml_sum_of_64_adjacent_windows_with_gaps", "run.mzXML", mzxml, bytes([] { return adjacentWindowsRun(64); }), {}},
      {"mzxml_sum_of_two_grid_steps", "run.mzXML", mzxml, bytes(twoStepsRun), {}},
      {"mzxml_msms_fine_zero_suppressed", "run.mzXML", mzxml, bytes(fineZeroSuppressedRun), {}},
      {"mzxml_msms_high_threshold", "run.mzXML", mzxml, bytes(highThresholdRun), {}},
      {"mzxml_msms_ion_counting", "run.mzXML", mzxml, bytes(ionCountingRun), {}},
      {"mzxml_ms_survey_without_floor", "run.mzXML", mzxml, bytes([] { return surveyScanRun(Stored::withoutFloor); }), {}},
      {"mzxml_data_run_2scans", "run-2scans.mzXML", mzxml, dataFile("run-2scans.mzXML"), {}},
      {"mzxml_data_run_ms1", "run-ms1.mzXML", mzxml, dataFile("run-ms1.mzXML"), {}},
      {"text_msms_profile_floor", "spectrum.txt", text,
       bytes([] { return textXy(profile(250.0, 750.0, 0.02, fragments(600.30), 0.03, true, 70)); }),
       textParams(2, false, 600.30, 2)},
      {"text_msms_profile_zero_suppressed", "spectrum.txt", text,
       bytes([] { return textXy(profile(250.0, 750.0, 0.02, fragments(600.30), 0.03, false, 71)); }),
       textParams(2, false, 600.30, 2)},
      {"text_ms_centroided", "spectrum.txt", text, bytes([] { return textXy(centroids(kSurvey)); }), textParams(1, true)},
      {"text_msms_centroided_no_charge", "spectrum.txt", text, bytes([] { return textXy(centroids(fragments(605.80))); }),
       textParams(2, true, 605.80)},
      {"axima_maldi_profile", "run.run", raxoeng::raxoDataSourceFormatKratos,
       [](const std::string& path) { writeAxima(path.substr(0, path.size() - 4)); }, {}},
      {"t2d_maldi_profile", "spectrum.t2d", raxoeng::raxoDataSourceFormatVoyager, writeT2d, {}},
      {"wiff_profile", "run.wiff", raxoeng::raxoDataSourceFormatAnalyst, writeAnalystWiff, {}},
      {"xmass_tof_maldi_profile", "run/0_A1/1/1SLin", raxoeng::raxoDataSourceFormatZiridoTof, writeXmass, {}},
      {"yep_generated_run", "run1.d", raxoeng::raxoDataSourceFormatZiridoTrap, generated("yep/make_yellop.py"), {}},
      {"agilent_trap_yep_generated_run", "run1.d", raxoeng::raxoDataSourceFormatAgilentTrap,
       generated("yep/make_yellop.py"), {}},
      {"baf_generated_analysis", "analysis", raxoeng::raxoDataSourceFormatZiridoBAF,
       generated("baf/make_baf_fixtures.py"), {}},
  };
}

// Named in a failure by its case name.
void PrintTo(const Input& input, std::ostream* out) { *out << input.name; }

class PeakListsGolden : public ::testing::TestWithParam<Input> {};

TEST_P(PeakListsGolden, EveryFormatAtBothSettings)
{
  const Input& input = GetParam();
  const std::string folder = makeTestFolderWithRegistry("golden_peak_lists");
  const std::string path = folder + "/" + input.file;
  input.make(path);
  golden_peak_lists::expectCaseMatches(input.name, input.format, path, input.params, folder);
}

INSTANTIATE_TEST_SUITE_P(Inputs, PeakListsGolden, ::testing::ValuesIn(inputs()),
                         [](const ::testing::TestParamInfo<Input>& info) { return std::string(info.param.name); });

}  // namespace
