/*
 * Checks that GUID formatting, parsing, comparison, hashing and generation agree with one another.
 * Formatting is pinned to literal text, parsing is compared with the same sample value, and the
 * last test sends generated values through both. The set checks lean on GUID's less-than, equality
 * and std::hash.
 */
#include "platform/win/guid.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace {

// All sixteen bytes differ, so a swapped byte or a misplaced field changes the text.
const GUID kSample = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};

TEST(Guid, FormatsBracedUpperCase) {
  EXPECT_EQ(win::formatGuid(kSample), "{0123ABCD-4567-89EF-FEDC-BA9876543210}");
  EXPECT_EQ(win::formatGuidWide(kSample), L"{0123ABCD-4567-89EF-FEDC-BA9876543210}");
  EXPECT_EQ(win::formatGuid(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, ParsesAcceptedForms) {
  const char* accepted[] = {
      "{0123ABCD-4567-89EF-FEDC-BA9876543210}",
      "{0123abcd-4567-89ef-fedc-ba9876543210}",
      "0123ABCD-4567-89EF-FEDC-BA9876543210",
      "0123abCD-4567-89eF-FEdc-BA9876543210",
  };
  for (const char* text : accepted) {
    GUID g{};
    ASSERT_TRUE(win::parseGuid(std::string_view(text), g)) << text;
    EXPECT_EQ(g, kSample) << text;
  }
  GUID w{};
  ASSERT_TRUE(win::parseGuid(std::wstring_view(L"{0123abcd-4567-89ef-fedc-ba9876543210}"), w));
  EXPECT_EQ(w, kSample);
}

TEST(Guid, RejectsMalformedTextAndLeavesOutputUntouched) {
  const char* rejected[] = {
      "",
      "{}",
      "{",
      "}",
      "{0123ABCD-4567-89EF-FEDC-BA9876543210",
      "0123ABCD-4567-89EF-FEDC-BA9876543210}",
      "{0123ABCD-4567-89EF-FEDC-BA987654321}",
      "{0123ABCD-4567-89EF-FEDC-BA98765432100}",
      "{0123ABCD-4567-89EF-FEDCBA9876543210-}",
      "{0123ABCD_4567-89EF-FEDC-BA9876543210}",
      "{0123ABCG-4567-89EF-FEDC-BA9876543210}",
      " {0123ABCD-4567-89EF-FEDC-BA9876543210}",
      "{0123ABCD-4567-89EF-FEDC-BA9876543210} ",
      "{ 123ABCD-4567-89EF-FEDC-BA9876543210}",
      "{+123ABCD-4567-89EF-FEDC-BA9876543210}",
      "(0123ABCD-4567-89EF-FEDC-BA9876543210)",
      "{{0123ABCD-4567-89EF-FEDC-BA98765432}}",
  };
  for (const char* text : rejected) {
    GUID g = kSample;
    EXPECT_FALSE(win::parseGuid(std::string_view(text), g)) << text;
    EXPECT_EQ(g, kSample) << text;
  }
  GUID w = GUID_NULL;
  // A wide character whose low byte is a hex digit must not pass as one.
  std::wstring wide = L"{0123ABCD-4567-89EF-FEDC-BA9876543210}";
  // Cut to eight bits, 0x0130 is 0x30, the '0' that stood here, so a parser that narrowed first
  // would accept the whole text.
  wide[1] = static_cast<wchar_t>(0x0130);
  EXPECT_FALSE(win::parseGuid(std::wstring_view(wide), w));
}

TEST(Guid, OrderingAndHashing) {
  GUID a = kSample, b = kSample;
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a < b);
  // Raises only the last byte, 0x10 to 0x11, so the comparison has to run to the end of Data4 to
  // tell the two apart.
  b.Data4[7] = 0x11;
  EXPECT_NE(a, b);
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  GUID c = kSample;
  c.Data1 = 0x01000000;   // smaller Data1 wins over larger later fields
  EXPECT_TRUE(c < a);
  std::set<GUID> ordered{a, b, c, a};
  EXPECT_EQ(ordered.size(), 3u);
  std::unordered_set<GUID> hashed{a, b, c, a};
  EXPECT_EQ(hashed.size(), 3u);
  // Equal values must hash alike, or the unordered set could keep both copies of a.
  EXPECT_EQ(std::hash<GUID>{}(a), std::hash<GUID>{}(kSample));
}

TEST(Guid, NewGuidsAreRandomVersion4AndRoundTrip) {
  std::set<GUID> seen;
  for (int i = 0; i < 100; ++i) {
    GUID g = win::newGuid();
    EXPECT_EQ(g.Data3 >> 12, 4);           // version 4
    // The mask keeps the top two bits, which must be 10; the other six may hold anything.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);    // RFC 4122 variant
    GUID back{};
    ASSERT_TRUE(win::parseGuid(win::formatGuid(g), back));
    EXPECT_EQ(back, g);
    seen.insert(g);
  }
  // Version 4 leaves 122 random bits, so a repeat among 100 values points to the generator, not to
  // chance.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
