#pragma once

// The C entry points of an external compressor library, a shared object named
// "COMPRESSOR_<GUID>.DLL" (any case) in the folder that the registry names. All use the C
// calling convention.
//
// - ZDalCompressor_Create makes a compressor and returns its handle (null on failure);
//   ZDalCompressor_Delete frees it.
// - ZDalCompressor_GetGUID and ZDalCompressor_Description return texts that the library
//   owns: the GUID (36 characters, no braces) and a description.
// - ZDalCompressor_Decompress<Type> (handle, input bytes, input byte count, output element
//   pointer out, output element count out) returns non-zero on success. The output buffer
//   belongs to the compressor and stays valid until its next call or its deletion.
// - ZDalCompressor_Compress<Type> (handle, input elements, element count, output byte
//   pointer out, output byte count out) likewise.

#include <cstddef>
#include <cstdint>

extern "C" {

typedef void* ZDalCompressorHandle;

typedef ZDalCompressorHandle (*ZDalCompressorCreateFunction)(void);
typedef void (*ZDalCompressorDeleteFunction)(ZDalCompressorHandle handle);
typedef const char* (*ZDalCompressorTextFunction)(void);

// The entry points as a compressor library defines them (the system itself only looks them
// up by name).
ZDalCompressorHandle ZDalCompressor_Create(void);
void ZDalCompressor_Delete(ZDalCompressorHandle handle);
const char* ZDalCompressor_GetGUID(void);
const char* ZDalCompressor_Description(void);
int ZDalCompressor_DecompressInt32(ZDalCompressorHandle handle, const uint8_t* input, size_t inputBytes,
                                   const int32_t** output, size_t* outputCount);
int ZDalCompressor_DecompressUInt32(ZDalCompressorHandle handle, const uint8_t* input, size_t inputBytes,
                                    const uint32_t** output, size_t* outputCount);
int ZDalCompressor_DecompressInt64(ZDalCompressorHandle handle, const uint8_t* input, size_t inputBytes,
                                   const int64_t** output, size_t* outputCount);
int ZDalCompressor_DecompressReal32(ZDalCompressorHandle handle, const uint8_t* input, size_t inputBytes,
                                    const float** output, size_t* outputCount);
int ZDalCompressor_DecompressReal64(ZDalCompressorHandle handle, const uint8_t* input, size_t inputBytes,
                                    const double** output, size_t* outputCount);
int ZDalCompressor_CompressInt32(ZDalCompressorHandle handle, const int32_t* input, size_t inputCount,
                                 const uint8_t** output, size_t* outputBytes);
int ZDalCompressor_CompressUInt32(ZDalCompressorHandle handle, const uint32_t* input, size_t inputCount,
                                  const uint8_t** output, size_t* outputBytes);
int ZDalCompressor_CompressInt64(ZDalCompressorHandle handle, const int64_t* input, size_t inputCount,
                                 const uint8_t** output, size_t* outputBytes);
int ZDalCompressor_CompressReal32(ZDalCompressorHandle handle, const float* input, size_t inputCount,
                                  const uint8_t** output, size_t* outputBytes);
int ZDalCompressor_CompressReal64(ZDalCompressorHandle handle, const double* input, size_t inputCount,
                                  const uint8_t** output, size_t* outputBytes);

}  // extern "C"
