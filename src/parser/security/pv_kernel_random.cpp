/*
 * Draws random bytes from the kernel and renders 128-bit numbers as decimal text.
 */
#include "security/pv_kernel_random.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace halvorn {
namespace pv_kernel_random {

bool fill(void* bytes, std::size_t length) {
  uint8_t* out = static_cast<uint8_t*>(bytes);
  std::size_t have = 0;
  while (have < length) {
    // The kernel may deliver fewer bytes than asked, so the loop continues behind those it has; a
    // call interrupted by a signal is repeated.
    const ssize_t got = ::getrandom(out + have, length - have, 0);
    if (got > 0) {
      have += static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

std::string decimalNumber128() {
  uint32_t words[4];
  if (!fill(words, sizeof words)) return "";
  return decimalText128(words);
}

std::string decimalText128(const uint32_t number[4]) {
  // Long division by 10, one digit at a time, least significant digit first.
  uint32_t words[4] = {number[0], number[1], number[2], number[3]};
  std::string digits;
  bool zero = false;
  while (!zero) {
    uint64_t remainder = 0;
    zero = true;
    for (uint32_t& word : words) {
      // The remainder is below 10, so the quotient fits 32 bits. For the words 0, 0, 1, 0
      // (4294967296) the first pass yields the digit 6 and leaves 429496729.
      const uint64_t value = (remainder << 32) | word;
      word = static_cast<uint32_t>(value / 10);
      remainder = value % 10;
      if (word != 0) zero = false;
    }
    digits += static_cast<char>('0' + remainder);
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace pv_kernel_random
}  // namespace halvorn
