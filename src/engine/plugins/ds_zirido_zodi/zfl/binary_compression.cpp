// Whole-buffer zlib compression of CBinary, through a 100000-byte work window.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "zfl/binary.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

constexpr uInt kWindow = 100000;
// The least room an inflation starts with; it doubles from there as the result needs.
constexpr uint64_t kFirstInflation = 16u << 10;
// zlib counts input in 32-bit units; larger buffers are fed in pieces of this size.
constexpr size_t kInputPiece = size_t{1} << 30;

// Hands the stream its next piece of input once it has used up the last one.
void feedInput(z_stream& stream, const uint8_t*& next, const uint8_t* end)
{
  if (stream.avail_in != 0 || next == end) return;
  const size_t piece = std::min<size_t>(kInputPiece, static_cast<size_t>(end - next));
  stream.next_in = const_cast<Bytef*>(next);
  stream.avail_in = static_cast<uInt>(piece);
  next += piece;
}

// Runs `source` through `step` (inflate or deflate) window by window, appending what each call
// produces, for as long as the step answers Z_OK; returns the last answer (Z_STREAM_END when
// the stream ended properly). `step` learns whether all input has been handed over.
// A result past `limit` bytes stops the run with Z_MEM_ERROR.
template <typename Step>
int pump(z_stream& stream, const std::vector<uint8_t>& source, CBinary& out, uint8_t* window, Step step,
         uint64_t limit = UINT64_MAX)
{
  const uint8_t* next = source.data();
  const uint8_t* end = next + source.size();
  int result = Z_OK;
  do {
    feedInput(stream, next, end);
    stream.next_out = window;
    stream.avail_out = kWindow;
    result = step(stream, next == end && stream.avail_in == 0);
    if (result != Z_OK && result != Z_STREAM_END) break;
    const size_t produced = kWindow - stream.avail_out;
    if (out.GetSize() + produced > limit) return Z_MEM_ERROR;
    out.Append(window, produced);
  } while (result == Z_OK);
  return result;
}

int inflateAll(const std::vector<uint8_t>& source, CBinary& out, uint8_t* window, uint64_t limit)
{
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return Z_STREAM_ERROR;
  const int result =
      pump(stream, source, out, window, [](z_stream& s, bool) { return inflate(&s, Z_NO_FLUSH); }, limit);
  inflateEnd(&stream);
  return result;
}

// Inflates `source` straight into `bytes`, growing it by doubling from four times the input,
// so that no window is copied out; the first `used` bytes are the result. A result past
// `limit` bytes stops with Z_MEM_ERROR.
int inflateInto(const std::vector<uint8_t>& source, std::vector<uint8_t>& bytes, uint64_t& used, uint64_t limit,
                bool checkTrailer)
{
  z_stream stream{};
  const uint8_t* next = source.data();
  const uint8_t* end = next + source.size();
  if (checkTrailer) {
    if (inflateInit(&stream) != Z_OK) return Z_STREAM_ERROR;
  } else {
    // The two-byte zlib header is checked here and the deflate data behind it inflated raw,
    // so that zlib computes no Adler-32 over the result; the trailer is not read.
    if (source.size() < 2) return Z_DATA_ERROR;
    const unsigned method = source[0] & 0x0F;
    const unsigned windowBits = (source[0] >> 4) + 8;
    const bool presetDictionary = (source[1] & 0x20) != 0;
    if (method != Z_DEFLATED || windowBits > MAX_WBITS || (source[0] * 256u + source[1]) % 31 != 0 || presetDictionary)
      return Z_DATA_ERROR;
    if (inflateInit2(&stream, -static_cast<int>(windowBits)) != Z_OK) return Z_STREAM_ERROR;
    next += 2;
  }
  // One byte of room past the limit tells a stream that ends at the limit from a longer one.
  const uint64_t most = limit == UINT64_MAX ? limit : limit + 1;
  used = 0;
  const uint64_t first = std::min<uint64_t>(most, std::max<uint64_t>(kFirstInflation, uint64_t{4} * source.size()));
  if (bytes.size() < first) bytes.resize(static_cast<size_t>(first));
  int result = Z_OK;
  while (result == Z_OK) {
    uint64_t room = std::min<uint64_t>(bytes.size(), most) - used;
    if (room == 0) {
      if (used >= most) {
        result = Z_MEM_ERROR;
        break;
      }
      bytes.resize(static_cast<size_t>(std::min<uint64_t>(most, 2 * used)));
      room = bytes.size() - used;
    }
    feedInput(stream, next, end);
    const auto given = static_cast<uInt>(std::min<uint64_t>(room, UINT_MAX));
    stream.next_out = bytes.data() + used;
    stream.avail_out = given;
    result = inflate(&stream, Z_NO_FLUSH);
    used += given - stream.avail_out;
  }
  inflateEnd(&stream);
  if (used > limit) result = Z_MEM_ERROR;
  return result;
}

int deflateAll(const std::vector<uint8_t>& source, CBinary& out, uint8_t* window, int level)
{
  z_stream stream{};
  if (deflateInit(&stream, level) != Z_OK) return Z_STREAM_ERROR;
  const int result = pump(stream, source, out, window,
                          [](z_stream& s, bool allInput) { return deflate(&s, allInput ? Z_FINISH : Z_NO_FLUSH); });
  deflateEnd(&stream);
  return result;
}

}  // namespace

bool CBinary::Uncompress(CBinary& out) const { return Uncompress(out, UINT64_MAX); }

bool CBinary::Uncompress(CBinary& out, uint64_t limit) const
{
  out.Clear();
  if (Bytes().empty()) {
    out = *this;
    return false;
  }
  const std::unique_ptr<uint8_t[]> window(new uint8_t[kWindow]);
  if (inflateAll(Bytes(), out, window.get(), limit) == Z_STREAM_END) {
    out.Seek(2, 0);
    return true;
  }
  out = *this;
  return false;
}

CBinary::InflateResult CBinary::Inflate(CBinary& out, uint64_t limit, bool checkTrailer) const
{
  out.Clear();
  if (Bytes().empty()) return InflateResult::kNotInflatable;
  // The result is inflated into the buffer that `out` keeps: it is never copied afterwards.
  std::vector<uint8_t> bytes;
  uint64_t used = 0;
  const int result = inflateInto(Bytes(), bytes, used, limit, checkTrailer);
  if (result == Z_STREAM_END) {
    bytes.resize(static_cast<size_t>(used));
    // A buffer grown well past its result (up to twice, by the doubling) is trimmed once, so
    // that a block kept for long holds no more than it needs.
    if (bytes.capacity() - bytes.size() > bytes.size() / 4) bytes.shrink_to_fit();
    out.Assign(std::move(bytes));
    return InflateResult::kInflated;
  }
  return result == Z_MEM_ERROR ? InflateResult::kTooLarge : InflateResult::kNotInflatable;
}

bool CBinary::Compress(CBinary& out, int level) const
{
  out.Clear();
  if (Bytes().empty()) {
    out = *this;
    return false;
  }
  const std::unique_ptr<uint8_t[]> window(new uint8_t[kWindow]);
  if (deflateAll(Bytes(), out, window.get(), level) == Z_STREAM_END) {
    out.Seek(2, 0);
    return true;
  }
  out = *this;
  return false;
}

}  // namespace ZDAL::ZFL::GENERIC
