/*
 * Checks that changes made to one hive at the same time are all kept. Four writers, first as
 * threads and then as processes, add values to one key, and expectAllValues then reads the key
 * back and looks for each of them. A last test holds the hive's lock file itself, to show that a
 * change waits for the lock while a read does not.
 */
#include "platform/registry/key.h"

#include "registry_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using registry::Hive;
using registry::Key;
using registry::Value;

class RegistryConcurrency : public RegistryTest {};

constexpr int kWriters = 4;
constexpr int kValuesEach = 15;

std::wstring valueName(int writer, int index) {
  return L"w" + std::to_wstring(writer) + L"_" + std::to_wstring(index);
}

// Each writer adds its own values; none may be lost to another's read-modify-write.
bool writeValues(int writer) {
  // The result is returned, not asserted, because a failure that gtest records in a forked child
  // never reaches the parent.
  Key key;
  if (Key::create(Hive::CurrentUser, L"Shared", key) != ERROR_SUCCESS) return false;
  for (int i = 0; i < kValuesEach; ++i) {
    // Fifteen values stay below the step of 100, so no two writers store the same number: writer
    // 2, index 7 gives 207.
    if (key.setValue(valueName(writer, i), Value::dword(static_cast<DWORD>(writer * 100 + i))) != ERROR_SUCCESS)
      return false;
  }
  return true;
}

void expectAllValues() {
  Key key;
  ASSERT_EQ(Key::open(Hive::CurrentUser, L"Shared", key), ERROR_SUCCESS);
  std::vector<std::pair<std::wstring, Value>> values;
  ASSERT_EQ(key.enumValues(values), ERROR_SUCCESS);
  // 4 * 15 = 60; the count also catches values that nobody wrote.
  EXPECT_EQ(values.size(), static_cast<std::size_t>(kWriters * kValuesEach));
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValuesEach; ++i) {
      DWORD number = 0;
      EXPECT_EQ(key.queryDword(valueName(w, i), number), ERROR_SUCCESS);
      EXPECT_EQ(number, static_cast<DWORD>(w * 100 + i));
    }
  }
}

TEST_F(RegistryConcurrency, ThreadsLoseNoWrites) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWriters; ++w)
    threads.emplace_back([w, &failures] { if (!writeValues(w)) ++failures; });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  expectAllValues();
}

TEST_F(RegistryConcurrency, ProcessesLoseNoWrites) {
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // _exit ends the child at once, without running the rest of the test program a second time.
    if (pid == 0) ::_exit(writeValues(w) ? 0 : 1);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  expectAllValues();
}

TEST_F(RegistryConcurrency, WritersWaitForTheLockHolder) {
  Key key;
  ASSERT_EQ(Key::create(Hive::CurrentUser, L"Locked", key), ERROR_SUCCESS);
  const std::string lockPath = (dir_ / "HKEY_CURRENT_USER.lock").string();
  // Opened without O_CREAT: the create above has to have made the lock file.
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // An F_OFD lock belongs to the open file, not to the process, so it also holds up a thread of
  // this process. With l_start and l_len at zero it covers the whole file.
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);

  std::atomic<bool> done{false};
  std::thread writer([&] {
    EXPECT_EQ(key.setValue(L"v", Value::dword(1)), ERROR_SUCCESS);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done.load());
  Value value;
  EXPECT_EQ(key.queryValue(L"v", value), ERROR_FILE_NOT_FOUND);   // readers are not blocked

  lock.l_type = F_UNLCK;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  writer.join();
  ::close(fd);
  EXPECT_TRUE(done.load());
  EXPECT_EQ(key.queryValue(L"v", value), ERROR_SUCCESS);
}

}  // namespace
