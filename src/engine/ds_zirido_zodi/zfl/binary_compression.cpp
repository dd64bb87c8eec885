// Whole-buffer zlib compression of CBinary, through a 100000-byte work window.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "zfl/binary.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

constexpr uInt kWindow = 100000;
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

CBinary::InflateResult CBinary::Inflate(CBinary& out, uint64_t limit) const
{
  out.Clear();
  if (Bytes().empty()) return InflateResult::kNotInflatable;
  const std::unique_ptr<uint8_t[]> window(new uint8_t[kWindow]);
  const int result = inflateAll(Bytes(), out, window.get(), limit);
  if (result == Z_STREAM_END) {
    out.Seek(2, 0);
    return InflateResult::kInflated;
  }
  out.Clear();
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
