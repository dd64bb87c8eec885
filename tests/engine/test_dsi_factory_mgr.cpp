/*
 * Runs the plug-in factory manager against real shared libraries: the engine's own folder, and a
 * test folder with plug-ins that work, fail or are missing. A blacklist written to a private
 * registry decides which formats are refused, and a recording event handler shows what was
 * requested, loaded, served or refused. The manager tests share a fixture that resets the registry
 * state first, so a list left by one test does not reach the next. The last tests go round the
 * manager and call plug-in exports directly, or read the plug-in folder itself.
 */
#include <dirent.h>
#include <dlfcn.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "ds/registry_failure.h"
#include "eng/dsi_factory_mgr.h"
#include "eng/raxo_settings.h"
#include "eng/refine_params.h"
#include "pal/code_cvt.h"
#include "platform/registry/hive_store.h"

using raxoeng::DsiFactoryMgr;
using namespace enginetest;

namespace {

// The L literal makes the whole joined literal wide, since the macro expands to a narrow string;
// PluginExport below uses the same macro as narrow text for dlopen.
const std::wstring kTestPlugins = L"" HALVORN_TEST_PLUGIN_DIR;

class DsiFactoryMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is chosen before the list is cleared, so the clearing acts on this suite's
        // registry.
        useOwnRegistry("dsi_factory_mgr");
        clearBlacklist();
    }
    PAL::RecordingEventHandler handler;
    // Declared after handler because members are built in declaration order: the socket is taken
    // from a handler that already exists.
    raxoeng::EventSocketPtr events = handler.socket();
};

// Stores the value, then asks a fresh manager about one format number at a time. The range -1 to
// 14 reaches one step beyond the formats 0 to 13 on both sides, and the ascending loop makes the
// result sorted, so " 4 ;-1;" is reported as {-1, 4}.
std::vector<int32_t> blockedBy(const std::wstring& value) {
    setBlacklist(registry::Value::string(value));
    DsiFactoryMgr manager(kTestPlugins);
    std::vector<int32_t> blocked;
    for (int32_t format = -1; format <= 14; ++format)
        if (manager.isBlacklisted(format)) blocked.push_back(format);
    return blocked;
}

}  // namespace

TEST_F(DsiFactoryMgrTest, BlacklistValuesBlockTheListedFormatsOnly) {
    // Empty items, blanks around a number and items that are no number are skipped without
    // spoiling their neighbours. An over-long value is dropped whole instead of being cut: 3 + 76
    // = 79 characters still block format 13, while 3 + 77 = 80 block nothing.
    const struct {
        std::wstring value;
        std::vector<int32_t> blocked;
    } cases[] = {
        {L"3;;7", {3, 7}},
        {L"abc;2", {2}},
        {L"", {}},
        {L" 4 ;-1;", {-1, 4}},
        {L"13;" + std::wstring(76, L'x'), {13}},   // 79 characters: read
        {L"13;" + std::wstring(77, L'x'), {}},     // 80 characters: too long, nothing blocked
    };
    for (const auto& c : cases) {
        // The length is enough to tell the cases apart: 4, 5, 0, 7, 79 and 80.
        SCOPED_TRACE(testing::PrintToString(c.value.size()));
        EXPECT_EQ(blockedBy(c.value), c.blocked);
    }
}

TEST_F(DsiFactoryMgrTest, BlacklistOfAnotherTypeOrMissingBlocksNothing) {
    // One manager sees all the values below, so the answers change only if the list is read again
    // at each question and not kept from construction.
    DsiFactoryMgr manager(kTestPlugins);
    EXPECT_FALSE(manager.isBlacklisted(3));
    setBlacklist(registry::Value::dword(3));
    EXPECT_FALSE(manager.isBlacklisted(3));
    // An expandable string counts as text and blocks like a plain one, unlike the number before
    // it.
    setBlacklist(registry::Value::expandString(L"3"));
    EXPECT_TRUE(manager.isBlacklisted(3));
    setBlacklist(registry::Value(registry::ValueType::String, {'3', 0}));  // no terminating NUL unit
    EXPECT_FALSE(manager.isBlacklisted(3));
}

TEST_F(DsiFactoryMgrTest, BlockedFormatFailsUnlessAlreadyCached) {
    DsiFactoryMgr manager(kTestPlugins);
    // Served before the list exists, which puts format 3 into the manager's cache.
    raxoeng::DataSourceIntfFactory* voyager = manager.getFactory(3, events);
    ASSERT_NE(voyager, nullptr);
    setBlacklist(registry::Value::string(L"3;7"));
    // The cache is consulted before the blacklist: a format already served keeps its factory,
    // while format 7, not requested until now, is refused.
    EXPECT_EQ(manager.getFactory(3, events), voyager);
    PAL::Message message;
    EXPECT_EQ(appErrorOf([&] { manager.getFactory(7, events); }, &message), 0x80040846u);
    EXPECT_EQ(message.id(), 0xC8020046u);
    EXPECT_EQ(message.arguments(), std::vector<std::wstring>{L"Shimadzu Axima"});
}

TEST_F(DsiFactoryMgrTest, SupportedFormatsLeaveOutWhatCannotBeServed) {
    DsiFactoryMgr manager(kTestPlugins);
    // The folder has no text, LCMS, Agilent plug-ins; MassLynx throws, Xcalibur lacks its
    // component, and the Zirido file has no XMASS support.
    EXPECT_EQ(manager.formatsSupported(events), (std::vector<int32_t>{1, 3, 6, 7, 9, 10, 12}));

    // The request events give the order in which the formats were tried, including those that
    // ended up unsupported.
    std::vector<std::wstring> asked;
    for (const auto& e : loggedWithId(handler, 0x4C030000)) asked.push_back(e.arguments.at(0));
    std::vector<std::wstring> expected;
    // Format 12 is tried straight after 6, although the returned list is in ascending order. Both
    // orders are part of the expected behaviour.
    for (int32_t format : {0, 1, 2, 3, 4, 5, 6, 12, 7, 8, 9, 10, 11, 13})
        expected.push_back(DsiFactoryMgr::displayName(format));
    EXPECT_EQ(asked, expected);

    // One load per file: the four Zirido formats share one.
    int ziridoLoads = 0;
    for (const auto& e : loggedWithId(handler, 0x4C000004))
        if (e.arguments.at(0).find(L"raxo_ds_zirido_zodi") != std::wstring::npos) ++ziridoLoads;
    EXPECT_EQ(ziridoLoads, 1);
    // Formats that share a plug-in may also share one factory object, so a factory pointer does
    // not identify a format.
    EXPECT_EQ(manager.getFactory(6, events), manager.getFactory(9, events));
}

// A damaged engine hive is not an empty one: the plug-in manager, the settings and the refine
// parameters fail with the store's message (file and line) instead of running on defaults, and
// the file is kept as it is.
TEST_F(DsiFactoryMgrTest, ADamagedEngineHiveFailsWithTheStoresMessage) {
    // Writing a valid value first ensures that the file has good content ahead of the damaged
    // line.
    setBlacklist(registry::Value::string(L"3"));
    std::string path;
    registry::HiveStore::filePath(registry::Hive::LocalMachine, path);
    // The temporary stream is closed at the end of this statement, so the line is on disk before
    // the file is read back.
    std::ofstream(path, std::ios::binary | std::ios::app) << "this line is no hive text\n";
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string damaged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stops before the line number, so the test does not depend on how many lines the store
    // writes.
    const std::wstring expected = PAL::fromUtf8("registry hive " + path + " is corrupt: line ");

    // Built outside the try block below: construction itself must not fail on the damaged hive,
    // only the reads do.
    DsiFactoryMgr manager(kTestPlugins);
    uint32_t value = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> reads{
        {"blacklist", [&] { manager.isBlacklisted(3); }},
        {"formats", [&] { manager.formatsSupported(events); }},
        {"setting", [&] { raxoeng::RaxoSettings::queryDword(L"MaxGridPoints", value); }},
        {"refine parameters", [] { raxoeng::RefineParams::fromSettings(); }},
    };
    for (const auto& [what, read] : reads) {
        SCOPED_TRACE(what);
        try {
            read();
            ADD_FAILURE() << "no failure";
        } catch (const raxoeng::RegistryFailure& failure) {
            // Searching backwards from position 0 can match at the start alone, which makes this a
            // prefix test.
            EXPECT_EQ(failure.text().rfind(expected, 0), 0u) << PAL::toUtf8(failure.text());
            EXPECT_EQ(failure.code(), ERROR_REGISTRY_CORRUPT);
        }
    }
    // After four failed reads the bytes must be the same as before, so none of them repaired,
    // truncated or rewrote the file.
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), damaged);
}

TEST_F(DsiFactoryMgrTest, MissingTextPluginIsRetriedAtEachRequest) {
    DsiFactoryMgr manager(kTestPlugins);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        PAL::Message message;
        EXPECT_EQ(appErrorOf([&] { manager.getFactory(0, events); }, &message), 0x80040805u);
        EXPECT_EQ(message.id(), 0xC8020005u);
        EXPECT_EQ(message.arguments(), std::vector<std::wstring>{L"Text"});
        // The handler is not cleared between attempts, so the failures add up to 1 and then 2. A
        // remembered failure would leave the count at 1 on the second attempt.
        const auto failures = loggedWithId(handler, 0xC801000C);
        ASSERT_EQ(failures.size(), static_cast<std::size_t>(attempt));
        EXPECT_EQ(failures.back().level, 5);
        EXPECT_EQ(failures.back().arguments.at(0), L"libraxo_ds_text.so");
        EXPECT_EQ(failures.back().arguments.at(1).substr(0, 2), L"0x");
    }
}

TEST_F(DsiFactoryMgrTest, UnknownFormatsAndFailingExportsGiveNoFactory) {
    DsiFactoryMgr manager(kTestPlugins);
    // 14 and -1 are no formats at all, whereas 2, 4 and 5 are known formats that give no factory
    // here. Both groups end in the same error, which names the format; -1 is looked up as
    // 4294967295 after the cast.
    for (int32_t format : {14, -1, 2, 4, 5}) {
        SCOPED_TRACE(format);
        PAL::Message message;
        EXPECT_EQ(appErrorOf([&] { manager.getFactory(format, events); }, &message), 0x80040805u);
        EXPECT_EQ(message.arguments().at(0), DsiFactoryMgr::displayName(static_cast<uint32_t>(format)));
    }
    EXPECT_EQ(DsiFactoryMgr::displayName(14), L"Unknown");
    // The first request was for format 14, so even an unknown number is logged as requested before
    // it is refused.
    EXPECT_EQ(loggedWithId(handler, 0x4C030000).front().arguments.at(0), L"Unknown");
    // The missing XMASS support was reported by the export itself.
    const auto support = loggedWithId(handler, 0xCC020001);
    ASSERT_FALSE(support.empty());
    EXPECT_EQ(support.back().arguments, (std::vector<std::wstring>{L"Zirido ZODI", L"xmass support"}));
}

TEST_F(DsiFactoryMgrTest, ServedFormatIsLoggedAndCached) {
    DsiFactoryMgr manager(kTestPlugins);
    raxoeng::DataSourceIntfFactory* factory = manager.getFactory(10, events);
    ASSERT_NE(factory, nullptr);
    const auto served = loggedWithId(handler, 0x4C020002);
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].level, 4);
    EXPECT_EQ(served[0].arguments.at(0), L"mzXML");
    // Clearing the log separates the first request from the cached one, which must also work with
    // an empty socket.
    handler.clear();
    EXPECT_EQ(manager.getFactory(10, raxoeng::EventSocketPtr()), factory);
    EXPECT_TRUE(handler.events().empty());
    // The caller owns the interface object that the factory makes; the factory stays with the
    // manager and is not deleted here.
    delete factory->createIntf();
}

TEST_F(DsiFactoryMgrTest, EngineInstanceServesTextFromItsOwnFolder) {
    const auto manager = DsiFactoryMgr::instance();
    EXPECT_EQ(manager.get(), DsiFactoryMgr::instance().get());
    EXPECT_NE(manager->getFactory(0, events), nullptr);
    const auto loads = loggedWithId(handler, 0x4C000004);
    // The instance is shared by the whole process, so this count of one requires that no earlier
    // test in the same run obtained the text format from it.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_NE(loads[0].arguments.at(0).find(L"/libraxo_ds_text.so"), std::wstring::npos);
    EXPECT_EQ(raxoeng::formatDisplayName(13), L"Agilent MassHunter");
}

namespace {

using Export = raxoeng::DataSourceIntfFactoryExport;

// Returns null when the library or the symbol cannot be found. The library handle stays open,
// because closing it could unload the code that the returned pointer refers to.
Export bindExport(const std::string& file, const std::string& name) {
    void* module = ::dlopen(file.c_str(), RTLD_NOW);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Export>(::dlsym(module, raxoeng::exportSymbolName(name).c_str()));
}

}  // namespace

TEST(PluginExport, WrongInterfaceVersionGivesNullAndOneErrorEvent) {
    const struct {
        std::string file;
        std::string name;
        std::wstring display;
    } plugins[] = {
        {HALVORN_BIN_DIR "/libraxo_ds_text.so", "ds_text_get_intf_factory", L"Text"},
        {HALVORN_TEST_PLUGIN_DIR "/libraxo_ds_kratos.so", "ds_kratos_get_intf_factory", L"Shimadzu Axima"},
        {HALVORN_TEST_PLUGIN_DIR "/libraxo_ds_zirido_zodi.so", "ds_zirido_baf_get_intf_factory", L"Zirido ZODI"},
    };
    for (const auto& plugin : plugins) {
        SCOPED_TRACE(plugin.file);
        const Export exported = bindExport(plugin.file, plugin.name);
        ASSERT_NE(exported, nullptr);
        // One below and one above the accepted version 14, so both older and newer callers are
        // turned away.
        for (unsigned version : {13u, 15u}) {
            // A new handler for each version keeps the event count to a single call.
            PAL::RecordingEventHandler handler;
            EXPECT_EQ(exported(version, handler.socket()), nullptr);
            const auto events = logged(handler);
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].level, 1);
            EXPECT_EQ(events[0].id, 0xCC020000u);
            EXPECT_EQ(events[0].arguments, std::vector<std::wstring>{plugin.display});
            // The refusal must also work when there is nobody to report to.
            EXPECT_EQ(exported(version, raxoeng::EventSocketPtr()), nullptr);
        }
        EXPECT_NE(exported(14, raxoeng::EventSocketPtr()), nullptr);
    }
}

// The engine loads plug-ins from its own folder: the tests' stand-ins for makers'
// components are built elsewhere, so none of them lies beside the real plug-ins.
TEST(PluginFolder, HoldsNoStandInOfAMakersComponent) {
    DIR* dir = ::opendir(HALVORN_BIN_DIR);
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> standIns;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.find("_fake_") != std::string::npos) standIns.push_back(name);
    }
    ::closedir(dir);
    // The message is evaluated only when the expectation fails, and then the list has a first
    // element; on success front() is not called.
    EXPECT_TRUE(standIns.empty()) << standIns.front();
}
