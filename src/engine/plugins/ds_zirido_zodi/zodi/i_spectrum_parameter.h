#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ZODI {

// The parameters of one spectrum: precursor masses, time, polarity, mode code and the typed
// parameter values. Every operation throws ZODI exceptions only.
class ISpectrumParameter {
public:
  // Empties the vector, then lets the reader fill it; the reader's status (2, 0 or 1).
  virtual int GetPrecursorMasses(std::vector<double>& out) = 0;
  // 0.0 unless the reader delivers a time (status 2); the reader's status.
  virtual int GetTime(double& out) = 0;
  // 0 positive, 1 negative, 255 unknown.
  virtual void GetPolarity(int& out) = 0;
  // 0, 1, or 255 unknown.
  virtual void GetModeCode(int& out) = 0;
  // Append the reader's (id, value) pairs of the type to what the vector holds.
  virtual void GetStringValues(std::vector<std::pair<int, std::string>>& out) = 0;
  virtual void GetDoubleValues(std::vector<std::pair<int, double>>& out) = 0;
  virtual void GetIntValues(std::vector<std::pair<int, int>>& out) = 0;
  // Empties the vector and releases its storage.
  template <typename Pair>
  void ClearList(std::vector<Pair>& list)
  {
    std::vector<Pair>().swap(list);
  }
  virtual ~ISpectrumParameter() = default;
};

}  // namespace ZODI
