// The wizard's own roads as the code gives them now: each text peak list of inputs/ read by the
// wizard itself (the result code, the peaks, what it logged), and the search it then sends, as
// the search-server peer receives it (the request's line and headers, and the multipart body).
// Each compares byte for byte with expected/<input>.txt.
//
// Tokens: the peer's port is written "<port>" and the multipart boundary "<boundary>"; the
// log's date and time are left out (only the level tag and the message are kept).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../peers/peer_process.h"
#include "app/application_log.h"
#include "golden_dump.h"
#include "golden_file.h"
#include "job/text_peak_list_reader.h"
#include "pal/code_cvt.h"
#include "server/search_submission.h"
#include "wizard_test_support.h"

namespace {

using namespace wizard;

const char* const kInputs[] = {"plain.txt", "tabs_crlf.txt", "odd_lines.txt"};

std::string hex(uint32_t code) {
  std::ostringstream out;
  out << "0x" << std::hex << std::uppercase << code;
  return out.str();
}

// The log's messages with their level tags, one a line, without date and time.
void dumpLog(golden::Dump& d, const ApplicationLog& log) {
  d.open("log");
  const std::string text = PAL::toUtf8(log.text());
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    const std::string line = text.substr(start, end - start);
    const std::size_t tag = line.find(':', line.rfind(' ') == std::string::npos ? 0 : line.rfind(' '));
    d.line(tag == std::string::npos ? line : line.substr(tag + 1));
    start = end + 2;
  }
  d.close();
}

// The lines of the peer's log from the search's request on, ports and boundaries as tokens.
void dumpRequest(golden::Dump& d, const std::string& peerLog, const std::string& port) {
  d.open("request");
  std::istringstream lines(peerLog);
  std::string line;
  bool inSearch = false;
  while (std::getline(lines, line)) {
    if (line.rfind("REQUEST POST ", 0) == 0) inSearch = true;
    if (!inSearch) continue;
    line = golden::replaceAll(line, "127.0.0.1:" + port, "127.0.0.1:<port>");
    line = golden::replaceAll(line, "ParvexSearchFromParvexWizard", "<boundary>");
    d.line(line);
  }
  d.close();
}

class WizardRoadsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WizardRoadsTest, TheTextPeakListAndItsSearch) {
  const std::string input = GetParam();
  halvorn_test::PeerProcess peer{"search_server_peer.py", std::string(HALVORN_TEST_TMP) + "/golden-wizard"};
  ASSERT_NE(peer.port(), 0);
  golden::Dump d;

  ApplicationLog log;
  auto peaks = std::make_shared<SearchPeakList>();
  const RequestResult read = TextPeakListReader::read((golden::root() / "wizard" / "inputs" / input).string(), *peaks, &log);
  d.put("read", hex(static_cast<uint32_t>(read)));
  d.open("peaks");
  for (const SearchPeak& peak : peaks->peaks()) d.line(golden::numberText(peak.mhPlus) + " " + golden::numberText(peak.area));
  d.close();
  dumpLog(d, log);

  auto settings = std::make_shared<ServerConnectionSettings>();
  settings->accessType = 2;
  settings->httpTimeoutSeconds = 60;
  settings->serverUrl = PAL::fromUtf8(peer.baseUrl() + "/parvex/cgi");
  auto parameters = std::make_shared<SearchParameters>();
  parameters->title = PAL::fromUtf8(input.substr(0, input.find('.')) + ", /data/" + input);
  parameters->peaks = peaks;
  auto window = std::make_shared<wiztest::RecordingWindow>();
  auto target = std::make_shared<ServerMessageTarget>(window->window());
  auto block = std::make_shared<RequestThreadBlock>(std::make_shared<SearchSubmission>(settings, target, parameters));
  ASSERT_TRUE(wiztest::runOnWorker(block));
  d.put("search", hex(static_cast<uint32_t>(block->result)));
  dumpRequest(d, peer.log(), std::to_string(peer.port()));

  golden::expectMatches("wizard/expected/" + input.substr(0, input.find('.')) + ".txt", d.text());
}

INSTANTIATE_TEST_SUITE_P(Inputs, WizardRoadsTest, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
