#pragma once
// Turning local paths into their network (UNC) form and back, so that a stored path can
// be found again from another machine. The machine's shares and mapped drives come from
// a NetworkShareProvider (pal/network_share_provider.h); every call asks it again.
//
// Local paths are in the provider's local namespace (POSIX on this platform) or in
// namespace 1; network paths are namespace-1 paths with a host. Results are new paths in
// namespace 1 (network form) or in the local base's namespace (local form), with the
// user-default locale, unless the input comes back unchanged.
//
// Failures: a path of an unsupported namespace is AssertFailure "Incorrect path
// namespace"; flags other than the bits 1 and 2 are AssertFailure "Invalid flags";
// failures of the machine are PAL::WindowsError with the system code (2250 when a local
// path lies in no allowed share, 67 when no share or drive leads to a network path).

#include <cstdint>
#include <string>
#include <vector>

#include "pal/file_path.h"
#include "pal/network_share_provider.h"
#include "pal/share_info.h"

namespace PAL {

// Flags of toUniversalPath: which of this computer's shares may serve a local path.
enum : uint32_t {
    kAllowDiskShares = 1,         // ordinary disk shares
    kAllowSpecialDiskShares = 2,  // special disk shares (e.g. a drive's hidden share)
};

FilePath toUniversalPath(const FilePath& path, uint32_t flags);
FilePath toUniversalPath(const FilePath& path, uint32_t flags, const NetworkShareProvider& provider);

FilePath toLocalPath(const FilePath& networkPath);
FilePath toLocalPath(const FilePath& networkPath, const NetworkShareProvider& provider);

void enumShares(const std::wstring& server, std::vector<ShareInfo>& shares);
void localShares(std::vector<ShareInfo>& shares);
void logicalDriveRoots(std::vector<std::wstring>& roots);
std::wstring driveConnection(const std::wstring& driveRoot);
std::wstring localComputerName();

}  // namespace PAL
