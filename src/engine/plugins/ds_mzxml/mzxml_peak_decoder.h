#pragma once
// Decodes the base64 text of an mzXML peaks element into 32-bit values in network byte
// order (big-endian), as the common library's base64 decoder does: white space between
// groups of four characters is passed over, and any failure is that decoder's
// PAL::StrDecodeError. A text of plain groups (the usual case) is decoded here directly, 32
// characters at a time with AVX2 where the processor has it; anything else goes through the
// common decoder, so failures and their offsets are the same.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace raxoeng {

class MzXmlPeakDecoder {
public:
    // Decodes at most `maxCount` values into the first elements of `room` and returns their
    // count. `room` only grows (to at least one element), so that a caller passing the same
    // vector for every spectrum neither allocates nor clears memory once it held the largest.
    // A byte count that is not a whole number of values is StrDecodeError code 1 with the
    // text's length as offset.
    // `poll` (when set) is called between pieces of a few megabytes of text, so that it can end
    // a long decode by throwing; the room then holds part of the values.
    static std::size_t decode(std::string_view text, std::size_t maxCount, std::vector<float>& room,
                              const std::function<void()>& poll = std::function<void()>());

    // The plain form: groups only, '=' only in the last group; false when the text is not
    // plain or needs more room than `capacity` bytes. The `written` bytes are the decoded
    // bytes with every whole group of four turned from big-endian into a native 32-bit value
    // (a last part of fewer than four bytes stays as decoded). `vector` lets the AVX2 kernel
    // take the text where the processor has it; both kernels give the same bytes and result.
    static bool decodePlain(std::string_view text, std::size_t capacity, unsigned char* bytes, std::size_t& written,
                            bool vector = true);
};

}  // namespace raxoeng
