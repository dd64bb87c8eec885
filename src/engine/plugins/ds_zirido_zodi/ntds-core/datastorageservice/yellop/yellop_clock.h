#pragma once

#include <cstdint>
#include <functional>

namespace Yellop {

// The seconds clock by which containers give back idle file handles; tests install their own.
class YellopClock {
public:
  static int64_t Now();
  // An empty function restores the calendar clock.
  static void Install(std::function<int64_t()> clock);
};

}  // namespace Yellop
