/*
 * Checks the translation between local paths and network paths against a simulated machine. A test
 * fills in the fake's share table, drive mappings and failure codes, then calls toUniversalPath or
 * toLocalPath, which ask the fake through the NetworkShareProvider interface. Expected failures
 * are compared by WindowsError code or by assertion message. The last test passes no provider and
 * so runs against the real platform.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "pal/assert_failure.h"
#include "pal/network_path.h"
#include "pal/windows_error.h"

using PAL::FilePath;
using PAL::ShareInfo;

namespace {

constexpr int32_t kWin = FilePath::kNameSpaceWindows;

// A machine called THISPC with Windows-style local paths, a share table, and mapped drives.
class FakeShares : public PAL::NetworkShareProvider {
public:
    std::vector<ShareInfo> table;
    std::map<std::wstring, std::wstring> mapped;  // "Z:" -> "\\server\proj"
    std::map<std::wstring, uint32_t> failingDrives;
    uint32_t shareFailure = 0;

    int32_t localNameSpace() const override { return kWin; }
    // Swaps the two-character drive prefix for its target: "Z:\a\x.raw" becomes "\\server\proj"
    // plus "\a\x.raw". An unmapped drive returns 2250 and leaves the output untouched.
    uint32_t universalName(const std::wstring& local, std::wstring& universal) const override {
        const auto it = mapped.find(local.substr(0, 2));
        if (it == mapped.end()) return 2250;
        universal = it->second + local.substr(2);
        return 0;
    }
    // The server argument is ignored, so the same table answers for whatever machine is asked.
    std::vector<ShareInfo> shares(const std::wstring&) const override {
        if (shareFailure != 0) throw PAL::WindowsError(shareFailure, 1, "fake");
        return table;
    }
    std::vector<std::wstring> logicalDriveRoots() const override {
        std::vector<std::wstring> roots{L"C:\\", L"D:\\"};
        // Failing drives are listed ahead of mapped ones, so a search in list order meets the
        // broken Y: before the working Z:.
        for (const auto& f : failingDrives) roots.push_back(f.first + L"\\");
        for (const auto& m : mapped) roots.push_back(m.first + L"\\");
        return roots;
    }
    // Letters from X: upwards count as remote, so test mappings must use those; C: and D: stay
    // local.
    bool isRemoteDrive(const std::wstring& root) const override { return root[0] >= L'X'; }
    std::wstring driveConnection(const std::wstring& drive) const override {
        const auto f = failingDrives.find(drive);
        if (f != failingDrives.end()) throw PAL::WindowsError(f->second, 1, "fake");
        // A drive in neither map makes at() throw std::out_of_range, which windowsCode does not
        // catch.
        return mapped.at(drive);
    }
    std::wstring computerName() const override { return L"THISPC"; }
};

ShareInfo share(const wchar_t* name, uint32_t type, const wchar_t* path) {
    ShareInfo s;
    s.name = name;
    s.type = type;
    s.path = path;
    return s;
}

// Returns 0 when nothing is thrown; exceptions of other types pass through and fail the test.
uint32_t windowsCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const PAL::WindowsError& e) {
        return e.code();
    }
    return 0;
}

}  // namespace

TEST(NetworkPath, LocalPathThroughTheMostSpecificAllowedShare) {
    FakeShares machine;
    machine.table = {share(L"D$", ShareInfo::kSpecialDiskShare, L"D:\\"), share(L"shared", 0, L"D:\\shared"),
                     share(L"data", 0, L"D:\\shared\\data"), share(L"print", 1, L"D:\\shared\\data\\sub")};
    const FilePath file(L"D:\\shared\\data\\sub\\x.raw", kWin);
    // Flag 1 admits ordinary disk shares. Both "shared" and "data" contain the file, and the
    // longer path wins. "print" has a longer path still, but its type 1 rules it out.
    EXPECT_EQ(PAL::toUniversalPath(file, 1, machine).text(), L"\\\\THISPC\\data\\sub\\x.raw");
    EXPECT_EQ(PAL::toUniversalPath(file, 3, machine).text(), L"\\\\THISPC\\data\\sub\\x.raw");
    // Flag 2 admits just the special share. Its path "D:\" already ends in a separator, yet the
    // result has a single one after "D$".
    EXPECT_EQ(PAL::toUniversalPath(file, 2, machine).text(), L"\\\\THISPC\\D$\\shared\\data\\sub\\x.raw");
    // Without flags no share qualifies, and in the next check no share covers drive C:; both end
    // in 2250.
    EXPECT_EQ(windowsCode([&] { PAL::toUniversalPath(file, 0, machine); }), 2250u);
    EXPECT_EQ(windowsCode([&] { PAL::toUniversalPath(FilePath(L"C:\\x", kWin), 3, machine); }), 2250u);
}

TEST(NetworkPath, MappedDrivesAndNetworkPathsComeBackAsTheyAre) {
    FakeShares machine;
    machine.mapped[L"Z:"] = L"\\\\server\\proj";
    // Flags value 0 is enough here because the drive mapping gives the answer before shares
    // matter.
    EXPECT_EQ(PAL::toUniversalPath(FilePath(L"Z:\\a\\x.raw", kWin), 0, machine).text(), L"\\\\server\\proj\\a\\x.raw");
    const FilePath unc(L"\\\\server\\proj\\x", kWin);
    EXPECT_EQ(PAL::toUniversalPath(unc, 3, machine), unc);
    const FilePath local(L"C:\\x", kWin);
    EXPECT_EQ(PAL::toLocalPath(local, machine), local);
}

TEST(NetworkPath, NetworkPathBackToALocalPath) {
    FakeShares machine;
    machine.table = {share(L"data", 0, L"D:\\shared\\data")};
    machine.mapped[L"Z:"] = L"\\\\server\\proj";
    machine.failingDrives[L"Y:"] = 1201;
    // Machine and share names match regardless of case: "thispc" finds THISPC and "DATA" finds
    // "data".
    EXPECT_EQ(PAL::toLocalPath(FilePath(L"\\\\thispc\\DATA\\sub\\x.raw", kWin), machine).text(),
              L"D:\\shared\\data\\sub\\x.raw");
    // Drive Y: fails with 1201, which is passed over, and the search goes on to Z:.
    EXPECT_EQ(PAL::toLocalPath(FilePath(L"\\\\server\\proj\\x.raw", kWin), machine).text(), L"Z:\\x.raw");
    EXPECT_EQ(windowsCode([&] { PAL::toLocalPath(FilePath(L"\\\\other\\s\\x", kWin), machine); }), 67u);
    machine.shareFailure = 5;  // access denied: no shares, drives still tried
    EXPECT_EQ(PAL::toLocalPath(FilePath(L"\\\\server\\proj\\x.raw", kWin), machine).text(), L"Z:\\x.raw");
    // Unlike 1201, code 31 is not tolerated: it ends the search and reaches the caller, even
    // though Z: would have matched.
    machine.failingDrives[L"Y:"] = 31;
    EXPECT_EQ(windowsCode([&] { PAL::toLocalPath(FilePath(L"\\\\server\\proj\\x.raw", kWin), machine); }), 31u);
}

TEST(NetworkPath, PreconditionsAreAssertions) {
    FakeShares machine;
    // Yields the assertion's message, or an empty string when nothing was asserted, which matches
    // none of the expected texts.
    const auto text = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const PAL::AssertFailure& e) {
            return e.message();
        }
        return std::wstring();
    };
    // Valid flags combine 1 and 2, so 4 lies just outside the range.
    EXPECT_EQ(text([&] { PAL::toUniversalPath(FilePath(L"C:\\x", kWin), 4, machine); }), L"Invalid flags");
    EXPECT_EQ(text([&] { PAL::toUniversalPath(FilePath(L"/x", 2), 3, machine); }), L"Incorrect path namespace");
    EXPECT_EQ(text([&] { PAL::toLocalPath(FilePath(L"/x", 2), machine); }), L"Incorrect path namespace");
}

TEST(NetworkPath, ThisPlatformHasNoNetworkFormForLocalPaths) {
    // With no provider argument the default one is used, so these expectations hold only where
    // local paths are not Windows-style.
    EXPECT_EQ(windowsCode([] { PAL::toUniversalPath(FilePath(L"/home/u/x.raw", 2), 3); }), 2250u);
    EXPECT_EQ(windowsCode([] { PAL::toLocalPath(FilePath(L"\\\\srv\\s\\x", kWin)); }), 67u);
    EXPECT_FALSE(PAL::localComputerName().empty());
}
