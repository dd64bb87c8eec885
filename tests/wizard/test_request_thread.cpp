#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "server/request_thread_block.h"
#include "wizard_test_support.h"

using namespace wizard;

namespace {

// A request whose run is scripted by the test: it waits for `go`, sends one text and checks
// that the window had handled it when the send returned, posts progress, and leaves a result
// text of `textLength` characters. Its destructor sets `destroyed`.
class ScriptedRequest : public ServerRequest {
 public:
  ScriptedRequest(std::shared_ptr<ServerMessageTarget> target, std::size_t textLength,
                  std::shared_ptr<com::WaitableEvent> go, std::shared_ptr<com::WaitableEvent> destroyed,
                  const wiztest::RecordingWindow* window)
      : ServerRequest(std::make_shared<ServerConnectionSettings>(), std::move(target)),
        textLength_(textLength),
        go_(std::move(go)),
        destroyed_(std::move(destroyed)),
        window_(window) {}
  ~ScriptedRequest() override { destroyed_->set(); }

  RequestResult run() override {
    go_->wait(std::chrono::seconds(30));
    target().sendText(L"first", kTextInformation);
    if (window_ != nullptr) textHandledBeforeReturn = window_->texts(kTextInformation).size() == 1;
    for (int percent = 10; percent <= 30; percent += 10) target().postProgress(percent, kStateRunning);
    resultText_.assign(textLength_, L'r');
    return WIZ_E_NO_RESULTS;
  }

  bool textHandledBeforeReturn = false;

 private:
  std::size_t textLength_;
  std::shared_ptr<com::WaitableEvent> go_;
  std::shared_ptr<com::WaitableEvent> destroyed_;
  const wiztest::RecordingWindow* window_;
};

}  // namespace

TEST(RequestThread, CopiesAtMost4095CharactersAndKeepsMessageOrder) {
  const struct {
    std::size_t length;
    std::size_t copied;
  } cases[] = {{0, 0}, {4095, 4095}, {5000, 4095}};
  for (const auto& c : cases) {
    wiztest::RecordingWindow window;
    auto go = std::make_shared<com::WaitableEvent>(true, true);
    auto destroyed = std::make_shared<com::WaitableEvent>();
    auto request = std::make_shared<ScriptedRequest>(std::make_shared<ServerMessageTarget>(window.window()),
                                                     c.length, go, destroyed, &window);
    auto block = std::make_shared<RequestThreadBlock>(request);
    ASSERT_TRUE(wiztest::runOnWorker(block));
    EXPECT_EQ(block->result, WIZ_E_NO_RESULTS);
    EXPECT_EQ(std::wstring(block->resultText), std::wstring(c.copied, L'r'));
    EXPECT_TRUE(request->textHandledBeforeReturn);
    const std::vector<std::pair<int, int>> expected = {{10, 1}, {20, 1}, {30, 1}};
    EXPECT_EQ(window.progress(), expected);
  }
}

// The starter lets go of everything (Cancel, Escape) before the worker runs: the worker keeps
// the block, the request and its records alive, and its text to the vanished window is dropped.
TEST(RequestThread, StarterMayGoAwayBeforeTheWorkerSignals) {
  auto go = std::make_shared<com::WaitableEvent>();
  auto destroyed = std::make_shared<com::WaitableEvent>();
  {
    wiztest::RecordingWindow window;
    auto target = std::make_shared<ServerMessageTarget>(window.window());
    auto block = std::make_shared<RequestThreadBlock>(
        std::make_shared<ScriptedRequest>(target, 5000, go, destroyed, nullptr));
    startServerRequestThread(block);
    window.destroy();
  }
  go->set();
  EXPECT_TRUE(destroyed->wait(std::chrono::seconds(30)));
}

namespace {

// A request whose run throws, as a failed text conversion once did on the worker.
class ThrowingRequest : public ServerRequest {
 public:
  using ServerRequest::ServerRequest;
  RequestResult run() override { throw std::runtime_error("conversion failed"); }
};

}  // namespace

// What a request throws ends it as a failure reported to its window; the worker returns, the
// event is set, and the program goes on.
TEST(RequestThread, ThrownFailureEndsTheRequestAsFailed) {
  wiztest::RecordingWindow window;
  auto request = std::make_shared<ThrowingRequest>(std::make_shared<ServerConnectionSettings>(),
                                                   std::make_shared<ServerMessageTarget>(window.window()));
  auto block = std::make_shared<RequestThreadBlock>(request);
  ASSERT_TRUE(wiztest::runOnWorker(block));
  EXPECT_EQ(block->result, kRequestUnexpected);
  EXPECT_EQ(std::wstring(block->resultText), L"");
  EXPECT_EQ(window.texts(kTextError), std::vector<std::wstring>{L"conversion failed"});
  const std::vector<std::pair<int, int>> failed = {{0, kStateFailed}};
  EXPECT_EQ(window.progress(), failed);
}
