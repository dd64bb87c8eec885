#pragma once
// The tests' side of the fake engine (the library wizard_fake_engine): registers it into a
// test's own registry folder, writes the script it follows and reads back the calls it got.
// A test target gets this header and the library's path with wizard_use_fake_engine(<target>).
//
// The script is "fake_engine.script" in the registry folder (HALVORN_REGISTRY_DIR); each engine
// object reads it when it is made. One setting a line, words split by blanks, "#" a comment:
//   formats F...          the formats FormatsSupported lists, in this order (none: an empty list;
//                         without the line: 10)
//   open F HR...          the results of the Opens with format F in turn, the last one repeating
//                         (S_OK, E_FAIL, E_POINTER, E_INVALIDARG or a number such as 0x80040802)
//   experiment N          the experiment type of opened data (0)
//   sample_name TEXT      sample_id TEXT: the header's texts (empty)
//   scans N               the number of scans of open data (1)
//   status S...           the statuses of the peak-list collection, read in turn (1, completed)
//   polarity N            the ion polarity of the peak list (0)
//   peak MH AREA          one peak of the peak list (one line per peak)
//   option NAME VALUE     a value of a fresh options object, by property name (MaxIterations,
//                         MaxPeakCharge, MinPeakWidth, ExpectedPeakWidth, MaxPeakWidth,
//                         FilteringThreshold, FilteringMinSNRatio, RejectWidthOutliers (-1 true),
//                         BaselineCorrection, UncentroidingHalfWidth, UncentroidingPointsPerDa,
//                         RegriddingPointsPerDa, AggregationMethod, ...)
//   range NAME MIN MAX [TEXT]  the accepted range of a setter (the property name; "PeakWidth" and
//                         "FilteringPeakMZ" for the two range setters) and the error description
//                         of a rejected value, "%1" and "%2" standing for the bounds. Without a
//                         line the engine's ranges hold, with the text
//                         "The value is outside its valid range (%1 to %2)."
//   fail NAME HR [TEXT]   the call NAME fails with HR and the error description TEXT; the
//                         creation of a class is the call "create_<class>" (e.g. create_Strovel)
//   log SEV ID TEXT       a log event sent to the engine's LogMonitor while it picks peaks
//
// Every call is appended to "fake_engine.script.log" beside the script, one line each: the
// method's name (as in the interface, e.g. "put_MaxIterations", "Open", "create_Strovel") and
// its arguments: numbers as %.10g; Open: "F SAMPLE PARAMS PATH", PARAMS being "-" when left out,
// else "IsCentroided=<flag>,ScanType=<type>"; CreatePeakLists: the number of scans given.

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/interfaces.h"

namespace fake_engine {

inline std::string scriptPath(const std::string& registryFolder) { return registryFolder + "/fake_engine.script"; }
inline std::string callLogPath(const std::string& registryFolder) { return scriptPath(registryFolder) + ".log"; }

// Points HALVORN_REGISTRY_DIR at `registryFolder` and registers the fake engine there.
inline HRESULT registerInto(const std::string& registryFolder) {
  setenv("HALVORN_REGISTRY_DIR", registryFolder.c_str(), 1);
  // Loaded for the process's life, as the COM run time keeps the servers it loads.
  void* library = dlopen(WIZARD_FAKE_ENGINE, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return E_FAIL;
  auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
  return entry == nullptr ? E_FAIL : entry();
}

// Replaces the script with `lines` and empties the call log.
inline void writeScript(const std::string& registryFolder, const std::string& lines) {
  std::ofstream(scriptPath(registryFolder), std::ios::trunc) << lines;
  std::ofstream(callLogPath(registryFolder), std::ios::trunc);
}

// The calls so far, in order; only those named in `names` when it is not empty.
inline std::vector<std::string> calls(const std::string& registryFolder, const std::vector<std::string>& names = {}) {
  std::vector<std::string> out;
  std::ifstream in(callLogPath(registryFolder));
  for (std::string line; std::getline(in, line);) {
    const std::string name = line.substr(0, line.find(' '));
    if (names.empty() || std::find(names.begin(), names.end(), name) != names.end()) out.push_back(line);
  }
  return out;
}

}  // namespace fake_engine
