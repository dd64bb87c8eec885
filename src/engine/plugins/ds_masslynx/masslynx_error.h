#pragma once
// A failed call into the MassLynx SDK: the SDK's non-zero result code and its name from
// the SDK's error-name table (empty for a code the table does not name). It never leaves
// the plug-in: the callers log it or turn it into PAL::AppError.

#include <cstdint>
#include <string>

namespace raxoeng {

class MassLynxError {
public:
    explicit MassLynxError(int32_t code);

    // Throws MassLynxError(code) when code is not 0.
    static void check(int32_t code);
    // The table's name of a code; empty when it has none.
    static std::wstring nameOf(int32_t code);

    int32_t code;
    std::wstring text;

    std::wstring getText() const { return text; }
};

}  // namespace raxoeng
