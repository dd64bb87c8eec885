/*
 * Checks the checksum against a known value and an independent implementation, then the framed
 * reader's result codes. A result of 2 means the record was read and the position moved past it; 1
 * (checksum mismatch) and 0 (not a readable record) put the position back, so a caller can try
 * again.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "baf_test_bytes.h"
#include "baflib/baf_util.h"
#include "baflib/framed_reader.h"
#include "zirido_test_support.h"

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::BAF;
using namespace baf_test;

namespace {

std::string Payload() { return Block(0x5003, U32(0x01020304)); }

}  // namespace

TEST(BafFramedRecords, CrcMatchesTheCheckValueAndCrcmod)
{
  EXPECT_EQ(Crc32Mpeg2("123456789", 9), 0x0376E6E7u);
  ASSERT_TRUE(zirido_test::HasPython()) << "python3 is absent; setup.sh installs it";
  zirido_test::TempFolder folder;
  std::string payload;
  // 131 is odd, so any 256 consecutive steps produce every byte value once.
  for (int i = 0; i < 1000; ++i) payload.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
  folder.Write("payload", payload);
  const std::string script =
      "import sys\n"
      "try:\n import crcmod.predefined\nexcept ImportError:\n sys.exit(3)\n"
      "f = crcmod.predefined.mkPredefinedCrcFun('crc-32-mpeg')\n"
      "open(sys.argv[2], 'w').write('%08x' % f(open(sys.argv[1], 'rb').read()))\n";
  ASSERT_TRUE(zirido_test::RunPython(script, {folder.File("payload"), folder.File("crc")}))
      << "python3-crcmod is absent; setup.sh installs it";
  // Eight hexadecimal digits and the terminating zero.
  char ours[9];
  std::snprintf(ours, sizeof ours, "%08x", Crc32Mpeg2(payload.data(), payload.size()));
  EXPECT_EQ(folder.Read("crc"), ours);
}

TEST(BafFramedRecords, ResultsAndPositionAfterwards)
{
  const std::string intact = Framed(Payload());
  std::string altered = intact;
  altered[20] ^= 0x01;
  std::string shortLength = intact;
  // Byte 8 is the low byte of the total length; 20 is less than the smallest frame of 24.
  shortLength[8] = 20;
  struct Case {
    const char* name;
    std::string bytes;
    int result;
  };
  const Case cases[] = {
      {"intact", intact, 2},
      {"altered payload byte", altered, 1},
      {"last byte missing", intact.substr(0, intact.size() - 1), 0},
      {"total length below 24", shortLength, 0},
      {"no frame start", Payload() + Payload(), 0},
      {"payload of another type", Framed(Block(0x5002, U32(0))), 0},
  };
  for (const Case& c : cases) {
    // The four leading bytes make the starting position 4, so a wrong return to 0 would show.
    MemorySource file("abcd" + c.bytes);
    file.Seek(4);
    CFramedReader reader;
    uint32_t value = 0;
    const int result = reader.Read(file, [&](CONTAINER::CRCBufferAccess& payload) {
      CBafBlock block;
      ReadBlock(payload, block, 0x5003);
      value = block.U32(8);
    });
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(file.Tell(), c.result == 2 ? 4 + c.bytes.size() : 4u) << c.name;
    EXPECT_EQ(value, c.result == 2 ? 0x01020304u : 0u) << c.name;
  }
}
