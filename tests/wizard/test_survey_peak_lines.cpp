// The wizard's own road for an MS survey scan stored as converters write it: the file opened by
// the engine job, its peaks picked at the preferences' defaults (10 points per Da), collected
// and written into the search form as the peak lines the wizard sends ("MH+ area"). Stored
// without its floor (every point of 20 or less left out, or with one zero kept beside each
// stretch) the scan gives the peaks it gives with its floor: the first stretch of signal lost
// its most intense peak (its isotope 1 Da up was sent instead), and a doubly charged cluster
// went missing or moved. The lines of the scan without its floor are a golden output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../golden/peak_lists/golden_runs.h"
#include "api_test_support.h"
#include "golden_file.h"
#include "job/engine_job.h"
#include "job/job_result_codes.h"
#include "pal/code_cvt.h"
#include "server/search_submission.h"

using namespace wizard;

namespace {

class SurveyPeakLines : public apitest::ApiTest {
 protected:
  // The peak lines the wizard sends for the scan: the form's lines after "REPORT=".
  std::string peakLines(const std::string& run) {
    const std::string path = m_folder + "/survey.mzXML";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << run;
    WizardPreferences preferences;
    preferences.setDefaults(kGroupAll);
    com::ComPtr<IStrovel> engine;
    EXPECT_EQ(CoCreateInstance(CLSID_Strovel, nullptr, CLSCTX_ALL, com::InterfaceId<IStrovel>::value(),
                               engine.putVoid()),
              S_OK);
    if (!engine) return std::string();
    EngineJob job(std::make_shared<ApplicationLog>());
    EXPECT_EQ(job.attach(engine.get(), &preferences), S_OK);
    EXPECT_EQ(job.openPath(PAL::fromUtf8(path), -1), kRequestOk);
    EXPECT_EQ(job.applyOptions(), kRequestOk);
    EXPECT_EQ(job.startPeakPicking(), kRequestOk);
    const auto lists = job.peakListCollection();
    if (!lists) return std::string();
    EXPECT_TRUE(apitest::pumpUntil([&] {
      raxoProcessingStatus_e status{};
      return SUCCEEDED(lists->get_Status(&status)) && status != raxoProcessingStatusInProgress;
    }));
    job.collectPeaks();
    job.removeStopMasses();
    auto peaks = std::make_shared<SearchPeakList>(job.peaks());
    auto parameters = std::make_shared<SearchParameters>();
    parameters->peaks = peaks;
    SearchSubmission submission(std::make_shared<ServerConnectionSettings>(),
                                std::make_shared<ServerMessageTarget>(nullptr), parameters);
    submission.buildBody();
    const std::string& body = submission.body();
    const std::size_t report = body.find("REPORT=");
    if (report == std::string::npos) return std::string();
    const std::size_t from = body.find('\n', report) + 1;
    return body.substr(from, body.find("\n\n", from) + 1 - from);
  }

  // The MH+ of each line.
  static std::vector<double> masses(const std::string& lines) {
    std::vector<double> out;
    std::istringstream in(lines);
    double mass = 0.0;
    double area = 0.0;
    while (in >> mass >> area) out.push_back(mass);
    return out;
  }
};

}  // namespace

TEST_F(SurveyPeakLines, WithoutItsFloorTheSurveyGivesThePeaksOfTheWholeScan) {
  using golden_runs::Stored;
  const std::vector<double> whole = masses(peakLines(golden_runs::surveyScanRun(Stored::whole)));
  const std::string withoutFloor = peakLines(golden_runs::surveyScanRun(Stored::withoutFloor));
  const std::string zeroBeside = peakLines(golden_runs::surveyScanRun(Stored::withoutFloorZeroBeside));
  // The monoisotopic peak of each cluster is sent, whatever the scan's storage (as singly
  // charged, as the survey fit sees every peak: its MH+ is its m/z).
  for (const golden_runs::Envelope& cluster : golden_runs::kSurveyClusters) {
    const double mh = cluster.mz;
    for (const auto& sent : {whole, masses(withoutFloor), masses(zeroBeside)}) {
      EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](double m) { return std::fabs(m - mh) < 0.05; }))
          << "MH+ " << mh << " (m/z " << cluster.mz << ") not sent";
    }
  }
  // Each peak sent without the floor is one sent with it (within the 0.1 Da a search allows).
  for (const auto& sent : {masses(withoutFloor), masses(zeroBeside)}) {
    for (const double m : sent) {
      EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [&](double w) { return std::fabs(m - w) < 0.1; }))
          << "MH+ " << m << " is sent only without the floor";
    }
  }
  golden::expectMatches("peak_lists/out/wizard_ms_survey_without_floor.lines.txt", withoutFloor);
}
