/*
 * Looks a failed call's result code up in a fixed table of code and text pairs. The catch blocks
 * of the Xcalibur interface object pass their failure here and put the returned text into the
 * error they raise. Nothing is stored between calls.
 */
#include "xcalibur_error_text.h"

#include <cstdint>

#include "ds/utils.h"

namespace raxoeng {
namespace {

// The code is unsigned because the table's values have the top bit set and would not fit a signed
// 32-bit number without narrowing.
struct CodeText {
    uint32_t code;
    const wchar_t* text;
};

const CodeText kTexts[] = {
    {0x80002101, L"No data present"},
    {0x80002103, L"Raw file missing or invalid"},
    {0x80002104, L"Current controller invalid"},
    {0x80002105, L"Operation not supported on current controller"},
    {0x80002107, L"Filter format incorrect"},
    {0x80002108, L"Mass range format incorrect"},
    {0x80002109, L"Raw file creation failed"},
    {0x8000210A, L"Raw file save failed"},
    {0x8000210B, L"MS controller invalid"},
    {0x8000210C, L"MS controller creation failed"},
    {0x8000210D, L"UV controller invalid"},
    {0x8000210E, L"UV controller creation failed"},
    {0x8000210F, L"Trailer header not initialised"},
    {0x80002110, L"Status log header not initialised"},
    {0x80002111, L"Tune data header not initialised"},
    {0x80002112, L"Method scan events not initialised"},
    {0x80002113, L"File is not valid"},
    {0x80002114, L"File not found"},
    {0x80002115, L"File already exists"},
    {0x80002116, L"CRC check failed"},
    {0x80002117, L"Incomplete parameter set"},
    {0x80002201, L"Sequence file missing or invalid"},
    {0x80002202, L"New file read only"},
    {0x80002203, L"Sequence file read only"},
    {0x80002204, L"Sequence row invalid"},
    {0x80002205, L"User index out of range"},
    {0x80002206, L"Column index out of range"},
};

}  // namespace

// The cast brings the signed result code into the table's form. For example, the code 0x80002114
// gives "File not found".
std::wstring XcaliburErrorText(const ComFailure& failure) {
    for (const CodeText& entry : kTexts)
        if (static_cast<uint32_t>(failure.hresult) == entry.code) return entry.text;
    // Reached only when no entry matches, as with general COM failures such as E_INVALIDARG.
    return ComErrorText(failure);
}

}  // namespace raxoeng
