#include "platform/http/url_masking.h"

#include <gtest/gtest.h>

namespace {

using plat::http::maskSecret;
using plat::http::maskUrlSecrets;

TEST(UrlMasking, SecretsAreShortenedNeverWhole) {
  EXPECT_EQ(maskSecret("0123456789abcdef"), "0123...");
  EXPECT_EQ(maskSecret("short"), "...");
  EXPECT_EQ(maskSecret(""), "...");
}

TEST(UrlMasking, SecretsAreCutBetweenCharacters) {
  struct Case {
    const char* secret;
    const char* masked;
  } cases[] = {
      // "a" and four e-acute: five characters in nine bytes, too short to show any of it.
      {"a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "..."},
      // Nine two-byte characters keep their first four whole.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9..."},
      // A four-byte character at the cut stays whole.
      {"abc\xF0\x9F\x98\x80" "defgh", "abc\xF0\x9F\x98\x80..."},
      // Bytes that are no UTF-8 count one character each.
      {"a\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9", "a\xE9\xE9\xE9..."},
  };
  for (const Case& c : cases) EXPECT_EQ(maskSecret(c.secret), c.masked) << c.secret;
}

TEST(UrlMasking, UrlsLoseTheirSecrets) {
  struct Case {
    const char* url;
    const char* masked;
  } cases[] = {
      {"http://h/cgi/get_params.pl?Show=PV_ENZYMES&sessionID=ABCDEFGHIJKLMNOP",
       "http://h/cgi/get_params.pl?Show=PV_ENZYMES&sessionID=ABCD..."},
      {"http://h/x?SESSIONID=abc&a=b", "http://h/x?SESSIONID=...&a=b"},
      {"http://user:secret@h:8080/cgi/", "http://user:***@h:8080/cgi/"},
      {"http://user@h/cgi/", "http://user@h/cgi/"},
      {"https://h/login.pl?action=login&username=u&password=pw", "https://h/login.pl?action=login&username=u&password=***"},
      {"http://h/a@b", "http://h/a@b"},
      {"http://h/x?sessionID=0123456789#frag", "http://h/x?sessionID=0123...#frag"},
      {"not a url", "not a url"},
      {"http://u:pa?ss@h/x", "http://u:***@h/x"},
      {"http://u:pa#ss@h/x", "http://u:***@h/x"},
      {"http://u?x:pw@h/x?password=1", "http://u?x:***@h/x?password=***"},
      {"http://u:p@ss@h", "http://u:***@h"},
  };
  for (const Case& c : cases) EXPECT_EQ(maskUrlSecrets(c.url), c.masked) << c.url;
}

}  // namespace
