#pragma once

#include <string>

namespace wizard {

// The stored form of the server login password. The wizard needs the password back to log in,
// so the form is reversible: the UTF-8 bytes as base64 text. This only keeps the password from
// being read at a glance; it is no protection against anyone who can
// read the profile, which is why the profile's files are private to the user. The stored form
// is never shown or logged.
class PasswordScrambler {
 public:
  static std::wstring scramble(const std::wstring& password);
  // The password of a stored form; empty when the text is no stored form.
  static std::wstring unscramble(const std::wstring& stored);
};

}  // namespace wizard
