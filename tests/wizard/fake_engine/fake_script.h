#pragma once
// FakeScript: what a test tells the fake engine to do, read from the script file of the
// registry folder the test points HALVORN_REGISTRY_DIR at, and the log of every call the fake
// receives, appended to the file beside it. Each object reads the script when it is made, so a
// test may rewrite the script between creations. The script's lines are described in
// fake_engine_script.h.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/com/interfaces.h"

namespace fake_engine {

struct FakeRange {
  double lower = 0;
  double upper = 0;
  std::wstring text;  // the error description, %1 and %2 standing for the bounds
};

struct FakeFailure {
  HRESULT code = S_OK;
  std::wstring text;
};

struct FakeLogEvent {
  int32_t severity = 0;
  int32_t messageId = 0;
  std::wstring text;
};

class FakeScript {
 public:
  // The script of the current registry folder; defaults where it has no line.
  static FakeScript load();
  // Appends one call to the call log: the call's name and its arguments.
  static void record(const std::string& name, const std::string& arguments);
  // Records the call and gives its scripted failure (S_OK when it has none); the failure's
  // text is recorded as the thread's error information.
  HRESULT call(const std::string& name, const std::string& arguments = {}) const;

  static std::string scriptPath();
  static std::string logPath();

  std::vector<int32_t> formats{10};
  std::map<int32_t, std::vector<HRESULT>> openResults;
  int32_t experimentType = 0;
  std::wstring sampleName;
  std::wstring sampleId;
  int32_t scanCount = 1;
  std::vector<int32_t> statuses{1};
  int32_t polarity = 0;
  std::vector<std::pair<double, double>> peaks;  // MH+ and area
  std::map<std::string, double> options;
  std::map<std::string, FakeRange> ranges;
  std::map<std::string, FakeFailure> failures;
  std::vector<FakeLogEvent> logEvents;

 private:
  void readLine(const std::string& line);
};

// Number texts for the call log.
std::string numberText(double value);

}  // namespace fake_engine
