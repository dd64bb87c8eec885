/*
 * Adapts one compressor library, loaded at run time, to the compressor interface. The constructor
 * resolves the create and delete entries and makes a compressor, whose handle the typed Compress
 * and Decompress overloads pass to the library through one shared template. The other entries are
 * looked up by name at each use, so a missing one shows only at the call that needs it. Results
 * are copied from the library's buffer into the caller's vector.
 */
#include "aida/compression_impl.h"

#include <dlfcn.h>

#include <exception>

#include "aida/aida_exceptions.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/dynamic_library.h"
#include "pal/exception.h"
#include "pal/file_name_match.h"

namespace ZDAL::AIDA {

namespace {

constexpr const char* kSource = "CompressorImpl";

// The name is the suffix of the library's entry points, so its spelling must match the exported
// symbols exactly.
struct TypeEntry {
  int code;
  const char* name;
};

constexpr TypeEntry kTypes[] = {
    {kCompressedInt32, "Int32"}, {kCompressedUInt32, "UInt32"}, {kCompressedInt64, "Int64"},
    {kCompressedReal32, "Real32"}, {kCompressedReal64, "Real64"}};

}  // namespace

CompressionImpl::CompressionImpl(const std::string& path)
{
  try {
    // RTLD_LOCAL keeps the symbols out of global lookup, which matters because every compressor
    // library exports the same entry names.
    PAL::loadLibrary(PAL::fileNameToWide(PAL::resolvePathNoCase(path)), L"", m_module, false, RTLD_LOCAL);
  } catch (const PAL::Exception&) {
    // There is no module to ask for a GUID here, so the path serves as the message and the detail
    // stays empty.
    throw CAIDACompressionException(1795, kSource, 46, path, "");
  }
  // A constructor that throws gets no destructor call, so the handler below has to close the
  // module itself.
  try {
    const auto create = reinterpret_cast<ZDalCompressorCreateFunction>(entry("ZDalCompressor_Create"));
    m_delete = reinterpret_cast<ZDalCompressorDeleteFunction>(entry("ZDalCompressor_Delete"));
    if (create == nullptr || m_delete == nullptr) {
      // The GUID is copied into the exception while the module is still open; the library's own
      // text would not outlive dlclose.
      throw CAIDACompressionException(1793, kSource, 67, "CompressorProxy::CompressorProxy", guidText());
    }
    m_handle = create();
    if (m_handle == nullptr) {
      throw CAIDACompressionException(1794, kSource, 60, "CompressorProxy::CompressorProxy", guidText());
    }
  } catch (...) {
    ::dlclose(m_module);
    throw;
  }
}

CompressionImpl::~CompressionImpl()
{
  // The delete entry is code inside the module, so it must run before dlclose. Both pointers are
  // non-null here, because construction throws otherwise.
  m_delete(m_handle);
  ::dlclose(m_module);
}

void* CompressionImpl::entry(const std::string& name) const
{
  // Gives null for a name that the library does not export; callers test for that before calling.
  return ::dlsym(m_module, name.c_str());
}

std::string CompressionImpl::guidText() const
{
  const auto getGuid = reinterpret_cast<ZDalCompressorTextFunction>(entry("ZDalCompressor_GetGUID"));
  // This runs while exceptions are being built, so a missing entry or null text becomes an empty
  // string instead of a second error.
  const char* text = getGuid == nullptr ? nullptr : getGuid();
  return text == nullptr ? std::string() : text;
}

bool CompressionImpl::GetGuid(std::string& out)
{
  const auto getGuid = reinterpret_cast<ZDalCompressorTextFunction>(entry("ZDalCompressor_GetGUID"));
  if (getGuid == nullptr) throw CAIDACompressionException(1793, kSource, 312, "CompressionImpl::GetGuid", "");
  const char* text = getGuid();
  // A null text returns false and leaves out unchanged, whereas a missing entry throws.
  if (text == nullptr) return false;
  out = text;
  return true;
}

bool CompressionImpl::GetDescription(std::string& out)
{
  const auto describe = reinterpret_cast<ZDalCompressorTextFunction>(entry("ZDalCompressor_Description"));
  if (describe == nullptr) {
    throw CAIDACompressionException(1793, kSource, 323, "CompressionImpl::GetDescription", guidText());
  }
  const char* text = describe();
  if (text == nullptr) return false;
  out = text;
  return true;
}

bool CompressionImpl::Supports(int dataType)
{
  for (const TypeEntry& type : kTypes) {
    if (type.code != dataType) continue;
    // Both directions are required: Real32 needs ZDalCompressor_CompressReal32 and
    // ZDalCompressor_DecompressReal32.
    return entry(std::string("ZDalCompressor_Compress") + type.name) != nullptr &&
           entry(std::string("ZDalCompressor_Decompress") + type.name) != nullptr;
  }
  return false;
}

// Direction and type form the symbol name: "Decompress" and "Int32" give
// ZDalCompressor_DecompressInt32. The compiler cannot check the cast to Function, so In and Out
// must match that entry's signature.
template <typename In, typename Out>
void CompressionImpl::call(const char* direction, const char* type, int line, const std::vector<In>& input,
                           std::vector<Out>& out)
{
  using Function = int (*)(ZDalCompressorHandle, const In*, size_t, const Out**, size_t*);
  const std::string operation = std::string("CompressionImpl::") + direction + ", " + type;
  const auto function = reinterpret_cast<Function>(entry(std::string("ZDalCompressor_") + direction + type));
  if (m_handle == nullptr || function == nullptr) throw CAIDACompressionException(1793, kSource, line, operation, guidText());
  const Out* values = nullptr;
  size_t count = 0;
  // The input size is counted in elements of In, not bytes: three doubles pass 3.
  const int succeeded = function(m_handle, input.data(), input.size(), &values, &count);
  // A failed call, or a count without values, is never taken for data.
  if (succeeded == 0 || (values == nullptr && count != 0)) {
    throw CAIDACompressionException(1793, kSource, line, operation, guidText());
  }
  // Copied at once, because the compressor may reuse its buffer on the next call. Null values with
  // a zero count give an empty vector.
  out.assign(values, values + count);
}

// The number becomes the line in a thrown exception: 0 for the Compress overloads, a distinct one
// for each Decompress overload.
void CompressionImpl::Compress(const std::vector<double>& input, std::vector<uint8_t>& out) { call("Compress", "Real64", 0, input, out); }
void CompressionImpl::Compress(const std::vector<float>& input, std::vector<uint8_t>& out) { call("Compress", "Real32", 0, input, out); }
void CompressionImpl::Compress(const std::vector<int64_t>& input, std::vector<uint8_t>& out) { call("Compress", "Int64", 0, input, out); }
void CompressionImpl::Compress(const std::vector<uint32_t>& input, std::vector<uint8_t>& out) { call("Compress", "UInt32", 0, input, out); }
void CompressionImpl::Compress(const std::vector<int32_t>& input, std::vector<uint8_t>& out) { call("Compress", "Int32", 0, input, out); }
void CompressionImpl::Decompress(const std::vector<uint8_t>& input, std::vector<double>& out) { call("Decompress", "Real64", 490, input, out); }
void CompressionImpl::Decompress(const std::vector<uint8_t>& input, std::vector<float>& out) { call("Decompress", "Real32", 473, input, out); }
void CompressionImpl::Decompress(const std::vector<uint8_t>& input, std::vector<int64_t>& out) { call("Decompress", "Int64", 456, input, out); }
void CompressionImpl::Decompress(const std::vector<uint8_t>& input, std::vector<uint32_t>& out) { call("Decompress", "UInt32", 439, input, out); }
void CompressionImpl::Decompress(const std::vector<uint8_t>& input, std::vector<int32_t>& out) { call("Decompress", "Int32", 422, input, out); }

}  // namespace ZDAL::AIDA
