#pragma once
// RegistryFailure: a registry that cannot be read where the engine or a plug-in looks up a
// setting. A key or value that is simply not there gives the setting's default; a hive the
// store cannot read (a damaged file, a folder that refuses access) is raised with the store's
// own message ("registry hive <file> is corrupt: line N: ..."), so that the call fails with
// that text rather than running on a default that hides the damage. Header-only, so that a
// plug-in needs only the common library and the registry layer.

#include <cstdint>
#include <string>

#include "pal/code_cvt.h"
#include "pal/exception.h"
#include "platform/registry/hive_store.h"
#include "platform/registry/key.h"

namespace raxoeng {

class RegistryFailure : public PAL::Exception {
public:
    RegistryFailure(registry::Hive hive, LONG code, int32_t line, const char* sourceFile)
        : PAL::Exception(line, sourceFile), m_code(code),
          m_text(PAL::fromUtf8(registry::HiveStore::failureText(hive, code))) {}

    std::wstring text() const override { return m_text; }
    LONG code() const { return m_code; }

private:
    LONG m_code;
    std::wstring m_text;
};

// True when `result` of a registry read is a success; false when the key or value is absent
// or of another type or size (the caller takes its default); RegistryFailure otherwise.
inline bool registryReadSucceeded(registry::Hive hive, LONG result, int32_t line, const char* sourceFile) {
    if (result == ERROR_SUCCESS) return true;
    if (registry::isAbsentValue(result)) return false;
    throw RegistryFailure(hive, result, line, sourceFile);
}

}  // namespace raxoeng
