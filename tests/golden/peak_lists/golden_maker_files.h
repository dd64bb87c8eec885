#pragma once
// The data files of the makers' components for the peak-list golden cases, in the text forms
// that the test stand-ins of those components read (tests/ds_xcalibur/fake_raw_file.cpp,
// tests/ds_agilenttof/fake_tof_data.cpp, tests/ds_agilentqtof/fake_data_access.cpp,
// tests/ds_lcmssolution/fake_lcms_data.cpp, the fake MassLynx SDK of tests/ds_masslynx/fake_sdk),
// each holding the scans of golden_runs.h: a survey
// scan and MS/MS scans of its two precursors, twice (the TOF component: the survey scans only).

#include <cstdio>
#include <string>
#include <vector>

#include "golden_runs.h"

namespace golden_runs {

// "mz:intensity,mz:intensity" (m/z times `mzScale` as a whole number when it is not 1), "-"
// for no points.
inline std::string pointsText(const std::vector<float>& values, double mzScale = 1.0)
{
  std::string text;
  char pair[64];
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    if (mzScale == 1.0)
      std::snprintf(pair, sizeof pair, "%s%.4f:%.0f", text.empty() ? "" : ",", static_cast<double>(values[i]),
                    static_cast<double>(values[i + 1]));
    else
      std::snprintf(pair, sizeof pair, "%s%.0f:%.0f", text.empty() ? "" : ",", static_cast<double>(values[i]) * mzScale,
                    static_cast<double>(values[i + 1]));
    text += pair;
  }
  return text.empty() ? "-" : text;
}

inline double ticOf(const Scan& s)
{
  double tic = 0.0;
  for (std::size_t i = 1; i < s.values.size(); i += 2) tic += s.values[i];
  return tic;
}

// Xcalibur raw file: "scan <minutes> <tic> <centroided> <charge|-> <precursor:charge|-> <points>
// <filter>", the filter naming the scan's kind ("p" profile, "c" centroided) and range.
inline std::string xcaliburRun(const std::vector<Scan>& scans, bool centroided)
{
  std::string text;
  char line[200];
  for (const Scan& s : scans) {
    const char kind = centroided ? 'c' : 'p';
    std::snprintf(line, sizeof line, "scan %.4f %.0f %d - ", s.seconds / 60.0, ticOf(s), centroided ? 1 : 0);
    text += line;
    if (s.msLevel == 1) {
      std::snprintf(line, sizeof line, "+ %c Full ms [100-2000]\n", kind);
      text += "- " + pointsText(s.values) + " " + line;
    } else {
      std::snprintf(line, sizeof line, "%.4f:%d", s.precursor, s.charge);
      text += std::string(line) + " " + pointsText(s.values) + " ";
      std::snprintf(line, sizeof line, "+ %c Full ms2 %.2f@cid35 [100-1000]\n", kind, s.precursor);
      text += line;
    }
  }
  return text;
}

// Agilent TOF "WIFF" file: one period, one experiment (positive, profile format 1, the TOF
// scan type 8), a cycle per MS scan.
inline std::string agilentTofRun(const std::vector<Scan>& scans)
{
  std::string text = "info 0 Golden TOF|||golden.m|\nperiod\nexperiment 0 1 8\n";
  char line[80];
  for (const Scan& s : scans) {
    if (s.msLevel != 1) continue;
    std::snprintf(line, sizeof line, "cycle %.3f %.0f ", s.seconds, ticOf(s));
    text += line + pointsText(s.values) + "\n";
  }
  return text;
}

// MassHunter data folder: "scan <minutes> <tic> <level> <polarity> <type bits> <precursors|->
// <points>" (bits 1 a full MS scan, 8 a product-ion scan), profile spectra (format 2).
inline std::string agilentQTofRun(const std::vector<Scan>& scans)
{
  std::string text = "ionmodes 64\n";
  char line[120];
  for (const Scan& s : scans) {
    if (s.msLevel == 1)
      std::snprintf(line, sizeof line, "scan %.4f %.0f 1 0 1 - ", s.seconds / 60.0, ticOf(s));
    else
      std::snprintf(line, sizeof line, "scan %.4f %.0f 2 0 8 %.4f ", s.seconds / 60.0, ticOf(s), s.precursor);
    text += line + pointsText(s.values) + "\n";
  }
  return text;
}

// LCMSsolution data file: "scan <ms> <tic> <event word> <precursor x 10000> <level> <points>"
// (segment 1; event 1 the survey scan, 2 the MS/MS scans), m/z times 10000.
inline std::string lcmsSolutionRun(const std::vector<Scan>& scans)
{
  std::string text = "texts Golden||Golden LC|||\n";
  char line[120];
  for (const Scan& s : scans) {
    std::snprintf(line, sizeof line, "scan %.0f %.0f 0x0100%02x %.0f %d ", s.seconds * 1000.0, ticOf(s),
                  s.msLevel == 1 ? 1 : 2, s.precursor * 10000.0, s.msLevel);
    text += line + pointsText(s.values, 10000.0) + "\n";
  }
  return text;
}

// MassLynx raw folder's "fake_sdk.txt": a continuum MS function of the survey scans and a
// continuum MS/MS function of the product scans, "scan <minutes> <tic> [<precursor>] m:i ...".
inline std::string massLynxRun(const std::vector<Scan>& scans)
{
  std::string text;
  char line[80];
  for (const int level : {1, 2}) {
    text += level == 1 ? "function TOF_MS ES+ 1\n" : "function TOFD ES+ 1\n";
    for (const Scan& s : scans) {
      if (s.msLevel != level) continue;
      std::snprintf(line, sizeof line, "scan %.5f %.0f", s.seconds / 60.0, ticOf(s));
      text += line;
      if (level == 2) {
        std::snprintf(line, sizeof line, " %.4f", s.precursor);
        text += line;
      }
      std::string points = pointsText(s.values);
      for (char& c : points)
        if (c == ',') c = ' ';
      text += " " + points + "\n";
    }
  }
  return text;
}

}  // namespace golden_runs
