#pragma once
// Test support of the MassLynx plug-in: a folder per test that holds a copy of the plug-in
// in "plugins/" and a copy of the fake SDK in "mlraw/" beside it (as the plug-in expects
// its SDK), a MassLynx raw folder with the fake SDK's fixture and "_header.txt", and the
// common application-data folder with the lock-mass settings file.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app_failure.h"
#include "ds/datasource_intf_factory.h"
#include "eng/dsi_factory_mgr.h"
#include "pal/app_error.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/log_event.h"
#include "pal/recording_event_handler.h"

namespace mltest {

const std::vector<std::string> kSdkModules = {"mlraw.so",        "mlrawacifc.so",    "mlrawspecifc.so", "mlspectrum.so",
                                              "mlrawmsmsifc.so", "mlrawmaldiifc.so", "procpars.so"};

inline void makeDirs(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline void copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    ASSERT_TRUE(in.is_open()) << from;
    std::ofstream(to, std::ios::binary | std::ios::trunc) << in.rdbuf();
}

// One test's folder.
struct Layout {
    std::string root;
    std::string rawName = "sample.raw";  // the raw folder's path below the root (bytes)

    std::string plugins() const { return root + "/plugins"; }
    std::string sdk() const { return root + "/mlraw"; }
    std::string raw() const { return root + "/" + rawName; }
    std::string appData() const { return root + "/appdata"; }
    std::wstring rawPath() const { return PAL::fileNameToWide(raw()); }

    void addSdkModule(const std::string& name, const std::string& source = std::string()) const {
        copyFile(std::string(FAKE_MASSLYNX_SDK_DIR) + "/" + (source.empty() ? name : source), sdk() + "/" + name);
    }
    // The raw folder with the fake SDK's fixture and, when given, its header file.
    void writeRaw(const std::string& fixture, const std::string& header = std::string()) const {
        makeDirs(raw());
        writeFile(raw() + "/fake_sdk.txt", fixture);
        if (!header.empty()) writeFile(raw() + "/_header.txt", header);
    }
    // The lock-mass settings file; the application-data folder is named either way.
    void writeSettings(const std::string& ini) const {
        makeDirs(appData() + "/Halvorn/Parvex Strovel");
        writeFile(appData() + "/Halvorn/Parvex Strovel/lockspray.ini", ini);
    }
    // A function exported by a loaded module of the fake SDK.
    template <typename Fn>
    Fn fakeFunction(const std::string& module, const char* name) const {
        void* handle = ::dlopen((sdk() + "/" + module).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr) return nullptr;
        return reinterpret_cast<Fn>(::dlsym(handle, name));
    }
    // Clusters created and destroyed so far by this folder's fake SDK.
    std::pair<int, int> clusterCounts() const {
        const auto counts = fakeFunction<void (*)(int*, int*, int*)>("mlraw.so", "FakeSdk_clusterCounts");
        int created = -1, destroyed = -1, settings = -1;
        if (counts != nullptr) counts(&created, &destroyed, &settings);
        return {created, destroyed};
    }
};

// The folders made for the running test; removed when it ends (the copies of the plug-in
// and the SDK are large, and a loaded library may lose its file).
inline std::vector<std::string>& testRoots() {
    static std::vector<std::string> roots;
    return roots;
}

class LayoutCleaner : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::error_code ignored;
        for (const auto& root : testRoots()) std::filesystem::remove_all(root, ignored);
        testRoots().clear();
    }
};

inline const bool kLayoutCleanerInstalled =
    (::testing::UnitTest::GetInstance()->listeners().Append(new LayoutCleaner()), true);

// A new folder for the running test (and `suffix`, for a test that needs several): the
// plug-in and the fake SDK without `skip`. A folder is never refilled, as its libraries may
// be loaded.
inline Layout makeLayout(const std::vector<std::string>& skip = {}, const std::string& suffix = std::string()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Layout layout;
    layout.root = std::string(HALVORN_TEST_TMP) + "/masslynx_" + std::to_string(::getpid()) + "_" +
                  info->test_suite_name() + "_" + info->name() + suffix;
    testRoots().push_back(layout.root);
    makeDirs(layout.plugins());
    makeDirs(layout.sdk());
    copyFile(std::string(HALVORN_BIN_DIR) + "/libraxo_ds_masslynx.so", layout.plugins() + "/libraxo_ds_masslynx.so");
    for (const auto& module : kSdkModules)
        if (std::find(skip.begin(), skip.end(), module) == skip.end()) layout.addSdkModule(module);
    ::setenv("HALVORN_COMMON_APPDATA", layout.appData().c_str(), 1);
    return layout;
}

struct Logged {
    uint32_t id;
    int32_t level;
    std::vector<std::wstring> arguments;
};

inline std::vector<Logged> logged(const PAL::RecordingEventHandler& handler, uint32_t onlyId = 0) {
    std::vector<Logged> out;
    for (const auto& event : handler.events()) {
        const auto* log = dynamic_cast<const PAL::LogEvent*>(event.get());
        if (log == nullptr) continue;
        if (onlyId != 0 && log->message().id() != onlyId) continue;
        out.push_back(Logged{log->message().id(), log->level(), log->message().arguments()});
    }
    return out;
}

// The shared capture of what an action threw.
using ::Failure;
using ::failureOf;

}  // namespace mltest
