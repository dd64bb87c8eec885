#include "server/request_thread_block.h"

#include <algorithm>
#include <exception>
#include <string>
#include <thread>

#include "pal/utf8_lenient.h"

namespace wizard {

int runServerRequestThread(std::shared_ptr<RequestThreadBlock> block) {
  std::wstring text;
  // Nothing thrown may leave the worker: it would end the program, and the starter would wait
  // for the event for ever.
  try {
    block->result = block->request->run();
    text = block->request->resultText();
  } catch (const std::exception& error) {
    block->result = kRequestUnexpected;
    block->request->reportFailure(PAL::utf8ToWideLenient(error.what()));
  }
  const std::size_t length = std::min(text.size(), RequestThreadBlock::kResultTextSize - 1);
  std::copy_n(text.begin(), length, block->resultText);
  block->resultText[length] = L'\0';
  block->done.set();
  return 0;
}

void startServerRequestThread(std::shared_ptr<RequestThreadBlock> block) {
  std::thread([block]() { runServerRequestThread(block); }).detach();
}

}  // namespace wizard
