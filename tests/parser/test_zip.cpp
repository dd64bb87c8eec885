/*
 * Checks in-memory compression in both directions: the flag false packs plain bytes and true
 * restores them from a packed form. The packed form is a four-byte length, lowest byte first,
 * followed by a zlib stream. The helpers build that form by hand, so a test can state a length
 * that disagrees with the stream. Results are judged by bytes, by lengths and by the last error,
 * which is separate from validity.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pv_zip.h"

namespace {

using halvorn::pv_zip;

// What Python's zlib.compress(b"abc") gives at the default level.
const std::vector<unsigned char> kAbcStream = {0x78, 0x9c, 0x4b, 0x4c, 0x4a, 0x06, 0x00, 0x02, 0x4d, 0x01, 0x27};

// Shifting by 8 * i puts the lowest byte first on any host: 3 gives 03 00 00 00.
std::string header(uint32_t length) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(length >> (8 * i));
  return bytes;
}

// Keeps the real stream but swaps its first four bytes for `statedLength`, so only the length can
// be wrong.
std::string packed(const std::string& plain, uint32_t statedLength) {
  const pv_zip zipped(false, plain);
  return header(statedLength) + zipped.getZipped().substr(4);
}

TEST(BufferCompression, AbcHasTheExpectedCompressedForm) {
  const pv_zip zipped(false, std::string("abc"));
  ASSERT_TRUE(zipped.isValid());
  std::string expected = header(3) + std::string(kAbcStream.begin(), kAbcStream.end());
  EXPECT_EQ(zipped.getZipped(), expected);
  // The zipped length counts the header too: 4 + 11 = 15 bytes.
  EXPECT_EQ(zipped.getZippedLen(), expected.size());
  EXPECT_EQ(zipped.getUnZippedLen(), 3u);

  const pv_zip restored(true, zipped.getZipped());
  EXPECT_TRUE(restored.isValid());
  EXPECT_EQ(restored.getErrorHandler()->getNumberOfErrors(), 0);
  EXPECT_EQ(restored.getUnZipped(), "abc");
}

TEST(BufferCompression, RoundTripsAnyBytes) {
  std::string data;
  // 7919 is odd, so each run of 256 steps yields every byte value once, zeros included; a buffer
  // treated as a C string would be cut short.
  for (int i = 0; i < 100000; ++i) data += static_cast<char>((i * 7919) % 256);
  const pv_zip zipped(false, reinterpret_cast<const unsigned char*>(data.data()), static_cast<uint32_t>(data.size()));
  ASSERT_TRUE(zipped.isValid());
  const pv_zip restored(true, zipped.getZipped());
  ASSERT_TRUE(restored.isValid());
  EXPECT_EQ(restored.getUnZipped(), data);
  EXPECT_EQ(restored.getZippedLen(), zipped.getZippedLen());
}

TEST(BufferCompression, LengthLimits) {
  const pv_zip empty(false, std::string());
  EXPECT_EQ(empty.getLastError(), 5895);
  EXPECT_FALSE(empty.isValid());

  const std::string tooLong(pv_zip::kMaxUnzippedLength + 1, 'a');
  const pv_zip over(false, tooLong);
  EXPECT_EQ(over.getLastError(), 5894);
  EXPECT_EQ(over.getLastErrorString(), "Uncompressed data longer (104857601) than maxium permitted (104857600)");
  EXPECT_EQ(over.getZippedLen(), 0u);

  // Reuses the oversized buffer with a length one lower, so the largest permitted size passes
  // without a second 100 MB string.
  const pv_zip limit(false, reinterpret_cast<const unsigned char*>(tooLong.data()), pv_zip::kMaxUnzippedLength);
  EXPECT_TRUE(limit.isValid());
  EXPECT_EQ(limit.getUnZippedLen(), pv_zip::kMaxUnzippedLength);
}

TEST(BufferCompression, RestoringBadForms) {
  struct Case {
    const char* what;
    std::string input;
    int lastError;  // 0: none
    std::string text;
  } cases[] = {
      {"four bytes do nothing", header(3), 0, ""},
      {"too long a stated length", header(pv_zip::kMaxUnzippedLength + 1) + "xxxx", 5891, "Compressed data is invalid"},
      {"not a zlib stream", header(10) + "not a zlib stream", 5891, "Compressed data is invalid"},
      {"cut stream", packed("abcdefghij", 10).substr(0, 8), 5891, "Compressed data is invalid"},
      {"data longer than stated", packed("abcdefghij", 4), 5890, "Buffer too small - 4"},
      {"data shorter than stated", packed("abc", 103), 5893,
       "Expected length of uncompressed data (103) differs from actual length (3)"},
  };
  for (const Case& c : cases) {
    const pv_zip restored(true, c.input);
    EXPECT_EQ(restored.getLastError(), c.lastError) << c.what;
    EXPECT_EQ(restored.getLastErrorString(), c.text) << c.what;
  }
  const pv_zip nothing(true, header(3));
  EXPECT_EQ(nothing.getZippedLen(), 0u);
  EXPECT_EQ(nothing.getUnZippedLen(), 0u);

  // Error 5893 is recorded for this input, yet the object stays valid and gives the three bytes
  // really present.
  const pv_zip shorter(true, packed("abc", 103));
  EXPECT_TRUE(shorter.isValid());
  EXPECT_EQ(shorter.getUnZipped(), "abc");
}

TEST(BufferCompression, CopyingOut) {
  const pv_zip zipped(false, std::string("abc"));
  unsigned char small[5] = {};
  // The copy stops at the capacity given: four header bytes, then 0x78, the first byte of the
  // stream.
  EXPECT_EQ(zipped.getZipped(small, 5), 5u);
  EXPECT_EQ(small[0], 3);
  EXPECT_EQ(small[4], 0x78);
  unsigned char large[64] = {};
  EXPECT_EQ(zipped.getZipped(large, 64), zipped.getZippedLen());
  EXPECT_EQ(zipped.getUnZipped(large, 2), 2u);
  EXPECT_EQ(large[1], 'b');
}

TEST(BufferCompression, CopiesStartWithTheirOwnList) {
  const pv_zip failed(false, std::string());
  const pv_zip copy(failed);
  EXPECT_TRUE(copy.isValid());

  // `copyFrom` brings over the data but leaves the target's own 5895 in its list.
  const pv_zip good(false, std::string("abc"));
  pv_zip target(false, std::string());
  target.copyFrom(&good);
  EXPECT_EQ(target.getLastError(), 5895);
  EXPECT_EQ(target.getZipped(), good.getZipped());
  EXPECT_EQ(target.getUnZipped(), "abc");
}

}  // namespace
