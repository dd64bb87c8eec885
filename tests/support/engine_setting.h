#pragma once

// Writes one DWORD value of the engine's settings key (HKEY_LOCAL_MACHINE
// "SOFTWARE\Halvorn\RAXO") in the registry stand-in that HALVORN_REGISTRY_DIR names; tests
// point that at a folder of their own first (makeTestFolderWithRegistry).

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/registry/key.h"
#include "platform/registry/value.h"

inline void setEngineSetting(const wchar_t* name, uint32_t value) {
    registry::Key key;
    ASSERT_EQ(registry::Key::create(registry::Hive::LocalMachine, L"SOFTWARE\\Halvorn\\RAXO", key), 0);
    ASSERT_EQ(key.setValue(name, registry::Value::dword(value)), 0);
}
