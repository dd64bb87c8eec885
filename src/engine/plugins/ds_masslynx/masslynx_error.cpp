/*
 * Turns the SDK's numeric result codes into exceptions that carry a readable name. A caller passes
 * a result through check, which throws on anything but 0, and the constructor then fetches the
 * text through nameOf. The lookup uses two constant tables, so it keeps no state and calls can
 * come in any order.
 */
#include "masslynx_error.h"

#include <iterator>

#include "pal/code_cvt.h"

namespace raxoeng {
namespace {

// Names of the SDK's result codes 1 to 53, by code - 1.
const char* const kNames[] = {
    "Generic Error",
    "Internal Null Address Error",
    "To few data points",
    "File Name Error",
    "File Open Error",
    "Header File Open Error",
    "Header File Read Error",
    "File Seek Error",
    "File Read Error",
    "File Write Error",
    "Header File Line Format Error",
    "Header File Line Format Error",
    "Header File Parsing Error",
    "Inavlid Function Number",
    "Invalid Segment Number",
    "Invalid Scan Number",
    "Invalid Scan Range",
    "Invalid Retention Time",
    "Invalid Raw Data File",
    "Unsupported Function Type",
    "Descriptor File Read Error",
    "Descriptor File Write Error",
    "Data Loading Aborted",
    "Unsupported Data Type",
    "Invalid Scan Index file",
    "File Pointer Null Error",
    "Invalid Function Type",
    "Invalid Ion Mode",
    "Scan buffer memory allocation Error",
    "Scan Read Error",
    "Scan Buffer memory allocation Error",
    "Internal Null Pointer Error",
    "Invalid Buffer Size",
    "String To Long",
    "Data Cluster Not loaded",
    "Unknown Generic Error",
    "Invalid Interface",
    "Compressed Data Error",
    "Invalid Scan Statistics",
    "Invalid Stats Field",
    "EOF File Read Error",
    "EOF Scan File Read Error",
    "Scan Write Error",
    "Scan Indices Memory Allocation Error",
    "Memry Allocation Error",
    "Extended Stats File Open For Read Error",
    "Extended Stats File Open For Write Error",
    "Scan Contains corrupt data",
    "Scan buffer is of incorrect size",
    "Data does not support scan flags",
    "Function not loaded",
    "Extended Stats not set",
    "File name empty",
};

// Names of the codes 101 to 105, by code - 101.
const char* const kSmpNames[] = {
    "SMP Create DP Error",
    "SMP Create Thread Error",
    "SMP Processor Number Invalid",
    "SMP Error",
    "SMP Create Default Thread Error",
};

// Taken from the table itself, so the range test in nameOf follows when a name is added at the
// end. A name inserted in the middle would shift each later code.
constexpr int32_t kNameCount = static_cast<int32_t>(std::size(kNames));
constexpr int32_t kSmpFirst = 101;
constexpr int32_t kSmpCount = static_cast<int32_t>(std::size(kSmpNames));

}  // namespace

// nameOf receives the parameter, not the member of the same name, so the text does not depend on
// the order in which the members are initialised.
MassLynxError::MassLynxError(int32_t code) : code(code), text(nameOf(code)) {}

void MassLynxError::check(int32_t code) {
    if (code != 0) throw MassLynxError(code);
}

std::wstring MassLynxError::nameOf(int32_t code) {
    // Code 14 reads kNames[13], and code 103 reads kSmpNames[2], "SMP Processor Number Invalid".
    if (code >= 1 && code <= kNameCount) return PAL::widen(kNames[code - 1], std::locale::classic());
    if (code >= kSmpFirst && code < kSmpFirst + kSmpCount)
        return PAL::widen(kSmpNames[code - kSmpFirst], std::locale::classic());
    // Reached for 0, negative codes, the gap from 54 to 100 and codes from 106 up.
    return std::wstring();
}

}  // namespace raxoeng
