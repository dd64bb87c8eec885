// One storage used from several threads: each thread writes and reads its own members
// while the others do the same; the storage's lock and the streams' own locks keep every
// member intact.

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "storage_test_support.h"
#include "zip_test_support.h"

using zipstor::ZipStorage;
using namespace ziptest;

namespace {

// Four threads share one open storage, each rewriting and rereading three member names of its own.
// Failures are counted per thread and checked after the join; then the main thread commits,
// rereads the final contents and closes.
TEST(StorageThreadsTest, ThreadsWorkOnTheirOwnMembers)
{
  TmpDirScope tmp;
  TempFolder folder;
  ZipStorage storage;
  storage.open(posixPath(folder.file("t.zip")), ZipStorage::Create);

  const int kThreads = 4;
  const int kRounds = 15;
  // Sized up front, so each thread touches only its own element and needs no lock.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while threads run.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::wstring name = L"m" + std::to_wstring(t) + L"_" + std::to_wstring(round % 3);
        // The seed differs for every thread and round: thread 1, round 2 gives 102.
        const std::string bytes = randomBytes(20000 + static_cast<size_t>(round), static_cast<unsigned>(t * 100 + round));
        try {
          writeMember(storage, name, bytes);
          if (readMember(storage, name) != bytes) ++failures[static_cast<size_t>(t)];
        } catch (const zipstor::ZipError&) {
          ++failures[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[static_cast<size_t>(t)], 0) << t;

  storage.commit(noProgress());
  for (int t = 0; t < kThreads; ++t) {
    // Rounds 12 to 14 wrote suffixes 0 to 2 last, so their bytes must have replaced the earlier
    // ones.
    for (int round = kRounds - 3; round < kRounds; ++round) {
      const std::wstring name = L"m" + std::to_wstring(t) + L"_" + std::to_wstring(round % 3);
      EXPECT_EQ(readMember(storage, name),
                randomBytes(20000 + static_cast<size_t>(round), static_cast<unsigned>(t * 100 + round)));
    }
  }
  storage.close();
  // Closing must leave no working files in the private TMPDIR.
  EXPECT_TRUE(tmp.entries().empty());
}

}  // namespace
