#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/pv_errors.h"

namespace halvorn {

// A buffer in the library's compressed form and in plain form, made in one step at
// construction: either compressed from plain data or restored from the compressed form.
//
// Compressed form: the plain length as unsigned 32-bit little-endian, then the zlib stream
// (default level) of the plain data. Plain data of at most 104857600 bytes is handled.
// Failures are recorded in the error list (5889 to 5895); callers check isValid before
// using the buffers. Restoring never allocates more than the stated plain length.
class pv_zip : public pv_errors {
 public:
  static constexpr uint32_t kMaxUnzippedLength = 104857600;

  // `isZipped` true: `data` is in the compressed form and is restored; false: it is compressed.
  pv_zip(bool isZipped, const unsigned char* data, uint32_t length);
  pv_zip(bool isZipped, const std::string& data);
  // Copies both forms; the copy starts with an empty error list.
  pv_zip(const pv_zip& other);
  pv_zip& operator=(const pv_zip& other) = delete;
  ~pv_zip() override;

  // Copies both forms; this object's error list stays as it is.
  void copyFrom(const pv_zip* other);

  // Copies the first min(length, destLength) bytes of the compressed form; returns that count.
  uint32_t getZipped(unsigned char* dest, uint32_t destLength) const;
  std::string getZipped() const;
  uint32_t getUnZipped(unsigned char* dest, uint32_t destLength) const;
  std::string getUnZipped() const;
  uint32_t getZippedLen() const;
  uint32_t getUnZippedLen() const;

 private:
  void convert(bool isZipped, const unsigned char* data, std::size_t length);
  void zip(const unsigned char* data, std::size_t length);
  void unzip(const unsigned char* data, std::size_t length);
  int inflateInto(const unsigned char* stream, std::size_t streamLength, uint32_t expected);

  uint32_t unzippedLength_ = 0;
  uint32_t zippedLength_ = 0;  // header included
  std::vector<unsigned char> unzipped_;
  std::vector<unsigned char> zipped_;
};

}  // namespace halvorn
