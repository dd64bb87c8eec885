#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ZDAL::NTB {

// A high-precision calibration: a polynomial correction of the mass axis (coefficients lowest
// order first) over [minMass, maxMass], applied on top of a calibrator's main formula when
// bUse is set. c2 and c0 are carried with the record only.
class CHPCData {
public:
  CHPCData() = default;
  // Order is the number of coefficients - 1; without coefficients it is 0 and bUse false.
  CHPCData(const std::vector<double>& coefficients, double c2Value, double c0Value, double minimumMass,
           double maximumMass, bool use);

  std::unique_ptr<CHPCData> Clone() const { return std::make_unique<CHPCData>(*this); }
  void Get(uint32_t& order, std::vector<double>& coefficients, double& c2Value, double& c0Value, double& minimumMass,
           double& maximumMass, bool& use) const;
  // A true value stays false when there are no coefficients or maxMass < minMass.
  void SetUse(bool use);
  bool GetUse() const { return bUse; }
  // 1 when unused or usable; 109 when in use without coefficients or with maxMass < minMass.
  int Check() const;
  bool operator==(const CHPCData& other) const;
  bool operator!=(const CHPCData& other) const { return !(*this == other); }

  uint32_t Order = 0;
  std::vector<double> vCoeff;
  double c2 = 0.0;
  double c0 = 0.0;
  double minMass = 0.0;
  double maxMass = 0.0;
  bool bUse = false;

private:
  bool Usable() const { return !vCoeff.empty() && !(maxMass < minMass); }
};

}  // namespace ZDAL::NTB
