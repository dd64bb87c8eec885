#pragma once
// One share of a computer as the share listing reports it. Only the name, the type and
// the local path matter to the path resolution; the rest is carried for completeness.
// Missing texts are empty strings.

#include <cstdint>
#include <string>

namespace PAL {

struct ShareInfo {
    // Share types that the path resolution uses.
    static constexpr uint32_t kDiskShare = 0;                // an ordinary disk share
    static constexpr uint32_t kSpecialDiskShare = 0x80000000u;  // e.g. the hidden share of a drive

    std::wstring name;
    uint32_t type = kDiskShare;
    std::wstring remark;
    uint32_t permissions = 0;
    uint32_t maxUses = 0;
    uint32_t currentUses = 0;
    std::wstring path;      // local path of the shared folder, in the provider's local namespace
    std::wstring password;  // never logged or shown
};

}  // namespace PAL
