/*
 * Computes MD5 digests over data fed in pieces, and builds and checks salted password digests on
 * top of them. update collects bytes into 64-byte blocks and transform mixes each full block into
 * the state; finish pads through update itself and then reads the state out. The bit count also
 * tells how full the buffer is, so nothing else may change it.
 */
#include "security/pv_md5.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "security/pv_kernel_random.h"

namespace halvorn {

namespace {

constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The sine table of RFC 1321: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// `n` must lie between 1 and 31, as all of kShift does, because a shift by 32 is undefined.
uint32_t rotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

// Four random bytes from the kernel; the time only when the kernel cannot give them.
uint32_t randomWord() {
  uint32_t word = 0;
  if (!pv_kernel_random::fill(&word, sizeof word)) return static_cast<uint32_t>(std::time(nullptr));
  return word;
}

}  // namespace

pv_md5::pv_md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, buffer_{} {}

void pv_md5::transform(const uint8_t block[64]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    // MD5 reads words with the lowest byte first; assembling them by shifts gives the same result
    // on any machine.
    m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
           uint32_t(block[i * 4 + 3]) << 24;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  // Each 16 steps use another mixing function and another order of the message words: step 16
  // takes word 1, step 17 word 6, step 32 word 5 and step 48 word 0.
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t f = 0;
    uint32_t g = 0;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const uint32_t next = d;
    d = c;
    c = b;
    // Sums wrap modulo 2^32, as the algorithm requires. `a` must still hold its old value here, so
    // it is replaced last.
    b = b + rotateLeft(a + f + kSine[i] + m[g], kShift[i]);
    a = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void pv_md5::update(const void* data, std::size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The fill level comes from the count before this call's bytes are added, so these two lines
  // must keep their order.
  std::size_t used = static_cast<std::size_t>((bitCount_ / 8) % 64);
  bitCount_ += static_cast<uint64_t>(length) * 8;
  while (length > 0) {
    // With 60 bytes buffered and 10 given, 4 complete the block and the next round stores the
    // other 6 at the start.
    const std::size_t take = std::min<std::size_t>(64 - used, length);
    std::memcpy(buffer_ + used, bytes, take);
    used += take;
    bytes += take;
    length -= take;
    if (used == 64) {
      transform(buffer_);
      used = 0;
    }
  }
}

void pv_md5::finish(uint8_t digest[16]) {
  // The length is saved first, because the padding below goes through update and raises the count.
  const uint64_t bits = bitCount_;
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (8 * i));
  const uint8_t pad = 0x80;
  // One 0x80 byte and zeros lead up to byte 56 of a block, leaving room for the length. A 3-byte
  // message gets 52 zeros; a 60-byte one gets 59 and runs into a second block.
  update(&pad, 1);
  const uint8_t zero = 0;
  while ((bitCount_ / 8) % 64 != 56) update(&zero, 1);
  // These 8 bytes complete the block, so update runs the last transform before the state is read.
  update(length, 8);
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(state_[i / 4] >> (8 * (i % 4)));
}

std::string pv_md5::base64Encode(const uint8_t* data, std::size_t length) {
  std::string text;
  text.reserve((length + 2) / 3 * 4);
  for (std::size_t i = 0; i < length; i += 3) {
    const std::size_t left = length - i;
    // Missing bytes count as zero and their places become "=": the single byte 0x4D gives the
    // indexes 19 and 16, hence "TQ==".
    const uint32_t group = uint32_t(data[i]) << 16 | (left > 1 ? uint32_t(data[i + 1]) << 8 : 0) |
                           (left > 2 ? uint32_t(data[i + 2]) : 0);
    text += kBase64[(group >> 18) & 63];
    text += kBase64[(group >> 12) & 63];
    text += left > 1 ? kBase64[(group >> 6) & 63] : '=';
    text += left > 2 ? kBase64[group & 63] : '=';
  }
  return text;
}

std::string pv_md5::newSalt() {
  const uint32_t word = randomWord();
  const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                            static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
  // Four bytes encode to exactly 8 characters, the only length makePasswordDigest accepts as a
  // salt.
  return base64Encode(bytes, sizeof bytes);
}

std::string pv_md5::makePasswordDigest(const std::string& salt, const std::string& password) {
  const std::string used = salt.size() == 8 ? salt : newSalt();
  pv_md5 md5;
  md5.update(used.data(), used.size());
  md5.update(password.data(), password.size());
  uint8_t digest[16];
  md5.finish(digest);
  return "$1$" + used + base64Encode(digest, sizeof digest);
}

int pv_md5::checkPasswordDigest(const std::string& stored, const std::string& password) {
  if (stored.size() < 10) return 2;
  // A `stored` of 10 characters yields a 7-character salt, which is replaced by a new one; the
  // result is 35 characters long and cannot match, so the answer is 1. Comparing the whole text
  // also checks the "$1$" prefix.
  const std::string salt = stored.substr(3, 8);
  return makePasswordDigest(salt, password) == stored ? 0 : 1;
}

}  // namespace halvorn
