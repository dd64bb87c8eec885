#pragma once

// What the container registry shares with the container's file handling: the registry of open
// containers (guarded by its lock) and the limits on open files.

#include <cstdint>
#include <mutex>
#include <vector>

namespace Yellop {

class CYellop;

namespace registry_detail {

constexpr int64_t kIdleCloseSeconds = 20;
constexpr int64_t kUnusedDestroySeconds = 300;
constexpr int kMaxOpenFiles = 4000;

struct Registry {
  std::recursive_mutex lock;
  std::vector<CYellop*> places;
  int openFiles = 0;
};

Registry& registry();

}  // namespace registry_detail
}  // namespace Yellop
