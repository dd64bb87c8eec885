#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace halvorn {

// MD5 (RFC 1321) with standard base64, and the password digests of the security user file:
// "$1$", an 8-character salt, then the base64 text of one MD5 pass over the salt's bytes
// followed by the password's bytes (35 characters in all). The format is kept for the sake
// of stored user files; new salts come from the kernel's random source.
class pv_md5 {
 public:
  pv_md5();

  void update(const void* data, std::size_t length);
  // Ends the digest; the object must be reset (a new object) before it is used again.
  void finish(uint8_t digest[16]);

  // Standard base64 text of the bytes, "=" filling the last group.
  static std::string base64Encode(const uint8_t* data, std::size_t length);
  // The 35-character digest of `password`; a salt of exactly 8 characters is used as it is,
  // any other salt is replaced by a new random one.
  static std::string makePasswordDigest(const std::string& salt, const std::string& password);
  // 0 when `password` matches `stored`, 1 when it does not, 2 when `stored` is shorter
  // than 10 characters.
  static int checkPasswordDigest(const std::string& stored, const std::string& password);

 private:
  void transform(const uint8_t block[64]);
  static std::string newSalt();

  uint32_t state_[4];
  uint64_t bitCount_ = 0;
  uint8_t buffer_[64];
};

}  // namespace halvorn
