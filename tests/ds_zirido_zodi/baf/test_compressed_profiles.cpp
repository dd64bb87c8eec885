/*
 * Builds small analyses with one profile spectrum each and checks which compressor is chosen and
 * how the intensities come back. SetUpTestSuite has to run first, as it puts the fake library and
 * the registry value that leads to it in place. Open then writes a data file with its index and
 * returns the reader. The tests vary the compressor entries and the type stored with the spectrum,
 * which decides between decoding, an error and a plain read.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "aida/aida_content_exception.h"
#include "aida/compressor_registry.h"
#include "aida/registry_helper.h"
#include "baf_analysis_bytes.h"
#include "baf_test_files.h"
#include "baflib/analysis_read_impl.h"
#include "zirido_test_support.h"

// Profile spectra stored compressed, read through the compressor that the analysis's
// compressor table names. The fake compressor library (Real32 values as they are) is
// installed once for the whole suite, since the compressor registry is built on first use.

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;
using Lookup = CAnalysisReadImpl::SpectrumLookup;

namespace {

constexpr const char* kFakeGuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
// The GUID above in stored form: its first three groups are little-endian, so 0f1e2d3c becomes 3c
// 2d 1e 0f. It has no zero byte, which would end the string early.
const std::string kFakeGuidBytes = "\x3c\x2d\x1e\x0f\x5a\x4b\x78\x69\x87\x96\xa5\xb4\xc3\xd2\xe1\xf0";

// The entry starts with its total length: four 2-byte numbers and 16 GUID bytes make 24, and the
// name adds 4, giving 28. The second number is the length of the name alone.
std::string CompressorEntry(uint16_t type, const std::string& guid)
{
  return U16(24 + 4) + U16(4) + U16(type) + U16(0) + guid + "fake";
}

class CompressedProfiles : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    // The library and registry must outlast the single tests, so they live in this static folder
    // and not in the per-test analysisFolder.
    s_folder = new zirido_test::TempFolder;
    ::mkdir(s_folder->File("registry").c_str(), 0700);
    ::mkdir(s_folder->File("location").c_str(), 0700);
    ::setenv("HALVORN_REGISTRY_DIR", s_folder->File("registry").c_str(), 1);
    // The file name carries the GUID, which ties the library to compressor entries with the same
    // GUID bytes.
    std::filesystem::copy_file(std::string(ZIRIDO_FAKE_COMPRESSOR_DIR) + "/real32.so",
                               s_folder->File("location/COMPRESSOR_" + std::string(kFakeGuid) + ".DLL"));
    WriteRegistryString(kRootLocalMachine, "SOFTWARE\\Zirido Instruments\\AIDA\\Compression", "Location",
                        s_folder->File("location"));
  }
  static void TearDownTestSuite()
  {
    delete s_folder;
    s_folder = nullptr;
  }

  // An analysis whose compressor table holds `entries`, with one spectrum whose profile is
  // `profile`.
  std::unique_ptr<CAnalysisReadImpl> Open(const std::vector<std::string>& entries, const std::string& profile)
  {
    DataFile data(DataIdentification(AnalysisGuid(), 2));
    // 12 is the offset of the first entry: 8 bytes of block header and these 4. The count is a
    // single byte, so at most 255 entries fit.
    std::string table = U16(12) + Byte(static_cast<uint8_t>(entries.size())) + Byte(0);
    for (const std::string& entry : entries) table += entry;
    data.Append(Block(0x4003, table));
    // Append gives back the offset of the block it adds, which the index entries below need.
    const uint64_t meta = data.Append(MetaInfoBlock());
    const uint64_t condition = data.Append(SpectrumCondition(1, 1, EsquireCalibration(0, 1, 0, 0, 1)));
    const uint64_t spectrum = data.Append(profile);
    data.PadTo(400);
    analysisFolder.Write("analysis.baf", data.Bytes());
    analysisFolder.Write("analysis.baf_idx", IndexFile({IndexEntry(0x3001, 1, meta), IndexEntry(0x2002, 1, condition),
                                                        IndexEntry(0x1001, 1, spectrum)}));
    int metaValue = 0;
    return std::make_unique<CAnalysisReadImpl>(metaValue, analysisFolder.Path());
  }

  static zirido_test::TempFolder* s_folder;
  zirido_test::TempFolder analysisFolder;
};

zirido_test::TempFolder* CompressedProfiles::s_folder = nullptr;

// These values are exact both as Real32 and as double, so the tests can compare without a
// tolerance.
const std::string kValues = F32(1.5f) + F32(-2.0f) + F32(1e6f);

}  // namespace

TEST_F(CompressedProfiles, FirstProfileEntryChoosesTheCompressor)
{
  // 12 is the size in bytes of the three Real32 values.
  const std::string compressed = ProfileSpectrum(1, 1, 2, 1, 9, 12, kValues);
  const std::string unknown(16, '\x77');
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    bool kept;
  };
  // The entry of type 0x1002 is passed over. The first 0x1001 entry decides alone: when its GUID
  // has no library, the usable entry behind it is not tried and there is no compressor.
  const std::vector<Case> cases = {
      {"known", {CompressorEntry(0x1002, unknown), CompressorEntry(0x1001, kFakeGuidBytes)}, true},
      {"first profile entry unknown", {CompressorEntry(0x1001, unknown), CompressorEntry(0x1001, kFakeGuidBytes)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto analysis = Open(c.entries, compressed);
    EXPECT_EQ(static_cast<bool>(analysis->ProfileCompressor()), c.kept);
  }
}

TEST_F(CompressedProfiles, CompressedRealsAreDecoded)
{
  const auto analysis = Open({CompressorEntry(0x1001, kFakeGuidBytes)}, ProfileSpectrum(1, 1, 2, 1, 9, 12, kValues));
  CAnalysisReadImpl::SpectrumParts parts;
  analysis->GetSpectrum(Lookup::kConditionProfile, parts, 1);
  ASSERT_TRUE(parts.profile);
  EXPECT_EQ(parts.profile->GetIntensityDataType(), 16);
  std::vector<float> values;
  parts.profile->GetIntensities(values);
  EXPECT_EQ(values, (std::vector<float>{1.5f, -2.0f, 1e6f}));
}

TEST_F(CompressedProfiles, UnsupportedTypesAndPlainBlocks)
{
  // Int64 is not supported by the compressor: the block cannot be read.
  const auto unsupported = Open({CompressorEntry(0x1001, kFakeGuidBytes)}, ProfileSpectrum(1, 1, 2, 1, 7, 8, U64(5)));
  CAnalysisReadImpl::SpectrumParts parts;
  const auto error =
      Failure<CAIDAContentException>([&] { unsupported->GetSpectrum(Lookup::kConditionProfile, parts, 1); });
  // The analysis itself opens; the unsupported type shows only when the spectrum is read.
  EXPECT_EQ(error.GetCode(), 5);
  EXPECT_EQ(error.GetMessage(), "reading scan: unknown data type for intensities");
  // Compressed type 255: read plainly although a compressor is there.
  const auto plain = Open({CompressorEntry(0x1001, kFakeGuidBytes)}, ProfileSpectrum(1, 1, 9, 4, 255, 3, kValues));
  plain->GetSpectrum(Lookup::kConditionProfile, parts, 1);
  // The stored Real32 values are widened to double here, while the test above asks for float.
  std::vector<double> values;
  parts.profile->GetIntensities(values);
  EXPECT_EQ(values, (std::vector<double>{1.5, -2.0, 1e6}));
}
