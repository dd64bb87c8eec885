#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZDAL::AIDA {

// Data-type codes of compressed arrays.
enum CompressedDataType { kCompressedInt32 = 5, kCompressedUInt32 = 6, kCompressedInt64 = 7, kCompressedReal32 = 9,
                          kCompressedReal64 = 10 };

// A loaded external compressor. Operations whose entry point the library lacks, and calls
// that fail, throw CAIDACompressionException 1793.
class ICompressor {
public:
  virtual bool GetGuid(std::string& out) = 0;
  virtual bool GetDescription(std::string& out) = 0;
  // Both the compress and the decompress entry of the type exist.
  virtual bool Supports(int dataType) = 0;
  virtual void Compress(const std::vector<double>& input, std::vector<uint8_t>& out) = 0;
  virtual void Compress(const std::vector<float>& input, std::vector<uint8_t>& out) = 0;
  virtual void Compress(const std::vector<int64_t>& input, std::vector<uint8_t>& out) = 0;
  virtual void Compress(const std::vector<uint32_t>& input, std::vector<uint8_t>& out) = 0;
  virtual void Compress(const std::vector<int32_t>& input, std::vector<uint8_t>& out) = 0;
  virtual void Decompress(const std::vector<uint8_t>& input, std::vector<double>& out) = 0;
  virtual void Decompress(const std::vector<uint8_t>& input, std::vector<float>& out) = 0;
  virtual void Decompress(const std::vector<uint8_t>& input, std::vector<int64_t>& out) = 0;
  virtual void Decompress(const std::vector<uint8_t>& input, std::vector<uint32_t>& out) = 0;
  virtual void Decompress(const std::vector<uint8_t>& input, std::vector<int32_t>& out) = 0;
  virtual ~ICompressor() = default;
};

}  // namespace ZDAL::AIDA
