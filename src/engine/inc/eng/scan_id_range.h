#pragma once
// An inclusive range of scan ids, first to last.

#include <cstdint>

namespace raxoeng {

struct ScanIdRange {
    uint32_t first;
    uint32_t last;

    bool operator==(const ScanIdRange& other) const { return first == other.first && last == other.last; }
    bool operator!=(const ScanIdRange& other) const { return !(*this == other); }
};

}  // namespace raxoeng
