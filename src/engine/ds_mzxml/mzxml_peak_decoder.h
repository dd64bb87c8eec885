#pragma once
// Decodes the base64 text of an mzXML peaks element into 32-bit values in network byte
// order (big-endian), as the common library's base64 decoder does: white space between
// groups of four characters is passed over, and any failure is that decoder's
// PAL::StrDecodeError. A text of plain groups (the usual case) is decoded here directly;
// anything else goes through the common decoder, so failures and their offsets are the same.

#include <cstdint>
#include <string_view>
#include <vector>

namespace raxoeng {

class MzXmlPeakDecoder {
public:
    // Decodes at most `maxCount` values into `values` (replaced). A byte count that is not a
    // whole number of values is StrDecodeError code 1 with the text's length as offset.
    static void decode(std::string_view text, std::size_t maxCount, std::vector<float>& values);

private:
    // The plain form: groups only, '=' only in the last group; false when the text is not
    // plain or needs more room than `capacity` bytes.
    static bool decodePlain(std::string_view text, std::size_t capacity, unsigned char* bytes, std::size_t& written);
};

}  // namespace raxoeng
