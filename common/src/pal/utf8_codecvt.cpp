/*
 * Lets wide streams read and write UTF-8 by passing each block to the strict converters and
 * translating their result into the facet's codes. The locale machinery calls the do_ methods;
 * none of them touches the conversion state, so a character cut by the end of a block is reported
 * as partial. do_length measures input without converting it.
 */
#include "pal/utf8_codecvt.h"

#include <limits>

#include "pal/code_cvt.h"

namespace PAL {

namespace {

using Base = std::codecvt<wchar_t, char, std::mbstate_t>;

Base::result facetResult(CodeCvtResult result) {
  switch (result) {
    case CodeCvtResult::ok:
      return Base::ok;
    // Both shortages are partial: the stream supplies more input or more room and calls again.
    case CodeCvtResult::inputExhausted:
    case CodeCvtResult::outputExhausted:
      return Base::partial;
    case CodeCvtResult::illegal:
      break;
  }
  return Base::error;
}

// For example ED A0 80 decodes to 0xD800, while ED 9F BF is 0xD7FF and passes.
bool isSurrogateValue(const unsigned char* seq, std::size_t length) {
  // Lead 0xED with a second byte from 0xA0 encodes 0xD800 to 0xDFFF.
  return length == 3 && seq[0] == 0xED && seq[1] >= 0xA0;
}

}  // namespace

Utf8Codecvt::Utf8Codecvt(std::size_t refs) : Base(refs) {}

Utf8Codecvt::~Utf8Codecvt() = default;

Utf8Codecvt::result Utf8Codecvt::do_out(state_type&, const wchar_t* from, const wchar_t* fromEnd,
                                        const wchar_t*& fromNext, char* to, char* toEnd,
                                        char*& toNext) const {
  const CodeCvtResult converted = utf16ToUtf8(from, fromEnd, to, toEnd);
  fromNext = from;
  toNext = to;
  return facetResult(converted);
}

Utf8Codecvt::result Utf8Codecvt::do_in(state_type&, const char* from, const char* fromEnd,
                                       const char*& fromNext, wchar_t* to, wchar_t* toEnd,
                                       wchar_t*& toNext) const {
  const CodeCvtResult converted = utf8ToUtf16(from, fromEnd, to, toEnd);
  // Set whatever the result, since the stream reads both positions after partial and error as
  // well.
  fromNext = from;
  toNext = to;
  return facetResult(converted);
}

Utf8Codecvt::result Utf8Codecvt::do_unshift(state_type&, char* to, char*, char*& toNext) const {
  toNext = to;
  return ok;
}

int Utf8Codecvt::do_encoding() const noexcept { return 0; }

bool Utf8Codecvt::do_always_noconv() const noexcept { return false; }

int Utf8Codecvt::do_length(state_type&, const char* from, const char* fromEnd,
                           std::size_t max) const {
  const auto* begin = reinterpret_cast<const unsigned char*>(from);
  const auto* end = reinterpret_cast<const unsigned char*>(fromEnd);
  const unsigned char* p = begin;
  for (std::size_t count = 0; count < max && p < end; ++count) {
    const std::size_t length = utf8SequenceLength(*p);
    // Tested before the legality check, which would otherwise read past the end of the input.
    if (length > static_cast<std::size_t>(end - p)) break;
    if (!isLegalUtf8(p, length) || isSurrogateValue(p, length)) break;
    // A whole sequence counts once: E2 82 AC with max 1 gives 3.
    p += length;
  }
  const auto taken = p - begin;
  return taken > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                 : static_cast<int>(taken);
}

int Utf8Codecvt::do_max_length() const noexcept { return 6; }

}  // namespace PAL
