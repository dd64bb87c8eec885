/*
 * Maps paths between their local and network forms by asking a provider for shares and drives.
 * Towards the network, toUniversalPath tries the mapped drives through universalName and then this
 * computer's own shares. Towards the local side, toLocalPath looks for a share or mapped drive
 * equal to the path's root and puts the rest of the path behind its base. Nothing is kept between
 * calls, and the overloads without a provider use the installed one.
 */
#include "pal/network_path.h"

#include "pal/assert_failure.h"
#include "pal/str_util.h"
#include "pal/windows_error.h"

namespace PAL {
namespace {

const char* const kSource = "cifs";
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kBadNetName = 67;
constexpr uint32_t kConnectionUnavailable = 1201;
constexpr uint32_t kNoNetOrBadPath = 1203;
constexpr uint32_t kNotConnected = 2250;

bool isSupportedNameSpace(const FilePath& path, const NetworkShareProvider& provider) {
    return path.nameSpace() == FilePath::kNameSpaceWindows ||
           path.nameSpace() == provider.localNameSpace();
}

// Types other than the two disk kinds are refused whatever the flags say.
bool shareAllowed(uint32_t type, uint32_t flags) {
    if (type == ShareInfo::kDiskShare) return (flags & kAllowDiskShares) != 0;
    if (type == ShareInfo::kSpecialDiskShare) return (flags & kAllowSpecialDiskShares) != 0;
    return false;
}

// The share of this computer whose folder holds the path most specifically: ordinary
// shares before special ones; within a kind the longest folder text, the first listed
// winning a tie. Null when none holds it.
const ShareInfo* bestShareFor(const FilePath& path, const std::vector<ShareInfo>& shares,
                              uint32_t flags, FilePath& folder) {
    // Index 0 holds the best ordinary share and index 1 the best special one. For /srv/data/x,
    // with ordinary shares on /srv and /srv/data, the second wins by its longer folder text. The
    // pointers refer to elements of `shares`, so the caller must keep that vector alive while
    // using the result.
    const ShareInfo* best[2] = {nullptr, nullptr};
    FilePath bestFolder[2] = {FilePath(path.nameSpace(), path.locale()),
                              FilePath(path.nameSpace(), path.locale())};
    for (const auto& share : shares) {
        if (!shareAllowed(share.type, flags) || share.path.empty()) continue;
        const FilePath shareFolder(share.path, path.nameSpace(), path.locale());
        // The folder holds the path only if their common part is the whole folder.
        if (!shareFolder.sameRoot(path) || shareFolder.commonPath(path) != shareFolder) continue;
        const int kind = share.type == ShareInfo::kDiskShare ? 0 : 1;
        if (best[kind] != nullptr && shareFolder.text().size() <= bestFolder[kind].text().size())
            continue;
        best[kind] = &share;
        bestFolder[kind] = shareFolder;
    }
    const int kind = best[0] != nullptr ? 0 : 1;
    folder = bestFolder[kind];
    return best[kind];
}

// Replaces the folder of the best share by computer and share name: if share "data" on computer
// "pc" has the folder /srv/data, then /srv/data/a becomes \\pc\data\a. With flags 0 no share could
// qualify, so it fails before asking for the list.
FilePath throughLocalShare(const FilePath& path, uint32_t flags, const NetworkShareProvider& provider) {
    if (flags == 0) throw WindowsError(kNotConnected, 443, kSource);
    FilePath folder(path.nameSpace(), path.locale());
    const std::vector<ShareInfo> shares = provider.shares(std::wstring());
    const ShareInfo* share = bestShareFor(path, shares, flags, folder);
    if (share == nullptr) throw WindowsError(kNotConnected, 443, kSource);

    FilePath result(FilePath::kNameSpaceWindows, FilePath::userDefaultLocale());
    result.setHost(provider.computerName());
    result.setVolume(share->name);
    FilePath inside = path.relativeTo(folder, true);
    inside.setNameSpace(FilePath::kNameSpaceWindows);
    return result.append(inside.text(), FilePath::kNameSpaceWindows);
}

std::wstring withoutTrailingBackslash(const std::wstring& root) {
    if (!root.empty() && root.back() == L'\\') return root.substr(0, root.size() - 1);
    return root;
}

bool findShareBase(const FilePath& root, const NetworkShareProvider& provider, FilePath& base) {
    std::vector<ShareInfo> shares;
    try {
        shares = provider.shares(std::wstring());
    } catch (const WindowsError& error) {
        // When listing is denied, `shares` stays empty and the function returns false, so
        // toLocalPath can still try the mapped drives. Other errors go to the caller.
        if (error.code() != kAccessDenied) throw;
    }
    const std::wstring computer = provider.computerName();
    for (const auto& share : shares) {
        if (share.type != ShareInfo::kDiskShare && share.type != ShareInfo::kSpecialDiskShare) continue;
        FilePath candidate(FilePath::kNameSpaceWindows, root.locale());
        candidate.setHost(computer);
        candidate.setVolume(share.name);
        // The share is rebuilt as a host and volume path so that it can be compared with the root
        // as a FilePath instead of as raw text.
        if (candidate != root) continue;
        base = FilePath(share.path, provider.localNameSpace(), root.locale());
        return true;
    }
    return false;
}

bool findDriveBase(const FilePath& root, const NetworkShareProvider& provider, FilePath& base) {
    for (const auto& drive : provider.logicalDriveRoots()) {
        if (!provider.isRemoteDrive(drive)) continue;
        std::wstring remote;
        try {
            remote = provider.driveConnection(withoutTrailingBackslash(drive));
        } catch (const WindowsError& error) {
            const uint32_t code = error.code();
            // These codes concern just this drive's connection, so the search moves on to the next
            // one; any other code ends it.
            if (code == kConnectionUnavailable || code == kNoNetOrBadPath || code == kNotConnected) continue;
            throw;
        }
        if (FilePath(remote, FilePath::kNameSpaceWindows, root.locale()) != root) continue;
        base = FilePath(drive, provider.localNameSpace(), root.locale());
        return true;
    }
    return false;
}

}  // namespace

FilePath toUniversalPath(const FilePath& path, uint32_t flags) {
    // The temporary shared pointer lives until the call returns, so the provider survives even if
    // another one is installed meanwhile.
    return toUniversalPath(path, flags, *networkShareProvider());
}

FilePath toUniversalPath(const FilePath& path, uint32_t flags, const NetworkShareProvider& provider) {
    if (!isSupportedNameSpace(path, provider)) throw AssertFailure(L"Incorrect path namespace", 322, kSource);
    // A path with a host is returned before the flags are checked, so invalid flags go unreported
    // for it.
    if (path.hasHost()) return path;
    if ((flags & ~uint32_t(kAllowDiskShares | kAllowSpecialDiskShares)) != 0)
        throw AssertFailure(L"Invalid flags", 342, kSource);

    std::wstring universal;
    const uint32_t code = provider.universalName(path.text(), universal);
    if (code == 0) return FilePath(universal, FilePath::kNameSpaceWindows, FilePath::userDefaultLocale());
    // Not connected means only that the path is on no network drive, which leaves the local shares
    // to try. Any other code is a real failure.
    if (code != kNotConnected) throw WindowsError(code, 443, kSource);
    return throughLocalShare(path, flags, provider);
}

FilePath toLocalPath(const FilePath& networkPath) {
    return toLocalPath(networkPath, *networkShareProvider());
}

FilePath toLocalPath(const FilePath& networkPath, const NetworkShareProvider& provider) {
    if (networkPath.nameSpace() != FilePath::kNameSpaceWindows)
        throw AssertFailure(L"Incorrect path namespace", 460, kSource);
    if (!networkPath.hasHost()) return networkPath;

    const FilePath root(networkPath.rootWithSeparator(), FilePath::kNameSpaceWindows, networkPath.locale());
    FilePath base(provider.localNameSpace(), networkPath.locale());
    const std::wstring computer = provider.computerName();
    const bool thisComputer = toLowerCompare(networkPath.host(), computer, networkPath.locale()) == 0;
    // Shares are listed only if the host is this computer. If none matches, the mapped drives are
    // searched too, since a drive may be connected to a share of this same machine.
    bool found = thisComputer && findShareBase(root, provider, base);
    if (!found) found = findDriveBase(root, provider, base);
    if (!found) throw WindowsError(kBadNetName, 549, kSource);

    FilePath inside = networkPath.relativeTo(root, true);
    inside.setNameSpace(base.nameSpace());
    // `base` is the share's folder or the drive's root. With share "data" on folder /srv/data,
    // \\pc\data\a leads to /srv/data/a.
    return base.append(inside);
}

void enumShares(const std::wstring& server, std::vector<ShareInfo>& shares) {
    // Cleared first so that the caller is left with an empty list, not the old one, when the
    // provider throws.
    shares.clear();
    shares = networkShareProvider()->shares(server);
}

void localShares(std::vector<ShareInfo>& shares) { enumShares(std::wstring(), shares); }

void logicalDriveRoots(std::vector<std::wstring>& roots) {
    roots.clear();
    roots = networkShareProvider()->logicalDriveRoots();
}

std::wstring driveConnection(const std::wstring& driveRoot) {
    // The provider expects letter and colon, so a root such as "X:\" is passed on as "X:".
    return networkShareProvider()->driveConnection(withoutTrailingBackslash(driveRoot));
}

std::wstring localComputerName() { return networkShareProvider()->computerName(); }

}  // namespace PAL
