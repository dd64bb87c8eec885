// The registry hive as the code reads and writes it now. Each hand-edited hive under inputs/
// (comments, blank lines, short hand-written numbers, raw hex(N) values, a first-version file
// without an end line, CR LF) is put in a registry folder of the test's own as
// HKEY_LOCAL_MACHINE.hive, read through registry::Key (every key, depth first, each value's
// type and bytes), then saved by one change (a value set and deleted again), which rewrites
// the file in the writer's form: those bytes are the ".saved" output.
//
// Tokens: the registry folder differs on every run and appears in no output (a corrupt hive's
// message names the file: its folder is written "<registry>").

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "golden_dump.h"
#include "golden_file.h"
#include "pal/code_cvt.h"
#include "platform/registry/hive_store.h"
#include "platform/registry/key.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;
using golden::Dump;

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char pair[4];
    for (const uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

void dumpKey(Dump& d, const registry::Key& key) {
    d.open("key \"" + golden::escaped(PAL::toUtf8(key.path())) + "\"");
    std::vector<std::pair<std::wstring, registry::Value>> values;
    d.put("enumValues", static_cast<int>(key.enumValues(values)));
    for (const auto& [name, value] : values) {
        d.line("value \"" + golden::escaped(PAL::toUtf8(name)) + "\" type " + std::to_string(static_cast<int>(value.type())) +
               " bytes " + hex(value.bytes()));
    }
    std::vector<std::wstring> subKeys;
    d.put("enumSubKeys", static_cast<int>(key.enumSubKeys(subKeys)));
    for (const std::wstring& name : subKeys) {
        registry::Key sub;
        if (key.openSubKey(name, sub) == ERROR_SUCCESS) {
            dumpKey(d, sub);
        } else {
            d.line("cannot open \"" + golden::escaped(PAL::toUtf8(name)) + "\"");
        }
    }
    d.close();
}

TEST(GoldenRegistry, HandEditedHivesAreReadAndSaved) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(golden::root() / "registry" / "inputs")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    const char* previous = std::getenv("HALVORN_REGISTRY_DIR");
    const std::string kept = previous != nullptr ? previous : "";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string folder = std::string(HALVORN_TEST_TMP) + "/golden-registry-" + name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        TestFolderSweeper::removeAtTestEnd(folder);
        ::setenv("HALVORN_REGISTRY_DIR", folder.c_str(), 1);
        const std::string hiveFile = folder + "/HKEY_LOCAL_MACHINE.hive";
        {
            std::ofstream out(hiveFile, std::ios::binary);
            out << golden::input("registry/inputs/" + name);
        }
        Dump d;
        std::shared_ptr<const registry::detail::KeyNode> root;
        std::string message;
        d.put("load", static_cast<int>(registry::HiveStore::load(registry::Hive::LocalMachine, root, &message)));
        d.put("message", golden::replaceAll(message, folder, "<registry>"));
        dumpKey(d, registry::Key::root(registry::Hive::LocalMachine));
        const registry::Key top = registry::Key::root(registry::Hive::LocalMachine);
        d.put("set", static_cast<int>(top.setValue(L"golden-save", registry::Value::dword(1))));
        d.put("delete", static_cast<int>(top.deleteValue(L"golden-save")));
        golden::expectMatches("registry/expected/" + name + ".dump", d.text());
        golden::expectMatches("registry/expected/" + name + ".saved", golden::readWhole(hiveFile));
    }
    if (previous != nullptr) {
        ::setenv("HALVORN_REGISTRY_DIR", kept.c_str(), 1);
    } else {
        ::unsetenv("HALVORN_REGISTRY_DIR");
    }
}

}  // namespace
