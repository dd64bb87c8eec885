/*
 * Turns a password into storable base64 text and back; text that is not base64 in form, or whose
 * decoding throws, gives an empty password.
 */
#include "preferences/password_scrambler.h"

#include <vector>

#include "pal/base64.h"
#include "pal/code_cvt.h"

namespace wizard {

namespace {

// Checks only the length and the alphabet: "YWJj" passes, "abc" fails because 3 is not a multiple
// of 4.
bool isBase64(const std::wstring& text) {
  if (text.size() % 4 != 0) return false;
  for (wchar_t c : text) {
    const bool ok = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
                    c == L'+' || c == L'/' || c == L'=';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::wstring PasswordScrambler::scramble(const std::wstring& password) {
  const std::string bytes = PAL::toUtf8(password);
  std::wstring out;
  PAL::base64Encode(bytes.data(), bytes.size(), PAL::kBase64NoLineBreaks, out);
  return out;
}

std::wstring PasswordScrambler::unscramble(const std::wstring& stored) {
  if (stored.empty() || !isBase64(stored)) return L"";
  try {
    // Four characters decode to at most three bytes, so a buffer as long as the text is enough;
    // the resize then cuts it to the decoded count.
    std::string bytes(stored.size(), '\0');
    bytes.resize(PAL::base64Decode(stored, L"", bytes.size(), bytes.data()));
      return PAL::fromUtf8(bytes);
  } catch (const std::exception&) {
    return L"";
  }
}

}  // namespace wizard
