/*
 * Checks the byte form of registry values without any store. The factory functions must turn
 * numbers and wide strings into little-endian data with two-byte characters, and the readers must
 * turn such data back, refusing a wrong type or size. Raw bytes go straight into the constructor
 * where the readers have to cope with data the factories wouldn't produce, such as strings without
 * a terminator.
 */
#include "platform/registry/value.h"

#include <gtest/gtest.h>

namespace {

using registry::Value;
using registry::ValueType;
using Bytes = std::vector<uint8_t>;

TEST(RegistryValue, EncodesAsWindowsStoresData) {
  struct Case { const char* what; Value value; ValueType type; Bytes bytes; };
  // The code point 0x1F600 becomes a surrogate pair: less 0x10000 it is 0xF600, giving 0xD800 +
  // 0x3D and 0xDC00 + 0x200, stored low byte first. 0x110000 is past the last code point,
  // 0x10FFFF, and becomes the replacement character 0xFFFD. An empty multi-string is a single
  // two-byte NUL.
  const Case cases[] = {
      {"dword", Value::dword(0x01020304), ValueType::Dword, {4, 3, 2, 1}},
      {"qword", Value::qword(0x0102030405060708ull), ValueType::Qword, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"string", Value::string(L"ab"), ValueType::String, {'a', 0, 'b', 0, 0, 0}},
      {"empty string", Value::string(L""), ValueType::String, {0, 0}},
      {"expand", Value::expandString(L"%X%"), ValueType::ExpandString, {'%', 0, 'X', 0, '%', 0, 0, 0}},
      {"wide unit", Value::string(std::wstring(1, wchar_t(0x20AC))), ValueType::String, {0xAC, 0x20, 0, 0}},
      {"multi", Value::multiString({L"a", L"bc"}), ValueType::MultiString,
       {'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}},
      {"empty multi", Value::multiString({}), ValueType::MultiString, {0, 0}},
      {"binary", Value::binary({0, 0xFF}), ValueType::Binary, {0, 0xFF}},
      {"none", Value(), ValueType::None, {}},
      {"whole code point", Value::string(std::wstring(1, wchar_t(0x1F600))), ValueType::String,
       {0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
      {"beyond Unicode", Value::string(std::wstring(1, wchar_t(0x110000))), ValueType::String, {0xFD, 0xFF, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.type(), c.type) << c.what;
    EXPECT_EQ(c.value.bytes(), c.bytes) << c.what;
    EXPECT_EQ(c.value.size(), c.bytes.size()) << c.what;
  }
}

TEST(RegistryValue, ReadersCheckTypeAndSize) {
  DWORD d = 7;
  ULONGLONG q = 7;
  std::wstring s = L"unchanged";
  std::vector<std::wstring> m;
  EXPECT_FALSE(Value::string(L"0").asDword(d));
  // The right type isn't enough: three bytes can't make a dword.
  EXPECT_FALSE(Value(ValueType::Dword, {1, 2, 3}).asDword(d));
  EXPECT_FALSE(Value::dword(1).asQword(q));
  EXPECT_FALSE(Value::dword(0).asString(s));
  EXPECT_EQ(s, L"unchanged");
  EXPECT_FALSE(Value::string(L"a").asMultiString(m));
  EXPECT_TRUE(Value::dword(0).asDword(d));
  EXPECT_EQ(d, 0u);
  // Expandable strings are read as stored, with the variable left unexpanded.
  EXPECT_TRUE(Value::expandString(L"%HOME%").asString(s));
  EXPECT_EQ(s, L"%HOME%");
}

TEST(RegistryValue, StringsReadAsWindowsReadsThem) {
  struct Case { const char* what; Bytes bytes; std::wstring text; };
  // Three bytes hold one whole character; the spare byte is dropped, not padded into a second one.
  const Case cases[] = {
      {"terminated", {'a', 0, 'b', 0, 0, 0}, L"ab"},
      {"unterminated", {'a', 0, 'b', 0}, L"ab"},
      {"odd last byte ignored", {'a', 0, 'b'}, L"a"},
      {"stops at first NUL", {'a', 0, 0, 0, 'b', 0, 0, 0}, L"a"},
      {"empty", {}, L""},
  };
  for (const Case& c : cases) {
    std::wstring text;
    ASSERT_TRUE(Value(ValueType::String, c.bytes).asString(text)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST(RegistryValue, MultiStringsStopAtTheFirstEmptyString) {
  struct Case { const char* what; Bytes bytes; std::vector<std::wstring> strings; };
  // An empty string ends the list, so in the "stops at empty" case the "b" behind it is never
  // reported. Data that simply runs out ends it too, and still yields the last string.
  const Case cases[] = {
      {"regular", {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}, {L"a", L"b"}},
      {"no final NUL", {'a', 0, 0, 0, 'b', 0, 0, 0}, {L"a", L"b"}},
      {"unterminated last", {'a', 0, 0, 0, 'b', 0}, {L"a", L"b"}},
      {"stops at empty", {'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0}, {L"a"}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    // The stale entry must vanish even when the data is empty.
    std::vector<std::wstring> strings{L"stale"};
    ASSERT_TRUE(Value(ValueType::MultiString, c.bytes).asMultiString(strings)) << c.what;
    EXPECT_EQ(strings, c.strings) << c.what;
  }
}

}  // namespace
