// Loading of the SDK by the plug-in's export, and the names of the SDK's result codes.

#include "masslynx_error.h"
#include "masslynx_test_support.h"

using mltest::Layout;

namespace {

// Searched from the right, so a folder of the same name higher up in the path does no harm:
// "/t/mlraw/x/mlraw/procpars.so" gives "procpars.so".
const std::wstring kSuffix = L"/mlraw/";

// The SDK modules whose load was logged (0x4C000004), by file name, in order.
std::vector<std::wstring> sdkModulesLoaded(const PAL::RecordingEventHandler& handler) {
    std::vector<std::wstring> names;
    for (const auto& e : mltest::logged(handler, 0x4C000004)) {
        const std::wstring& path = e.arguments.at(0);
        const std::size_t at = path.rfind(kSuffix);
        // A logged path outside an mlraw folder is left out of the list, so other modules logged
        // under the same id do not disturb the comparisons. Its level is still checked below.
        if (at != std::wstring::npos) names.push_back(path.substr(at + kSuffix.size()));
        EXPECT_EQ(e.level, 5);
    }
    return names;
}

// In the order of kSdkModules, converted to wide text. Vector equality compares order too, so a
// test that uses this list also fixes the sequence in which the modules are loaded.
std::vector<std::wstring> allModules() {
    std::vector<std::wstring> names;
    for (const auto& m : mltest::kSdkModules) names.push_back(PAL::fromUtf8(m));
    return names;
}

class MassLynxSdkTest : public ::testing::Test {
protected:
    // Declared before the socket, which holds its address: members are destroyed in reverse order,
    // so the handler outlives the fixture's socket pointer.
    PAL::RecordingEventHandler handler;
    raxoeng::EventSocketPtr socket{new PAL::EventSocket(&handler)};
    // Runs before the members are destroyed, so the handler still exists while the socket is
    // detached.
    void TearDown() override { socket->detach(); }
};

}  // namespace

TEST_F(MassLynxSdkTest, LoadsTheSevenModulesOnceAndHandsOutOneFactory) {
    const Layout layout = mltest::makeLayout();
    raxoeng::DsiFactoryMgr manager(PAL::fromUtf8(layout.plugins()));
    raxoeng::DataSourceIntfFactory* factory = manager.getFactory(2, socket);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(sdkModulesLoaded(handler), allModules());

    // A second manager loads the same plug-in file: its export loads nothing again.
    handler.clear();
    raxoeng::DsiFactoryMgr second(PAL::fromUtf8(layout.plugins()));
    // The same pointer as before, not merely another usable factory.
    EXPECT_EQ(second.getFactory(2, socket), factory);
    EXPECT_TRUE(sdkModulesLoaded(handler).empty());
    EXPECT_TRUE(mltest::logged(handler, 0xC801000C).empty());
}

TEST_F(MassLynxSdkTest, AMissingModuleEndsTheExportAndALaterCallLoadsOnlyThatOne) {
    const Layout layout = mltest::makeLayout({"mlrawmsmsifc.so"});
    raxoeng::DsiFactoryMgr manager(PAL::fromUtf8(layout.plugins()));
    // The manager turns the export's failure into an error with this code; the module's name and
    // the reason are found in the log event checked next.
    EXPECT_EQ(mltest::failureOf([&] { manager.getFactory(2, socket); }).hresult, 0x80040805u);
    const auto failures = mltest::logged(handler, 0xC801000C);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].level, 5);
    EXPECT_EQ(failures[0].arguments, (std::vector<std::wstring>{L"mlrawmsmsifc.so", L"0x7e"}));
    // The four modules ahead of the missing one. The export stops at the failure, so
    // mlrawmaldiifc.so and procpars.so are not reached.
    EXPECT_EQ(sdkModulesLoaded(handler),
              (std::vector<std::wstring>{L"mlraw.so", L"mlrawacifc.so", L"mlrawspecifc.so", L"mlspectrum.so"}));

    handler.clear();
    layout.addSdkModule("mlrawmsmsifc.so");
    // The same manager asks again, so a failed attempt must not be remembered as final.
    EXPECT_NE(manager.getFactory(2, socket), nullptr);
    // The module that was missing and the two after it. The four loaded by the first call are not
    // logged again: 4 + 3 makes the seven.
    EXPECT_EQ(sdkModulesLoaded(handler),
              (std::vector<std::wstring>{L"mlrawmsmsifc.so", L"mlrawmaldiifc.so", L"procpars.so"}));
    EXPECT_TRUE(mltest::logged(handler, 0xC801000C).empty());
}

TEST_F(MassLynxSdkTest, AModuleWithoutTheEntryPointsGivesNoFactory) {
    const Layout layout = mltest::makeLayout({"mlrawmaldiifc.so"});
    // The file now exists under the expected name but is made from another module's name. The load
    // therefore gets past the missing-file case (0x7e) and fails with 0x7f, the code expected here
    // for absent entry points.
    layout.addSdkModule("mlrawmaldiifc.so", "procpars.so");
    raxoeng::DsiFactoryMgr manager(PAL::fromUtf8(layout.plugins()));
    EXPECT_EQ(mltest::failureOf([&] { manager.getFactory(2, socket); }).hresult, 0x80040805u);
    const auto failures = mltest::logged(handler, 0xC801000C);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].arguments, (std::vector<std::wstring>{L"mlrawmaldiifc.so", L"0x7f"}));
}

TEST_F(MassLynxSdkTest, OtherInterfaceVersionsLoadNothing) {
    const Layout layout = mltest::makeLayout();
    // Calls the plug-in's export directly, since getFactory takes no interface version to vary.
    void* plugin = ::dlopen((layout.plugins() + "/libraxo_ds_masslynx.so").c_str(), RTLD_NOW);
    ASSERT_NE(plugin, nullptr);
    const auto exported = reinterpret_cast<raxoeng::DataSourceIntfFactoryExport>(
        ::dlsym(plugin, raxoeng::exportSymbolName("ds_masslynx_get_intf_factory").c_str()));
    ASSERT_NE(exported, nullptr);
    // One version on each side of 14. The handler is cleared per round, so the single event
    // belongs to the version just tried.
    for (const unsigned version : {13u, 15u}) {
        handler.clear();
        EXPECT_EQ(exported(version, socket), nullptr);
        const auto events = mltest::logged(handler);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, 0xCC020000u);
        EXPECT_EQ(events[0].level, 1);
        EXPECT_EQ(events[0].arguments, std::vector<std::wstring>{L"Waters MassLynx"});
    }
    // An empty socket leaves nowhere to report to; the refusal must still come back as a null
    // factory.
    EXPECT_EQ(exported(13, raxoeng::EventSocketPtr()), nullptr);
    // RTLD_NOLOAD gives a handle only for a library already in the process, so null shows that the
    // refused calls did not load this layout's module.
    EXPECT_EQ(::dlopen((layout.sdk() + "/mlraw.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(MassLynxErrorTest, NamesTheSdkResultCodes) {
    // Texts are compared character for character, spelling included. The codes with an empty text
    // lie next to named ones (54 after 53, 100 and 106 around 101 to 105) or are 0 and negative.
    const struct {
        int32_t code;
        const wchar_t* name;
    } cases[] = {
        {1, L"Generic Error"},
        {11, L"Header File Line Format Error"},
        {12, L"Header File Line Format Error"},
        {14, L"Inavlid Function Number"},
        {45, L"Memry Allocation Error"},
        {53, L"File name empty"},
        {101, L"SMP Create DP Error"},
        {105, L"SMP Create Default Thread Error"},
        {0, L""},
        {54, L""},
        {100, L""},
        {106, L""},
        {-1, L""},
    };
    for (const auto& c : cases) {
        const raxoeng::MassLynxError error(c.code);
        // The number is kept even where no name exists for it.
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.getText(), c.name) << c.code;
    }
}
