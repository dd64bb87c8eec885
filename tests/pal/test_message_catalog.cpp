#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pal/assert_failure.h"
#include "pal/message.h"
#include "pal/msg_catalog.h"
#include "pal/utf8_lenient.h"

namespace fs = std::filesystem;

namespace {

using PAL::Message;
using PAL::MsgCatalog;

// A catalogue that reads its files from a test's own folder.
class FolderCatalog : public MsgCatalog {
public:
  FolderCatalog(const std::wstring& domain, const fs::path& folder)
      : MsgCatalog(domain), m_folder(PAL::utf8ToWideLenient(folder.string() + "/"))
  {
  }
  std::wstring directory() const override { return m_folder; }

private:
  std::wstring m_folder;
};

class MsgCatalogTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = fs::path(HALVORN_TEST_TMP) /
               ("pal_msgcat_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    unsetenv("HALVORN_LANGID");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
  }
  void TearDown() override { fs::remove_all(m_folder); }

  void writeFile(const std::string& name, const std::string& content)
  {
    std::ofstream out(m_folder / name, std::ios::binary);
    out << content;
  }

  fs::path m_folder;
};

TEST_F(MsgCatalogTest, RendersInsertsByToken)
{
  writeFile("test0409.msg",
            "# test catalogue\n"
            "\n"
            "0xC8020001\t%2 before %1\n"
            "0xC8020002\t%1 and %1\n"
            "0xC8020003\tonly %1\n"
            "0xC8020004\t%10 then %1\n"
            "0xC8020005\t%1 and %2\n"
            "0xC8020006\tKeep %1\n"
            "0xc8020007\t%1%2\n");
  FolderCatalog catalog(L"test", m_folder);
  struct Case {
    uint32_t id;
    std::vector<std::wstring> args;
    std::wstring expected;
  };
  const std::vector<Case> cases = {
      {0xC8020001, {L"A", L"B"}, L"B before A"},
      {0xC8020002, {L"A"}, L"A and %1"},
      {0xC8020003, {L"A", L"B"}, L"only A"},
      // "%1" matches the start of "%10": the first occurrence wins, "%10" is then gone.
      {0xC8020004, {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H", L"I", L"J"}, L"A0 then %1"},
      // Tokens inside inserted arguments are never substituted.
      {0xC8020005, {L"%2", L"X"}, L"%2 and X"},
      {0xC8020005, {L"100%", L"1"}, L"100% and 1"},
      {0xC8020007, {L"%", L"2"}, L"%2"},
      {0xC8020006, {}, L"Keep %1"},
  };
  for (const Case& c : cases) {
    Message message(c.id);
    for (const std::wstring& a : c.args) message.arg(a);
    EXPECT_EQ(message.format(catalog), c.expected) << std::hex << c.id;
  }
}

TEST_F(MsgCatalogTest, FormatIntoReplacesWhatTheBufferHeld)
{
  writeFile("test0409.msg", "0xC8020001\t%2 before %1\n");
  FolderCatalog catalog(L"test", m_folder);
  std::wstring out = L"left over from an earlier message that was much longer";
  Message(0xC8020001).arg(L"A").arg(L"B").formatInto(catalog, out);
  EXPECT_EQ(out, L"B before A");
  Message().formatInto(catalog, out);
  EXPECT_EQ(out, L"");
}

TEST_F(MsgCatalogTest, UnknownIdAndIdZero)
{
  writeFile("test0409.msg", "0x1\tone\n");
  FolderCatalog catalog(L"test", m_folder);
  EXPECT_EQ(Message(0xC8020099).arg(L"x").format(catalog),
            L"Message 0xc8020099 not found in the catalog.");
  EXPECT_EQ(Message().format(catalog), L"");
  try {
    Message bad(0);
    FAIL() << "no exception";
  } catch (const PAL::AssertFailure& e) {
    EXPECT_EQ(e.text(), L"Assert Failure: msg_id is 0");
    EXPECT_EQ(e.location(), L"msgcatalog:229");
  }
}

TEST_F(MsgCatalogTest, FileFormatEscapesCommentsAndMalformedLines)
{
  writeFile("test0409.msg",
            "#0x10001\tcommented out\n"
            "0x10001\tLine\\nTwo\\tTab\\\\x \\q\n"
            "0x10002\tWindows line end  \r\n"
            "0x10003 no tab here\n"
            "x0x10004\tbad prefix\n"
            "0xZZ\tbad digits\n"
            "0x123456789\ttoo long an id\n"
            "0x10005\tfirst\n"
            "0x10005\tsecond\n"
            "0x10006\tmicro \xC2\xB5 and \xF0\x9D\x84\x9E and bad \xFF.\n"
            "0x10007\tlast line without end");
  FolderCatalog catalog(L"test", m_folder);
  EXPECT_EQ(catalog.text(0x10001), L"Line\nTwo\tTab\\x \\q");
  EXPECT_EQ(catalog.text(0x10002), L"Windows line end");
  EXPECT_EQ(catalog.text(0x10003), L"Message 0x10003 not found in the catalog.");
  EXPECT_EQ(catalog.text(0x10004), L"Message 0x10004 not found in the catalog.");
  EXPECT_EQ(catalog.text(0x10005), L"first");
  const std::wstring expected6 = std::wstring(L"micro \x00B5 and ") + wchar_t(0xD834) +
                                 wchar_t(0xDD1E) + L" and bad " + wchar_t(0xFFFD) + L".";
  EXPECT_EQ(catalog.text(0x10006), expected6);
  EXPECT_EQ(catalog.text(0x10007), L"last line without end");
}

TEST_F(MsgCatalogTest, SystemTableBehindCatalogue)
{
  writeFile("test0409.msg", "0x5\tcatalogue text wins\n");
  FolderCatalog catalog(L"test", m_folder);
  EXPECT_EQ(catalog.text(5), L"catalogue text wins");
  EXPECT_EQ(catalog.text(2), L"The system cannot find the file specified.");
}

TEST_F(MsgCatalogTest, EmptyDomainUsesOnlySystemTable)
{
  writeFile("0409.msg", "0x5\tmust not be read\n");
  writeFile("0809.msg", "0x5\tmust not be read\n");
  FolderCatalog catalog(L"", m_folder);
  EXPECT_EQ(catalog.text(5), L"Access is denied.");
  EXPECT_EQ(catalog.text(0xC8010001), L"Message 0xc8010001 not found in the catalog.");
}

TEST_F(MsgCatalogTest, UserLanguageWithoutFileFallsBackTo0809)
{
  setenv("HALVORN_LANGID", "0409", 1);
  writeFile("test0809.msg", "0x1\tcolour\n");
  FolderCatalog catalog(L"test", m_folder);
  EXPECT_EQ(catalog.text(1), L"colour");
}

TEST_F(MsgCatalogTest, UserLanguageFileIsPreferred)
{
  setenv("HALVORN_LANGID", "0407", 1);
  writeFile("test0809.msg", "0x1\tcolour\n");
  writeFile("test0407.msg", "0x1\tFarbe\n");
  FolderCatalog catalog(L"test", m_folder);
  EXPECT_EQ(catalog.text(1), L"Farbe");
}

TEST_F(MsgCatalogTest, MissingFileIsTriedAgainAtNextLookup)
{
  FolderCatalog catalog(L"late", m_folder);
  EXPECT_EQ(catalog.text(0x10001), L"Message 0x10001 not found in the catalog.");
  writeFile("late0809.msg", "0x10001\tnow here\n");
  EXPECT_EQ(catalog.text(0x10001), L"now here");
}

TEST_F(MsgCatalogTest, UserLanguageFromEnvironment)
{
  struct Case {
    const char* langid;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    uint16_t expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, 0x0409},
      {nullptr, nullptr, nullptr, "C", 0x0409},
      {nullptr, nullptr, nullptr, "C.UTF-8", 0x0409},
      {nullptr, nullptr, nullptr, "POSIX", 0x0409},
      {nullptr, nullptr, nullptr, "en_GB.UTF-8", 0x0809},
      {nullptr, nullptr, nullptr, "en_US", 0x0409},
      {nullptr, nullptr, nullptr, "de_AT.UTF-8@euro", 0x0c07},
      {nullptr, nullptr, nullptr, "de_LU", 0x0407},
      {nullptr, nullptr, nullptr, "xx_YY", 0x0409},
      {nullptr, nullptr, "en_GB", "en_US", 0x0809},
      {nullptr, "fr_FR", "en_GB", "en_US", 0x040c},
      {nullptr, "", "en_GB", "en_US", 0x0809},
      {"0809", nullptr, nullptr, "en_US", 0x0809},
      {"0C0A", nullptr, nullptr, "en_US", 0x0c0a},
      {"04x7", nullptr, nullptr, "en_GB", 0x0809},
      {"409", nullptr, nullptr, "en_GB", 0x0809},
  };
  auto set = [](const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  };
  for (const Case& c : cases) {
    set("HALVORN_LANGID", c.langid);
    set("LC_ALL", c.lcAll);
    set("LC_MESSAGES", c.lcMessages);
    set("LANG", c.lang);
    EXPECT_EQ(MsgCatalog::userLanguage(), c.expected)
        << (c.langid ? c.langid : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST_F(MsgCatalogTest, BaseDirectoryIsFolderOfTheLibrary)
{
  const MsgCatalog catalog(L"raxo");
  const std::string folder = PAL::wideToUtf8Lenient(catalog.directory());
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(fs::exists(fs::path(folder) / "libpal.so"));
}

TEST_F(MsgCatalogTest, SharedCatalogueFromManyThreads)
{
  writeFile("test0409.msg", "0x1\t%1 of %2\n");
  FolderCatalog catalog(L"test", m_folder);
  std::vector<std::thread> threads;
  std::vector<int> wrong(6, 0);
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (Message(1).arg(i).arg(static_cast<int>(t)).format(catalog) !=
            std::to_wstring(i) + L" of " + std::to_wstring(t)) {
          ++wrong[t];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

TEST(MessageArgTest, FormatsArguments)
{
  struct Case {
    Message message;
    std::wstring expected;
  };
  const Case cases[] = {
      {Message(1).arg(L"ab", 5), L"   ab"},
      {Message(1).arg(L"abcdef", 3), L"abcdef"},
      {Message(1).arg(42), L"42"},
      {Message(1).arg(255, 0, 16, true), L"0xff"},
      {Message(1).arg(255, 6, 16, false), L"    ff"},
      {Message(1).arg(8, 0, 8, true), L"010"},
      {Message(1).arg(42, 0, 7, false), L"42"},
      {Message(1).arg(-1, 0, 16, false), L"ffffffff"},
      {Message(1).arg(static_cast<short>(-2), 4), L"  -2"},
      {Message(1).arg(4000000000u), L"4000000000"},
      {Message(1).arg(-1L, 0, 16, false), L"ffffffffffffffff"},
      {Message(1).arg(static_cast<long long>(-5000000000LL)), L"-5000000000"},
      {Message(1).arg(126UL, 0, 16, true), L"0x7e"},
      {Message(1).arg(3.14159265, 2, 'f'), L"3.14"},
      {Message(1).arg(3.14159265, -1, 'e'), L"3.141593e+00"},
      {Message(1).arg(3.14159265), L"3.14159"},
      {Message(1).arg(2.0, -1, 'g', 0, true), L"2.00000"},
      {Message(1).arg(2.5, 1, 'f', 6), L"   2.5"},
      {Message(1).arg(1234.4, 0, 'f'), L"1234"},
      // No argument is inf or nan: the largest finite value of the sign, and 0.
      {Message(1).arg(std::numeric_limits<double>::infinity(), 8, 'g'), L"1.7976931e+308"},
      {Message(1).arg(-std::numeric_limits<double>::infinity()), L"-1.79769e+308"},
      {Message(1).arg(std::numeric_limits<double>::quiet_NaN(), 8, 'g'), L"0"},
      {Message(1).arg(-std::numeric_limits<double>::quiet_NaN()), L"0"},
      {Message(1).arg(std::numeric_limits<double>::infinity(), 3, 'e', 0, true), L"1.798e+308"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.message.arguments().size(), 1u) << c.expected;
    EXPECT_EQ(c.message.arguments()[0], c.expected);
  }
}

// What a wide stream in the classic locale writes for a number: the reference the argument
// texts must match character for character.
template <typename T>
std::wstring streamText(T value, int width, int base, bool showBase)
{
  std::wostringstream out;
  out.imbue(std::locale::classic());
  if (width > 0) out << std::setw(width) << std::right << std::setfill(L' ');
  out << (base == 8 ? std::oct : base == 16 ? std::hex : std::dec);
  if (showBase) out << std::showbase;
  out << value;
  return out.str();
}

// What a classic-locale stream writes for a double is printf's conversion in the "C" locale
// (which tests run in): "%*.*g", "%*.*f" or "%*.*e", with "#" for showpoint.
std::wstring printfText(double value, int precision, char style, int width, bool showPoint)
{
  const std::string format = std::string("%") + (showPoint ? "#" : "") + "*.*" + style;
  char text[512];
  std::snprintf(text, sizeof text, format.c_str(), width, precision < 0 ? 6 : precision, value);
  return std::wstring(text, text + std::strlen(text));
}

TEST(MessageArgTest, IntegersAreWrittenAsTheClassicStreamWritesThem)
{
  const long long values[] = {0, 1, -1, 7, 8, 9, 15, 16, 255, -255, 4096, 2147483647, -2147483647 - 1,
                              4294967295LL, 5000000000LL, -5000000000LL, std::numeric_limits<long long>::max(),
                              std::numeric_limits<long long>::min()};
  for (long long v : values) {
    for (int base : {10, 8, 16, 7}) {
      for (int width : {0, 3, 12, 30}) {
        for (bool showBase : {false, true}) {
          SCOPED_TRACE(testing::Message() << v << " base " << base << " width " << width << " showBase " << showBase);
          const int radix = base == 8 || base == 16 ? base : 10;
          const auto i32 = static_cast<int32_t>(v);
          const auto u32 = static_cast<uint32_t>(v);
          // 32-bit values show their 32-bit pattern in octal and hexadecimal.
          const std::wstring narrow =
              radix == 10 ? streamText(i32, width, radix, showBase) : streamText(u32, width, radix, showBase);
          const std::wstring wide = radix == 10 ? streamText(v, width, radix, showBase)
                                                : streamText(static_cast<uint64_t>(v), width, radix, showBase);
          EXPECT_EQ(Message(1).arg(static_cast<int>(v), width, base, showBase).arguments()[0], narrow);
          EXPECT_EQ(Message(1).arg(u32, width, base, showBase).arguments()[0], streamText(u32, width, radix, showBase));
          EXPECT_EQ(Message(1).arg(v, width, base, showBase).arguments()[0], wide);
          EXPECT_EQ(Message(1).arg(static_cast<unsigned long long>(v), width, base, showBase).arguments()[0],
                    streamText(static_cast<uint64_t>(v), width, radix, showBase));
          const auto s16 = static_cast<short>(v);
          EXPECT_EQ(Message(1).arg(s16, width, base, showBase).arguments()[0],
                    radix == 10 ? streamText(static_cast<int32_t>(s16), width, radix, showBase)
                                : streamText(static_cast<uint32_t>(static_cast<int32_t>(s16)), width, radix, showBase));
        }
      }
    }
  }
}

TEST(MessageArgTest, DoublesAreWrittenAsTheClassicStreamWritesThem)
{
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 0.125, 2.5, 1e-5, 1e-4, 123456.0, 1234567.0,
                                445.35, 1999.992724, 1e21, 1e300, -1e300, 5e-324, 1.7976931348623157e308,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 random(24);
  for (int i = 0; i < 300; ++i) {
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-12.0, 25.0)(random));
    values.push_back((i % 2 == 0 ? 1 : -1) * magnitude * std::uniform_real_distribution<double>(1.0, 10.0)(random));
  }
  for (double v : values) {
    // Infinities and nan are written as the largest finite value of their sign and as 0.
    const double shown =
        std::isnan(v) ? 0.0 : std::isinf(v) ? std::copysign(std::numeric_limits<double>::max(), v) : v;
    for (char style : {'g', 'f', 'e'}) {
      for (int precision : {-1, 0, 1, 2, 6, 8, 12, 17, 30}) {
        for (int width : {0, 6, 40}) {
          for (bool showPoint : {false, true}) {
            SCOPED_TRACE(testing::Message() << v << " " << style << precision << " width " << width << " point "
                                            << showPoint);
            EXPECT_EQ(Message(1).arg(v, precision, style, width, showPoint).arguments()[0],
                      printfText(shown, precision, style, width, showPoint));
          }
        }
      }
    }
  }
}

TEST(MessageArgTest, InvalidStyleAppendsNothing)
{
  Message message(1);
  message.arg(L"first");
  try {
    message.arg(1.0, 2, 'x');
    FAIL() << "no exception";
  } catch (const PAL::AssertFailure& e) {
    EXPECT_EQ(e.text(), L"Assert Failure: Invalid style parameter.");
    EXPECT_EQ(e.location(), L"msgcatalog:380");
  }
  EXPECT_EQ(message.arguments().size(), 1u);
}

TEST(MessageArgTest, CopiesKeepIdAndArguments)
{
  Message original(0xC8020046);
  original.arg(L"a").arg(2);
  Message assigned;
  assigned = original;
  const Message copy(assigned);
  EXPECT_EQ(copy.id(), 0xC8020046u);
  EXPECT_EQ(copy.arguments(), (std::vector<std::wstring>{L"a", L"2"}));
}

}  // namespace
