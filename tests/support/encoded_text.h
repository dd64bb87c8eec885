#pragma once

// A UTF-8 text in another encoding (the system's iconv names: "IBM037", "UTF-16LE",
// "ISO-2022-JP" ...), for documents in the encodings an XML reader must take alike.
// Empty when the conversion is not available or the text does not fit the encoding.

#include <iconv.h>

#include <string>

inline std::string encodedAs(const std::string& utf8, const char* encoding) {
  iconv_t cd = ::iconv_open(encoding, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* to = &out[0];
  std::size_t outLeft = out.size();
  bool ok = ::iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1);
  // Ends a stateful encoding (ISO-2022-JP goes back to ASCII).
  ok = ok && ::iconv(cd, nullptr, nullptr, &to, &outLeft) != static_cast<std::size_t>(-1);
  ::iconv_close(cd);
  if (!ok) return std::string();
  out.resize(out.size() - outLeft);
  return out;
}
