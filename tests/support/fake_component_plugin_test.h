#pragma once

// The frame of a data-source plug-in's tests over a fake maker component: the plug-in loaded as
// the engine loads it (its factory found by its export), the fake component registered into the
// test's own registry when a test asks, and the plug-in interface that the factory makes then.
// A suite's fixture derives from it, naming its folder, plug-in, export and fake component.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "ds/datasource_intf.h"
#include "ds/datasource_intf_factory.h"
#include "fake_component_loader.h"
#include "pal/code_cvt.h"
#include "pal/recording_event_handler.h"
#include "platform/com/runtime.h"
#include "test_folder.h"

class FakeComponentPluginTest : public ::testing::Test {
protected:
    using Export = raxoeng::DataSourceIntfFactoryExport;

    struct Names {
        const char* folder;      // the test folder's name
        const char* plugin;      // the plug-in library
        const char* exportName;  // the plug-in's factory export, before its symbol name is made
        const char* component;   // the fake component library
    };

    explicit FakeComponentPluginTest(const Names& names) : m_names(names) {}

    void SetUp() override {
        folder = makeTestFolderWithRegistry(m_names.folder);
        ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
        plugin = ::dlopen(m_names.plugin, RTLD_NOW);
        ASSERT_NE(plugin, nullptr) << ::dlerror();
        exported = exportedFunction<Export>(plugin, raxoeng::exportSymbolName(m_names.exportName));
        ASSERT_NE(exported, nullptr);
    }
    void TearDown() override {
        intf.reset();
        CoUninitialize();
    }

    // Registers the fake component and makes the plug-in's interface.
    void registerComponent() {
        ASSERT_EQ(registerFakeComponent(m_names.component, &component), S_OK);
        factory = exported(raxoeng::kInterfaceVersion, handler.socket());
        ASSERT_NE(factory, nullptr);
        intf.reset(factory->createIntf());
    }
    void reopen() { intf.reset(factory->createIntf()); }

    // Writes `content` into a new file "run<n><extension>" of the test folder.
    std::wstring writeRun(const std::string& content, const std::string& extension) {
        const std::string path = folder + "/run" + std::to_string(++files) + extension;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return PAL::fromUtf8(path);
    }

    std::string folder;
    void* plugin = nullptr;
    void* component = nullptr;
    Export exported = nullptr;
    raxoeng::DataSourceIntfFactory* factory = nullptr;
    std::unique_ptr<raxoeng::DataSourceIntf> intf;
    PAL::RecordingEventHandler handler;
    int files = 0;

private:
    Names m_names;
};
