#pragma once

#include <cstdint>

namespace raxoeng {

// The reader family behind a data-source object; chooses the analysis file and the
// XMASS-only rules of the scan table.
enum ZodiProviderType : int32_t {
  kZodiProviderYep = 1,
  kZodiProviderBaf = 2,
  kZodiProviderXmass = 3,
};

}  // namespace raxoeng
