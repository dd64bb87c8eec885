#pragma once
// The platform's default network-share provider: local paths are POSIX paths, the
// machine publishes no shares and has no mapped drives, so every local path answers
// "not connected" (2250) and no network path leads back to a local one. The computer
// name is the host name.

#include "pal/network_share_provider.h"

namespace PAL {

class SystemShareProvider : public NetworkShareProvider {
public:
    int32_t localNameSpace() const override;
    uint32_t universalName(const std::wstring& localPath, std::wstring& universal) const override;
    std::vector<ShareInfo> shares(const std::wstring& server) const override;
    std::vector<std::wstring> logicalDriveRoots() const override;
    bool isRemoteDrive(const std::wstring& root) const override;
    std::wstring driveConnection(const std::wstring& drive) const override;
    std::wstring computerName() const override;
};

}  // namespace PAL
