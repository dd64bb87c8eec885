#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace halvorn {

// Unpredictable numbers from the kernel's random source, for password salts and session
// numbers.
namespace pv_kernel_random {

// Fills `length` bytes; false when the kernel cannot give them.
bool fill(void* bytes, std::size_t length);
// A 128-bit random number written as decimal digits (no leading zeros); empty when the
// kernel cannot give one.
std::string decimalNumber128();
// The decimal digits of the 128-bit number whose 32-bit words are given most significant first.
std::string decimalText128(const uint32_t words[4]);

}  // namespace pv_kernel_random
}  // namespace halvorn
