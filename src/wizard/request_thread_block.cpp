/*
 * Runs a server request on a detached thread and leaves its outcome in a block shared with the
 * starter.
 */
#include "request_thread_block.h"

#include <algorithm>
#include <string>
#include <thread>

namespace wizard {

int runServerRequestThread(std::shared_ptr<RequestThreadBlock> block) {
  block->result = block->request->run();
  const std::wstring text = block->request->resultText();
  const std::size_t length = std::min(text.size(), RequestThreadBlock::kResultTextSize - 1);
  std::copy_n(text.begin(), length, block->resultText);
  block->resultText[length] = L'\0';
  // Set last, so that a waiter finds the result and text complete.
  block->done.set();
  return 0;
}

void startServerRequestThread(std::shared_ptr<RequestThreadBlock> block) {
  // The captured shared_ptr keeps the block alive if the starter drops its own first.
  std::thread([block]() { runServerRequestThread(block); }).detach();
}

}  // namespace wizard
