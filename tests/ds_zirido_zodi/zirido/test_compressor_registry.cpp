// The compressor registry over the registry stand-in, and compressor objects over the fake
// compressor libraries (copied into each test's "Location" folder under the names looked for).

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aida/aida_exceptions.h"
#include "aida/compression_impl.h"
#include "aida/compressor_registry.h"
#include "aida/registry_helper.h"
#include "test_folder.h"
#include "zfl/zfl_base_exception.h"
#include "zfl/zfl_guid.h"
#include "zirido_test_support.h"

using namespace ZDAL::AIDA;
using ZDAL::ZFL::GENERIC::ZflGuid;

namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "SOFTWARE\\Zirido Instruments\\AIDA\\Compression";
// Written in lower case and without braces, as ZflGuid::ToString prints it, because the tests
// compare it as text.
constexpr const char* kGuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

GUID guidOf(const std::string& text)
{
  GUID guid{};
  ZflGuid::FromString(guid, text);
  return guid;
}

// Gives each test a folder with its own registry and an empty location for libraries. A test first
// installs files, then calls configure, and only then builds a CompressorRegistry, which must find
// both in place.
class CompressorRegistryTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    m_folder = makeTestFolderWithRegistry("zirido_compressors");
    m_location = m_folder + "/location";
    ::mkdir(m_location.c_str(), 0700);
  }
  // Removes the whole tree, including the libraries copied into the location.
  void TearDown() override { zirido_test::TempFolder::RemoveTree(m_folder); }

  void install(const std::string& variant, const std::string& name) const
  {
    // The variant selects which fake library is copied, while the name is free, so one library can
    // stand under several names. Overwriting lets a test install the same name again.
    fs::copy_file(std::string(ZIRIDO_FAKE_COMPRESSOR_DIR) + "/" + variant + ".so", m_location + "/" + name,
                  fs::copy_options::overwrite_existing);
  }
  // Location is written each time, Standard only when a text is given: an empty argument leaves
  // the value absent, which is not the same as storing an empty string.
  void configure(const std::string& standard) const
  {
    WriteRegistryString(kRootLocalMachine, kKey, "Location", m_location);
    if (!standard.empty()) WriteRegistryString(kRootLocalMachine, kKey, "Standard", standard);
  }

  std::string m_folder;
  std::string m_location;
};

TEST_F(CompressorRegistryTest, ScansTheLocation)
{
  // Only this file has a name of the form compressor_<guid>.dll. The two written after it are
  // neither named so nor real libraries, and the scan has to pass over them without failing.
  install("full", std::string("compressor_") + kGuid + ".dll");
  std::ofstream(m_location + "/other.dll") << "x";
  std::ofstream(m_location + "/A.B.DLL") << "x";
  // A well-formed GUID for which no library is present, so the registry must report a nil standard
  // instead of one it cannot supply.
  configure("11111111-2222-3333-4444-555555555555");
  const CompressorRegistry registry;
  EXPECT_TRUE(registry.Contains(guidOf(kGuid)));
  EXPECT_FALSE(ZflGuid::IsNotNil(registry.GetStandardGuid()));  // not installed
  // Both the nil GUID and an unknown one give an empty pointer, not an exception, so callers have
  // to test the result.
  EXPECT_FALSE(registry.GetCompressor(GUID_NULL));
  EXPECT_FALSE(registry.GetCompressor(guidOf("11111111-2222-3333-4444-555555555555")));

  // The standard now names the installed library, and a second registry object, built after the
  // change, reports it.
  WriteRegistryString(kRootLocalMachine, kKey, "Standard", std::string(kGuid));
  EXPECT_EQ(ZflGuid::ToString(CompressorRegistry().GetStandardGuid()), kGuid);
}

TEST_F(CompressorRegistryTest, ABracedGuidLeavesNoCompressor)
{
  install("full", std::string("compressor_") + kGuid + ".dll");
  // The same GUID in braces. With this file present, even the plainly named library before it is
  // not offered, as the next check shows.
  install("full", std::string("COMPRESSOR_{") + kGuid + "}.DLL");
  configure("");
  EXPECT_FALSE(CompressorRegistry().Contains(guidOf(kGuid)));
  WriteRegistryString(kRootLocalMachine, kKey, "Standard", "not a guid");
  // A standard that cannot be parsed makes the constructor throw, in contrast to a well-formed but
  // unknown one, which only yields nil.
  EXPECT_THROW(CompressorRegistry(), ZDAL::ZFL::GENERIC::GuidGenerationException);
}

TEST_F(CompressorRegistryTest, CompressorsCallTheLibrary)
{
  // Upper-case prefix and extension are accepted too.
  install("full", std::string("COMPRESSOR_") + kGuid + ".DLL");
  configure("");
  const boost::shared_ptr<ICompressor> compressor = CompressorRegistry().GetCompressor(guidOf(kGuid));
  ASSERT_TRUE(compressor);
  std::string text;
  EXPECT_TRUE(compressor->GetGuid(text));
  EXPECT_EQ(text, kGuid);
  // The fake library reads little-endian 32-bit integers: 01 00 00 00 is 1, FE FF FF FF is -2, and
  // 07 01 00 00 is 7 + 256 = 263.
  const std::vector<uint8_t> bytes = {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 7, 1, 0, 0};
  // The 99 must be gone afterwards, which shows that the output is replaced and not extended.
  std::vector<int32_t> values = {99};
  compressor->Decompress(bytes, values);
  EXPECT_EQ(values, (std::vector<int32_t>{1, -2, 263}));
  EXPECT_TRUE(compressor->Supports(kCompressedInt32));
  for (const int code : {2, 6, 7, 9, 10, 255}) EXPECT_FALSE(compressor->Supports(code)) << code;

  // A failing call, and a count without values, are errors, never data.
  std::vector<double> reals = {1.0};
  std::vector<uint32_t> unsigneds;
  std::vector<float> floats;
  // The calls are wrapped so that overloads for different value types can share one loop. Each
  // message names the type, which tells the overloads apart.
  const struct {
    std::function<void()> call;
    const char* message;
  } failures[] = {
      {[&] { compressor->Decompress(bytes, reals); }, "CompressionImpl::Decompress, Real64"},
      {[&] { compressor->Decompress(bytes, unsigneds); }, "CompressionImpl::Decompress, UInt32"},
      {[&] { compressor->Decompress(bytes, floats); }, "CompressionImpl::Decompress, Real32"},
  };
  for (const auto& failure : failures) {
    try {
      failure.call();
      // Reached only when the call did not throw. ADD_FAILURE records the failure and lets the
      // remaining rows run.
      ADD_FAILURE() << failure.message << " succeeded";
    } catch (const CAIDACompressionException& error) {
      EXPECT_EQ(error.GetCode(), 1793);
      EXPECT_STREQ(error.what(), failure.message);
      // The detail carries the GUID of the compressor, so an error can be traced to its library.
      EXPECT_EQ(error.GetDetail(), kGuid);
    }
  }
  // The failed call left the caller's vector with its old value.
  EXPECT_EQ(reals, (std::vector<double>{1.0}));
}

TEST_F(CompressorRegistryTest, LibrariesThatCannotServe)
{
  install("no_create", "no_create.dll");
  install("null_create", "null_create.dll");
  install("no_compress", "no_compress.dll");
  std::ofstream(m_location + "/garbage.dll") << "not a library";
  // Each stage has its own code: 1793 and 1794 for libraries that load but give no compressor,
  // 1795 for a file that cannot be loaded at all.
  const struct {
    const char* file;
    int code;
  } cases[] = {{"no_create.dll", 1793}, {"null_create.dll", 1794}, {"garbage.dll", 1795}};
  for (const auto& c : cases) {
    try {
      // The temporary is enough, as the constructor itself has to throw.
      CompressionImpl(m_location + "/" + c.file);
      ADD_FAILURE() << c.file << " served";
    } catch (const CAIDACompressionException& error) {
      EXPECT_EQ(error.GetCode(), c.code) << c.file;
    }
  }
  // This library is accepted by the constructor, and its limits show only when Supports is asked.
  CompressionImpl decompressOnly(m_location + "/no_compress.dll");
  EXPECT_FALSE(decompressOnly.Supports(kCompressedInt32));
}

TEST_F(CompressorRegistryTest, RegistryStrings)
{
  EXPECT_EQ(ReadRegistryString(kRootLocalMachine, "SOFTWARE\\Missing", "Value", "fallback", false), "fallback");
  CRegistryHelper helper;
  ASSERT_TRUE(helper.Connect(kRootLocalMachine));
  // The read with `false` returned the fallback without creating the key.
  EXPECT_FALSE(helper.OpenKey("SOFTWARE\\Missing"));

  EXPECT_EQ(ReadRegistryString(kRootLocalMachine, "SOFTWARE\\Missing", "Value", "fallback", true), "fallback");
  // With `true` as last argument the fallback is also stored, so the key can now be opened and the
  // value read back from it.
  EXPECT_TRUE(helper.OpenKey("SOFTWARE\\Missing"));
  std::string value;
  EXPECT_TRUE(helper.ReadString("Value", value));
  EXPECT_EQ(value, "fallback");
  EXPECT_FALSE(helper.Connect(kRootUsers));
}

}  // namespace
