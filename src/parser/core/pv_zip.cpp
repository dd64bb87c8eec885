/*
 * Converts a byte buffer between its plain form and a length header followed by a zlib stream, and
 * keeps both forms side by side. The constructors that take data go through convert, which picks
 * zip or unzip and turns a failed allocation into an error entry. unzip checks the stated length
 * before any output is made, lets inflateInto restore the stream and translates its zlib code into
 * an error number. The getters only copy what the vectors hold, which after a failure can be
 * nothing or just a part.
 */
#include "core/pv_zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace halvorn {
namespace {

constexpr std::size_t kHeaderLength = 4;
// Output grows by this step, so a header that states a large length costs no memory until the
// stream really delivers the data.
constexpr std::size_t kInflateChunk = 256 * 1024;

uint32_t readLittleEndian32(const unsigned char* bytes) {
  // The bytes 10 27 00 00 (hexadecimal) give 0x2710 = 10000. Each byte is widened to unsigned
  // before the shift, since shifting a promoted signed int by 24 could reach its sign bit.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void writeLittleEndian32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// `length` must not exceed the size of `source`: only the room in `dest` is checked here. A null
// `dest` copies nothing and gives 0.
uint32_t copyOut(const std::vector<unsigned char>& source, uint32_t length, unsigned char* dest,
                 uint32_t destLength) {
  if (dest == nullptr) return 0;
  const uint32_t count = std::min(length, destLength);
  if (count > 0) std::memcpy(dest, source.data(), count);
  return count;
}

// inflate's answer when the output is full: is there more to come?
int probeForMoreOutput(z_stream& stream) {
  unsigned char probe = 0;
  while (true) {
    // One spare byte settles the question: if inflate fills it, there is more data than stated.
    // Z_OK with the byte still free only means that the end of the stream has not been reached
    // yet, so inflate is asked again.
    stream.next_out = &probe;
    stream.avail_out = 1;
    const int rc = inflate(&stream, Z_NO_FLUSH);
    if (stream.avail_out == 0) return Z_BUF_ERROR;  // the data is longer than stated
    if (rc == Z_STREAM_END) return Z_STREAM_END;
    if (rc == Z_BUF_ERROR) return Z_DATA_ERROR;     // the stream is cut short
    if (rc != Z_OK) return rc;
  }
}

}  // namespace

pv_zip::pv_zip(bool isZipped, const unsigned char* data, uint32_t length) {
  convert(isZipped, data, data == nullptr ? 0 : length);
}

pv_zip::pv_zip(bool isZipped, const std::string& data) {
  convert(isZipped, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

void pv_zip::convert(bool isZipped, const unsigned char* data, std::size_t length) {
  try {
    if (isZipped)
      unzip(data, length);
    else
      zip(data, length);
  } catch (const std::bad_alloc&) {
    // Buffers of up to the largest plain length are made here: running out of memory is
    // an error of this object, never an exception for the caller.
    errs_.setError(5889);
  }
}

pv_zip::pv_zip(const pv_zip& other) : pv_errors() { copyFrom(&other); }

pv_zip::~pv_zip() = default;

void pv_zip::copyFrom(const pv_zip* other) {
  if (other == nullptr || other == this) return;
  unzippedLength_ = other->unzippedLength_;
  zippedLength_ = other->zippedLength_;
  unzipped_ = other->unzipped_;
  zipped_ = other->zipped_;
}

void pv_zip::zip(const unsigned char* data, std::size_t length) {
  if (length > kMaxUnzippedLength) {
    errs_.setError(5894, static_cast<unsigned long>(length), static_cast<unsigned long>(kMaxUnzippedLength));
    return;
  }
  if (length == 0) {
    errs_.setError(5895);
    return;
  }
  // The plain form is kept before compressing, so it stays readable even when compress2 fails.
  unzipped_.assign(data, data + length);
  unzippedLength_ = static_cast<uint32_t>(length);

  // compressBound is zlib's worst case for compress2, and the larger value is taken so the room
  // never falls below it. For 1000 bytes the first term is 1000 + 100 + 12 = 1112.
  const uLong capacity = std::max<uLong>(length + length / 10 + 12, compressBound(length));
  zipped_.assign(kHeaderLength + capacity, 0);
  uLongf streamLength = capacity;
  const int rc = compress2(zipped_.data() + kHeaderLength, &streamLength, data, length, Z_DEFAULT_COMPRESSION);
  if (rc == Z_BUF_ERROR)
    errs_.setError(5890, static_cast<unsigned long>(unzippedLength_));
  else if (rc == Z_MEM_ERROR)
    errs_.setError(5889);
  else if (rc != Z_OK)
    errs_.setError(5892);
  // After a failure only the four header bytes remain as the compressed form.
  if (rc != Z_OK) streamLength = 0;

  // compress2 has replaced the capacity in streamLength by the bytes really written. A stream of
  // 700 bytes gives a length of 704, and the resize drops the unused rest.
  zippedLength_ = static_cast<uint32_t>(streamLength + kHeaderLength);
  zipped_.resize(zippedLength_);
  writeLittleEndian32(zipped_.data(), unzippedLength_);
}

void pv_zip::unzip(const unsigned char* data, std::size_t length) {
  // Input with nothing after the header leaves both forms empty and records no error.
  if (length <= kHeaderLength) return;
  if (length > UINT32_MAX) {
    errs_.setError(5891);
    return;
  }
  zipped_.assign(data, data + length);
  zippedLength_ = static_cast<uint32_t>(length);

  const uint32_t expected = readLittleEndian32(data);
  // The header is input like the rest, so its length is held to the same limit as zip's before it
  // is used as the bound for the output.
  if (expected > kMaxUnzippedLength) {
    errs_.setError(5891);
    return;
  }
  const int rc = inflateInto(data + kHeaderLength, length - kHeaderLength, expected);
  if (rc == Z_BUF_ERROR)
    errs_.setError(5890, static_cast<unsigned long>(expected));
  else if (rc == Z_MEM_ERROR)
    errs_.setError(5889);
  else if (rc == Z_DATA_ERROR)
    errs_.setError(5891);
  else if (rc != Z_OK)
    errs_.setError(5892);
  // Only data shorter than stated gets here, as longer data has already come back as Z_BUF_ERROR.
  // A header of 100 with 60 bytes restored records 5893 with both numbers, and the 60 bytes are
  // kept.
  if (rc == Z_OK && unzippedLength_ != expected)
    errs_.setError(5893, static_cast<unsigned>(expected), static_cast<unsigned long>(unzippedLength_));
}

// Restores the zlib stream into unzipped_, which grows as the data comes and never past
// `expected` bytes. Answers as zlib's one-call uncompress does: Z_OK, Z_BUF_ERROR when the
// data is longer than expected, Z_DATA_ERROR for a bad or cut stream, Z_MEM_ERROR.
int pv_zip::inflateInto(const unsigned char* streamBytes, std::size_t streamLength, uint32_t expected) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return Z_MEM_ERROR;
  stream.next_in = const_cast<Bytef*>(streamBytes);
  // The cast loses nothing, because unzip has refused lengths above UINT32_MAX.
  stream.avail_in = static_cast<uInt>(streamLength);

  std::vector<unsigned char> out;
  std::size_t produced = 0;
  int rc = Z_OK;
  while (true) {
    if (produced == out.size()) {
      // The output is as large as stated, so it must not grow further and the probe decides how
      // the stream ends. With a stated length of 0 this happens before the first ordinary inflate
      // call.
      if (out.size() == expected) {
        rc = probeForMoreOutput(stream);
        break;
      }
      // For 600000 expected bytes the sizes are 262144, 524288 and then 600000.
      out.resize(std::min<std::size_t>(expected, out.size() + kInflateChunk));
    }
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(out.size() - produced);
    rc = inflate(&stream, Z_NO_FLUSH);
    produced = out.size() - stream.avail_out;
    if (rc == Z_STREAM_END) break;
    // Z_NEED_DICT is a positive code, not an error to zlib, but no dictionary is ever supplied
    // here, so the stream cannot be restored.
    if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
    if (rc == Z_BUF_ERROR && stream.avail_in == 0) rc = Z_DATA_ERROR;  // cut short
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
  }
  inflateEnd(&stream);
  // What was restored before an error is kept too, cut to the bytes really produced.
  out.resize(produced);
  unzipped_ = std::move(out);
  unzippedLength_ = static_cast<uint32_t>(produced);
  return rc == Z_STREAM_END ? Z_OK : rc;
}

uint32_t pv_zip::getZipped(unsigned char* dest, uint32_t destLength) const {
  return copyOut(zipped_, zippedLength_, dest, destLength);
}

std::string pv_zip::getZipped() const {
  return std::string(reinterpret_cast<const char*>(zipped_.data()), zipped_.size());
}

uint32_t pv_zip::getUnZipped(unsigned char* dest, uint32_t destLength) const {
  return copyOut(unzipped_, unzippedLength_, dest, destLength);
}

std::string pv_zip::getUnZipped() const {
  return std::string(reinterpret_cast<const char*>(unzipped_.data()), unzipped_.size());
}

uint32_t pv_zip::getZippedLen() const { return zippedLength_; }
uint32_t pv_zip::getUnZippedLen() const { return unzippedLength_; }

}  // namespace halvorn
