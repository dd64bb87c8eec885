#pragma once
// Fixture files of tests/data/peaks/: rows of two numbers, comment lines ('#') left out.

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "eng/spectrum.h"

namespace peaks_test {

inline std::vector<std::pair<double, double>> fixtureRows(const std::string& name)
{
  std::ifstream in(std::string(HALVORN_TEST_DATA_DIR) + "/peaks/" + name);
  std::vector<std::pair<double, double>> result;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double a = 0.0;
    double b = 0.0;
    if (fields >> a >> b) result.emplace_back(a, b);
  }
  return result;
}

// The points of a stored scan (m/z, intensity rows).
inline raxoeng::SpectrumPoints fixturePoints(const std::string& name)
{
  raxoeng::SpectrumPoints points;
  for (const auto& [mz, intensity] : fixtureRows(name)) points.push_back({mz, intensity});
  return points;
}

}  // namespace peaks_test
