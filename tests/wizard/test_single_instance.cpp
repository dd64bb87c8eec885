// One wizard per user: the lock, the hand-over of a file name from a later start, and the
// refusal of silent, oversized and foreign clients; the job lock that lets one job run.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "job/job_lock.h"
#include "app/private_folder.h"
#include "app/single_instance.h"
#include "pal/utf8_lenient.h"

namespace {

using wizard::JobLock;
using wizard::SingleInstance;

constexpr auto kEventLimit = std::chrono::seconds(10);
constexpr auto Taken = SingleInstance::HandOver::kTaken;

// The hand-overs the first instance took, in order, and those whose senders gave up.
class Received {
 public:
  SingleInstance::HandOverCallback offered() {
    return [](const std::wstring& name) { return name != L"refused"; };
  }
  SingleInstance::SettledCallback settled() {
    return [this](const std::wstring& name, bool taken) {
      std::lock_guard<std::mutex> lock(mutex_);
      (taken ? names_ : withdrawn_).push_back(name);
      arrived_.notify_all();
    };
  }
  // The names withdrawn once `count` have been (fewer when the time limit passes).
  std::vector<std::wstring> waitForWithdrawn(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, kEventLimit, [&] { return withdrawn_.size() >= count; });
    return withdrawn_;
  }
  // The names once `count` have arrived (fewer when the time limit passes).
  std::vector<std::wstring> waitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, kEventLimit, [&] { return names_.size() >= count; });
    return names_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::wstring> names_;
  std::vector<std::wstring> withdrawn_;
};

// A short private folder of the test under the temporary folder (socket paths are short).
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/wiz-si-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = root_ + "/halvorn-parvexwizard";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  int connectRaw() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (folder_ + "/handover").c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return fd;
  }

  std::string root_;
  std::string folder_;
};

TEST_F(SingleInstanceTest, SecondStartHandsItsFileToTheFirst) {
  Received received;
  SingleInstance first(folder_);
  ASSERT_TRUE(first.isFirst());
  first.listen(received.offered(), received.settled());
  SingleInstance second(folder_);
  ASSERT_FALSE(second.isFirst());
  EXPECT_EQ(second.handOver(L"/data/r\u00e9sum\u00e9.mzXML"), Taken);
  EXPECT_EQ(second.handOver(L""), Taken);  // no file: the first only comes to the front
  EXPECT_EQ(received.waitFor(2), (std::vector<std::wstring>{L"/data/r\u00e9sum\u00e9.mzXML", L""}));
  struct stat info{};
  ASSERT_EQ(::stat(folder_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A name is handed over whole or refused with a message that names it: a part of it names
// another file (a decoy), which the running wizard would search.
TEST_F(SingleInstanceTest, LongNameIsRefusedWholeAndBadClientsAreRefusedWithoutBlocking) {
  Received received;
  SingleInstance first(folder_);
  first.listen(received.offered(), received.settled());
  // A client that connects and sends nothing, and one that sends too much.
  const int silent = connectRaw();
  const int flood = connectRaw();
  const std::string tooMuch(SingleInstance::kNameCharactersMax * 4 + 2, 'a');
  (void)!::send(flood, tooMuch.data(), tooMuch.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(flood);
  SingleInstance second(folder_);
  const std::wstring decoy = L"/d/" + std::wstring(4092, L'x');
  for (const std::wstring& name : {decoy + L"/run.mzXML", decoy + L"y", std::wstring(2000, L'\u00e9') + L"\xD83D\xDE00" +
                                   std::wstring(2094, L'z')}) {
    try {
      second.handOver(name);
      ADD_FAILURE() << "a name of " << name.size() << " characters was handed over";
    } catch (const wizard::SingleInstanceError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("too long"), std::string::npos) << message;
      EXPECT_NE(message.find(PAL::fileNameToBytes(name)), std::string::npos);
    }
  }
  EXPECT_EQ(second.handOver(decoy), Taken);  // 4095 characters: whole
  EXPECT_EQ(second.handOver(L"last"), Taken);
  EXPECT_EQ(received.waitFor(2), (std::vector<std::wstring>{decoy, L"last"}));
  ::close(silent);
}

TEST_F(SingleInstanceTest, SocketLeftByCrashedInstanceDoesNotStopTheNextStart) {
  ASSERT_EQ(wizard::PrivateFolder::prepare(folder_), folder_);
  {
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (folder_ + "/handover").c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);  // the socket file stays, nobody listens
  }
  Received received;
  SingleInstance first(folder_);
  ASSERT_TRUE(first.isFirst());
  first.listen(received.offered(), received.settled());
  EXPECT_EQ(SingleInstance(folder_).handOver(L"a.mzXML"), Taken);
  EXPECT_EQ(received.waitFor(1), std::vector<std::wstring>{L"a.mzXML"});
}

TEST_F(SingleInstanceTest, NoFirstInstanceMeansNoHandOver) {
  SingleInstance first(folder_);
  SingleInstance second(folder_);
  EXPECT_EQ(second.handOver(L"a"), SingleInstance::HandOver::kNoAnswer);  // the first does not listen yet
}

// A name is any bytes the file system allows: one that is no UTF-8 arrives whole, and the
// sender is told whether the first took it.
TEST_F(SingleInstanceTest, ANameThatIsNoUtf8ArrivesAndTheSenderIsAnswered) {
  Received received;
  SingleInstance first(folder_);
  first.listen(received.offered(), received.settled());
  const int raw = connectRaw();
  const std::string latin1 = "/data/caf\xE9.mzXML";
  ASSERT_EQ(::send(raw, latin1.c_str(), latin1.size() + 1, MSG_NOSIGNAL), static_cast<ssize_t>(latin1.size() + 1));
  char answer = 0;
  EXPECT_EQ(::recv(raw, &answer, 1, 0), 1);
  EXPECT_EQ(answer, '1');
  ASSERT_EQ(::send(raw, "y", 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ(::recv(raw, &answer, 1, 0), 1);
  EXPECT_EQ(answer, '+');
  ::close(raw);
  const std::vector<std::wstring> names = received.waitFor(1);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(PAL::fileNameToBytes(names[0]), latin1);
  SingleInstance second(folder_);
  EXPECT_EQ(second.handOver(names[0]), Taken);
  EXPECT_EQ(received.waitFor(2).back(), names[0]);
  EXPECT_EQ(second.handOver(L"refused"), SingleInstance::HandOver::kRefused);
}

// Ten starts at once: each is answered, and every name arrives.
TEST_F(SingleInstanceTest, TenHandOversAtOnceAllArrive) {
  Received received;
  SingleInstance first(folder_);
  first.listen(received.offered(), received.settled());
  std::vector<std::thread> starts;
  std::vector<SingleInstance::HandOver> outcomes(10, SingleInstance::HandOver::kNoAnswer);
  for (int i = 0; i < 10; ++i) {
    starts.emplace_back([&, i] { outcomes[i] = SingleInstance(folder_).handOver(L"file" + std::to_wstring(i)); });
  }
  for (std::thread& start : starts) start.join();
  EXPECT_EQ(outcomes, std::vector<SingleInstance::HandOver>(10, Taken));
  std::vector<std::wstring> names = received.waitFor(10);
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(names[i], L"file" + std::to_wstring(i));
}

// A later start waits for a first instance that does not listen yet, and becomes the first
// when that one ends before it listens.
TEST_F(SingleInstanceTest, ALaterStartWaitsForTheFirstInstancesSocket) {
  Received received;
  SingleInstance first(folder_);
  SingleInstance::HandOver outcome = SingleInstance::HandOver::kNoAnswer;
  std::unique_ptr<SingleInstance> became;
  std::thread start([&] { became = SingleInstance::startOrHandOver(folder_, L"late.mzXML", outcome); });
  first.listen(received.offered(), received.settled());
  start.join();
  EXPECT_EQ(became, nullptr);
  EXPECT_EQ(outcome, Taken);
  EXPECT_EQ(received.waitFor(1), std::vector<std::wstring>{L"late.mzXML"});

  auto holder = std::make_unique<SingleInstance>(root_ + "/other");
  ASSERT_TRUE(holder->isFirst());
  std::thread next([&] { became = SingleInstance::startOrHandOver(root_ + "/other", L"x", outcome); });
  holder.reset();  // ends without ever listening
  next.join();
  ASSERT_NE(became, nullptr);
  EXPECT_TRUE(became->isFirst());
}

// A start that gave up before it confirmed (it closed its connection) has its name withdrawn:
// the first never takes it, and the next start is served as before.
TEST_F(SingleInstanceTest, ANameWhoseStartGaveUpIsWithdrawnNotTaken) {
  Received received;
  SingleInstance first(folder_);
  first.listen(received.offered(), received.settled());
  const int raw = connectRaw();
  const std::string name = "/data/given-up.mzXML";
  ASSERT_EQ(::send(raw, name.c_str(), name.size() + 1, MSG_NOSIGNAL), static_cast<ssize_t>(name.size() + 1));
  ::close(raw);  // gives up without reading the answer
  EXPECT_EQ(received.waitForWithdrawn(1), std::vector<std::wstring>{L"/data/given-up.mzXML"});
  EXPECT_EQ(SingleInstance(folder_).handOver(L"next.mzXML"), Taken);
  EXPECT_EQ(received.waitFor(1), std::vector<std::wstring>{L"next.mzXML"});
}

// A first instance in another process, stopped (SIGSTOP) and continued at changing moments
// while later starts hand names over and give up after 20 ms: in every round the start's
// outcome is what happened, a name said taken was taken and a name said not handed over was
// never taken, also once the first runs again.
TEST_F(SingleInstanceTest, AStoppedFirstInstanceTakesExactlyTheNamesItsStartsWereToldItTook) {
  int taken[2];
  ASSERT_EQ(::pipe(taken), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(taken[0]);
    ::close(ready[0]);
    SingleInstance first(folder_);
    first.listen([](const std::wstring&) { return true; },
                 [fd = taken[1]](const std::wstring& name, bool isTaken) {
                   if (!isTaken) return;
                   const std::string line = PAL::fileNameToBytes(name) + "\n";
                   (void)!::write(fd, line.data(), line.size());
                 });
    (void)!::write(ready[1], "r", 1);
    for (;;) ::pause();  // until the test ends it
  }
  ::close(taken[1]);
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  constexpr int kRounds = 60;
  std::vector<std::string> toldTaken;
  int givenUp = 0;
  for (int round = 0; round < kRounds; ++round) {
    // The stop comes before the hand-over (even rounds) or during it, and lasts from nothing
    // to twice the sender's patience.
    const int stopAfterUs = round % 2 == 0 ? -1 : (round * 37) % 1000;
    const int stopForUs = (round * 1373) % 40000;
    if (stopAfterUs < 0) ::kill(child, SIGSTOP);
    std::thread stopper([&] {
      if (stopAfterUs >= 0) {
        ::usleep(static_cast<useconds_t>(stopAfterUs));
        ::kill(child, SIGSTOP);
      }
      ::usleep(static_cast<useconds_t>(stopForUs));
      ::kill(child, SIGCONT);
    });
    const std::string name = "round-" + std::to_string(round);
    const SingleInstance::HandOver outcome = SingleInstance(folder_).handOver(PAL::fileNameToWide(name), 20);
    stopper.join();
    if (outcome == Taken) toldTaken.push_back(name);
    if (outcome == SingleInstance::HandOver::kNoAnswer) ++givenUp;
  }
  ::kill(child, SIGCONT);
  // The listener serves one start after the other: once the last one is taken, every earlier
  // one has been settled.
  ASSERT_EQ(SingleInstance(folder_).handOver(L"last", 60000), Taken);
  std::string lines;
  char buffer[4096];
  while (lines.find("last\n") == std::string::npos) {
    const ssize_t got = ::read(taken[0], buffer, sizeof buffer);
    if (got <= 0) break;
    lines.append(buffer, static_cast<std::size_t>(got));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(taken[0]);
  std::vector<std::string> tookNames;
  for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
    if (lines.compare(at, end - at, "last") != 0) tookNames.push_back(lines.substr(at, end - at));
  std::sort(tookNames.begin(), tookNames.end());
  std::sort(toldTaken.begin(), toldTaken.end());
  EXPECT_EQ(tookNames, toldTaken) << givenUp << " of " << kRounds << " starts gave up";
  std::printf("%d of %d starts gave up, %zu were taken\n", givenUp, kRounds, toldTaken.size());
}

TEST_F(SingleInstanceTest, FolderOfAnotherKindIsRefused) {
  ASSERT_EQ(::symlink(root_.c_str(), folder_.c_str()), 0);
  EXPECT_THROW(SingleInstance{folder_}, wizard::PrivateFolderError);
}

// One byte with room for one descriptor, as SCM_RIGHTS carries it.
struct DescriptorMessage {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  DescriptorMessage() {
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
  }
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

// Sends `fd` over `channel`.
void sendDescriptor(int channel, int fd) {
  DescriptorMessage out;
  cmsghdr* header = CMSG_FIRSTHDR(&out.message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
  (void)!::sendmsg(channel, &out.message, 0);
}

int receiveDescriptor(int channel) {
  DescriptorMessage in;
  if (::recvmsg(channel, &in.message, 0) <= 0) return -1;
  cmsghdr* header = CMSG_FIRSTHDR(&in.message);
  if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return -1;
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
  return fd;
}

TEST(SingleInstancePeerTest, ClientOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to start a client under another user id";
  int channel[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The client: another user's connection that sends a file name.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) ::_exit(3);
    (void)!::write(pair[1], "/victim/file", 12);
    ::close(pair[1]);
    sendDescriptor(channel[1], pair[0]);
    ::_exit(0);
  }
  ::close(channel[1]);
  const int connection = receiveDescriptor(channel[0]);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GE(connection, 0);
  bool accepted = true;
  EXPECT_EQ(SingleInstance::readHandOver(connection, accepted), L"");
  EXPECT_FALSE(accepted);
  ::close(connection);
}

// A folder far longer than the 107 bytes a socket's path takes (a home of 200 characters): the
// socket is bound and reached through the folder's descriptor. The start used to be refused
// ("Hand-over socket path too long").
TEST_F(SingleInstanceTest, AFolderOfAnyLengthTakesTheSocket) {
  const std::string deep = root_ + "/" + std::string(200, 'd');
  ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  const std::string folder = deep + "/halvorn-parvexwizard";
  Received received;
  SingleInstance first(folder);
  ASSERT_TRUE(first.isFirst());
  first.listen(received.offered(), received.settled());
  struct stat info {};
  ASSERT_EQ(::lstat((folder + "/handover").c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(SingleInstance(folder).handOver(L"a.mzXML"), Taken);
  EXPECT_EQ(received.waitFor(1), std::vector<std::wstring>{L"a.mzXML"});
}

// A socket in the instance folder that another user listens on never gets a name: the later
// start refuses to hand over (a file name said taken by another account's program would be
// lost, and the name told to it).
TEST_F(SingleInstanceTest, AListenerOfAnotherUserGetsNoName) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to listen under another user id";
  SingleInstance holder(folder_);  // holds the lock, listens not
  ASSERT_TRUE(holder.isFirst());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Bound by root in the root's folder, listening as another user: its peer is that user.
    ::alarm(30);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (folder_ + "/handover").c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(2);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(listener, 4) != 0) ::_exit(3);
    (void)!::write(ready[1], "r", 1);
    const int connection = ::accept(listener, nullptr, nullptr);
    char byte = 1;
    while (byte != 0 && ::read(connection, &byte, 1) == 1) {
    }
    (void)!::write(connection, "1", 1);
    (void)!::read(connection, &byte, 1);
    (void)!::write(connection, "+", 1);
    ::_exit(byte == 'y' ? 4 : 0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  SingleInstance second(folder_);
  ASSERT_FALSE(second.isFirst());
  try {
    const SingleInstance::HandOver outcome = second.handOver(L"/secret/plan.mzXML");
    ADD_FAILURE() << "handed over to another user's listener (outcome " << static_cast<int>(outcome) << ")";
  } catch (const wizard::SingleInstanceError& error) {
    EXPECT_NE(std::string(error.what()).find("held by another user"), std::string::npos) << error.what();
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << "the other user's listener was told the name";
}

TEST(JobLockTest, SecondTakeIsRefusedUntilReleasedFromAnyThread) {
  JobLock lock;
  ASSERT_TRUE(lock.tryTake(std::chrono::milliseconds(100)));
  // The holder's own thread is refused too: a semaphore, not a recursive mutex.
  EXPECT_FALSE(lock.tryTake(std::chrono::milliseconds(100)));
  std::thread releaser([&] { lock.release(); });
  EXPECT_TRUE(lock.tryTake(kEventLimit));
  releaser.join();
  lock.release();
  EXPECT_TRUE(lock.tryTake(std::chrono::milliseconds(0)));
}

}  // namespace
