/*
 * Limits how many points a grid may span. The limit is taken once, at construction, from the
 * thread's pin, else a nonzero MaxGridPoints setting, else the default, so a later Pin leaves
 * existing objects unchanged.
 */
#include "eng/grid_ceiling.h"

#include <cmath>

#include "eng/raxo_settings.h"
#include "pal/app_error.h"
#include "pal/assert_failure.h"

namespace raxoeng {

namespace {

const char* const kSource = "grid_ceiling";
// The ceiling pinned on this thread, 0 when none is.
thread_local uint64_t t_pinned = 0;

}  // namespace

GridCeiling::GridCeiling() : m_points(kDefaultPoints)
{
  if (t_pinned != 0) {
    m_points = t_pinned;
    return;
  }
  uint32_t value = 0;
  if (RaxoSettings::queryDword(L"MaxGridPoints", value) && value != 0) m_points = value;
}

uint64_t GridCeiling::count(double firstIndex, double lastIndex, double firstMz, double lastMz,
                            double step) const
{
  const double points = lastIndex - firstIndex + 1.0;
  // The count is tested unrounded: indices 0 to 9.5 give 10.5, which a ceiling of 10 rejects and
  // 11 accepts, returning 10.
  const bool fits = std::isfinite(points) && firstIndex >= 0.0 && lastIndex <= kMaxIndex &&
                    points >= 1.0 && points <= static_cast<double>(m_points);
  if (!fits) {
    throw PAL::AppError(kHresult,
                        PAL::Message(kMessageId)
                            .arg(firstMz, 12, 'g')
                            .arg(lastMz, 12, 'g')
                            .arg(step, 12, 'g')
                            .arg(static_cast<uint64_t>(m_points)),
                        __LINE__, kSource);
  }
  return static_cast<uint64_t>(points);
}

int64_t GridCeiling::index(double value)
{
  // Negated so that NaN fails too, before the cast.
  if (!(value >= -kMaxIndex && value <= kMaxIndex)) {
    throw PAL::AssertFailure(L"Grid index out of range", __LINE__, kSource);
  }
  return static_cast<int64_t>(value);
}

// Pins nest, so they must end in reverse order on the thread that made them; 0 suspends an outer
// pin.
GridCeiling::Pin::Pin(uint64_t points) : m_previous(t_pinned)
{
  t_pinned = points;
}

GridCeiling::Pin::~Pin()
{
  t_pinned = m_previous;
}

}  // namespace raxoeng
