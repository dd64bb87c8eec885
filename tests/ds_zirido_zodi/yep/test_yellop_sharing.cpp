// One container per file for all its users, idle handles given back, and files that change
// behind the container's back.
#include <gtest/gtest.h>

#include <fstream>

#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "ntds-core/datastorageservice/yellop/yellop.h"
#include "ntds-core/datastorageservice/yellop/yellop_clock.h"
#include "yellop_test_support.h"

using namespace Yellop;
using ZDAL::ZFL::GENERIC::CDSSException;

namespace {

// Adds a clock to the container files that moves only when a test changes now, so idle times are
// exact and no test has to wait.
class YellopSharing : public YellopFiles {
protected:
  void SetUp() override
  {
    YellopFiles::SetUp();
    YellopClock::Install([this] { return now; });
  }

  void TearDown() override
  {
    // The installed function captures this fixture, so it must be removed before the fixture is
    // destroyed.
    YellopClock::Install(nullptr);
    YellopFiles::TearDown();
  }

  void Grow(const std::string& name)
  {
    // The stream is a temporary that closes at the end of the statement, so the 40 extra bytes are
    // in the file when Grow returns.
    std::ofstream(Path(name), std::ios::binary | std::ios::app) << std::string(40, 'x');
  }

  int64_t now = 1000000;
};

uint32_t failureOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const CDSSException& error) {
    return error.Code();
  }
  return 0;
}

}  // namespace

TEST_F(YellopSharing, OneContainerPerFileWhateverTheLetterCase)
{
  CYellop* first = CYellop::GetYellop(Path("two.yep"), true);
  CYellop* second = CYellop::GetYellop(Path("TWO.YEP"), true);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->ReferenceCount(), 2);
  // The deleter is called by hand so that the count can be read between the two releases. After
  // the second one the test no longer touches the pointer.
  YellopDeleter()(second);
  EXPECT_EQ(first->ReferenceCount(), 1);
  YellopDeleter()(first);
  EXPECT_FALSE(proxy.HasErrorStartingWith("CYellop::ReleaseYellop"));
}

TEST_F(YellopSharing, IdleHandleIsClosedAndAGrownFileIsRefused)
{
  const std::unique_ptr<CYellop, YellopDeleter> yellop(CYellop::GetYellop(Path("two.yep"), true));
  const uint32_t id = Id("two.a");
  // An idle time of exactly 20 keeps the handle open, and one more closes it.
  now += 20;
  CYellop::ClearOldest();
  EXPECT_TRUE(yellop->IsFileOpen());
  now += 1;
  CYellop::ClearOldest();
  EXPECT_FALSE(yellop->IsFileOpen());
  Grow("two.yep");
  EXPECT_EQ(failureOf([&] { yellop->ReadDataBlock(id); }), 0xC4000032u);
  // Repeated because the refusal must last: a failed read must not accept the new size and let the
  // next one through.
  EXPECT_EQ(failureOf([&] { yellop->ReadDataBlock(id); }), 0xC4000032u);
  EXPECT_TRUE(proxy.HasErrorStartingWith("CYellop::WasChangedWithoutUs: File " + Path("two.yep") + " was changed. "));
  // Reading the whole chain again takes the grown file as it is now.
  yellop->Refresh();
  EXPECT_EQ(Hex(yellop->ReadDataBlock(id).payload.Bytes()), manifest.at("two.a.payload"));
}

TEST_F(YellopSharing, KeptContainerIsReusedUnlessItsFileChanged)
{
  CYellop* kept = CYellop::GetYellop(Path("two.yep"), true);
  // With the last argument true the container stays in memory at count 0 with its file closed, so
  // the pointer may still be used and the next GetYellop returns it.
  CYellop::ReleaseYellop(kept, false, true);
  EXPECT_EQ(kept->ReferenceCount(), 0);
  EXPECT_FALSE(kept->IsFileOpen());
  CYellop* again = CYellop::GetYellop(Path("two.yep"), true);
  EXPECT_EQ(again, kept);
  EXPECT_EQ(again->ReferenceCount(), 1);
  EXPECT_FALSE(again->IsDamaged());
  CYellop::ReleaseYellop(again, false, true);

  Grow("two.yep");
  // The changed file forces a new reading. The address is not compared with the old one, as a new
  // object may be given the same memory.
  CYellop* rebuilt = CYellop::GetYellop(Path("two.yep"), true);
  EXPECT_EQ(rebuilt->ReferenceCount(), 1);
  // The rebuilt container read the grown file, whose tail is no session.
  EXPECT_TRUE(rebuilt->IsDamaged());
  EXPECT_EQ(rebuilt->SessionCount(), 2u);
  YellopDeleter()(rebuilt);
}

TEST_F(YellopSharing, ReleaseAtCountZeroIsReportedAndActsAsReleaseFromOne)
{
  CYellop* yellop = CYellop::GetYellop(Path("two.yep"), true);
  CYellop::ReleaseYellop(yellop, false, false);
  // The container is still there after its count reached 0, so this extra release is reported and
  // the count stays at 0 instead of going negative.
  CYellop::ReleaseYellop(yellop, false, false);
  EXPECT_EQ(yellop->ReferenceCount(), 0);
  EXPECT_TRUE(proxy.HasErrorStartingWith("CYellop::ReleaseYellop(" + Path("two.yep") + "): Reference Count is 0!"));
  proxy.errors.clear();
  CYellop::ReleaseYellop(yellop, true, false);
  // Just one error, and not the one about the list, shows that the container was still registered
  // when it was released for the last time.
  EXPECT_EQ(proxy.errors.size(), 1u);
  EXPECT_FALSE(proxy.HasErrorStartingWith("CYellop::ReleaseYellop(): Yellop not in my list!"));
}

// A block that would inflate past the ceiling is refused as too large to inflate, never handed
// on as its stored bytes; under the usual ceiling the same block reads whole.
TEST_F(YellopSharing, OversizedInflationFailsAsTooLarge)
{
  const std::unique_ptr<CYellop, YellopDeleter> yellop(CYellop::GetYellop(Path("two.yep"), true));
  const uint64_t ceiling = CYellop::InflateCeiling();
  // A ceiling of 100 bytes is less than two.b needs, so an ordinary block is enough to reach the
  // limit.
  CYellop::SetInflateCeiling(100);
  try {
    yellop->ReadDataBlock(Id("two.b"));
    ADD_FAILURE() << "a block past the ceiling was read";
  } catch (const ZDAL::ZFL::GENERIC::CDSSException& error) {
    EXPECT_EQ(error.Code(), 0xC400003Du);
    EXPECT_NE(std::string(error.what()).find("too large to inflate"), std::string::npos) << error.what();
  }
  CYellop::SetInflateCeiling(ceiling);
  // The same container reads the block after the refusal, so the failed attempt left it usable.
  EXPECT_EQ(Hex(yellop->ReadDataBlock(Id("two.b")).payload.Bytes()), manifest.at("two.b.payload"));
}
