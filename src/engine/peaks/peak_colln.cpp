/*
 * Hands out the collection's fit data, or throws an AppError when none is held.
 */
#include "eng/peak_colln.h"

#include "pal/app_error.h"

namespace raxoeng {

PAL::SmartPtr<PeakFitData> PeakColln::fitData() const
{
  if (!m_fitData) throw PAL::AppError(int32_t(0x80040850), PAL::Message(0xC8020050), __LINE__, "peak_colln");
  return m_fitData;
}

}  // namespace raxoeng
