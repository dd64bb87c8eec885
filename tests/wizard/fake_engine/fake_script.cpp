/*
 * Turns the script file into the values the fakes answer with and logs the calls they receive.
 * load starts from the built-in defaults and lets readLine apply the lines in file order, so a
 * later line works on what earlier ones left. From then on the object is not tied to the script
 * file: call looks up its own failures, while record reaches the log file by its path and needs no
 * loaded script.
 */
#include "fake_script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pal/code_cvt.h"
#include "platform/com/error_info.h"

namespace fake_engine {

namespace {

// The ranges and values a fresh engine has.
const wchar_t* const kRangeText = L"The value is outside its valid range (%1 to %2).";

std::map<std::string, FakeRange> defaultRanges() {
  const std::wstring text = kRangeText;
  return {
      {"UncentroidingHalfWidth", {1e-6, 20, text}}, {"UncentroidingPointsPerDa", {1, 1000, text}},
      {"RegriddingPointsPerDa", {1, 1000, text}},   {"AggregationMethod", {0, 1, text}},
      {"MaxPeakCharge", {1, 40, text}},             {"FilteringThreshold", {0.1, 0.999, text}},
      {"FilteringMinSNRatio", {0.1, 1000, text}},   {"MaxIterations", {1, 10000, text}},
      {"PeakWidth", {1e-6, 1000, text}},            {"FilteringPeakMZ", {1, 1000000, text}},
  };
}

std::map<std::string, double> defaultOptions() {
  return {{"UncentroidingHalfWidth", 0.2}, {"UncentroidingPointsPerDa", 20}, {"RegriddingPointsPerDa", 20},
          {"AggregationMethod", 0},        {"MaxPeakCharge", 1},             {"FilteringThreshold", 0.7},
          {"FilteringMinSNRatio", 5},      {"MaxIterations", 500},           {"MinPeakWidth", 0.01},
          {"ExpectedPeakWidth", 0.1},      {"MaxPeakWidth", 1},              {"RejectWidthOutliers", 0},
          {"BaselineCorrection", -1},      {"MinFilteringPeakMZ", 100},      {"MaxFilteringPeakMZ", 100000}};
}

// Gives the code for a name or a number: base 0 lets strtoul take 0x80040419 as hexadecimal, and
// the cast makes it a negative, thus failing, HRESULT.
HRESULT codeOf(const std::string& word) {
  if (word == "S_OK") return S_OK;
  if (word == "E_FAIL") return E_FAIL;
  if (word == "E_POINTER") return E_POINTER;
  if (word == "E_INVALIDARG") return E_INVALIDARG;
  return static_cast<HRESULT>(std::strtoul(word.c_str(), nullptr, 0));
}

// Takes what is left of the line without its leading blanks but with the blanks between words;
// nothing left gives an empty text.
std::wstring restOf(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return PAL::fromUtf8(rest);
}

}  // namespace

std::string numberText(double value) {
  char text[32];
  // Ten significant digits without trailing zeros: 0.2 is logged as 0.2 and 0.000001 as 1e-06.
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string FakeScript::scriptPath() {
  const char* folder = std::getenv("HALVORN_REGISTRY_DIR");
  return std::string(folder != nullptr ? folder : ".") + "/fake_engine.script";
}

std::string FakeScript::logPath() { return scriptPath() + ".log"; }

FakeScript FakeScript::load() {
  FakeScript script;
  script.ranges = defaultRanges();
  script.options = defaultOptions();
  std::ifstream in(scriptPath());
  std::string line;
  while (std::getline(in, line)) script.readLine(line);
  return script;
}

void FakeScript::readLine(const std::string& line) {
  std::istringstream in(line);
  std::string key;
  if (!(in >> key) || key[0] == '#') return;
  if (key == "formats") {
    // The line replaces the default format rather than adding to it.
    formats.clear();
    for (int32_t format = 0; in >> format;) formats.push_back(format);
  } else if (key == "open") {
    int32_t format = 0;
    in >> format;
    // Indexing makes the entry even when no codes follow; a second line for the same format
    // appends its codes.
    std::vector<HRESULT>& results = openResults[format];
    for (std::string word; in >> word;) results.push_back(codeOf(word));
  } else if (key == "experiment") {
    in >> experimentType;
  } else if (key == "sample_name") {
    sampleName = restOf(in);
  } else if (key == "sample_id") {
    sampleId = restOf(in);
  } else if (key == "scans") {
    in >> scanCount;
  } else if (key == "status") {
    statuses.clear();
    for (int32_t status = 0; in >> status;) statuses.push_back(status);
  } else if (key == "polarity") {
    in >> polarity;
  } else if (key == "peak") {
    double mhPlus = 0, area = 0;
    in >> mhPlus >> area;
    peaks.emplace_back(mhPlus, area);
  } else if (key == "option") {
    // The name is read before it indexes the map, as the left side of >> is evaluated first since
    // C++17.
    std::string name;
    in >> name >> options[name];
  } else if (key == "range") {
    std::string name;
    in >> name;
    FakeRange& range = ranges[name];
    in >> range.lower >> range.upper;
    const std::wstring text = restOf(in);
    // A line without a text keeps the range's present one; a name new to the map has none and gets
    // the default text.
    if (!text.empty()) range.text = text;
    if (range.text.empty()) range.text = kRangeText;
  } else if (key == "fail") {
    std::string name, code;
    in >> name >> code;
    failures[name] = {codeOf(code), restOf(in)};
  } else if (key == "log") {
    FakeLogEvent event;
    in >> event.severity >> event.messageId;
    event.text = restOf(in);
    logEvents.push_back(event);
  }
}

void FakeScript::record(const std::string& name, const std::string& arguments) {
  // Opened and closed for each call, so that the line is handed to the file by the time record
  // returns.
  std::ofstream out(logPath(), std::ios::app);
  out << name;
  if (!arguments.empty()) out << ' ' << arguments;
  out << '\n';
}

HRESULT FakeScript::call(const std::string& name, const std::string& arguments) const {
  record(name, arguments);
  const auto failure = failures.find(name);
  if (failure == failures.end()) return S_OK;
  // A failure without a text leaves the thread's error information untouched.
  if (!failure->second.text.empty()) com::recordErrorInfo(IID_NULL, L"FakeEngine", failure->second.text);
  return failure->second.code;
}

}  // namespace fake_engine
