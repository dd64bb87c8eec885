/*
 * Converts a peak's m/z and signed charge to neutral and singly charged masses, and range-checks
 * charge and selector before storing them.
 */
#include "eng/peak.h"

#include <cstdlib>

#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/message.h"

namespace raxoeng {

double mzToMr(double mz, int16_t charge)
{
  // At m/z 500, charge 2 gives 2 * (500 - proton mass) and charge -2 gives 2 * (500 + proton
  // mass).
  if (charge > 0) return (mz - kProtonMass) * charge;
  return (mz + kProtonMass) * -static_cast<int>(charge);
}

double mzToMH(double mz, int16_t charge)
{
  if (charge == 1 || charge == -1) return mz;
  const double mr = mzToMr(mz, charge);
  return charge > 0 ? mr + kProtonMass : mr - kProtonMass;
}

double Peak::mr() const
{
  // Zero stands for "no mass" when the charge or m/z is not known.
  if (charge == kUnknownCharge || mz == 0.0) return 0.0;
  return mzToMr(mz, charge);
}

double Peak::mh() const
{
  if (charge == kUnknownCharge || mz == 0.0) return 0.0;
  return mzToMH(mz, charge);
}

void Peak::setCharge(int16_t value)
{
  // Checked first, so a refused value leaves the old charge in place.
  checkCharge(value);
  charge = value;
}

void Peak::checkCharge(int16_t value)
{
  const int magnitude = std::abs(static_cast<int>(value));
  if (magnitude == 0 || magnitude > 40) {
    throw PAL::AppError(int32_t(0x8004080E), PAL::Message(0xC802000E), __LINE__, "peak");
  }
}

void Peak::setSelector(int32_t value)
{
  if (value != 0) throw PAL::AssertFailure(L"Unknown peak selector value", __LINE__, "eng/peak.h");
  selector = value;
}

}  // namespace raxoeng
