#pragma once
// The text of an mzXML peaks element: 32-bit floats in network byte order, base64 without line
// breaks. Free of the test framework, so the benchmarks' generators use it too.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pal/base64.h"
#include "pal/code_cvt.h"

namespace testdata {

inline std::string networkFloats(const std::vector<float>& values) {
    std::vector<unsigned char> bytes;
    bytes.reserve(values.size() * 4);
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(bits >> shift));
    }
    std::wstring text;
    PAL::base64Encode(bytes.data(), bytes.size(), PAL::kBase64NoLineBreaks, text);
    return PAL::toUtf8(text);
}

}  // namespace testdata
