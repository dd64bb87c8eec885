#pragma once

#include <string>
#include <vector>

#include "aida/compressor_entry_points.h"
#include "aida/i_compressor.h"

namespace ZDAL::AIDA {

// An ICompressor over one compressor library: loads it at construction (1795 when it does
// not load; 1793 without create or delete entry; 1794 when create gives no compressor) and
// deletes the compressor and frees the library at destruction.
class CompressionImpl : public ICompressor {
public:
  explicit CompressionImpl(const std::string& path);
  ~CompressionImpl() override;
  CompressionImpl(const CompressionImpl&) = delete;
  CompressionImpl& operator=(const CompressionImpl&) = delete;

  bool GetGuid(std::string& out) override;
  bool GetDescription(std::string& out) override;
  bool Supports(int dataType) override;
  void Compress(const std::vector<double>& input, std::vector<uint8_t>& out) override;
  void Compress(const std::vector<float>& input, std::vector<uint8_t>& out) override;
  void Compress(const std::vector<int64_t>& input, std::vector<uint8_t>& out) override;
  void Compress(const std::vector<uint32_t>& input, std::vector<uint8_t>& out) override;
  void Compress(const std::vector<int32_t>& input, std::vector<uint8_t>& out) override;
  void Decompress(const std::vector<uint8_t>& input, std::vector<double>& out) override;
  void Decompress(const std::vector<uint8_t>& input, std::vector<float>& out) override;
  void Decompress(const std::vector<uint8_t>& input, std::vector<int64_t>& out) override;
  void Decompress(const std::vector<uint8_t>& input, std::vector<uint32_t>& out) override;
  void Decompress(const std::vector<uint8_t>& input, std::vector<int32_t>& out) override;

private:
  void* entry(const std::string& name) const;
  // The GUID text of the library, empty when it has no GUID entry.
  std::string guidText() const;
  // Calls the entry "ZDalCompressor_<direction><type>" and copies what it gives into `out`.
  template <typename In, typename Out>
  void call(const char* direction, const char* type, int line, const std::vector<In>& input, std::vector<Out>& out);

  void* m_module = nullptr;
  ZDalCompressorDeleteFunction m_delete = nullptr;
  ZDalCompressorHandle m_handle = nullptr;
};

}  // namespace ZDAL::AIDA
