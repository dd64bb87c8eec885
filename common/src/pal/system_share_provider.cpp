/*
 * Answers share and drive questions for a machine that publishes no shares, and keeps the one
 * provider the process uses. networkShareProvider makes the default on first use and
 * setNetworkShareProvider swaps it; both reach the same static pointer under one mutex. The
 * default provider holds no state, and only its computer name asks the system.
 */
#include "pal/system_share_provider.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "pal/code_cvt.h"
#include "pal/file_path.h"
#include "pal/windows_error.h"

namespace PAL {
namespace {

const char* const kSource = "cifs";
constexpr uint32_t kNotConnected = 2250;
constexpr uint32_t kBadNetName = 67;
constexpr uint32_t kNoMoreNames = 1222;  // computer name not available

std::mutex& providerLock() {
    static std::mutex lock;
    return lock;
}

// Empty until first use. Read or change it only while holding providerLock().
std::shared_ptr<const NetworkShareProvider>& installedProvider() {
    static std::shared_ptr<const NetworkShareProvider> provider;
    return provider;
}

}  // namespace

NetworkShareProvider::~NetworkShareProvider() = default;

std::shared_ptr<const NetworkShareProvider> networkShareProvider() {
    std::lock_guard<std::mutex> hold(providerLock());
    auto& provider = installedProvider();
    if (!provider) provider = std::make_shared<SystemShareProvider>();
    return provider;
}

// A null argument puts the default back. The result is null if no provider was fetched or set
// before; passing that null in later restores the default too.
std::shared_ptr<const NetworkShareProvider> setNetworkShareProvider(
    std::shared_ptr<const NetworkShareProvider> provider) {
    std::lock_guard<std::mutex> hold(providerLock());
    auto previous = installedProvider();
    installedProvider() = provider ? std::move(provider) : std::make_shared<SystemShareProvider>();
    return previous;
}

int32_t SystemShareProvider::localNameSpace() const { return FilePath::kNameSpacePosix; }

uint32_t SystemShareProvider::universalName(const std::wstring&, std::wstring&) const {
    return kNotConnected;
}

std::vector<ShareInfo> SystemShareProvider::shares(const std::wstring& server) const {
    if (!server.empty()) throw WindowsError(kBadNetName, 95, kSource);
    return {};
}

std::vector<std::wstring> SystemShareProvider::logicalDriveRoots() const { return {}; }

bool SystemShareProvider::isRemoteDrive(const std::wstring&) const { return false; }

std::wstring SystemShareProvider::driveConnection(const std::wstring&) const {
    throw WindowsError(kNotConnected, 236, kSource);
}

std::wstring SystemShareProvider::computerName() const {
    char name[256] = {};
    // One byte less than the buffer is offered, so the last zero stays and ends the name.
    if (::gethostname(name, sizeof(name) - 1) != 0) throw WindowsError(kNoMoreNames, 566, kSource);
    return fromUtf8(name);
}

}  // namespace PAL
