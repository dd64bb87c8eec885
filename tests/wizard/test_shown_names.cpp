// Every place the wizard shows a file name shows it one way (PAL::shownName): a byte that is no
// UTF-8 as "\xHH", a line feed and every other control escaped, a right-to-left override as
// "\u202E", a "\" as "\\", so that no two names show alike and none breaks its line or turns
// round what follows it. The places: the log (its Log page and its copy on standard error), a
// start's standard error, the job dialog's caption, the box of a drop not taken and the box of
// files a full queue refused. The log and standard error used to show every odd byte as U+FFFD
// ("caf\xE9" and "caf\xE8" alike, and alike a UTF-8 "caf<U+FFFD>") and a name's line feed as the
// ";" of a folded line break; the caption and the two boxes showed names as they were (a line
// feed made two lines there).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/application_log.h"
#include "app/command_line_file.h"
#include "app/drop_area.h"
#include "app/wizard_text.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/shown_name.h"

namespace {

struct ShownCase {
  const char* bytes;  // the name's bytes
  const char* shown;  // how every place shows it (UTF-8)
};

const ShownCase kCases[] = {
    {"caf\xE9.raw", "caf\\xE9.raw"},
    {"caf\xE8.raw", "caf\\xE8.raw"},
    {"caf\xEF\xBF\xBD.raw", "caf\xEF\xBF\xBD.raw"},
    {"a\nb.raw", "a\\x0Ab.raw"},
    {"a;b.raw", "a;b.raw"},
    {"x\xE2\x80\xAEwar.raw", "x\\u202Ewar.raw"},
    {"a\\x0A.raw", "a\\\\x0A.raw"},
    // A byte 0x85 that is no UTF-8 and the control U+0085 (C2 85) showed alike as "\x85".
    {"a\x85.raw", "a\\x85.raw"},
    {"a\xC2\x85.raw", "a\\u0085.raw"},
    {"a\xC2\x9F.raw", "a\\u009F.raw"},
    {"a\x9F.raw", "a\\x9F.raw"},
    // Characters that draw nothing: "run<U+200B>.raw" looked like "run.raw".
    {"run.raw", "run.raw"},
    {"run\xE2\x80\x8B.raw", "run\\u200B.raw"},
    {"run\xC2\xAD.raw", "run\\u00AD.raw"},
    {"\xEF\xBB\xBFrun.raw", "\\uFEFFrun.raw"},
    {"run\xE2\x81\xA0.raw", "run\\u2060.raw"},
};

std::wstring wide(const char* bytes) { return PAL::fileNameToWide(bytes); }

// A file address naming `bytes` in "/data/", every byte percent-escaped but letters and digits.
std::string fileAddress(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string address = "file:///data/";
  for (const unsigned char c : bytes) {
    if (std::isalnum(c) != 0) {
      address += static_cast<char>(c);
    } else {
      address += '%';
      address += kHex[c >> 4];
      address += kHex[c & 0xF];
    }
  }
  return address;
}

// The text of the one line `log` holds after its level tag.
std::string loggedMessage(const wizard::ApplicationLog& log) {
  const std::string text = PAL::toUtf8(log.text());
  const std::size_t tag = text.find(":INF:");
  const std::size_t end = text.find("\r\n");
  if (tag == std::string::npos || end == std::string::npos) return text;
  return text.substr(tag + 5, end - tag - 5);
}

TEST(ShownNamesTest, EveryPlaceShowsANameOneWayAndNoTwoAlike) {
  std::set<std::string> seen;
  for (const ShownCase& c : kCases) {
    const std::wstring name = wide(c.bytes);
    const std::string shown = c.shown;
    EXPECT_TRUE(seen.insert(shown).second) << shown;
    EXPECT_EQ(PAL::toUtf8(PAL::shownName(name)), shown);

    // The log, which the Log page shows and standard error copies.
    wizard::ApplicationLog log;
    log.addNaming(wizard::kLogInfo, L"Opening Datasource:/data/" + name);
    EXPECT_EQ(loggedMessage(log), "Opening Datasource:/data/" + shown);

    // A start's own message on standard error.
    EXPECT_EQ(wizard::standardErrorText(L"/data/" + name), "/data/" + shown);

    // The box of files a full queue refused.
    const std::wstring refused = wizard::refusedFilesText({L"/data/" + name}, 1, 64);
    EXPECT_NE(PAL::toUtf8(refused).find("\n" + shown), std::string::npos) << PAL::toUtf8(refused);

    // The box of a drop not taken (two items: one file at a time), and its lines in the log.
    const wizard::DropArea::Drop drop =
        wizard::DropArea::readDrop(fileAddress(c.bytes) + "\r\nhttp://example.org/x\r\n", "here");
    EXPECT_NE(PAL::toUtf8(drop.notice).find("\n/data/" + shown + "\n"), std::string::npos) << PAL::toUtf8(drop.notice);
    ASSERT_FALSE(drop.refused.empty());
    wizard::ApplicationLog dropLog;
    dropLog.addNaming(wizard::kLogInfo, drop.refused.front());
    EXPECT_EQ(loggedMessage(dropLog), "Not searched, drop one file at a time: /data/" + shown);
  }
}

// A message's own line breaks (a server's text, a box of several lines) still fold to ";".
TEST(ShownNamesTest, AMessagesOwnLineBreaksStillFold) {
  wizard::ApplicationLog log;
  log.add(wizard::kLogInfo, L"first\r\nsecond\nthird");
  EXPECT_EQ(loggedMessage(log), "first;second;third");
}

}  // namespace
