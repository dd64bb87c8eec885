// A pool of n threads is n - 1 workers and the thread that waits: while the workers are held,
// the waiting thread does the queued tasks itself, oldest first, keeping a task's exception in
// the task; once nothing is queued, it sleeps until the worker finishes the task it waits for.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "eng/fit_worker_pool.h"
#include "gate.h"
#include "test_folder.h"

namespace {

using raxoeng::FitWorkerPool;

FitWorkerPool::TaskPtr task(std::function<void(raxoeng::PeakPicker&)> work)
{
  FitWorkerPool::TaskPtr made = std::make_shared<FitWorkerPool::Task>();
  made->work = std::move(work);
  return made;
}

class FitWorkerPoolTest : public ::testing::Test {
protected:
  void SetUp() override { m_folder = makeTestFolderWithRegistry("fit_worker_pool"); }
  void TearDown() override { std::filesystem::remove_all(m_folder); }
  std::string m_folder;
};

}  // namespace

TEST_F(FitWorkerPoolTest, TheWaitingThreadDoesTheQueuedTasksWhileTheWorkerIsHeld)
{
  FitWorkerPool pool(2);
  Gate started;
  Gate release;
  const FitWorkerPool::TaskPtr held = task([&](raxoeng::PeakPicker&) {
    started.open();
    release.wait();
  });
  pool.submit(held);
  started.wait();

  std::vector<std::string> order;
  std::vector<std::thread::id> threads;
  const FitWorkerPool::TaskPtr second = task([&](raxoeng::PeakPicker&) {
    order.push_back("second");
    threads.push_back(std::this_thread::get_id());
  });
  const FitWorkerPool::TaskPtr third = task([&](raxoeng::PeakPicker&) {
    order.push_back("third");
    threads.push_back(std::this_thread::get_id());
    throw std::runtime_error("refused");
  });
  pool.submit(second);
  pool.submit(third);
  pool.wait(*third);

  EXPECT_EQ(order, (std::vector<std::string>{"second", "third"}));
  EXPECT_EQ(threads, (std::vector<std::thread::id>{std::this_thread::get_id(), std::this_thread::get_id()}));
  EXPECT_TRUE(second->done);
  EXPECT_FALSE(second->error);
  ASSERT_TRUE(third->error);
  EXPECT_THROW(std::rethrow_exception(third->error), std::runtime_error);
  EXPECT_FALSE(held->done);

  // Nothing queued: the waiting thread sleeps until the worker ends the held task.
  release.open();
  pool.wait(*held);
  EXPECT_TRUE(held->done);
  EXPECT_FALSE(held->error);
}
