// MD5, base64 and the salted password digests of the security user file.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "security/pv_kernel_random.h"
#include "security/pv_md5.h"
#include "security/pv_user.h"

using halvorn::pv_md5;
using halvorn::pv_user;

namespace {

// Hashes the whole text in a single update and returns the 16 bytes as 32 lowercase hex digits,
// the form in which the expected digests are written.
std::string md5Hex(const std::string& text) {
  pv_md5 md5;
  md5.update(text.data(), text.size());
  uint8_t digest[16];
  md5.finish(digest);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : digest) {
    // The high half goes first, so the byte 0xd4 becomes "d4".
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

TEST(PasswordDigest, Md5PassesTheTestSuiteOfItsStandard) {
  // The lengths matter as well as the contents. The 62 characters of the sixth text leave too
  // little of a 64-byte block for the padding and the length, which spill into a second one; the
  // 80 characters of the last text fill more than one block by themselves.
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(md5Hex(c.text), c.digest) << "\"" << c.text << "\"";
}

TEST(PasswordDigest, Base64FillsTheLastGroup) {
  // Three bytes make four characters, and a shorter last group is filled up with "=": one byte
  // gives two characters and "==", two bytes give three and "=". The bytes 0xff 0xfe check values
  // above 127: their bits split into 63, 63 and 56, which is "//4=".
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
  for (const auto& c : cases) {
    const std::string bytes = c.bytes;
    EXPECT_EQ(pv_md5::base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), c.text);
  }
}

TEST(PasswordDigest, KnownSaltGivesTheKnownDigest) {
  // A fixed salt makes the result repeatable. The salt stands in the output unchanged, between
  // "$1$" and the encoded digest, where validation can find it again.
  EXPECT_EQ(pv_md5::makePasswordDigest("OTAAAA==", "secret"), "$1$OTAAAA==hTLMcvtE4+i6EBoyzaPm1w==");
}

TEST(PasswordDigest, SetPasswordStoresASaltedDigestWithAFreshSalt) {
  pv_user first;
  pv_user second;
  first.setPassword("secret");
  second.setPassword("secret");
  for (const pv_user* user : {&first, &second}) {
    const std::string digest = user->getEncryptedPassword();
    // The length is 3 for "$1$", 8 for the salt and 24 for 16 bytes in base64. It is asserted
    // because substr(33) would throw on a text shorter than that.
    ASSERT_EQ(digest.size(), 35u);
    EXPECT_EQ(digest.substr(0, 3), "$1$");
    EXPECT_EQ(digest.substr(9, 2), "==");
    EXPECT_EQ(digest.substr(33), "==");
    // Starts at a value that is not expected back, so the check also proves that the code was set.
    int code = -1;
    EXPECT_TRUE(user->validatePassword("secret", code));
    EXPECT_EQ(code, 0);
  }
  // Set within the same second, the two passwords still get different salts.
  EXPECT_NE(first.getEncryptedPassword().substr(3, 8), second.getEncryptedPassword().substr(3, 8));

  first.setPassword("");
  EXPECT_EQ(first.getEncryptedPassword(), "");
}

TEST(PasswordDigest, ValidatePasswordGivesItsCode) {
  // Code 1 is a password that does not match, and code 2 a stored text too short to be compared.
  // The limit lies between the 9 characters of "$1$OTAAAA" and the 10 of the case after it.
  const struct {
    const char* stored;
    const char* password;
    bool accepted;
    int code;
  } cases[] = {
      {"$1$OTAAAA==hTLMcvtE4+i6EBoyzaPm1w==", "secret", true, 0},
      {"$1$OTAAAA==hTLMcvtE4+i6EBoyzaPm1w==", "Secret", false, 1},
      {"$1$OTAAAA", "secret", false, 2},
      {"$1$OTAAAA=", "secret", false, 1},
      {"", "anything", true, 0},
  };
  for (const auto& c : cases) {
    pv_user user;
    // Stores the text as given, without digesting it, which lets malformed digests be tried.
    user.setEncryptedPassword(c.stored);
    int code = -1;
    EXPECT_EQ(user.validatePassword(c.password, code), c.accepted) << c.stored;
    EXPECT_EQ(code, c.code) << c.stored;
  }
}

TEST(PasswordDigest, ExpiryFollowsTheClock) {
  const int32_t now = static_cast<int32_t>(std::time(nullptr));
  // An expiry of 0 means that the password does not expire, whereas 1 is an ordinary moment long
  // past. The hour on either side of now leaves room for the time the test itself takes.
  const struct {
    int32_t expiry;
    bool expired;
  } cases[] = {{0, false}, {1, true}, {now - 3600, true}, {now + 3600, false}};
  for (const auto& c : cases) {
    pv_user user;
    user.setPasswordExpiry(c.expiry);
    EXPECT_EQ(user.hasPasswordExpired(), c.expired) << c.expiry;
  }
}

TEST(PasswordDigest, ConstructorDigestsThePassword) {
  // The constructor takes the plain password, unlike setEncryptedPassword(), and must not keep it
  // as its stored form.
  const pv_user user(7, "bob", "pw12345", 0, "Bob B", "bob@example.org", pv_user::USER_NORMAL, true);
  int code = -1;
  EXPECT_TRUE(user.validatePassword("pw12345", code));
  EXPECT_NE(user.getEncryptedPassword(), "pw12345");
  EXPECT_EQ(user.getFullName(), "Bob B");
}

}  // namespace

namespace {

TEST(KernelRandom, WritesOneHundredTwentyEightBitsInDecimal) {
  // The first word is the most significant: a 1 in the third word counts 2^32, hence 4294967296.
  // All bits set give 2^128 - 1, the longest text. No leading zeros are written, but zero itself
  // still gives one digit.
  const struct {
    uint32_t words[4];
    const char* text;
  } cases[] = {
      {{0, 0, 0, 0}, "0"},
      {{0, 0, 0, 10}, "10"},
      {{0, 0, 1, 0}, "4294967296"},
      {{0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu}, "340282366920938463463374607431768211455"},
  };
  for (const auto& c : cases) EXPECT_EQ(halvorn::pv_kernel_random::decimalText128(c.words), c.text);

  const std::string first = halvorn::pv_kernel_random::decimalNumber128();
  const std::string second = halvorn::pv_kernel_random::decimalNumber128();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos);
  // Two equal draws of 128 random bits are too unlikely to make this check fail by chance.
  EXPECT_NE(first, second);
}

}  // namespace
