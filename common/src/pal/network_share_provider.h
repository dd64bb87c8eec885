#pragma once
// The machine's view of network shares and mapped drives, behind which the network-path
// resolution (pal/network_path.h) works.
//
// Implementations answer each call from the current state of the machine (nothing is
// cached by the callers) and report failures by throwing PAL::WindowsError with the
// system error code, except universalName, which returns its code. Error codes that the
// resolution tells apart:
//   2250 not connected (a local path, or a drive that is not mapped),
//   1201 and 1203 connection unavailable / no network, 5 access denied, 67 bad net name.
// The process uses one provider at a time (networkShareProvider); the default one of this
// platform knows no shares and no mapped drives, so local paths have no network form.
// Tests install a provider with a share table of their own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pal/share_info.h"

namespace PAL {

class NetworkShareProvider {
public:
    virtual ~NetworkShareProvider();

    // Namespace (FilePath) of this machine's local paths and of the share folders.
    virtual int32_t localNameSpace() const = 0;
    // The network name of a path on a mapped network drive. Returns 0 and fills
    // `universal` on success, 2250 when the path is not on a network drive, or another
    // system error code.
    virtual uint32_t universalName(const std::wstring& localPath, std::wstring& universal) const = 0;
    // All shares of the server (an empty name means this computer).
    virtual std::vector<ShareInfo> shares(const std::wstring& server) const = 0;
    // Root texts of all logical drives, in the order the system lists them.
    virtual std::vector<std::wstring> logicalDriveRoots() const = 0;
    // True when the drive of that root is a mapped network drive.
    virtual bool isRemoteDrive(const std::wstring& root) const = 0;
    // Remote name of a mapped drive given as drive letter and colon.
    virtual std::wstring driveConnection(const std::wstring& drive) const = 0;
    // This computer's name.
    virtual std::wstring computerName() const = 0;
};

// The provider in use (the platform default unless one was installed).
std::shared_ptr<const NetworkShareProvider> networkShareProvider();
// Installs a provider (null restores the platform default) and returns the previous one.
std::shared_ptr<const NetworkShareProvider> setNetworkShareProvider(
    std::shared_ptr<const NetworkShareProvider> provider);

}  // namespace PAL
