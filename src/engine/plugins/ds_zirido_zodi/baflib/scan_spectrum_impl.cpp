/*
 * Loads a profile spectrum and hands out its intensities, index axis, masses and summary values.
 * Load reads the header and then decodes the values, reads them plainly into the vector of their
 * type, or only notes where they lie in the file. The stored data type and the presence of that
 * file decide where Convert, the common path of the intensity requests, takes its values from.
 * Until a Load has succeeded the data type is 255 and requests for values or their count fail.
 * Masses and raw values use just the number of entries and the calibrator.
 */
#include "baflib/scan_spectrum_impl.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "aida/aida_calibration_exception.h"
#include "aida/aida_content_exception.h"
#include "baflib/baf_util.h"
#include "pal/thread_scratch.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint16_t kProfileSpectrum = 0x1001;
constexpr uint64_t kHeaderSize = 44;
constexpr const char* kBlockSource = "ScanSpectrumBlock";
constexpr const char* kSource = "ScanSpectrumImpl";
enum DataType : uint8_t { kInt32 = 5, kUInt32 = 6, kInt64 = 7, kReal32 = 9, kReal64 = 10 };

[[noreturn]] void FailDataType(int line, const char* message)
{
  throw CAIDAContentException(5, kBlockSource, line, message);
}

// The result 0 marks an unknown type; LoadPlain tests for it before it divides by the size.
size_t ElementSize(uint8_t type)
{
  switch (type) {
  case kInt32: case kUInt32: case kReal32: return 4;
  case kInt64: case kReal64: return 8;
  default: return 0;
  }
}

template <typename Out, typename In>
Out ConvertValue(In value)
{
  return static_cast<Out>(value);
}
// A plain cast of a real value beyond the int32 range is undefined in C++, hence the special cases
// for float and double. For example 4294967301.9 is cut to 4294967301, whose low 32 bits are 5.
template <>
int32_t ConvertValue<int32_t, float>(float value) { return TruncatedLow32(value); }
template <>
int32_t ConvertValue<int32_t, double>(double value) { return TruncatedLow32(value); }
// Going through uint32_t drops the upper half by modular arithmetic: 4294967297 becomes 1.
template <>
int32_t ConvertValue<int32_t, int64_t>(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
template <>
int32_t ConvertValue<int32_t, uint32_t>(uint32_t value) { return static_cast<int32_t>(value); }

// `count` values converted into `out`, in one loop the compiler can vectorise.
template <typename Out, typename In>
void ConvertValues(const In* in, size_t count, Out* out)
{
  for (size_t i = 0; i < count; ++i) out[i] = ConvertValue<Out, In>(in[i]);
}

template <typename Out, typename In>
void ConvertAll(const std::vector<In>& in, std::vector<Out>& out)
{
  if constexpr (std::is_same_v<Out, In>) {
    out.assign(in.begin(), in.end());  // a plain copy, without clearing the output first
    return;
  }
  out.resize(in.size());
  ConvertValues(in.data(), in.size(), out.data());
}

// Values of another type than requested are read from the file in pieces of this many bytes,
// each converted while it is still in the cache.
constexpr uint64_t kFilePieceBytes = 1 << 16;
struct FilePieceTag;

// The bytes go into the vector unchanged, so the file must hold the values in the machine's own
// byte order. Callers check the count against the block first, since it sets the size of the
// allocation.
template <typename T>
void ReadValues(CONTAINER::IBlockSource& source, uint64_t count, std::vector<T>& out)
{
  out.resize(count);
  if (count != 0) ReadExact(source, out.data(), count * sizeof(T));
}

}  // namespace

// Offsets 32, 36 and 40 hold the minimum, maximum and total intensity, where -1.0 means not
// stored. With zeros there, a spectrum that was never loaded would report 0 as a stored value;
// with -1.0 the request goes on to Convert and fails. Bytes 20 and 22 are the plain and the
// compressed data type, 255 for none.
CScanSpectrumImpl::CScanSpectrumImpl(std::shared_ptr<NTB::CCalibrator> calibrator) : m_calibrator(std::move(calibrator))
{
  m_block.fixed.assign(kHeaderSize, 0);
  const float unset = -1.0f;
  for (size_t offset : {32, 36, 40}) std::memcpy(m_block.fixed.data() + offset, &unset, sizeof unset);
  m_block.fixed[20] = 255;
  m_block.fixed[22] = 255;
}

void CScanSpectrumImpl::Load(CONTAINER::IBlockSource& source, const boost::shared_ptr<ICompressor>& compressor,
                             std::shared_ptr<CONTAINER::CFileAccessLOWSTDIO> valuesFile)
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // A file kept from an earlier Load would otherwise take precedence over newly decoded values in
  // Convert and GetNumberOfEntries.
  m_valuesFile.reset();
  ReadBlock(source, m_block, kProfileSpectrum);
  // Once the whole block is known to lie in the source, the later checks need only compare against
  // the block's size.
  RequireInside(m_block.start, m_block.Size(), source.Length());
  const uint8_t compressedType = m_block.U8(22);
  // The compressed type in byte 22 is asked first; without a compressor that supports it, the
  // plain type in byte 20 decides.
  if (compressor && compressor->Supports(compressedType)) return LoadCompressed(source, *compressor, compressedType);
  LoadPlain(source, m_block.U8(20), std::move(valuesFile));
}

void CScanSpectrumImpl::LoadCompressed(CONTAINER::IBlockSource& source, ICompressor& compressor, uint8_t type)
{
  // In a compressed block this word is the number of packed bytes, not of values, so 100 needs a
  // block of at least 144 bytes. The number of entries is later taken from the decoded vector.
  const uint32_t count = m_block.U32(24);
  RequireInside(kHeaderSize, count, m_block.Size());
  std::vector<uint8_t> bytes(count);
  if (count != 0) ReadExact(source, bytes.data(), count);
  switch (type) {
  case kInt32: compressor.Decompress(bytes, m_int32); break;
  case kUInt32: compressor.Decompress(bytes, m_uint32); break;
  case kInt64: compressor.Decompress(bytes, m_int64); break;
  case kReal32: compressor.Decompress(bytes, m_real32); break;
  case kReal64: compressor.Decompress(bytes, m_real64); break;
  default: FailDataType(120, "reading scan: unknown data type for intensities");
  }
  // The type is switched only after decoding succeeded, and the header is brought into line with
  // the decoded values.
  m_dataType = type;
  m_block.fixed[20] = type;
  m_block.fixed[21] = static_cast<uint8_t>(ElementSize(type));
}

void CScanSpectrumImpl::LoadPlain(CONTAINER::IBlockSource& source, uint8_t type,
                                  std::shared_ptr<CONTAINER::CFileAccessLOWSTDIO> valuesFile)
{
  const size_t elementSize = ElementSize(type);
  if (elementSize == 0) FailDataType(140, "reading scan: unknown data type for intensities");
  const uint64_t count = m_block.U32(24);
  // Dividing the room in the block avoids any overflow from multiplying the count. A block of 444
  // bytes has room for (444 - 44) / 4 = 100 Int32 values, so a count of 101 fails.
  if (count > (m_block.Size() - kHeaderSize) / elementSize) FailIncomplete();
  if (valuesFile) {
    // The block lies inside the file (checked by Load) and holds the values after its header.
    m_valuesFile = std::move(valuesFile);
    m_valuesPosition = source.Tell();
    m_valuesInFile = count;
    m_dataType = type;
    return;
  }
  switch (type) {
  case kInt32: ReadValues(source, count, m_int32); break;
  case kUInt32: ReadValues(source, count, m_uint32); break;
  case kInt64: ReadValues(source, count, m_int64); break;
  case kReal32: ReadValues(source, count, m_real32); break;
  // Only Real64 is left here, as ElementSize has turned away unknown types.
  default: ReadValues(source, count, m_real64); break;
  }
  m_dataType = type;
}

// Each case reads into the vector of the stored type, so ConvertFromFile fills it directly without
// the piece buffer. Values that are already in memory need no work, but their masses are kept from
// now on too.
void CScanSpectrumImpl::KeepInMemory()
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_keepMasses = true;
  if (!m_valuesFile) return;
  switch (m_dataType) {
  case kInt32: ConvertFromFile<int32_t>(m_int32); break;
  case kUInt32: ConvertFromFile<uint32_t>(m_uint32); break;
  case kInt64: ConvertFromFile<int64_t>(m_int64); break;
  case kReal32: ConvertFromFile<float>(m_real32); break;
  default: ConvertFromFile<double>(m_real64); break;
  }
  // The file is let go only after the read: ConvertFromFile needs it, and if the read throws, the
  // spectrum goes on reading from the file.
  m_valuesFile.reset();
}

size_t CScanSpectrumImpl::GetNumberOfEntries() const
{
  if (m_valuesFile) return static_cast<size_t>(m_valuesInFile);
  switch (m_dataType) {
  case kInt32: return m_int32.size();
  case kUInt32: return m_uint32.size();
  case kInt64: return m_int64.size();
  case kReal32: return m_real32.size();
  case kReal64: return m_real64.size();
  default: FailDataType(170, "ScanSpectrumBlock::GetNumberOfEntries");
  }
}

int CScanSpectrumImpl::GetIntensityDataType() const
{
  switch (m_dataType) {
  case kUInt32: return 1;
  case kReal32: return 16;
  case kReal64: return 256;
  default: return -1;
  }
}

// The offset counts bytes from the first value, not from the start of the block or file.
void CScanSpectrumImpl::ReadFromFile(uint64_t offset, void* destination, uint64_t bytes) const
{
  if (m_valuesFile->ReadAt(m_valuesPosition + offset, destination, bytes) != bytes) FailIncomplete();
}

// The values in the file converted into `out`: read straight into it when it has the stored
// type, else piece by piece through a per-thread buffer.
template <typename In, typename Out>
void CScanSpectrumImpl::ConvertFromFile(std::vector<Out>& out) const
{
  const size_t count = static_cast<size_t>(m_valuesInFile);
  out.resize(count);
  if (count == 0) return;
  if constexpr (std::is_same_v<In, Out>) {
    ReadFromFile(0, out.data(), count * sizeof(In));
  } else {
    std::vector<In>& piece = PAL::threadScratch<In, FilePieceTag>();
    // A piece holds 16384 four-byte or 8192 eight-byte values. For 20000 Int32 values wanted as
    // double, the loop converts 16384 and then the remaining 3616.
    const size_t perPiece = kFilePieceBytes / sizeof(In);
    piece.resize(perPiece);
    for (size_t done = 0; done < count; done += perPiece) {
      const size_t n = std::min(perPiece, count - done);
      ReadFromFile(done * sizeof(In), piece.data(), n * sizeof(In));
      ConvertValues(piece.data(), n, out.data() + done);
    }
  }
}

template <typename Out>
void CScanSpectrumImpl::Convert(std::vector<Out>& out) const
{
  if (m_valuesFile) {
    switch (m_dataType) {
    case kInt32: return ConvertFromFile<int32_t>(out);
    case kUInt32: return ConvertFromFile<uint32_t>(out);
    case kInt64: return ConvertFromFile<int64_t>(out);
    case kReal32: return ConvertFromFile<float>(out);
    // Only LoadPlain sets the file, and only for a known type, so the default is Real64 here.
    // Without a file the type can still be 255, which is why the switch below has a failing
    // default.
    default: return ConvertFromFile<double>(out);
    }
  }
  switch (m_dataType) {
  case kInt32: return ConvertAll(m_int32, out);
  case kUInt32: return ConvertAll(m_uint32, out);
  case kInt64: return ConvertAll(m_int64, out);
  case kReal32: return ConvertAll(m_real32, out);
  case kReal64: return ConvertAll(m_real64, out);
  default: FailDataType(200, "unknown scan data type");
  }
}

void CScanSpectrumImpl::GetIntensities(std::vector<double>& out) const { Convert(out); }
void CScanSpectrumImpl::GetIntensities(std::vector<float>& out) const { Convert(out); }
void CScanSpectrumImpl::GetIntensities(std::vector<int32_t>& out) const { Convert(out); }

// Converts by way of int32_t so that real values follow the same low-32-bit rule. The final copy
// restores the unsigned reading: 3000000000 passes through as a negative number and comes out
// unchanged, while -1.0 gives 4294967295.
void CScanSpectrumImpl::GetIntensities(std::vector<uint32_t>& out) const
{
  std::vector<int32_t> values;
  Convert(values);
  out.assign(values.begin(), values.end());
}

void CScanSpectrumImpl::GetIndices(std::vector<double>& out) const
{
  out.resize(GetNumberOfEntries());
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<double>(i);
}

void CScanSpectrumImpl::CheckCalibrator(int status) const
{
  if (status == NTB::CCalibrator::kCalibrated) return;
  throw CAIDACalibrationException(64, kSource, 250, "invalid calibrator", m_calibrator->GetID(), status);
}

// The calibrator is checked before the count, so even an empty spectrum fails without one. An
// empty spectrum returns early because count - 1 would wrap around; 1000 entries ask for the
// indices 0 to 999.
void CScanSpectrumImpl::GetMasses(std::vector<double>& out) const
{
  if (!m_calibrator) {
    out.clear();
    throw CAIDACalibrationException(66, kSource, 240, "no valid calibrator", 5, 0);
  }
  const size_t count = GetNumberOfEntries();
  if (count == 0) {
    out.clear();
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_massesKept) {
    out = m_masses;
    return;
  }
  // A bad status throws here, before the masses are stored, so a failed result is never kept.
  CheckCalibrator(m_calibrator->IndexToMass(0, static_cast<int>(count - 1), out));
  if (!m_keepMasses) return;
  m_masses = out;
  m_massesKept = true;
}

void CScanSpectrumImpl::GetRawValues(std::vector<double>& out) const
{
  if (!m_calibrator) {
    out.clear();
    throw CAIDACalibrationException(66, kSource, 260, "no valid calibrator", 5, 0);
  }
  std::vector<double> indices;
  GetIndices(indices);
  CheckCalibrator(m_calibrator->DIndexToRaw(indices, out));
}

// The sum runs in double because a float total stops growing by small values: 16777216 + 1 is
// still 16777216 in float. For an empty spectrum the result stays -1.0.
void CScanSpectrumImpl::GetTotalIntensity(float& out) const
{
  out = m_block.F32(40);
  if (out != -1.0f) return;
  std::vector<float> values;
  Convert(values);
  if (values.empty()) return;
  double sum = 0.0;
  for (float value : values) sum += value;
  out = static_cast<float>(sum);
}

void CScanSpectrumImpl::GetIntensityRange(float& minimum, float& maximum) const
{
  minimum = m_block.F32(32);
  maximum = m_block.F32(36);
  // If either limit is missing both are computed anew, so a stored minimum is replaced when only
  // the maximum is -1.0. Without values the stored pair is returned as it is.
  if (minimum != -1.0f && maximum != -1.0f) return;
  std::vector<float> values;
  Convert(values);
  if (values.empty()) return;
  minimum = *std::min_element(values.begin(), values.end());
  maximum = *std::max_element(values.begin(), values.end());
}

}  // namespace ZDAL::AIDA::BAF
