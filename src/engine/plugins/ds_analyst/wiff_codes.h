#pragma once
// Result codes of the WIFF reader, and the general failure codes it passes on.

#include <cstdint>

namespace raxoeng {
namespace wiff {

constexpr int32_t code(uint32_t value) { return static_cast<int32_t>(value); }

constexpr int32_t kOk = 0;
constexpr int32_t kNotAnalystFile = code(0x80001000);
constexpr int32_t kNotWiffFile = code(0x80001001);
constexpr int32_t kNoMassSpecData = code(0x80001002);
constexpr int32_t kUnknownScanFile = code(0x80001003);
constexpr int32_t kNoScanFile = code(0x80001004);
constexpr int32_t kScanReadError = code(0x80001005);
constexpr int32_t kUnsupportedScanFormat = code(0x80001006);
// A method of MRM experiments (transitions instead of mass ranges): its samples hold no
// spectra.
constexpr int32_t kMrmMethod = code(0x80001007);
// The path names no file.
constexpr int32_t kFileNotFound = code(0x80001008);
// The path names the companion scan file ("<name>.wiff.scan") instead of the WIFF file.
constexpr int32_t kScanFileGiven = code(0x80001009);

// A read that returned fewer bytes than asked for, or a value that the file cannot hold.
constexpr int32_t kResultFail = code(0x80004005);
// A stream asked from a storage that could not be opened.
constexpr int32_t kResultPointer = code(0x80004003);

}  // namespace wiff
}  // namespace raxoeng
