/*
 * Holds a mass correction record and decides whether it may be in use: SetUse refuses an unusable
 * one, while the constructor clears the flag only for an empty list and leaves a reversed mass
 * range for Check to report as 109.
 */
#include "ntb/hpc_data.h"

namespace ZDAL::NTB {

CHPCData::CHPCData(const std::vector<double>& coefficients, double c2Value, double c0Value, double minimumMass,
                   double maximumMass, bool use)
    : vCoeff(coefficients), c2(c2Value), c0(c0Value), minMass(minimumMass), maxMass(maximumMass), bUse(use)
{
  if (vCoeff.empty()) {
    Order = 0;
    bUse = false;
    return;
  }
  // Three coefficients give order 2; the early return above keeps size() - 1 from wrapping on an
  // empty list.
  Order = static_cast<uint32_t>(vCoeff.size() - 1);
}

void CHPCData::Get(uint32_t& order, std::vector<double>& coefficients, double& c2Value, double& c0Value,
                   double& minimumMass, double& maximumMass, bool& use) const
{
  order = Order;
  coefficients = vCoeff;
  c2Value = c2;
  c0Value = c0;
  minimumMass = minMass;
  maximumMass = maxMass;
  use = bUse;
}

void CHPCData::SetUse(bool use)
{
  bUse = use && Usable();
}

int CHPCData::Check() const
{
  if (!bUse) return 1;
  return Usable() ? 1 : 109;
}

bool CHPCData::operator==(const CHPCData& other) const
{
  return Order == other.Order && vCoeff == other.vCoeff && c2 == other.c2 && c0 == other.c0 &&
         minMass == other.minMass && maxMass == other.maxMass && bUse == other.bUse;
}

}  // namespace ZDAL::NTB
