// A fake external compressor for the tests: "decompresses" Int32 data by reading the input
// as little-endian 32-bit values and "compresses" by writing them back. Variants, chosen at
// build time, leave out entries or fail on purpose:
//   FAKE_NO_CREATE      no ZDalCompressor_Create entry
//   FAKE_NULL_CREATE    ZDalCompressor_Create gives no compressor
//   FAKE_NO_COMPRESS    no compress entries
//   FAKE_REAL32         also Real32 entries: little-endian single-precision values as they are
// Every variant's Real64 decompression reports failure, and its UInt32 decompression gives
// a count without values, so that the caller's checks show.

#include <cstring>
#include <vector>

#include "aida/compressor_entry_points.h"

namespace {

struct FakeCompressor {
  std::vector<int32_t> values;
  std::vector<float> reals;
  std::vector<uint8_t> bytes;
};

// The values of `input` taken as they are stored, kept in `store` for the caller.
template <typename T>
int Decode(std::vector<T>& store, const uint8_t* input, size_t inputBytes, const T** output, size_t* outputCount)
{
  store.assign(inputBytes / sizeof(T), T());
  if (!store.empty()) std::memcpy(store.data(), input, store.size() * sizeof(T));
  *output = store.data();
  *outputCount = store.size();
  return 1;
}

// The bytes of `input` as they are stored, kept in `store` for the caller.
template <typename T>
int Encode(std::vector<uint8_t>& store, const T* input, size_t inputCount, const uint8_t** output, size_t* outputBytes)
{
  const auto* bytes = reinterpret_cast<const uint8_t*>(input);
  store.assign(bytes, bytes + inputCount * sizeof(T));
  *output = store.data();
  *outputBytes = store.size();
  return 1;
}

}  // namespace

extern "C" {

#ifndef FAKE_NO_CREATE
__attribute__((visibility("default"))) ZDalCompressorHandle ZDalCompressor_Create(void)
{
#ifdef FAKE_NULL_CREATE
  return nullptr;
#else
  return new FakeCompressor;
#endif
}
#endif

__attribute__((visibility("default"))) void ZDalCompressor_Delete(ZDalCompressorHandle handle)
{
  delete static_cast<FakeCompressor*>(handle);
}

__attribute__((visibility("default"))) const char* ZDalCompressor_GetGUID(void)
{
  return FAKE_COMPRESSOR_GUID;
}

__attribute__((visibility("default"))) const char* ZDalCompressor_Description(void)
{
  return "fake little-endian compressor";
}

__attribute__((visibility("default"))) int ZDalCompressor_DecompressInt32(ZDalCompressorHandle handle,
                                                                          const uint8_t* input, size_t inputBytes,
                                                                          const int32_t** output, size_t* outputCount)
{
  return Decode(static_cast<FakeCompressor*>(handle)->values, input, inputBytes, output, outputCount);
}

__attribute__((visibility("default"))) int ZDalCompressor_DecompressUInt32(ZDalCompressorHandle, const uint8_t*,
                                                                           size_t, const uint32_t** output,
                                                                           size_t* outputCount)
{
  *output = nullptr;
  *outputCount = 3;
  return 1;
}

__attribute__((visibility("default"))) int ZDalCompressor_DecompressReal64(ZDalCompressorHandle, const uint8_t*,
                                                                           size_t, const double**, size_t*)
{
  return 0;
}

#ifndef FAKE_NO_COMPRESS
__attribute__((visibility("default"))) int ZDalCompressor_CompressInt32(ZDalCompressorHandle handle,
                                                                        const int32_t* input, size_t inputCount,
                                                                        const uint8_t** output, size_t* outputBytes)
{
  return Encode(static_cast<FakeCompressor*>(handle)->bytes, input, inputCount, output, outputBytes);
}
#endif

#ifdef FAKE_REAL32
__attribute__((visibility("default"))) int ZDalCompressor_DecompressReal32(ZDalCompressorHandle handle,
                                                                           const uint8_t* input, size_t inputBytes,
                                                                           const float** output, size_t* outputCount)
{
  return Decode(static_cast<FakeCompressor*>(handle)->reals, input, inputBytes, output, outputCount);
}

__attribute__((visibility("default"))) int ZDalCompressor_CompressReal32(ZDalCompressorHandle handle,
                                                                         const float* input, size_t inputCount,
                                                                         const uint8_t** output, size_t* outputBytes)
{
  return Encode(static_cast<FakeCompressor*>(handle)->bytes, input, inputCount, output, outputBytes);
}
#endif

}  // extern "C"
