// UTF-8 <-> UTF-16 conversion, the UTF-8 facet, and conversions that leave the process-wide
// locale alone.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pal/code_cvt.h"
#include "pal/number_parse.h"
#include "pal/shown_name.h"
#include "pal/str_code_cvt_error.h"
#include "pal/utf8_codecvt.h"
#include "pal/utf8_lenient.h"

namespace {

std::string bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::wstring units(std::initializer_list<unsigned> values) {
  std::wstring out;
  for (unsigned v : values) out.push_back(static_cast<wchar_t>(v));
  return out;
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::wstring utf16;
};

TEST(CodeCvt, ConvertsBothWays) {
  const Utf8Case cases[] = {
      {"empty", "", L""},
      {"ascii", "Scan 42", L"Scan 42"},
      {"two bytes", bytes({0xC3, 0xA9}), units({0x00E9})},
      {"three bytes", bytes({0xE2, 0x82, 0xAC}), units({0x20AC})},
      {"last of the BMP", bytes({0xEF, 0xBF, 0xBF}), units({0xFFFF})},
      {"four bytes give a pair", bytes({0xF0, 0x9F, 0x98, 0x80}), units({0xD83D, 0xDE00})},
      {"largest code point", bytes({0xF4, 0x8F, 0xBF, 0xBF}), units({0xDBFF, 0xDFFF})},
      {"mixed", "m/z " + bytes({0xCE, 0xBC}) + "g", units({'m', '/', 'z', ' ', 0x03BC, 'g'})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PAL::fromUtf8(c.utf8), c.utf16);
    EXPECT_EQ(PAL::toUtf8(c.utf16), c.utf8);
    EXPECT_EQ(PAL::widen(c.utf8, std::locale::classic()), c.utf16);
    EXPECT_EQ(PAL::narrow(c.utf16, std::locale::classic()), c.utf8);
  }
}

struct FailureCase {
  const char* name;
  std::string utf8;
  int code;
  unsigned offset;
};

TEST(CodeCvt, FromUtf8RefusesBadSequences) {
  const FailureCase cases[] = {
      {"encoded high surrogate", bytes({0xED, 0xA0, 0x80}), 2, 0},
      {"encoded low surrogate", "a" + bytes({0xED, 0xBF, 0xBF}), 2, 1},
      {"truncated three-byte sequence", "ab" + bytes({0xE2, 0x82}), 1, 2},
      {"truncated four-byte sequence", bytes({0xF0, 0x9F, 0x98}), 1, 0},
      {"overlong two-byte slash", bytes({0xC0, 0xAF}), 2, 0},
      {"overlong three-byte", bytes({0xE0, 0x80, 0xAF}), 2, 0},
      {"overlong four-byte", bytes({0xF0, 0x80, 0x80, 0xAF}), 2, 0},
      {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), 2, 0},
      {"five-byte form", bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), 2, 0},
      {"stray continuation byte", "x" + bytes({0x80}) + "y", 2, 1},
      {"lead byte before ASCII", bytes({0xC3}) + "AB", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      PAL::fromUtf8(c.utf8);
      ADD_FAILURE() << "no error";
    } catch (const PAL::StrCodeCvtError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.offset(), c.offset);
    }
  }
}

struct WideFailureCase {
  const char* name;
  std::wstring utf16;
  unsigned offset;
};

TEST(CodeCvt, ToUtf8RefusesBrokenPairs) {
  const WideFailureCase cases[] = {
      {"lone low surrogate", units({'a', 0xDC00, 'b'}), 1},
      {"high surrogate before a letter", units({0xD800, 'A'}), 0},
      {"two high surrogates", units({'x', 0xD800, 0xD801}), 1},
      {"not a UTF-16 unit", units({'a', 0x1F600}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      PAL::toUtf8(c.utf16);
      ADD_FAILURE() << "no error";
    } catch (const PAL::StrCodeCvtError& e) {
      EXPECT_EQ(e.code(), 2);
      EXPECT_EQ(e.offset(), c.offset);
    }
  }
}

TEST(CodeCvt, HighSurrogateAsLastUnitBecomesItsThreeByteForm) {
  EXPECT_EQ(PAL::toUtf8(units({'a', 0xD800})), "a" + bytes({0xED, 0xA0, 0x80}));
  EXPECT_EQ(PAL::toUtf8(units({0xDBFF})), bytes({0xED, 0xAF, 0xBF}));
}

TEST(CodeCvt, ErrorTextNamesCodeAndOffset) {
  try {
    PAL::fromUtf8(bytes({0xED, 0xA0, 0x80}));
    FAIL() << "no error";
  } catch (const PAL::StrCodeCvtError& e) {
    EXPECT_EQ(e.text(), L"Code conversion error: Character sequence invalid or has no mapping (offset 0)");
  }
}

TEST(CodeCvt, EveryCodePointRoundTrips) {
  std::wstring all;
  for (unsigned cp = 1; cp < 0xD800; ++cp) all.push_back(static_cast<wchar_t>(cp));
  for (unsigned cp = 0xE000; cp <= 0xFFFF; ++cp) all.push_back(static_cast<wchar_t>(cp));
  for (unsigned cp = 0x10000; cp <= 0x10FFFF; cp += 0x3FF) {
    all.push_back(static_cast<wchar_t>((cp >> 10) + 0xD7C0));
    all.push_back(static_cast<wchar_t>((cp & 0x3FF) | 0xDC00));
  }
  EXPECT_EQ(PAL::fromUtf8(PAL::toUtf8(all)), all);
}

TEST(CodeCvt, LongTextsConvertWhole) {
  // Texts far longer than any conversion chunk, with multi-byte characters and pairs at every
  // alignment.
  std::wstring text;
  for (int i = 0; i < 5000; ++i) {
    text += units({0x20AC, 'a', 0xD83D, 0xDE00});
  }
  const std::string utf8 = PAL::toUtf8(text);
  EXPECT_EQ(utf8.size(), 5000u * (3 + 1 + 4));
  EXPECT_EQ(PAL::fromUtf8(utf8), text);
}

// A locale whose numbers use a decimal comma, as a user's locale may.
struct DecimalComma : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(CodeCvt, LocaleConversionsLeaveTheGlobalLocaleAlone) {
  const std::locale comma(std::locale::classic(), new DecimalComma);
  const std::string globalName = std::locale().name();
  std::atomic<bool> stop{false};
  std::atomic<int> wrongNumbers{0};
  std::thread numbers([&] {
    while (!stop) {
      std::ostringstream written;  // takes the global locale when built
      written << 1.5;
      if (written.str() != "1.5") ++wrongNumbers;
      if (PAL::toDouble(L" 2.25 ") != 2.25) ++wrongNumbers;
    }
  });
  for (int i = 0; i < 20000; ++i) {
    EXPECT_EQ(PAL::widen(bytes({0xC3, 0xA9}), comma), units({0x00E9}));
    EXPECT_EQ(PAL::narrow(units({0x00E9}), comma), bytes({0xC3, 0xA9}));
  }
  stop = true;
  numbers.join();
  EXPECT_EQ(wrongNumbers, 0);
  EXPECT_EQ(std::locale().name(), globalName);
}

TEST(Utf8Codecvt, ReportsFacetResults) {
  const std::locale loc(std::locale::classic(), new PAL::Utf8Codecvt);
  const auto& facet = std::use_facet<std::codecvt<wchar_t, char, std::mbstate_t>>(loc);
  EXPECT_FALSE(facet.always_noconv());
  EXPECT_EQ(facet.max_length(), 6);
  EXPECT_EQ(facet.encoding(), 0);

  std::mbstate_t state{};
  wchar_t out[8];
  const char* fromNext = nullptr;
  wchar_t* toNext = nullptr;

  const std::string pair = bytes({0xF0, 0x9F, 0x98, 0x80});
  EXPECT_EQ(facet.in(state, pair.data(), pair.data() + pair.size(), fromNext, out, out + 8, toNext),
            std::codecvt_base::ok);
  EXPECT_EQ(toNext - out, 2);

  const std::string truncated = "a" + bytes({0xE2, 0x82});
  EXPECT_EQ(facet.in(state, truncated.data(), truncated.data() + truncated.size(), fromNext, out,
                     out + 8, toNext),
            std::codecvt_base::partial);
  EXPECT_EQ(fromNext - truncated.data(), 1);

  const std::string illegal = bytes({0xC0, 0xAF});
  EXPECT_EQ(facet.in(state, illegal.data(), illegal.data() + illegal.size(), fromNext, out,
                     out + 8, toNext),
            std::codecvt_base::error);

  // The pair needs two units of room; one is not enough.
  EXPECT_EQ(facet.in(state, pair.data(), pair.data() + pair.size(), fromNext, out, out + 1, toNext),
            std::codecvt_base::partial);
  EXPECT_EQ(toNext, out);

  const std::string text = "ab" + bytes({0xC3, 0xA9}) + bytes({0xC0, 0xAF});
  EXPECT_EQ(facet.length(state, text.data(), text.data() + text.size(), 10), 4);
  EXPECT_EQ(facet.length(state, text.data(), text.data() + text.size(), 2), 2);
}

TEST(Utf8Codecvt, WideFileStreamWritesUtf8) {
  const std::string path = std::string(HALVORN_TEST_TMP) + "/code_cvt_" + std::to_string(getpid()) + ".txt";
  std::filesystem::create_directories(HALVORN_TEST_TMP);
  {
    std::wofstream out;
    out.imbue(std::locale(std::locale::classic(), new PAL::Utf8Codecvt));
    out.open(path);
    ASSERT_TRUE(out.is_open());
    out << units({'m', 0x03BC, 0xD83D, 0xDE00});
  }
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "m" + bytes({0xCE, 0xBC, 0xF0, 0x9F, 0x98, 0x80}));
  std::remove(path.c_str());
}

}  // namespace

// A file name is any bytes the file system allows: the wide form keeps them all, and shows
// the bytes that are no UTF-8 as U+FFFD.
TEST(CodeCvt, FileNamesOfAnyBytesGoBothWaysWithoutLoss) {
  struct Case {
    std::string bytes;
    std::wstring wide;
  };
  const Case cases[] = {
      {"", L""},
      {"run.mzXML", L"run.mzXML"},
      {"caf\xC3\xA9.txt", L"caf\u00E9.txt"},
      {"caf\xE9.mzXML", std::wstring(L"caf") + wchar_t(0xDCE9) + L".mzXML"},
      {"\xEF\xBF\xBD", L"\uFFFD"},
      {"\xED\xB3\xA9", {wchar_t(0xDCED), wchar_t(0xDCB3), wchar_t(0xDCA9)}},  // an encoded surrogate
      {"\xC3", {wchar_t(0xDCC3)}},                                           // cut sequence
      {"\xF0\x9F\x98\x80/x", {wchar_t(0xD83D), wchar_t(0xDE00), L'/', L'x'}},
      {"\xFF\xFE", {wchar_t(0xDCFF), wchar_t(0xDCFE)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PAL::fileNameToWide(c.bytes), c.wide) << c.bytes;
    EXPECT_EQ(PAL::fileNameToBytes(c.wide), c.bytes) << c.bytes;
  }
  std::string every;
  for (int byte = 1; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
  EXPECT_EQ(PAL::fileNameToBytes(PAL::fileNameToWide(every)), every);
  EXPECT_EQ(PAL::fileNameForDisplay(PAL::fileNameToWide("caf\xE9.mzXML")), L"caf\uFFFD.mzXML");
  EXPECT_NO_THROW(PAL::toUtf8(PAL::fileNameForDisplay(PAL::fileNameToWide(every))));
}

// A name put into one line (a log, a message, an export) can neither end it nor drive a
// terminal: C0, DEL, C1, U+2028 and U+2029 become blanks or are shown escaped. The escaped
// (shown) form also escapes "\" and the bidirectional controls; the blank form keeps them.
TEST(FileNameText, OneLineTextShowsEveryLineControl)
{
  struct Case {
    std::wstring text;
    std::wstring blank;
    std::wstring escaped;
  };
  const std::vector<Case> cases = {
      {L"run\r.txt", L"run .txt", L"run\\x0D.txt"},
      {L"a\r\nb\n", L"a  b ", L"a\\x0D\\x0Ab\\x0A"},
      {L"\x1B]0;title\x07\x1B[2J", L" ]0;title  [2J", L"\\x1B]0;title\\x07\\x1B[2J"},
      // A C1 control as "\u00HH": "\xHH" is the form of a byte that is no UTF-8.
      {L"t\tab\x7F\x85\x9F", L"t ab   ", L"t\\x09ab\\x7F\\u0085\\u009F"},
      {L"x\u2028y\u2029z", L"x y z", L"x\\u2028y\\u2029z"},
      {L"caf\u00E9 \uFFFE \xA0", L"caf\u00E9 \uFFFE \xA0", L"caf\u00E9 \uFFFE \xA0"},
      // The shown form tells a "\" from an escape, and a CR from the text "\x0D".
      {L"back\\slash", L"back\\slash", L"back\\\\slash"},
      {L"a\\x0D.txt", L"a\\x0D.txt", L"a\\\\x0D.txt"},
      // Bidirectional controls would reorder what is shown: escaped in the shown form only.
      {L"x\u202Etxt.exe", L"x\u202Etxt.exe", L"x\\u202Etxt.exe"},
      {L"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
       L"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
       L"\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069\\u200E\\u200F\\u061C"},
      // Characters that draw nothing are shown too; those that draw keep their form.
      {L"\u2029\u202F\u2065\u206A\u200D\u061B", L" \u202F\u2065\u206A\u200D\u061B",
       L"\\u2029\u202F\\u2065\\u206A\\u200D\u061B"},
      {L"run\u200B.raw\u00AD\uFEFF\u2060", L"run\u200B.raw\u00AD\uFEFF\u2060", L"run\\u200B.raw\\u00AD\\uFEFF\\u2060"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PAL::oneLineText(c.text, PAL::LineControls::kBlank), c.blank);
    EXPECT_EQ(PAL::oneLineText(c.text, PAL::LineControls::kEscaped), c.escaped);
  }
}

namespace {

// The bytes a shown name (PAL::shownName of PAL::fileNameToWide) stands for, read back one way:
// "\\" a "\", "\xHH" the byte HH (a C0 control, DEL, or a byte that is no UTF-8), "\uHHHH" and
// "\UHHHHHHHH" that character, every other character itself. Throws at anything else (a "\" that
// opens no escape, a unit that no shown form holds).
std::string bytesOfShown(const std::wstring& shown)
{
  const auto hex = [&](std::size_t at, std::size_t digits) {
    if (at + digits > shown.size()) throw std::string("cut escape");
    uint32_t code = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
      const wchar_t c = shown[i];
      if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'))) throw std::string("not hex");
      code = code * 16 + static_cast<uint32_t>(c <= L'9' ? c - L'0' : c - L'A' + 10);
    }
    return code;
  };
  std::wstring wide;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != L'\\') {
      wide.push_back(shown[i]);
      continue;
    }
    if (i + 1 >= shown.size()) throw std::string("lone backslash");
    const wchar_t kind = shown[i + 1];
    if (kind == L'\\') {
      wide.push_back(L'\\');
      i += 1;
    } else if (kind == L'x') {
      const uint32_t byte = hex(i + 2, 2);
      // A byte below 0x80 is the character of that value; above, a byte that is no UTF-8.
      wide.push_back(static_cast<wchar_t>(byte < 0x80 ? byte : 0xDC00 + byte));
      i += 3;
    } else if (kind == L'u' || kind == L'U') {
      const std::size_t digits = kind == L'u' ? 4 : 8;
      const uint32_t code = hex(i + 2, digits);
      if (code < 0x80) throw std::string("an ASCII character as \\u");
      if (code > 0xFFFF) {
        wide.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
        wide.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
      } else {
        wide.push_back(static_cast<wchar_t>(code));
      }
      i += 1 + digits;
    } else {
      throw std::string("unknown escape");
    }
  }
  return PAL::fileNameToBytes(wide);
}

}  // namespace

// Two different names never show alike, and the shown form draws everything it holds: every
// name of one or two bytes, and many longer ones made of the pieces that look alike (a byte
// 0x80-0x9F that is no UTF-8 and the control of that number, "\" and the escapes' own letters,
// U+FFFD and a byte that is none, characters that draw nothing, pairs and broken pairs), show
// as texts that read back to their own bytes, one way, with no control, bidirectional control
// or character that draws nothing left in them. The byte 0x85 and the control U+0085 (C2 85)
// used to show alike as "\x85", and "run<U+200B>.raw" as "run.raw" with nothing to see.
TEST(FileNameText, TwoDifferentNamesNeverShowAlike)
{
  const auto check = [](const std::string& bytes) {
    const std::wstring shown = PAL::shownName(PAL::fileNameToWide(bytes));
    std::string back;
    try {
      back = bytesOfShown(shown);
    } catch (const std::string& why) {
      ADD_FAILURE() << why << " in " << PAL::wideToUtf8Lenient(shown);
      return;
    }
    EXPECT_EQ(back, bytes) << PAL::wideToUtf8Lenient(shown);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      uint32_t code = static_cast<uint32_t>(shown[i]);
      if (code >= 0xD800 && code <= 0xDBFF && i + 1 < shown.size()) {
        code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint32_t>(shown[i + 1]) - 0xDC00);
        ++i;
      }
      EXPECT_FALSE(code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
                   PAL::isBidiControl(static_cast<wchar_t>(code)) || PAL::drawsNothing(code) ||
                   (code >= 0xD800 && code <= 0xDFFF))
          << std::hex << code << " left in " << PAL::wideToUtf8Lenient(shown);
    }
  };
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) check(std::string{static_cast<char>(a), static_cast<char>(b)});
  }
  const std::vector<std::string> pieces = {
      "\x85", "\xC2\x85", "\xC2", "\x9F", "\xC2\x9F", "\\", "x", "u", "U", "8", "5", "0", "D", "C", "E9",
      "\xE9", "\xEF\xBF\xBD", "\xE2\x80\x8B", "\xC2\xAD", "\xEF\xBB\xBF", "\xE2\x81\xA0", "\xE2\x80\xAE",
      "\xF0\x9D\x85\xB3", "\xF3\xA0\x80\x81", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xED\xB2\x80", "\n", "\r",
      "\x1B", "\x7F", ";", " ", "\xE2\x80\xA8", "\xF4\x90\x80\x80", "\xF0\x9D\x85"};
  std::map<std::wstring, std::string> shownOf;
  uint32_t state = 12345;
  for (int n = 0; n < 20000; ++n) {
    std::string bytes;
    state = state * 1103515245u + 12345u;
    const int length = 1 + static_cast<int>((state >> 16) % 6);
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      bytes += pieces[(state >> 16) % pieces.size()];
    }
    check(bytes);
    const auto inserted = shownOf.emplace(PAL::shownName(PAL::fileNameToWide(bytes)), bytes);
    EXPECT_TRUE(inserted.second || inserted.first->second == bytes)
        << "shown alike: " << PAL::wideToUtf8Lenient(inserted.first->first);
  }
}
