#pragma once
// The ceiling on the number of points of an m/z grid that the engine builds from a spectrum
// (uncentroiding, regridding, reparsing) and of the signal that peak fitting extends from it.
// A grid is sized from the m/z span of its spectrum, not from the points it holds, so one far
// point could otherwise make a tiny spectrum take gigabytes.
//
// The ceiling is the DWORD value "MaxGridPoints" of the engine key (HKEY_LOCAL_MACHINE
// "SOFTWARE\Halvorn\RAXO"); absent, 0 or of another type it is kDefaultPoints, far above
// any real instrument.
//
// Grid sizes are stated as doubles (first and last grid index), so that no span overflows an
// integer before it is checked. A grid that is not finite, reaches below index 0, has an index
// past kMaxIndex or more points than the ceiling throws PAL::AppError kHresult / kMessageId
// (arguments: first m/z, last m/z, step, ceiling) before anything is allocated.

#include <cstdint>

namespace raxoeng {

class GridCeiling {
public:
  static constexpr uint32_t kDefaultPoints = 33554432;
  // The largest grid index that converts to an integer exactly (2^53).
  static constexpr double kMaxIndex = 9007199254740992.0;
  static constexpr int32_t kHresult = static_cast<int32_t>(0x80040880);
  static constexpr uint32_t kMessageId = 0xC8020080;

  // Reads the setting once: one ceiling serves every check of one operation. Under a Pin on
  // this thread, takes the pinned ceiling without reading the setting.
  GridCeiling();
  explicit GridCeiling(uint64_t points) : m_points(points) {}

  uint64_t points() const { return m_points; }

  // Number of points of the grid whose indices run from firstIndex to lastIndex inclusive
  // (both already truncated or rounded as the caller's grid needs), checked as above.
  // firstMz, lastMz and step only name the grid in the error.
  uint64_t count(double firstIndex, double lastIndex, double firstMz, double lastMz, double step) const;
  // A checked grid index: firstIndex of a grid that count() accepted, or any index below it.
  static int64_t index(double value);

  // Pins the ceiling of every GridCeiling made on this thread while it lives (the previous
  // pin comes back after it). A peak-detection run reads the setting once and pins it on each
  // of its threads: spectrum after spectrum, every grid then holds the run's ceiling and no
  // spectrum reads the registry.
  class Pin {
  public:
    explicit Pin(uint64_t points);
    ~Pin();
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

  private:
    uint64_t m_previous;
  };

private:
  uint64_t m_points;
};

}  // namespace raxoeng
