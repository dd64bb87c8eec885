// Whole-buffer zlib compression and MD5 digests, also against python3's zlib and hashlib.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zfl/binary.h"
#include "zfl/md5_checksum.h"
#include "zirido_test_support.h"

using namespace ZDAL::ZFL::GENERIC;

namespace {

CBinary bufferOf(const std::string& bytes)
{
  return CBinary(bytes.data(), bytes.size());
}

std::string textOf(const CBinary& buffer)
{
  // Both iterators must belong to the same vector, which holds as long as Bytes() returns a
  // reference and not a fresh copy at each call.
  return std::string(buffer.Bytes().begin(), buffer.Bytes().end());
}

std::string hexOf(const CBinary& buffer)
{
  static const char* const kDigits = "0123456789abcdef";
  std::string hex;
  for (const uint8_t byte : buffer.Bytes()) {
    // The upper four bits come first, so 0x4E becomes "4e". The digits are lower case because the
    // results are compared as text with hashlib's hexdigest.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// Bytes that compress, of the given length.
std::string sampleBytes(size_t length)
{
  // The fixed seed gives the same bytes on every run, so a failure can be repeated. Four different
  // letters carry two bits each, so the text can shrink to roughly a quarter.
  std::mt19937 random(42);
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>('a' + random() % 4);
  return bytes;
}

TEST(Compression, RoundTripsAcrossSeveralWindows)
{
  // Deflate looks back at most 32768 bytes, and 350000 bytes span more than ten such windows.
  const CBinary original = bufferOf(sampleBytes(350000));
  CBinary compressed;
  // ASSERT is used because the checks after it mean nothing once compression has failed and the
  // output is no longer a zlib stream.
  ASSERT_TRUE(original.Compress(compressed, 1));
  EXPECT_LT(compressed.GetSize(), original.GetSize());
  CBinary restored;
  ASSERT_TRUE(compressed.Uncompress(restored));
  EXPECT_EQ(restored, original);
  // The restored buffer is left positioned at its end, as if its bytes had been written one after
  // the other.
  EXPECT_EQ(restored.GetPosition(), restored.GetSize());
}

// Inflate tells a stream that does not inflate from one that would grow past its limit, with
// the trailer's checksum checked or, for stored bytes checked otherwise, not computed.
TEST(Compression, InflateTellsItsResults)
{
  const std::string original = sampleBytes(300000);
  CBinary compressed;
  ASSERT_TRUE(bufferOf(original).Compress(compressed, 6));
  std::string badTrailer = textOf(compressed);
  // A zlib stream ends with the Adler-32 checksum of the plain bytes. Flipping a bit in its last
  // byte leaves the compressed data intact, so only a run that checks the trailer can notice.
  badTrailer.back() = static_cast<char>(badTrailer.back() ^ 1);
  std::string badHeader = textOf(compressed);
  // The two header bytes, taken as one big-endian number, must be a multiple of 31. Flipping the
  // lowest bit changes that number by one, so the header is refused even when the trailer is not
  // checked.
  badHeader[1] = static_cast<char>(badHeader[1] ^ 1);
  using Result = CBinary::InflateResult;
  // Each row pairs an input and a limit with one result. The limit is inclusive: 300000 bytes pass
  // with a limit of 300000 and are too large with 299999. The truncated row fails without the
  // trailer check too, because the data itself breaks off.
  const struct {
    const char* name;
    std::string input;
    uint64_t limit;
    bool checkTrailer;
    Result result;
  } cases[] = {
      {"whole", textOf(compressed), UINT64_MAX, true, Result::kInflated},
      {"whole, unchecked", textOf(compressed), UINT64_MAX, false, Result::kInflated},
      {"exactly the limit", textOf(compressed), original.size(), true, Result::kInflated},
      {"exactly the limit, unchecked", textOf(compressed), original.size(), false, Result::kInflated},
      {"one byte past the limit", textOf(compressed), original.size() - 1, true, Result::kTooLarge},
      {"far past the limit", textOf(compressed), 1000, false, Result::kTooLarge},
      {"bad trailer", badTrailer, UINT64_MAX, true, Result::kNotInflatable},
      {"bad trailer, unchecked", badTrailer, UINT64_MAX, false, Result::kInflated},
      {"bad header", badHeader, UINT64_MAX, false, Result::kNotInflatable},
      {"truncated", textOf(compressed).substr(0, 100), UINT64_MAX, false, Result::kNotInflatable},
      {"not zlib", "not a zlib stream", UINT64_MAX, true, Result::kNotInflatable},
      {"empty", "", UINT64_MAX, true, Result::kNotInflatable},
  };
  for (const auto& c : cases) {
    // The output starts with other content, so a result that was merely left untouched would show.
    CBinary out = bufferOf("old content");
    EXPECT_EQ(bufferOf(c.input).Inflate(out, c.limit, c.checkTrailer), c.result) << c.name;
    // After either kind of failure the output is empty. Uncompress differs here: it gives a copy
    // of its input when it fails.
    EXPECT_EQ(textOf(out), c.result == Result::kInflated ? original : std::string()) << c.name;
  }
}

TEST(Compression, FailuresGiveACopyOfTheInput)
{
  CBinary compressed;
  ASSERT_TRUE(bufferOf(sampleBytes(5000)).Compress(compressed, 6));
  const CBinary truncated(compressed.Bytes().data(), compressed.Bytes().size() / 2);
  // Three ways to fail: bytes that never were a stream, a stream cut in half, and no bytes at all.
  const std::vector<CBinary> inputs = {bufferOf("not a zlib stream at all"), truncated, CBinary()};
  for (const CBinary& input : inputs) {
    CBinary out = bufferOf("old content");
    EXPECT_FALSE(input.Uncompress(out));
    // The old content has to be gone as well: the output equals the input and is not appended to
    // it.
    EXPECT_EQ(out, input);
  }
  CBinary out = bufferOf("old");
  // Empty input is reported as not compressed, and its copy is again empty.
  EXPECT_FALSE(CBinary().Compress(out, 1));
  EXPECT_EQ(out.GetSize(), 0u);
  // zlib knows levels up to 9, so 42 makes compression fail, and the input comes back unchanged.
  EXPECT_FALSE(bufferOf("abc").Compress(out, 42));  // no such level
  EXPECT_EQ(textOf(out), "abc");
}

TEST(Compression, InteroperatesWithPythonZlib)
{
  if (!zirido_test::HasPython()) GTEST_SKIP() << "python3 is absent";
  const zirido_test::TempFolder folder;
  const std::string original = sampleBytes(250000);
  CBinary ours;
  ASSERT_TRUE(bufferOf(original).Compress(ours, 1));
  folder.Write("ours.z", textOf(ours));
  folder.Write("plain", original);
  // The script works in both directions: it unpacks our stream and packs the plain bytes itself.
  // It uses level 9 where ours used 1, since a reader must cope with a stream of any level.
  ASSERT_TRUE(zirido_test::RunPython("import sys, zlib\n"
                                     "d = sys.argv[1]\n"
                                     "open(d + '/theirs.out', 'wb').write(zlib.decompress(open(d + '/ours.z', 'rb').read()))\n"
                                     "open(d + '/theirs.z', 'wb').write(zlib.compress(open(d + '/plain', 'rb').read(), 9))\n",
                                     {folder.Path()}));
  // Comparing inside EXPECT_TRUE keeps a failure from printing 250000 bytes.
  EXPECT_TRUE(folder.Read("theirs.out") == original);
  CBinary inflated;
  ASSERT_TRUE(bufferOf(folder.Read("theirs.z")).Uncompress(inflated));
  EXPECT_TRUE(textOf(inflated) == original);
}

TEST(Md5Checksum, DigestsOfKnownTexts)
{
  struct Case {
    std::string text;
    const char* digest;
  };
  // MD5 works on blocks of 64 bytes, and the last text has 80, so it is the one that fills a block
  // and goes on into a second.
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  CMd5Checksum md5;
  for (const Case& c : cases) {
    // One object serves all texts, so the state left by the previous digest has to be cleared
    // first. For the empty text the loop below makes no call, and the digest is that of no input.
    md5.Reset();
    // Fed in uneven pieces, so the buffering across blocks shows.
    for (size_t i = 0; i < c.text.size(); i += 7) md5.Update(c.text.data() + i, std::min<size_t>(7, c.text.size() - i));
    EXPECT_EQ(hexOf(md5.GetDigest()), c.digest) << c.text;
  }
  md5.Reset();
  md5.Update(bufferOf("abc"));
  const CBinary digest = md5.GetDigest();
  // The text is fed again before each Verify, because Verify compares with the digest of what was
  // added since the last Reset.
  md5.Reset();
  md5.Update(bufferOf("abc"));
  EXPECT_TRUE(md5.Verify(digest));
  md5.Reset();
  md5.Update(bufferOf("abc"));
  // The first 15 bytes of the right digest must not pass: the length has to match as well as the
  // bytes.
  EXPECT_FALSE(md5.Verify(CBinary(digest.Bytes().data(), 15)));
}

TEST(Md5Checksum, AgreesWithPythonHashlib)
{
  if (!zirido_test::HasPython()) GTEST_SKIP() << "python3 is absent";
  const zirido_test::TempFolder folder;
  // 1000003 is 15625 blocks of 64 bytes and 3 bytes more, so one large Update has to handle both
  // whole blocks and a remainder.
  const std::string bytes = sampleBytes(1000003);
  folder.Write("data", bytes);
  ASSERT_TRUE(zirido_test::RunPython("import sys, hashlib\n"
                                     "d = sys.argv[1]\n"
                                     "open(d + '/md5', 'w').write(hashlib.md5(open(d + '/data', 'rb').read()).hexdigest())\n",
                                     {folder.Path()}));
  CMd5Checksum md5;
  md5.Update(bufferOf(bytes));
  EXPECT_EQ(hexOf(md5.GetDigest()), folder.Read("md5"));
}

}  // namespace
